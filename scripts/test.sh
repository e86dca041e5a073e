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

# Each stage is the workflow preset of its name in CMakePresets.json (cmake
# --workflow --preset <stage>: the configure, build and test steps of its
# build), and what the stage checks beyond it. Every build and every test run
# takes every core.
jobs=$(nproc)
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs
# The wine prefix and quiet of the Windows test presets, for the stages' own
# runs of those tests too.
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

# workflow STAGE: the stage's workflow preset. Its build directory (each
# configure preset's is build/<its name>) is made afresh where another
# generator made it, which CMake refuses; so for build_preset.
workflow() {
  local log=build/$1.workflow.log status preset
  cmake --workflow --preset "$1" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  preset=$(sed -n 's/^Executing workflow step 1 of [0-9]*: configure preset "\(.*\)"$/\1/p' "$log")
  if [ "$status" -ne 0 ] && [ -n "$preset" ] && grep -q 'Does not match the generator used previously' "$log"; then
    echo "build/$preset was made by another generator: made afresh"
    rm -rf "build/$preset"
    cmake --workflow --preset "$1"
    status=$?
  fi
  return "$status"
}

# build_preset PRESET: the configure and build presets of that name, for a
# stage that runs the build's tests on other files (its configure output in
# build/PRESET.configure.log, shown when it fails).
build_preset() {
  local log=build/$1.configure.log
  if ! cmake --preset "$1" >"$log" 2>&1; then
    grep -q 'Does not match the generator used previously' "$log" && rm -rf "build/$1" &&
      cmake --preset "$1" >"$log" 2>&1 || { cat "$log"; return 1; }
  fi
  cmake --build --preset "$1"
}

# The project's version, as CMake has it in a configured build directory.
project_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

stage_linux() {
  workflow linux
}

# WebAssembly: the browser binding's module and the DSP built by
# cmake/wasm32-wasi.cmake, tested in node (tests/web) against the Linux build's
# native engine for the same scripts; and the page and the npm package built
# from the module with web/'s npm packages (npm ci, as package-lock.json pins
# them), tested in headless Chromium against the Linux build's quillmere-render.
# The wasm preset names both programs in build/linux.
stage_web() {
  build_preset linux && (cd web && npm ci --no-audit --no-fund --loglevel=error) && workflow web
}

# The sanitizer builds compile at -O1 with line tables only (the presets): a
# report's stack needs no more, and it halves the time the heaviest test files
# take to build.
stage_sanitize() {
  workflow sanitize
}

# Built with CMake's default generator (Unix Makefiles here), as a user's
# first build is, so that every generator keeps working; the other stages use
# Ninja. ThreadSanitizer waits a second at every process exit by default, for
# threads still running to be reported; every test joins its threads before it
# exits, and the render tests start the tool hundreds of times, so its test
# preset has it wait not.
stage_thread() {
  workflow thread
}

# Which lines and branches of src/ and tools/ no test reaches: the Linux tests
# built by clang 19 with source-based coverage, every process writing its
# counters (quillmere-render too, run by its tests), and llvm-cov's view of them,
# file by file, built as the workflow's last step. A tool for reading, with no
# threshold: the stage fails only when a test or a tool does. Each run counts
# afresh.
stage_coverage() {
  rm -rf build/coverage/profiles
  workflow coverage
}

# Every fuzz target runs QM_FUZZ_RUNS inputs (tests/fuzz/run-fuzzer.sh), CTest
# running them side by side.
stage_fuzz() {
  workflow fuzz
}

stage_wine() {
  workflow wine
}

# The macOS bundles as the loader and a host see them, each with the exports of
# its format, and the stand-in system library listing exactly what the two
# import: check_macos_bundles VST3 CLAP VERSION.
check_macos_bundles() {
  bash tests/linkage/check-macos-bundles.sh "$1" "$2" "$3" cmake/macos-layer/usr/lib/libSystem.B.tbd
}

# 64-bit ARM Linux, cross-built; CTest runs every test program under qemu's
# user-mode emulator (cmake/aarch64-linux.cmake), the module's own check among them.
stage_aarch64() {
  workflow aarch64
}

# No Mac is here to load the macOS bundle: it is cross-built with clang and LLVM's
# Mach-O linker against the project's stand-in for Apple's SDK (cmake/macos-layer),
# and its test installs it and inspects it as the loader and a host would see it
# (tests/linkage).
stage_macos() {
  workflow macos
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

# The systems whose test builds load the packed modules, one word each (the
# configure and build presets of the build in build/<name>), with the folder of
# each one's CLAP module in the zip.
bundle_test_systems=(linux windows aarch64)
declare -A clap_folders=([linux]=x86_64-linux [windows]=x86_64-win [aarch64]=aarch64-linux)

# What users get, checked as they get it: the layout cmake --install makes (the
# stage's workflow), the checksums, the zip's form, what each package holds
# (every file README.md names, and no other), the one VST3 bundle and each CLAP
# module from the zip on every system, the Windows setup program as it installs
# and uninstalls, and the Debian package as it installs.
stage_package() {
  local ok=0
  workflow package || ok=1
  pack "$packed" || return 1
  packed_now=yes
  local dist=$packed/dist version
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
    build_preset "$system" && QM_TEST_BUNDLE=$unpacked/VST3/quillmere.vst3 \
      QM_TEST_CLAP=$unpacked/CLAP/${clap_folders[$system]}/quillmere.clap ctest --test-dir "build/$system" \
        --output-on-failure -R '^(module_load_tests|module_moduleinfo|e2e_tests)$' || ok=1
  done
  echo "--- the bundles from the zip, as macOS sees them"
  check_macos_bundles "$unpacked/VST3/quillmere.vst3" "$unpacked/CLAP/macos/quillmere.clap" "$version" || ok=1
  check_packed_lv2 "$unpacked" || ok=1
  check_windows_setup "$packed" "$version" "$unpacked/VST3/quillmere.vst3" \
    "$unpacked/CLAP/x86_64-win/quillmere.clap" || ok=1
  check_web_packages "$dist" "$version" || ok=1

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
# filtered in a pipe, the same bits on both, the example PipeWire fragment made
# again by each, put in place and taken away, the fragment live in PipeWire
# (amd64), and the man page: check_tool_packages DIST VERSION WORK.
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
    check_packed_fragment "$root" "$arch" "$version" "${run[@]}" || ok=1
  done
  echo "--- the fragment of quillmere-render_${version}_amd64.deb live in PipeWire, over the packaged bundle"
  /usr/bin/python3 tests/pipewire/live_test.py --bundle "$work/amd64/usr/lib/lv2/quillmere.lv2" \
    --render "$work/amd64/usr/bin/quillmere-render" --session tests/pipewire/test-session.conf
  case $? in
    0 | 77) ;;
    *) ok=1 ;;
  esac
  cmp -s "$work/amd64.wav" "$work/arm64.wav" && echo "ok: the same bits from both architectures" ||
    { echo "FAIL: the amd64 and arm64 quillmere-render give other bits"; ok=1; }
  # Every command, its options and its examples, each on lines of its own.
  python3 tests/render/check-man-page.py "$work/amd64/usr/share/man/man1/quillmere-render.1.gz" \
    "$work/amd64/usr/bin/quillmere-render" || ok=1
  return $ok
}

# The example fragment of the plug-in package in ROOT (both packages of ARCH
# unpacked there), as the tool of the same packages makes it again with the
# packaged bundle, to the byte, and puts it in place and takes it away in a
# configuration folder of its own: check_packed_fragment ROOT ARCH VERSION [RUNNER...].
check_packed_fragment() {
  local root=$1 arch=$2 version=$3 config
  shift 3
  local example=$root/usr/share/doc/quillmere/examples/hum-free-microphone.conf ok=0
  local tool=("$@" "$root/usr/bin/quillmere-render" pipewire --plugin "$root/usr/lib/lv2/quillmere.lv2")
  if "${tool[@]}" --hum 50 --harmonics 4 | cmp -s - "$example"; then
    echo "ok: quillmere-render_${version}_$arch.deb makes the example fragment of quillmere_${version}_$arch.deb"
  else
    echo "FAIL: quillmere-render_${version}_$arch.deb does not make $example"
    ok=1
  fi
  config=$(mktemp -d)
  if XDG_CONFIG_HOME=$config LV2_PATH=$root/usr/lib/lv2 "${tool[@]}" --hum 50 --harmonics 4 --install >/dev/null &&
      cmp -s "$config/pipewire/pipewire.conf.d/quillmere-hum-free-microphone.conf" "$example" &&
      XDG_CONFIG_HOME=$config "${tool[@]}" --uninstall >/dev/null &&
      [ -z "$(ls -A "$config/pipewire/pipewire.conf.d")" ]; then
    echo "ok: quillmere-render_${version}_$arch.deb puts the fragment in place and takes it away"
  else
    echo "FAIL: quillmere-render_${version}_$arch.deb does not put the fragment in place and take it away"
    ok=1
  fi
  rm -rf "$config"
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

# The web packages as users get them: the site unpacked from its zip and the
# node's files from the npm tarball, each served and run through the browser
# tests (web/tests) against the Linux build's quillmere-render (the bundles'
# tests above have built it); check-contents.py has checked what they hold:
# check_web_packages DIST VERSION.
check_web_packages() {
  local dist=$1 version=$2 unpacked ok=0
  echo "--- the web packages, in Chromium"
  unpacked=$(mktemp -d)
  unzip -q "$dist/quillmere-web-$version.zip" -d "$unpacked/zip" && mkdir "$unpacked/npm" &&
    tar -xzf "$dist/quillmere-web-${version%.*}-${version##*.}.tgz" -C "$unpacked/npm" || ok=1
  (cd web && npm ci --no-audit --no-fund --loglevel=error) || ok=1
  QM_WEB_SITE=$unpacked/zip/quillmere-web QM_RENDER=$root/build/linux/bin/quillmere-render \
    node --test web/tests/page.test.mjs || ok=1
  QM_WEB_SITE=$unpacked/npm/package QM_RENDER=$root/build/linux/bin/quillmere-render \
    node --test web/tests/node.test.mjs || ok=1
  rm -rf "$unpacked"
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
# The plug-in world's own validators, each a test with the label validators
# (tests/validators): the ready-built ones of ../shared/tools (its README says
# what each is), which skip themselves where that is not here, and the LV2
# world's, Debian's, which every machine has. The stage runs them on what the
# builds make and, through QM_TEST_BUNDLE, QM_TEST_CLAP and
# QM_TEST_LV2_BUNDLE, on the packages' bundles; and beside them the checks
# that span two builds.

validator_tools=${QM_VALIDATOR_TOOLS:-$root/../shared/tools}
export QM_VALIDATOR_TOOLS=$validator_tools

# validate PRESET VST3 CLAP LV2 [CTEST OPTION...]: the validators of the test
# preset on the bundles named (each "-": the build's own).
validate() {
  local preset=$1 vst3=$2 clap=$3 lv2=$4
  shift 4
  local -a bundles=()
  [ "$vst3" = - ] || bundles+=(QM_TEST_BUNDLE="$vst3")
  [ "$clap" = - ] || bundles+=(QM_TEST_CLAP="$clap")
  [ "$lv2" = - ] || bundles+=(QM_TEST_LV2_BUNDLE="$lv2")
  echo "--- the validators of the test preset $preset on ${bundles[*]:-the bundles of its build}"
  env "${bundles[@]}" ctest --preset "$preset" "$@"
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

# lilv's lv2apply for 64-bit ARM, unpacked by scripts/deps.sh with the libraries
# it loads, as qemu runs it: on the cross compiler's C and C++ runtime, as the
# aarch64 tests run.
arm64_lilv=$root/build/arm64-lilv
lv2apply_arm64=(qemu-aarch64 -L /usr/aarch64-linux-gnu -E "LD_LIBRARY_PATH=$arm64_lilv/usr/lib/aarch64-linux-gnu"
                "$arm64_lilv/usr/bin/lv2apply")

# The validators on every bundle that the builds and the packages make: the
# build trees' (the workflow's, and the 64-bit ARM build's), the installed one,
# the zip's and the Debian package's; lv2apply for 64-bit ARM, under qemu,
# against quillmere-render through the VST3 bundle; and, with the ready-built
# tools here, the Windows modules under wine and the other systems'
# moduleinfo.json against the Linux one.
stage_validators() {
  local work=$root/build/validators ok=0 version
  workflow validators || ok=1
  build_preset aarch64 || return 1
  [ "$packed_now" = yes ] || { pack "$packed" && packed_now=yes; } || return 1
  # The bundles as users get them, unpacked where a failure can be looked into.
  version=$(project_version "$packed/build/package/linux")
  rm -rf "$work" && mkdir -p "$work" || return 1
  cmake --install build/linux --prefix "$work/installed" >/dev/null &&
    unzip -q "$packed/dist/quillmere-$version.zip" -d "$work/zip" &&
    dpkg-deb -x "$packed/dist/quillmere_${version}_amd64.deb" "$work/deb" || return 1
  local installed=$work/installed/lib deb=$work/deb/usr/lib zip=$work/zip
  # What the installed and packaged files are, rather than how they behave:
  # the rest ran on the same modules in the build tree and the zip.
  local files='^validators_(moduleinfotool|clap_info|lv2_validate)$'
  validate validators "$installed/vst3/quillmere.vst3" "$installed/clap/quillmere.clap" \
    "$installed/lv2/quillmere.lv2" -R "$files" || ok=1
  validate validators "$zip/VST3/quillmere.vst3" "$zip/CLAP/x86_64-linux/quillmere.clap" \
    "$zip/LV2/x86_64-linux/quillmere.lv2" || ok=1
  validate validators "$deb/vst3/quillmere.vst3" "$deb/clap/quillmere.clap" "$deb/lv2/quillmere.lv2" \
    -R "$files" || ok=1
  validate validators-aarch64 - - - || ok=1
  validate validators-aarch64 - - "$zip/LV2/aarch64-linux/quillmere.lv2" || ok=1
  echo "--- lv2apply for aarch64, under qemu, against quillmere-render through the VST3 bundle"
  bash tests/e2e/lv2apply_same_bits.sh build/aarch64/quillmere.lv2 build/linux/bin/quillmere-render \
    build/linux/quillmere.vst3 "${lv2apply_arm64[@]}" || ok=1
  if [ ! -d "$validator_tools" ]; then
    echo "validators: the ready-built ones skipped: $validator_tools is not here (the ready-built validators that development machines and CI have)"
    return $ok
  fi
  build_preset windows && build_preset macos || return 1
  validate validators-windows - - - || ok=1
  validate validators-windows "$zip/VST3/quillmere.vst3" - - || ok=1
  same_moduleinfo build/linux/quillmere.vst3 build/windows/quillmere.vst3 build/macos/quillmere.vst3 \
    "$zip/VST3/quillmere.vst3" || ok=1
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
