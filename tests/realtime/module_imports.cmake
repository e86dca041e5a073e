# Writes the C library functions a module imports, one name a line, from its
# dynamic symbol table as nm lists it: the undefined symbols ("U"), without
# their versions. Weak undefined ones ("w": the C runtime's start-up hooks such
# as __cxa_finalize) are the loader's business, never called by the plug-in.
#   cmake -DNM=nm -DMODULE=quillmere.so -DOUTPUT=imports.txt -P module_imports.cmake
execute_process(COMMAND ${NM} -D --undefined-only ${MODULE}
  RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} -D --undefined-only ${MODULE} failed: ${error}")
endif()
string(REGEX MATCHALL "[ \t]U [^\n]+" lines "${listing}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[ \t]U ([^@ ]+).*$" "\\1" name "${line}")
  string(APPEND names "${name}\n")
endforeach()
file(WRITE ${OUTPUT} "${names}")
