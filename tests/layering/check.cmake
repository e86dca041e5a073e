# Builds each probe target of CMakeLists.txt and expects the build to fail
# because the compiler cannot find the probe's header. Then makes sure no
# source file in src/ or tools/render/ gets around the include roots with a
# relative or absolute path ("../dsp/svf.h" would be found next to the
# including file), that the layers without VST3 name none of its headers, and
# that no header name stands both among a format's declarations and in its
# binding.
set(failures 0)
foreach(probe header IN ZIP_LISTS PROBES HEADERS)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${probe}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REPLACE "." "\\." pattern "${header}")
  if(result EQUAL 0)
    message("FAIL ${probe}: ${header} was reachable")
    math(EXPR failures "${failures} + 1")
  elseif(NOT output MATCHES "${pattern}'?:? (No such file|file not found)")
    message("FAIL ${probe}: the build failed, but not for ${header}:\n${output}")
    math(EXPR failures "${failures} + 1")
  else()
    message("refused: ${probe}")
  endif()
endforeach()

file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp
  ${SOURCE_DIR}/tools/render/*.h ${SOURCE_DIR}/tools/render/*.cpp)
foreach(file IN LISTS sources)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*\\.\\.|/)")
  foreach(line IN LISTS lines)
    message("FAIL ${file}: ${line}")
    math(EXPR failures "${failures} + 1")
  endforeach()
endforeach()

# The layers that speak no VST3 (the parameter rows, the instance core, the
# DSP and the audio thread's frame) and the other formats' bindings name no
# VST3 declaration, whatever include path a build may give them.
foreach(layer IN ITEMS params instance dsp realtime clap lv2 web)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/src/${layer}/*.h ${SOURCE_DIR}/src/${layer}/*.cpp)
  foreach(file IN LISTS sources)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]vst3/")
    foreach(line IN LISTS lines)
      message("FAIL ${file}: ${line}: ${layer} speaks no VST3")
      math(EXPR failures "${failures} + 1")
    endforeach()
  endforeach()
endforeach()

# A format's declarations (include/<format>) and its binding (src/<format>) are
# both reached as "<format>/...": a header name in both would be found in
# whichever root comes first.
file(GLOB formats RELATIVE ${SOURCE_DIR}/include ${SOURCE_DIR}/include/*)
foreach(format IN LISTS formats)
  file(GLOB_RECURSE declared RELATIVE ${SOURCE_DIR}/include/${format} ${SOURCE_DIR}/include/${format}/*.h)
  foreach(header IN LISTS declared)
    if(EXISTS ${SOURCE_DIR}/src/${format}/${header})
      message("FAIL ${format}/${header} is both in include/ and in src/")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layering failures")
endif()
