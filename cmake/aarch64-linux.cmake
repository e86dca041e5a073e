# Cross-build for 64-bit ARM Linux with Debian's GNU cross compiler; the tests run
# under qemu's user-mode emulator, which loads the programs' shared libraries
# (the C and C++ runtime, and the module itself) from the cross compiler's target
# root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The guest's loader comes from the target root (-L), and so must the libraries
# it loads: where the build machine also has Debian's own arm64 C library
# (multiarch, in /lib/aarch64-linux-gnu, which -L cannot hide as the target
# root has no such directory), the loader would take that one, of another
# build than itself, and hang at the first thread. LD_LIBRARY_PATH, set for the
# guest alone, names the target root's.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${CMAKE_FIND_ROOT_PATH}
  -E LD_LIBRARY_PATH=${CMAKE_FIND_ROOT_PATH}/lib)
