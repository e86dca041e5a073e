# WebAssembly (wasm32, with WASI's C library), built by Debian's clang 19 and
# LLVM's wasm-ld from the same sources as the native builds:
#   cmake -S . -B build/wasm -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake
# Debian's packages (scripts/deps.sh): clang-19, lld-19 (whose wasm-ld-19 clang
# 19 links with), wasi-libc (the C and maths library, under
# /usr/lib/wasm32-wasi), libclang-rt-19-dev-wasm32 (the compiler's helpers) and
# libc++-19-dev-wasm32 (the C++ headers). The build makes what applies there:
# the DSP, the parameters and the audio thread's frame, and the module that the
# tests in tests/web load into node.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})  # Platform/WASI.cmake

set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)

# SIMD128, which every current browser and node has (the DSP's widest path takes
# it). With the sysroot /usr, clang would search the build machine's libc++
# headers beside WASI's; WASI's alone.
set(CMAKE_C_FLAGS_INIT "-msimd128")
set(CMAKE_CXX_FLAGS_INIT "-msimd128 -nostdinc++ -isystem /usr/include/wasm32-wasi/c++/v1")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
