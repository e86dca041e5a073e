#!/usr/bin/env bash
# Runs every test: the Linux build, the sanitizer builds, the fuzzers, the Windows
# build under wine, the ARM Linux build under qemu and the macOS build's checks.
# Installs what is missing first.
#   scripts/test.sh              all stages
#   scripts/test.sh linux wine   only the stages named
# QM_FUZZ_SECONDS (default 20) bounds each fuzzer's run.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh test || exit 1

jobs=$(nproc)
fuzz_seconds=${QM_FUZZ_SECONDS:-20}
export WINEDEBUG=-all
export WINEPREFIX=$root/build/wine-prefix

passed=()
failed=()

run_stage() {
  local name=$1
  shift
  echo "=== $name"
  if "$@"; then passed+=("$name"); else failed+=("$name"); echo "=== $name FAILED"; fi
}

configure_and_build() {
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs"
}

stage_linux() {
  configure_and_build build/linux -DCMAKE_BUILD_TYPE=Release -DQM_BENCH=ON &&
    ctest --test-dir build/linux --output-on-failure -j "$jobs"
}

stage_sanitize() {
  configure_and_build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQM_SANITIZE=address,undefined,float-divide-by-zero &&
    ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build/asan --output-on-failure -j "$jobs"
}

stage_thread() {
  configure_and_build build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SANITIZE=thread &&
    ctest --test-dir build/tsan --output-on-failure -j "$jobs"
}

stage_fuzz() {
  mkdir -p build
  cmake -S "$root" -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DQM_TESTS=OFF -DQM_FUZZ=ON -DQM_SANITIZE=address,undefined >build/fuzz.configure.log 2>&1 ||
    { cat build/fuzz.configure.log; return 1; }
  cmake --build build/fuzz -j "$jobs" --target qm_fuzzers || return 1
  local ok=0 fuzzer
  for fuzzer in build/fuzz/tests/fuzz/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    local corpus
    corpus=$(mktemp -d)
    if "$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=1 "$corpus" \
        >"$fuzzer.log" 2>&1; then
      echo "$(basename "$fuzzer"): $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$fuzzer.log" | grep -o '[0-9]*$') executions, no finding"
    else
      tail -n 60 "$fuzzer.log"
      echo "$(basename "$fuzzer"): FINDING"
      ok=1
    fi
    rm -rf "$corpus"
  done
  return $ok
}

stage_wine() {
  mkdir -p build
  [ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
  configure_and_build build/windows -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" &&
    ctest --test-dir build/windows --output-on-failure -j "$jobs"
}

# 64-bit ARM Linux, cross-built; CTest runs every test program under qemu's
# user-mode emulator (cmake/aarch64-linux.cmake), the module's own check among them.
stage_aarch64() {
  configure_and_build build/aarch64 -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux.cmake" &&
    ctest --test-dir build/aarch64 --output-on-failure -j "$jobs"
}

# No Mac is here to load the macOS bundle: it is cross-built with clang and LLVM's
# Mach-O linker against the project's stand-in for Apple's SDK (cmake/macos-layer),
# installed, and inspected as the loader and a host would see it.
stage_macos() {
  configure_and_build build/macos -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/macos-cross.cmake" || return 1
  local prefix ok
  prefix=$(mktemp -d)
  cmake --install build/macos --prefix "$prefix" >/dev/null &&
    python3 tests/linkage/check-macos-bundle.py "$prefix/quillmere.vst3" 1.3.0.1 \
      --stub cmake/macos-layer/usr/lib/libSystem.B.tbd \
      GetPluginFactory bundleEntry bundleExit TCharToD
  ok=$?
  rm -rf "$prefix"
  return $ok
}

mkdir -p build
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(linux sanitize thread fuzz wine aarch64 macos)
for stage in "${stages[@]}"; do
  run_stage "$stage" "stage_$stage"
done

echo
echo "stages passed: ${passed[*]:-none}"
echo "stages failed: ${failed[*]:-none}"
echo "${#passed[@]} passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
