#!/usr/bin/env bash
# Installs what the builds and tests need on a Debian 12 machine, when missing.
#   scripts/deps.sh build   the Linux build and install
#   scripts/deps.sh package scripts/package.sh: the builds for every system, the packing
#   scripts/deps.sh test    everything the test command runs
#   scripts/deps.sh bench   the benchmarks (scripts/bench.sh)
set -euo pipefail

# nlohmann-json3-dev: every build writes moduleinfo.json with it, on the build
# machine, whatever system the build is for.
want=(cmake ninja-build g++ make nlohmann-json3-dev
      libsndfile1-dev libfftw3-dev libcli11-dev python3-matplotlib)
packaging=(mingw-w64 g++-aarch64-linux-gnu clang-19 lld-19 libc++-19-dev llvm-19 binutils python3 git dpkg nsis)
if [ "${1:-build}" = package ]; then
  want+=("${packaging[@]}")
fi
if [ "${1:-build}" = test ]; then
  # One LLVM, 19: the fuzzers and the coverage stage (clang-19 with its sanitizer,
  # fuzzer and profile runtimes, llvm-cov, llvm-profdata and the symbolizer), and
  # the macOS cross build (with lld-19 and libc++-19).
  want+=(googletest libgtest-dev libbenchmark-dev
         mingw-w64 wine wine64 binutils python3 ardour
         clang-19 libclang-rt-19-dev llvm-19 lld-19 libc++-19-dev
         g++-aarch64-linux-gnu qemu-user
         "${packaging[@]}" python3-json5 lintian unzip)
fi
if [ "${1:-build}" = bench ]; then
  want+=(libbenchmark-dev python3)
fi

missing=()
for package in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null ||
    { echo "deps.sh: cannot install ${missing[*]}: not running as root, and sudo is not installed" >&2; exit 1; }
  sudo=sudo
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
