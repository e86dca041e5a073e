# Cross-build of the macOS bundle on Linux, for inspection: clang targets macOS,
# LLVM's Mach-O linker links it, and cmake/macos-layer stands in for Apple's SDK
# (the C declarations the module needs and a stub of the system library). On a
# Mac none of this is used: configure without a toolchain file and the SDK's own
# headers and library are found.
#
# The C++ library's headers are LLVM's libc++, as on a Mac; libc++ 19 is the
# first with std::atomic_ref, and it needs clang 19, so the whole toolchain is
# LLVM 19 (Debian packages clang-19, lld-19, libc++-19-dev, and llvm-19 with
# llvm-lipo).
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_C_COMPILER_TARGET x86_64-apple-macos10.13)
set(CMAKE_CXX_COMPILER_TARGET x86_64-apple-macos10.13)
set(CMAKE_OSX_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/macos-layer)

# For a universal file (CMAKE_OSX_ARCHITECTURES names both) clang compiles and
# links each architecture on its own and joins the slices with a program it
# calls lipo: here LLVM's, under that name in a directory of the build tree that
# clang searches first (-B).
find_program(QM_LLVM_LIPO NAMES llvm-lipo-19 llvm-lipo REQUIRED)
set(QM_MACOS_TOOLS ${CMAKE_BINARY_DIR}/macos-tools)
file(MAKE_DIRECTORY ${QM_MACOS_TOOLS})
file(CREATE_LINK ${QM_LLVM_LIPO} ${QM_MACOS_TOOLS}/lipo SYMBOLIC)
foreach(language C CXX)
  set(CMAKE_${language}_FLAGS_INIT "-B${QM_MACOS_TOOLS}")
endforeach()

foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -B${QM_MACOS_TOOLS}")
endforeach()

# find_package and find_library look in the layer, never at the build machine.
set(CMAKE_FIND_ROOT_PATH ${CMAKE_OSX_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The layer has no C++ runtime library (the module needs none and links with the
# C driver), so CMake's compiler checks build a static library, not a program.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
