# The 64-bit ARM cross build of aarch64-linux.cmake, with the libraries that
# quillmere-render needs taken from Debian's arm64 packages, installed beside
# the build machine's own through multiarch (libsndfile1-dev:arm64,
# libfftw3-dev:arm64, liblilv-dev:arm64): their files lie in
# /usr/lib/aarch64-linux-gnu, their headers (the same for every architecture)
# in /usr/include, and pkg-config reads theirs, not the build machine's.
include(${CMAKE_CURRENT_LIST_DIR}/aarch64-linux.cmake)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
list(APPEND CMAKE_FIND_ROOT_PATH /)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
