# WASI, for CMake versions that do not know it: programs are .wasm modules, and
# there are no shared libraries (cmake/wasm32-wasi.cmake).
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)
set(CMAKE_STATIC_LIBRARY_PREFIX lib)
set(CMAKE_STATIC_LIBRARY_SUFFIX .a)
