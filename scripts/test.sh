#!/usr/bin/env bash
# Runs every test: the Linux build, the WebAssembly build in node, the sanitizer
# builds, the coverage build, the fuzzers, the Windows build under wine, the ARM
# Linux build under qemu, the macOS build's checks, the packages, the plug-in
# world's validators on all of them (the LV2 ones among them), and the packages'
# reproducibility. Installs what is missing first.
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

# A stage passes (0) or fails (any other status). A stage that can do without a
# tool the machine lacks (the validators stage without ../shared/tools) says
# what it left out and is judged on the rest.
# Each stage's time is told, as CI gives the whole command a limit.
run_stage() {
  local name=$1 start=$SECONDS
  shift
  echo "=== $name"
  if "$@"; then
    passed+=("$name")
    echo "=== $name passed in $((SECONDS - start)) s"
  else
    failed+=("$name")
    echo "=== $name FAILED after $((SECONDS - start)) s"
  fi
}

# configure_and_build DIR CMAKE-OPTION...: configures DIR with Ninja, or with
# the generator that generator= names (empty: CMake's default, as a user's
# plain cmake -S . -B build gets it), and builds it with every core. A
# directory made by another generator is made afresh.
configure_and_build() {
  local dir=$1 chosen=${generator-Ninja}
  shift
  local -a generator_option=()
  [ -z "$chosen" ] || generator_option=(-G "$chosen")
  if [ -f "$dir/CMakeCache.txt" ] &&
    ! grep -qxF "CMAKE_GENERATOR:INTERNAL=${chosen:-${CMAKE_GENERATOR:-Unix Makefiles}}" "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  cmake -S "$root" -B "$dir" "${generator_option[@]}" "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs"
}

# The project's version, as CMake has it in a configured build directory.
project_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

build_linux() {
  configure_and_build build/linux -DCMAKE_BUILD_TYPE=Release -DQM_BENCH=ON
}

stage_linux() {
  build_linux && ctest --test-dir build/linux --output-on-failure -j "$jobs"
}

# WebAssembly: the DSP built by cmake/wasm32-wasi.cmake, its module tested in
# node (tests/web) against the Linux build's native engine for the same scripts.
stage_web() {
  build_linux && configure_and_build build/wasm -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/wasm32-wasi.cmake" \
      -DQM_WEB_NATIVE_ENGINE="$root/build/linux/tests/web/web_native_engine" &&
    ctest --test-dir build/wasm --output-on-failure -j "$jobs"
}

# The sanitizer builds compile at -O1 with line tables only: a report's stack
# needs no more, and it halves the time the heaviest test files take to build.
sanitizer_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
                 "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
                 "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")

stage_sanitize() {
  configure_and_build build/asan "${sanitizer_flags[@]}" \
      -DQM_SANITIZE=address,undefined,float-divide-by-zero &&
    ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build/asan --output-on-failure -j "$jobs"
}

# Built with CMake's default generator (Unix Makefiles here), as a user's
# first build is, so that every generator keeps working; the other stages use
# Ninja. ThreadSanitizer waits a second at every process exit by default, for
# threads still running to be reported; every test joins its threads before it
# exits, and the render tests start the tool hundreds of times, so it waits not.
stage_thread() {
  generator="" configure_and_build build/tsan "${sanitizer_flags[@]}" -DQM_SANITIZE=thread &&
    TSAN_OPTIONS=atexit_sleep_ms=0 ctest --test-dir build/tsan --output-on-failure -j "$jobs"
}

# Which lines and branches of src/ and tools/ no test reaches: the Linux tests
# built by clang 19 with source-based coverage, every process writing its
# counters (quillmere-render too, run by its tests), and llvm-cov's view of them,
# file by file. A tool for reading, with no threshold: the stage fails only when
# a test or a tool does.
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
    "$dir/quillmere.vst3/Contents/x86_64-linux/quillmere.so" "$dir/quillmere.clap" "$dir/bin/quillmere-render" \
    "${objects[@]}"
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

build_windows() {
  [ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
  configure_and_build build/windows -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"
}

stage_wine() {
  build_windows && ctest --test-dir build/windows --output-on-failure -j "$jobs"
}

# The macOS bundles as the loader and a host see them, each with the exports of
# its format, and the stand-in system library listing exactly what the two
# import: check_macos_bundles VST3 CLAP VERSION.
check_macos_bundles() {
  local stub=cmake/macos-layer/usr/lib/libSystem.B.tbd
  python3 tests/linkage/check-macos-bundle.py "$1" "$3" --stub "$stub" --stub-shared-with "$2" \
      GetPluginFactory bundleEntry bundleExit TCharToD &&
    python3 tests/linkage/check-macos-bundle.py "$2" "$3" --stub "$stub" --stub-shared-with "$1" clap_entry
}

# 64-bit ARM Linux, cross-built; CTest runs every test program under qemu's
# user-mode emulator (cmake/aarch64-linux.cmake), the module's own check among them.
build_aarch64() {
  configure_and_build build/aarch64 -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux.cmake"
}

stage_aarch64() {
  build_aarch64 && ctest --test-dir build/aarch64 --output-on-failure -j "$jobs"
}

# No Mac is here to load the macOS bundle: it is cross-built with clang and LLVM's
# Mach-O linker against the project's stand-in for Apple's SDK (cmake/macos-layer),
# installed, and inspected as the loader and a host would see it.
build_macos() {
  configure_and_build build/macos -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/macos-cross.cmake"
}

stage_macos() {
  build_macos || return 1
  local prefix ok
  prefix=$(mktemp -d)
  cmake --install build/macos --prefix "$prefix" >/dev/null &&
    cmake --install build/macos --component clap --prefix "$prefix" >/dev/null &&
    check_macos_bundles "$prefix/quillmere.vst3" "$prefix/quillmere.clap" "$(project_version build/macos)"
  ok=$?
  rm -rf "$prefix"
  return $ok
}

# ---------------------------------------------------------------------------
# The packages. scripts/package.sh refuses a tree with uncommitted changes, so
# these stages pack a snapshot: the working tree's files, committed into a fresh
# repository with HEAD's date.

snapshot() {
  local dir=$1 date
  rm -rf "$dir" && mkdir -p "$dir" || return 1
  git ls-files -z -co --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -C "$dir" -xf - || return 1
  date=$(git log -1 --format=%cI)
  git -C "$dir" init -q && git -C "$dir" add -A &&
    GIT_AUTHOR_DATE=$date GIT_COMMITTER_DATE=$date git -C "$dir" -c user.name=snapshot \
      -c user.email=snapshot@invalid commit -q -m "The working tree"
}

# pack DIR: a snapshot in DIR, packed by its own scripts/package.sh.
pack() {
  local dir=$1 start=$SECONDS
  snapshot "$dir" && (cd "$dir" && scripts/package.sh) >"$dir.log" 2>&1 ||
    { tail -n 40 "$dir.log"; echo "FAIL: scripts/package.sh in $dir"; return 1; }
  echo "scripts/package.sh in $dir: $((SECONDS - start)) s"
}

packed=$root/build/ship/one/quillmere
packed_now=no

# The systems whose test builds load the packed modules, one word each (a
# build_<name> function and a build/<name> directory), with the folder of each
# one's CLAP module in the zip.
bundle_test_systems=(linux windows aarch64)
declare -A clap_folders=([linux]=x86_64-linux [windows]=x86_64-win [aarch64]=aarch64-linux)

# What users get, checked as they get it: the checksums, the zip's form, what
# each package holds (every file README.md names, and no other), the one
# VST3 bundle and each CLAP module from the zip on every system, the Windows
# setup program as it installs and uninstalls, and the Debian package as it
# installs.
stage_package() {
  pack "$packed" || return 1
  packed_now=yes
  local dist=$packed/dist version ok=0
  version=$(project_version "$packed/build/package/linux")
  local zip=$dist/quillmere-$version.zip
  (cd "$dist" && sha256sum --quiet -c SHA256SUMS) && echo "ok: SHA256SUMS" || ok=1
  tests/package/check-zip.py "$zip" "$(git -C "$packed" log -1 --format=%ct)" VST3 CLAP LV2 || ok=1
  tests/package/check-contents.py "$dist" "$version" || ok=1

  local unpacked system
  unpacked=$(mktemp -d)
  unzip -q "$zip" -d "$unpacked" || ok=1
  for system in "${bundle_test_systems[@]}"; do
    echo "--- the modules from the zip, in the $system tests"
    "build_$system" && QM_TEST_BUNDLE=$unpacked/VST3/quillmere.vst3 \
      QM_TEST_CLAP=$unpacked/CLAP/${clap_folders[$system]}/quillmere.clap ctest --test-dir "build/$system" \
        --output-on-failure -R '^(module_load_tests|module_moduleinfo|e2e_tests)$' || ok=1
  done
  echo "--- the bundles from the zip, as macOS sees them"
  check_macos_bundles "$unpacked/VST3/quillmere.vst3" "$unpacked/CLAP/macos/quillmere.clap" "$version" || ok=1
  check_packed_lv2 "$unpacked" || ok=1
  check_windows_setup "$packed" "$version" "$unpacked/VST3/quillmere.vst3" \
    "$unpacked/CLAP/x86_64-win/quillmere.clap" || ok=1

  local deb root=$unpacked/root
  for deb in "$dist"/*.deb; do
    echo "--- lintian $(basename "$deb"): no error"
    lintian --fail-on error "$deb" || ok=1
  done
  deb=$dist/quillmere_${version}_$(dpkg --print-architecture).deb
  echo "--- Ardour's scanner on the bundle as $(basename "$deb") installs it"
  dpkg-deb -x "$deb" "$root" && bash tests/e2e/ardour_scan.sh "$root/usr/lib/vst3/quillmere.vst3" || ok=1
  echo "--- Ardour, headless, on the LV2 bundle as $(basename "$deb") installs it"
  bash tests/e2e/ardour_lv2.sh "$root/usr/lib/lv2/quillmere.lv2" || ok=1
  check_tool_packages "$dist" "$version" "$unpacked" || ok=1
  rm -rf "$unpacked"

  # A changed file and a new one: each refused, with the packages left alone.
  echo >>"$packed/README.md"
  refuses_changes "$packed" README.md || ok=1
  echo notes >"$packed/notes.txt"
  refuses_changes "$packed" notes.txt || ok=1
  return $ok
}

# quillmere-render as its packages install it, each architecture's beside its
# plug-in package (arm64 under qemu, with Debian's arm64 libraries): a file
# filtered in a pipe, the same bits on both, and the man page:
# check_tool_packages DIST VERSION WORK.
check_tool_packages() {
  local dist=$1 version=$2 work=$3/tools arch ok=0
  echo "--- quillmere-render as its packages install it"
  mkdir -p "$work" && sox -n -r 44100 -c 2 -b 24 "$work/hum.flac" synth 2 sine 50 sine 440 vol 0.5 || return 1
  for arch in amd64 arm64; do
    local root=$work/$arch run=()
    [ "$arch" = amd64 ] || run=(qemu-aarch64 -L /)
    dpkg-deb -x "$dist/quillmere_${version}_$arch.deb" "$root" &&
      dpkg-deb -x "$dist/quillmere-render_${version}_$arch.deb" "$root" || return 1
    if sox "$work/hum.flac" -t wav - |
        "${run[@]}" "$root/usr/bin/quillmere-render" --plugin "$root/usr/lib/vst3/quillmere.vst3" - -o - \
          --set Cutoff=50,Q=10 --quiet >"$work/$arch.wav" && sox "$work/$arch.wav" -n 2>/dev/null; then
      echo "ok: quillmere-render_${version}_$arch.deb filters a file in a pipe"
    else
      echo "FAIL: quillmere-render_${version}_$arch.deb does not filter a file in a pipe"
      ok=1
    fi
  done
  cmp -s "$work/amd64.wav" "$work/arm64.wav" && echo "ok: the same bits from both architectures" ||
    { echo "FAIL: the amd64 and arm64 quillmere-render give other bits"; ok=1; }
  # man-db's col (bsdextrautils) takes the overstrikes of bold text out; grep
  # reads to the end, so that no pipe breaks.
  if man -l "$work/amd64/usr/share/man/man1/quillmere-render.1.gz" 2>/dev/null | col -b |
      grep -e '--load-state' >/dev/null; then
    echo "ok: the man page shows the options"
  else
    echo "FAIL: no man page with the options"
    ok=1
  fi
  return $ok
}

# The LV2 bundles from the zip (unpacked into DIR): each architecture's bundle
# through its lv2apply against quillmere-render through the zip's VST3 bundle,
# and the x86-64 one through the host library's tests. (The validators stage
# runs the LV2 tools on them.)
check_packed_lv2() {
  local dir=$1 ok=0
  echo "--- the LV2 bundles from the zip"
  bash tests/e2e/lv2apply_same_bits.sh "$dir/LV2/x86_64-linux/quillmere.lv2" build/linux/bin/quillmere-render \
    "$dir/VST3/quillmere.vst3" || ok=1
  bash tests/e2e/lv2apply_same_bits.sh "$dir/LV2/aarch64-linux/quillmere.lv2" build/linux/bin/quillmere-render \
    "$dir/VST3/quillmere.vst3" "${lv2apply_arm64[@]}" || ok=1
  QM_TEST_LV2_BUNDLE=$dir/LV2/x86_64-linux/quillmere.lv2 QM_TEST_BUNDLE=$dir/VST3/quillmere.vst3 \
    ctest --test-dir build/linux --output-on-failure -R '^host_lv2_tests$' || ok=1
  return $ok
}

# The Windows setup program under wine, each scenario in a fresh prefix: it must
# install the Windows part of BUNDLE and the CLAP module CLAP (both the zip's):
# check_windows_setup PACKED VERSION BUNDLE CLAP.
check_windows_setup() {
  local packed=$1 version=$2 bundle=$3 clap=$4
  echo "--- the Windows setup program, under wine"
  tests/package/check-windows-setup.sh \
    "$packed/dist/quillmere-$version-windows-setup.exe" "$version" "$bundle" "$clap"
}

# refuses_changes DIR FILE: with FILE changed, package.sh in DIR must refuse, name
# the file and leave the packages as they were. The change is undone after.
refuses_changes() {
  local dir=$1 file=$2 sums ok=0
  sums=$(cat "$dir/dist/SHA256SUMS")
  if (cd "$dir" && scripts/package.sh) >"$dir.refused.log" 2>&1; then
    echo "FAIL: package.sh packed a tree with a change to $file"
    ok=1
  elif ! grep -q "uncommitted changes" "$dir.refused.log" || ! grep -q -F "$file" "$dir.refused.log"; then
    cat "$dir.refused.log"
    echo "FAIL: package.sh refused, but did not name $file"
    ok=1
  elif [ "$(cat "$dir/dist/SHA256SUMS")" != "$sums" ] || ! (cd "$dir/dist" && sha256sum --quiet -c SHA256SUMS); then
    echo "FAIL: the refused packing changed dist/"
    ok=1
  else
    echo "ok: refused to pack with a change to $file: $(head -n 1 "$dir.refused.log")"
  fi
  git -C "$dir" checkout -q -- . && git -C "$dir" clean -q -f
  return $ok
}

# The same commit packed again must give the same bytes: from another source
# directory at another path, later, in another time zone and with
# another umask. Compared are the packages, the modules of every format as built
# and as packed, and every other file of every bundle; none may hold a source
# directory's path.
stage_reproduce() {
  local again=$root/build/ship/second/tree-two
  [ "$packed_now" = yes ] || pack "$packed" || return 1
  (umask 077 && TZ=Pacific/Kiritimati pack "$again") || return 1
  compare_packings "$packed" "$again"
}

compare_packings() {
  local one=$1 two=$2 file ok=0
  local -a files
  mapfile -t files < <(for dir in "$one" "$two"; do
    (cd "$dir" && find dist build/package -type f \( -path 'dist/*' -o -path '*/quillmere.vst3/*' \
      -o -path '*/quillmere.clap' -o -path '*/quillmere.clap/*' \
      -o -path '*/quillmere.lv2/*' -o -path 'build/package/deb-*' \
      -o -path 'build/package/stage/render-*' -o -path 'build/package/quillmere-render.1' \))
  done | sort -u)
  for file in "${files[@]}"; do
    if [ ! -f "$one/$file" ] || [ ! -f "$two/$file" ]; then
      echo "FAIL: only one packing made $file"
      ok=1
      continue
    fi
    cmp -s "$one/$file" "$two/$file" || { echo "FAIL: $file differs"; ok=1; }
    ! grep -q -a -F -e "$one" -e "$two" "$one/$file" "$two/$file" ||
      { echo "FAIL: $file holds a source directory's path"; ok=1; }
  done
  [ $ok -ne 0 ] || echo "ok: ${#files[@]} files the same, byte for byte"
  return $ok
}

# ---------------------------------------------------------------------------
# The plug-in world's own validators, ready-built in ../shared/tools (its
# README says what each is), run on what the builds and the packages make.
# One small function per tool: it runs the tool on one bundle and, when the
# tool fails, names the tool, the bundle and each test that failed.
# stage_validators calls them on every bundle they apply to.

validator_tools=$root/../shared/tools
# Fixed seeds, so that a failure can be run again as it was.
pluginval_seeds=(1 2 42 1234567)
pluginval_rates=22050,44100,48000,96000,192000,384000
pluginval_blocks=1,7,32,64,512,1024,4096,8192

# failed_vst3_tests LOG: the tests the VST3 validator marked failed in LOG, each
# with the first error it printed.
failed_vst3_tests() {
  awk '/^\[/ && !/(Succeeded|Failed)\]$/ { test = $0; error = "" }
       /^ERROR:/ && error == "" { error = $0 }
       /Failed\]$/ { print "  " test (error == "" ? "" : ": " error) }' "$1"
}

# vst3_validator SYSTEM BUNDLE OPTION...: the VST3 validator on the bundle's
# module for SYSTEM: linux, the validator's Linux build on the Linux module, or
# wine, its Windows build under wine on the Windows module (-e: the extensive set).
vst3_validator() {
  local system=$1 bundle=$2 log name
  shift 2
  local -a run
  case $system in
    linux) name="vst3-validator ${*:+$* }$bundle"
           run=("$validator_tools/x86_64-linux/vst3-validator" "$@" "$bundle") ;;
    wine) name="vst3-validator.exe ${*:+$* }$bundle (wine)"
          run=(wine "$validator_tools/x86_64-win/vst3-validator.exe" "$@" "$(winepath -w "$bundle")") ;;
    *) echo "FAIL: vst3_validator: no system $system"; return 1 ;;
  esac
  log=$(mktemp)
  # The Windows build ends its lines with CR LF.
  if "${run[@]}" 2>&1 | tr -d '\r' >"$log"; then
    echo "ok: $name: $(grep -m1 -o '[0-9]* tests passed' "$log")"
  else
    echo "FAIL: $name:"
    failed_vst3_tests "$log" | grep . || tail -n 20 "$log"
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

# moduleinfo_validate BUNDLE: the bundle's moduleinfo.json against what the
# SDK's tool reads from its Linux module; it stops at the first field that differs.
moduleinfo_validate() {
  local output
  if output=$("$validator_tools/x86_64-linux/vst3-moduleinfotool" -validate -path "$1" 2>&1); then
    echo "ok: vst3-moduleinfotool -validate $1"
  else
    echo "FAIL: vst3-moduleinfotool -validate $1: $(grep -v -e '^Usage:' -e '^  moduleinfotool' <<<"$output" | tr '\n' ' ')"
    return 1
  fi
}

# failed_pluginval_tests LOG: each pluginval test with a failed check in LOG,
# with the settings of its first failure, its message and how often it failed.
failed_pluginval_tests() {
  awk '/^Starting tests in: / { test = $0; sub(/^Starting tests in: (pluginval \/ )?/, "", test); sub(/\.\.\.$/, "", test) }
       /^Testing with / { setting = $0; sub(/^Testing with /, "", setting) }
       /^!!! / { if (!(test in count)) { order[++n] = test; first[test] = $0; at[test] = setting }
                 count[test]++ }
       END { for (i = 1; i <= n; i++) { t = order[i]
               print "  " t (at[t] == "" ? "" : " (" at[t] ")") ": " substr(first[t], 5) " (" count[t] " times)" } }' "$1"
}

# pluginval_bundle BUNDLE: pluginval at its strictest, without the editor tests
# (headless), over the sample rates and block sizes hosts use, once per seed.
pluginval_bundle() {
  local bundle=$1 seed log ok=0
  log=$(mktemp)
  for seed in "${pluginval_seeds[@]}"; do
    if "$validator_tools/x86_64-linux/pluginval" --strictness-level 10 --skip-gui-tests --random-seed "$seed" \
        --sample-rates "$pluginval_rates" --block-sizes "$pluginval_blocks" --validate "$bundle" >"$log" 2>&1; then
      echo "ok: pluginval, seed $seed, $bundle"
    else
      echo "FAIL: pluginval, seed $seed, $bundle:"
      failed_pluginval_tests "$log" | grep . || tail -n 20 "$log"
      ok=1
    fi
  done
  rm -f "$log"
  return $ok
}

# clap_info FILE VERSION: the CLAP community's scanner loads an x86-64 Linux
# quillmere.clap through its entry, creates the plug-in and reports it;
# tests/clap/check-clap-info.py reads the report.
clap_info() {
  local report checks ok=0
  report=$(mktemp)
  if ! "$validator_tools/x86_64-linux/clap-info" "$1" >"$report" 2>&1; then
    echo "FAIL: clap-info $1:"
    tail -n 20 "$report"
    ok=1
  elif checks=$(tests/clap/check-clap-info.py "$report" "$2"); then
    echo "ok: clap-info $1: $checks"
  else
    echo "FAIL: clap-info $1:"
    echo "$checks"
    ok=1
  fi
  rm -f "$report"
  return $ok
}

# same_moduleinfo BUNDLE...: every bundle's moduleinfo.json the same bytes as the
# first one's. The file says what the factory says in the plain byte order of
# the identifiers on every system, so the builds for other systems must agree
# on all of it.
same_moduleinfo() {
  local first=$1/Contents/Resources/moduleinfo.json bundle ok=0
  shift
  for bundle in "$@"; do
    if cmp -s "$first" "$bundle/Contents/Resources/moduleinfo.json"; then
      echo "ok: $bundle/Contents/Resources/moduleinfo.json is the same as $first"
    else
      echo "FAIL: $bundle/Contents/Resources/moduleinfo.json differs from $first"
      ok=1
    fi
  done
  return $ok
}

# Every bundle with a Linux module (the build tree's, the installed one, the
# zip's and the Debian package's), the Windows module of the build and of the
# zip under wine, the other systems' moduleinfo.json, and pluginval on the
# build tree's bundle and the zip's.
# The LV2 world's own tools, Debian's, on the LV2 bundles, one function per
# tool: lv2_validate reports nothing, lv2ls finds the plug-in on LV2_PATH,
# lv2info lists it with its ports, and lv2apply for 64-bit ARM (under qemu)
# gives the bits quillmere-render gives through the VST3 bundle. Every machine
# has them, so they run whether the ready-built validators are here or not.

lv2_uri=https://corvanel.example/plugins/quillmere

# lv2_path BUNDLE: a directory that holds only the bundle, for LV2_PATH (lilv
# takes every directory on it for a bundle).
lv2_path() {
  local dir
  dir=$(mktemp -d) && ln -s "$(realpath "$1")" "$dir/quillmere.lv2" && echo "$dir"
}

# lv2_validate checks the Turtle against the LV2 standard's vocabularies (their
# own Turtle in /usr/lib/lv2, from lv2-dev) with Debian's sord_validate; it
# prints the files it skips and a count, and nothing else when nothing is wrong.
check_lv2_validate() {
  local report
  report=$(lv2_validate "$1"/*.ttl 2>&1) || { echo "$report"; echo "FAIL: lv2_validate $1"; return 1; }
  report=$(grep -v -e '^Skipping file ' -e '^Found 0 errors among ' <<<"$report")
  [ -z "$report" ] || { echo "$report"; echo "FAIL: lv2_validate reports on $1"; return 1; }
  echo "ok: lv2_validate reports nothing on $1"
}

check_lv2ls() {
  local path found
  path=$(lv2_path "$1") || return 1
  found=$(LV2_PATH=$path lv2ls 2>&1)
  rm -rf "$path"
  [ "$found" = "$lv2_uri" ] || { echo "$found"; echo "FAIL: lv2ls on LV2_PATH found '$found', not $lv2_uri"; return 1; }
  echo "ok: lv2ls finds $lv2_uri on LV2_PATH"
}

# With the LV2 standard's vocabularies on the path too (/usr/lib/lv2), which
# name the plug-in's class.
check_lv2info() {
  local path ok=0
  path=$(lv2_path "$1") || return 1
  LV2_PATH=$path:/usr/lib/lv2 lv2info "$lv2_uri" >"$path/info" 2>&1 &&
    LV2_PATH=$path:/usr/lib/lv2 lv2info -p "$path/turtle" "$lv2_uri" >/dev/null 2>&1 &&
    python3 tests/lv2/check-lv2info.py "$path/info" "$path/turtle" || ok=1
  rm -rf "$path"
  return $ok
}

# lilv's lv2apply for 64-bit ARM, unpacked by scripts/deps.sh with the libraries
# it loads, as qemu runs it: on the cross compiler's C and C++ runtime, as the
# aarch64 tests run.
arm64_lilv=$root/build/arm64-lilv
lv2apply_arm64=(qemu-aarch64 -L /usr/aarch64-linux-gnu -E "LD_LIBRARY_PATH=$arm64_lilv/usr/lib/aarch64-linux-gnu"
                "$arm64_lilv/usr/bin/lv2apply")

# lv2_validators WORK: the tools on every LV2 bundle the builds and the packages
# make (the latter unpacked in WORK, as stage_validators lays them out).
lv2_validators() {
  local work=$1 bundle ok=0
  for bundle in build/linux/quillmere.lv2 build/aarch64/quillmere.lv2 "$work/installed/quillmere.lv2" \
                "$work/zip/LV2/x86_64-linux/quillmere.lv2" "$work/zip/LV2/aarch64-linux/quillmere.lv2" \
                "$work/deb/usr/lib/lv2/quillmere.lv2"; do
    check_lv2_validate "$bundle" || ok=1
  done
  for bundle in build/linux/quillmere.lv2 "$work/zip/LV2/x86_64-linux/quillmere.lv2"; do
    check_lv2ls "$bundle" || ok=1
    check_lv2info "$bundle" || ok=1
  done
  echo "--- lv2apply for aarch64, under qemu, against quillmere-render through the VST3 bundle"
  bash tests/e2e/lv2apply_same_bits.sh build/aarch64/quillmere.lv2 build/linux/bin/quillmere-render \
    build/linux/quillmere.vst3 "${lv2apply_arm64[@]}" || ok=1
  return $ok
}

# The LV2 tools always run; the ready-built ones only where they are here, and
# where they are not, the stage says that it skipped them.
stage_validators() {
  build_linux && build_aarch64 || return 1
  [ "$packed_now" = yes ] || { pack "$packed" && packed_now=yes; } || return 1
  # The bundles as users get them, unpacked where a failure can be looked into.
  local work=build/validators linux=build/linux/quillmere.vst3 ok=0 version
  version=$(project_version "$packed/build/package/linux")
  rm -rf "$work" && mkdir -p "$work" || return 1
  cmake --install build/linux --prefix "$work/installed" >/dev/null &&
    cmake --install build/linux --component clap --prefix "$work/installed" >/dev/null &&
    unzip -q "$packed/dist/quillmere-$version.zip" -d "$work/zip" &&
    dpkg-deb -x "$packed/dist/quillmere_${version}_amd64.deb" "$work/deb" || return 1
  lv2_validators "$work" || ok=1
  if [ ! -d "$validator_tools" ]; then
    echo "validators: the ready-built ones skipped: $validator_tools is not here (the ready-built validators that development machines and CI have)"
    return $ok
  fi
  build_windows && build_macos || return 1
  local bundles=("$linux" "$work/installed/quillmere.vst3" "$work/zip/VST3/quillmere.vst3"
                 "$work/deb/usr/lib/vst3/quillmere.vst3")
  local bundle
  for bundle in "${bundles[@]}"; do
    moduleinfo_validate "$bundle" || ok=1
  done
  for bundle in "$linux" "$work/zip/VST3/quillmere.vst3"; do
    vst3_validator linux "$bundle" || ok=1
    vst3_validator linux "$bundle" -e || ok=1
  done
  for bundle in build/windows/quillmere.vst3 "$work/zip/VST3/quillmere.vst3"; do
    vst3_validator wine "$bundle" || ok=1
    vst3_validator wine "$bundle" -e || ok=1
  done
  same_moduleinfo "$linux" build/windows/quillmere.vst3 build/macos/quillmere.vst3 "$work/zip/VST3/quillmere.vst3" || ok=1
  for bundle in "$linux" "$work/zip/VST3/quillmere.vst3"; do
    pluginval_bundle "$bundle" || ok=1
  done
  local clap
  for clap in build/linux/quillmere.clap "$work/installed/quillmere.clap" "$work/zip/CLAP/x86_64-linux/quillmere.clap" \
      "$work/deb/usr/lib/clap/quillmere.clap"; do
    clap_info "$clap" "$version" || ok=1
  done
  return $ok
}

mkdir -p build
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(linux web sanitize thread coverage fuzz wine aarch64 macos package validators reproduce)
for stage in "${stages[@]}"; do
  run_stage "$stage" "stage_$stage"
done

echo
echo "stages passed: ${passed[*]:-none}"
echo "stages failed: ${failed[*]:-none}"
echo "${#passed[@]} passed, ${#failed[@]} failed, in $SECONDS s"
[ ${#failed[@]} -eq 0 ]
