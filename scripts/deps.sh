#!/usr/bin/env bash
# Installs what the builds and tests need on a Debian 12 machine, when missing.
#   scripts/deps.sh build   the Linux build and install
#   scripts/deps.sh package scripts/package.sh: the builds for every system, the packing
#   scripts/deps.sh test    everything the test command runs
#   scripts/deps.sh bench   the benchmarks (scripts/bench.sh, bench/web_bench.mjs, qm_render_bench)
set -euo pipefail

# nlohmann-json3-dev: every build writes moduleinfo.json with it, on the build
# machine, whatever system the build is for. The LV2 bundle's build takes the
# standard's headers (lv2-dev); the host library opens LV2 bundles with lilv. quillmere-render finds a notch's centre with
# Boost.Math's minimiser (libboost-math-dev; its headers alone, the same for
# every architecture), and carries a FLAC's comments and pictures with libFLAC
# (libflac-dev).
want=(cmake ninja-build g++ make pkgconf nlohmann-json3-dev
      libsndfile1-dev libflac-dev libfftw3-dev libcli11-dev python3-matplotlib
      lv2-dev liblilv-dev libboost-math-dev)
# The arm64 quillmere-render package links Debian's arm64 libraries, installed
# beside the build machine's own (multiarch; the aarch64 tests under qemu take
# the cross compiler's C library all the same); help2man makes its man page, and
# dpkg-shlibdeps (dpkg-dev) its dependencies.
packaging=(mingw-w64 g++-aarch64-linux-gnu clang-19 lld-19 libc++-19-dev llvm-19 binutils python3 git dpkg nsis
           help2man dpkg-dev libsndfile1-dev:arm64 libflac-dev:arm64 libfftw3-dev:arm64 liblilv-dev:arm64)
if [ "${1:-build}" = package ]; then
  want+=("${packaging[@]}")
fi
# The WebAssembly build (cmake/wasm32-wasi.cmake): clang 19 and its wasm-ld,
# WASI's C library and libc++ headers, the compiler's helpers; node runs its
# tests, and npm installs the web packages' own (web/package-lock.json), which
# package.sh bundles into the page too.
wasm=(clang-19 lld-19 wasi-libc libclang-rt-19-dev-wasm32 libc++-19-dev-wasm32 nodejs)
# Debian's nodejs comes without npm, which is a package of its own there;
# other builds of node bring theirs.
command -v npm >/dev/null || wasm+=(npm)
# package.sh builds the page and the npm package from the WebAssembly module.
if [ "${1:-build}" = package ]; then
  want+=("${wasm[@]}")
fi
if [ "${1:-build}" = test ]; then
  want+=("${wasm[@]}")
  # One LLVM, 19: the fuzzers and the coverage stage (clang-19 with its sanitizer,
  # fuzzer and profile runtimes, llvm-cov, llvm-profdata and the symbolizer), and
  # the macOS cross build (with lld-19 and libc++-19). sox and ffmpeg: the
  # yardstick of quillmere-render's dither test and the far ends of its pipes;
  # sox also resamples the speech of its hum tests.
  want+=(googletest libgtest-dev libbenchmark-dev
         mingw-w64 wine wine64 binutils python3 ardour
         clang-19 libclang-rt-19-dev llvm-19 lld-19 libc++-19-dev
         g++-aarch64-linux-gnu qemu-user
         "${packaging[@]}" python3-json5 lintian unzip
         lilv-utils sordi sox ffmpeg)
  # The live PipeWire test (tests/pipewire): PipeWire, its programs (pw-cli,
  # pw-play, pw-record, pw-link), its modules with the filter-chain, which
  # hosts LV2 plug-ins through lilv, and the SPA plug-ins its nodes are made
  # of; WirePlumber to link them, on a D-Bus session bus of the test's own;
  # espeak-ng's speech in the fixture (and in quillmere-render's hum tests), and
  # numpy and soundfile to measure.
  want+=(pipewire pipewire-bin libpipewire-0.3-modules libspa-0.2-modules wireplumber dbus-daemon
         espeak-ng python3-numpy python3-soundfile)
  # The browser tests of the node and the page (web/tests): Debian's Chromium,
  # driven headless by puppeteer-core.
  want+=(chromium)
fi
if [ "${1:-build}" = bench ]; then
  # sox, the yardstick of quillmere-render's -j (bench/render_bench.cpp), and
  # hyperfine to time whole command lines against it.
  want+=(libbenchmark-dev python3 "${wasm[@]}" sox hyperfine)
fi

missing=()
for package in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
# lilv's lv2apply for 64-bit ARM, which the test stages run under qemu on the
# aarch64 LV2 bundle: Debian's arm64 packages of it and of the libraries it
# loads, unpacked into the build tree rather than installed. Installed, arm64
# libraries would land in /lib/aarch64-linux-gnu, where qemu's loader would find
# that C library in place of the cross compiler's for every aarch64 test; and
# lilv-utils is for one architecture at a time. The C and C++ runtime come from
# the cross compiler's root, as for the tests.
arm64_tools=build/arm64-lilv
arm64_packages=(lilv-utils liblilv-0-0 libserd-0-0 libsord-0-0 libsratom-0-0
                libsndfile1 libflac12 libogg0 libvorbis0a libvorbisenc2 libopus0 libmpg123-0 libmp3lame0)
if [ "${1:-build}" = test ] && [ ! -x "$arm64_tools/usr/bin/lv2apply" ]; then
  fetch_arm64_tools=yes
fi
[ ${#missing[@]} -eq 0 ] && [ -z "${fetch_arm64_tools:-}" ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null ||
    { echo "deps.sh: cannot install ${missing[*]}: not running as root, and sudo is not installed" >&2; exit 1; }
  sudo=sudo
fi
if { [ -n "${fetch_arm64_tools:-}" ] || printf '%s\n' "${missing[@]}" | grep -q ':arm64$'; } &&
    ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "Adding Debian's arm64 architecture to apt's lists, for lilv's arm64 tools and quillmere-render's arm64 libraries"
  $sudo dpkg --add-architecture arm64
  refresh=yes
fi
if [ ${#missing[@]} -gt 0 ] || [ -n "${refresh:-}" ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  [ ${#missing[@]} -eq 0 ] ||
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ -n "${fetch_arm64_tools:-}" ]; then
  echo "Unpacking lilv's tools for arm64 into $arm64_tools"
  download=$(mktemp -d)
  chmod 0777 "$download"  # apt's download user writes into it
  target=$PWD/$arm64_tools
  if ! (cd "$download" && apt-get download -qq "${arm64_packages[@]/%/:arm64}" && mkdir -p "$target" &&
        for deb in ./*.deb; do dpkg-deb -x "$deb" "$target" || exit 1; done); then
    rm -rf "$download" "$arm64_tools"
    echo "deps.sh: could not unpack lilv's tools for arm64 into $arm64_tools" >&2
    exit 1
  fi
  rm -rf "$download"
fi
