#!/usr/bin/env bash
# Runs every test: the Linux build, the sanitizer builds, the coverage build, the
# fuzzers, the Windows build under wine, the ARM Linux build under qemu and the
# macOS build's checks. Installs what is missing first.
#   scripts/test.sh              all stages
#   scripts/test.sh linux wine   only the stages named
# QM_FUZZ_RUNS (default 1000000) is how many inputs each fuzz target runs.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh test || exit 1

jobs=$(nproc)
fuzz_runs=${QM_FUZZ_RUNS:-1000000}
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

# Which lines and branches of src/ no test reaches: the Linux tests built by
# clang 19 with source-based coverage, every process writing its counters, and
# llvm-cov's view of them, file by file. A tool for reading, with no threshold:
# the stage fails only when a test or a tool does.
stage_coverage() {
  local dir=build/coverage
  configure_and_build "$dir" -DCMAKE_BUILD_TYPE=Debug -DQM_COVERAGE=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
      -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 || return 1
  rm -rf "$dir/profiles"
  LLVM_PROFILE_FILE="$root/$dir/profiles/%p-%m.profraw" \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" || return 1
  llvm-profdata-19 merge -sparse -o "$dir/tests.profdata" "$dir"/profiles/*.profraw || return 1
  local objects
  mapfile -t objects < <(find "$dir/tests" -type f -name '*_tests' -perm -u+x | sort)
  python3 scripts/coverage-report.py llvm-cov-19 "$dir/tests.profdata" "$root" "$dir" \
    "$dir/quillmere.vst3/Contents/x86_64-linux/quillmere.so" "${objects[@]}"
}

# Every fuzz target runs fuzz_runs inputs, all targets at once, each from a copy
# of its seed corpus in tests/fuzz/corpus (the inputs it finds go to the copy, a
# finding to build/fuzz/findings).
stage_fuzz() {
  mkdir -p build
  cmake -S "$root" -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
      -DQM_TESTS=OFF -DQM_FUZZ=ON -DQM_SANITIZE=address,undefined >build/fuzz.configure.log 2>&1 ||
    { cat build/fuzz.configure.log; return 1; }
  cmake --build build/fuzz -j "$jobs" --target qm_fuzzers || return 1
  mkdir -p build/fuzz/findings
  local fuzzer name corpora=() names=() pids=()
  for fuzzer in build/fuzz/tests/fuzz/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    name=${fuzzer##*/fuzz_}
    [ -d "tests/fuzz/corpus/$name" ] || { echo "$name: no seed corpus in tests/fuzz/corpus/$name"; return 1; }
    corpora+=("$(mktemp -d)")
    cp -R "tests/fuzz/corpus/$name/." "${corpora[-1]}"
    names+=("$name")
    # The sanitizers' reports name functions and lines through LLVM 19's symbolizer.
    PATH=/usr/lib/llvm-19/bin:$PATH "$fuzzer" -runs="$fuzz_runs" -print_final_stats=1 \
      -artifact_prefix="build/fuzz/findings/$name-" "${corpora[-1]}" >"$fuzzer.log" 2>&1 &
    pids+=($!)
  done
  local ok=0 i executions log
  for i in "${!pids[@]}"; do
    name=${names[$i]}
    log=build/fuzz/tests/fuzz/fuzz_$name.log
    if wait "${pids[$i]}"; then
      executions=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
      if [ "${executions:-0}" -ge "$fuzz_runs" ]; then
        echo "fuzz_$name: $executions executions, no finding"
      else
        echo "fuzz_$name: only ${executions:-no} executions of $fuzz_runs"
        ok=1
      fi
    else
      tail -n 60 "$log"
      echo "fuzz_$name: FINDING (build/fuzz/findings)"
      ok=1
    fi
    rm -rf "${corpora[$i]}"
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
[ ${#stages[@]} -gt 0 ] || stages=(linux sanitize thread coverage fuzz wine aarch64 macos)
for stage in "${stages[@]}"; do
  run_stage "$stage" "stage_$stage"
done

echo
echo "stages passed: ${passed[*]:-none}"
echo "stages failed: ${failed[*]:-none}"
echo "${#passed[@]} passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
