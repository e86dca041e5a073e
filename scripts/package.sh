#!/usr/bin/env bash
# Builds the plug-in for every system it ships for and packs it into dist/:
#   quillmere-<version>.zip          every format for every system, to unpack into
#                                    the system's plug-in folders:
#                                      VST3/quillmere.vst3   one bundle holding every
#                                                            system's module
#                                      CLAP/<system>/quillmere.clap
#                                                            each system's CLAP module
#                                      LV2/<processor>-linux/quillmere.lv2
#                                                            the LV2 bundle of each
#                                                            Linux build
#   quillmere_<version>_<arch>.deb   a Linux build as /usr/lib/vst3/quillmere.vst3,
#                                    /usr/lib/clap/quillmere.clap and
#                                    /usr/lib/lv2/quillmere.lv2, one package per
#                                    architecture (amd64, arm64), with an example
#                                    PipeWire fragment of a hum-free microphone
#   quillmere-render_<version>_<arch>.deb
#                                    the command-line host as /usr/bin/quillmere-render,
#                                    with its man page, per architecture
#   quillmere-<version>-windows-setup.exe
#                                    the Windows setup program, which installs the
#                                    Windows modules into the folders hosts search
#   quillmere-web-<version>.zip      the page, quillmere-web/, a static site that
#                                    filters recordings in the browser
#   quillmere-web-<npm version>.tgz  the AudioWorklet node as an npm package
#                                    (npm's versions have three numbers: 1.3.0-1
#                                    for 1.3.0.1)
#   SHA256SUMS                       of those files
# The version is the project's (CMakeLists.txt). A package always stands for a
# commit: a tree with uncommitted changes is refused. The same commit gives the
# same bytes wherever and whenever it is packed: every build starts afresh, and
# every time stamp is the commit's (SOURCE_DATE_EPOCH).
#
# Each system's build is the configure and build preset package-<system>
# (CMakePresets.json), installed stripped into $work/stage/<system>, where each
# format's quillmere.<format> lies in lib/<format> as in an installed prefix.
# Each format has its function zip_<format>, which puts the staged files of
# every system into the zip's tree; a Debian package takes each format's staged
# quillmere.<format> as it is, into /usr/lib/<format>.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# One line per system: the build's name (its presets are package-<name>), its
# VST3 module's path in the bundle, the folder of its CLAP module in the zip
# (CLAP/<folder>/quillmere.clap), the folder of its LV2 bundle in the zip
# (LV2/<folder>/quillmere.lv2; "-": it builds none), and the Debian
# architecture of the package made from its build ("-": none).
systems=(
  "linux    Contents/x86_64-linux/quillmere.so   x86_64-linux   x86_64-linux   amd64"
  "aarch64  Contents/aarch64-linux/quillmere.so  aarch64-linux  aarch64-linux  arm64"
  "windows  Contents/x86_64-win/quillmere.vst3   x86_64-win     -              -"
  "macos    Contents/MacOS/quillmere             macos          -              -"
)
formats=(vst3 clap lv2)
maintainer="Corvanel <info@corvanel.example>"

# quillmere-render, per Debian architecture (its presets are
# package-render-<arch>; arm64 takes its libraries from Debian's arm64 packages
# through multiarch), and its strip.
tools=(
  "amd64  strip"
  "arm64  aarch64-linux-gnu-strip"
)

fail() {
  echo "package.sh: $*" >&2
  exit 1
}

scripts/deps.sh package

# What is packed is a commit, and its time is the packages' time.
[ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ] ||
  fail "$root is not the top of a git clone: the packages take their time from its last commit"
changes=$(git status --porcelain --untracked-files=all)
[ -z "$changes" ] ||
  fail "the tree has uncommitted changes; commit or stash them, then pack again:"$'\n'"$changes"
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
commit=$(git rev-parse HEAD)
export SOURCE_DATE_EPOCH LC_ALL=C
# The builds take nothing from the caller's compiler settings.
unset CC CXX CFLAGS CXXFLAGS CPPFLAGS LDFLAGS CMAKE_TOOLCHAIN_FILE

work=build/package
rm -rf "$work"
mkdir -p "$work/dist" "$work/zip"

# stage NAME MODULE: the build NAME as cmake --install puts it, stripped: its
# VST3 bundle, which holds MODULE, its CLAP module and, on Linux, its LV2 bundle.
stage() {
  local name=$1 module=$2
  cmake --install "$work/$name" --prefix "$work/stage/$name" --strip >/dev/null
  [ -f "$(staged "$name" vst3)/$module" ] || fail "the $name build made no $module"
  [ -e "$(staged "$name" clap)" ] || fail "the $name build made no quillmere.clap"
}

# staged NAME FORMAT: where the build NAME's quillmere.FORMAT lies once staged.
staged() {
  echo "$work/stage/$1/lib/$2/quillmere.$2"
}

# ---------------------------------------------------------------------------
# VST3: each system's bundle, merged into one.

# One bundle of all of them. The files every system has (moduleinfo.json) must be
# the same in each.
zip_vst3() {
  local bundle=$work/zip/VST3/quillmere.vst3 line name stage file
  for line in "${systems[@]}"; do
    read -r name _ <<<"$line"
    stage=$(staged "$name" vst3)
    while IFS= read -r file; do
      if [ -e "$bundle/$file" ]; then
        cmp -s "$stage/$file" "$bundle/$file" || fail "the builds disagree on $file"
      else
        mkdir -p "$(dirname "$bundle/$file")"
        cp "$stage/$file" "$bundle/$file"
      fi
    done < <(cd "$stage" && find . -type f -printf "%P\n" | sort)
  done
  [ -f "$bundle/Contents/Resources/moduleinfo.json" ] || fail "the bundle has no Contents/Resources/moduleinfo.json"
}

# ---------------------------------------------------------------------------
# CLAP: each system's module on its own (a bundle directory on macOS).

zip_clap() {
  local line name folder
  for line in "${systems[@]}"; do
    read -r name _ folder _ <<<"$line"
    mkdir -p "$work/zip/CLAP/$folder"
    cp -R "$(staged "$name" clap)" "$work/zip/CLAP/$folder/"
  done
}

# ---------------------------------------------------------------------------
# LV2: the bundle of each Linux build (the others build none).

# The bundles side by side, as LV2/<processor>-linux/quillmere.lv2, each in the
# folder the systems table gives it; every system with a folder there must have
# built its bundle. The Turtle, which every build writes from the same data,
# must be the same in each.
zip_lv2() {
  local line name folder stage turtle first=""
  for line in "${systems[@]}"; do
    read -r name _ _ folder _ <<<"$line"
    [ "$folder" != - ] || continue
    stage=$(staged "$name" lv2)
    [ -d "$stage" ] || fail "the $name build made no quillmere.lv2 (LV2/$folder/quillmere.lv2 in the zip)"
    for turtle in manifest.ttl quillmere.ttl; do
      [ -f "$stage/$turtle" ] || fail "the $name build's LV2 bundle has no $turtle"
      [ -z "$first" ] || cmp -s "$stage/$turtle" "$first/$turtle" || fail "the builds disagree on quillmere.lv2/$turtle"
    done
    [ -f "$stage/quillmere.so" ] || fail "the $name build made no quillmere.lv2/quillmere.so"
    first=${first:-$stage}
    mkdir -p "$work/zip/LV2/$folder"
    cp -r "$stage" "$work/zip/LV2/$folder/"
  done
}

# ---------------------------------------------------------------------------
# Each system built and staged in every format.

# build PRESET: the configure and build presets of that name.
build() {
  cmake --preset "$1" >"$work/$1.configure.log" 2>&1 ||
    { cat "$work/$1.configure.log"; fail "configuring the build $1 failed"; }
  cmake --build --preset "$1"
}

for line in "${systems[@]}"; do
  read -r name module _ <<<"$line"
  echo "=== building for $name"
  build "package-$name"
  stage "$name" "$module"
done
read -r first _ <<<"${systems[0]}"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/$first/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $work/$first/CMakeCache.txt"

for format in "${formats[@]}"; do
  "zip_$format"
done
packaging/zip-tree.py "$work/dist/quillmere-$version.zip" "$work/zip/VST3" "$SOURCE_DATE_EPOCH" "$work/zip/CLAP" \
  "$work/zip/LV2"

# The web packages: the browser binding's module, built as WebAssembly, and
# the page and the npm package made of it by web/build.mjs with the npm
# packages package-lock.json pins (npm ci installs them into web/node_modules,
# which git ignores).
echo "=== building the WebAssembly module and the web packages"
build package-wasm
(cd web && npm ci --no-audit --no-fund --loglevel=error) || fail "npm ci in web/ failed"
node web/build.mjs "$work/wasm/quillmere.wasm" "$work/wasm/notch-model.wasm" "$work/web" "$version" \
  --pack "$work/dist" >/dev/null ||
  fail "web/build.mjs could not make the web packages"
packaging/zip-tree.py "$work/dist/quillmere-web-$version.zip" "$work/web/site/quillmere-web" "$SOURCE_DATE_EPOCH"

# quillmere-render for each architecture, built on its own (the packages above
# hold the plug-ins alone) and stripped, into $work/stage/render-<arch>.
for line in "${tools[@]}"; do
  read -r arch strip <<<"$line"
  echo "=== building quillmere-render for $arch"
  build "package-render-$arch"
  mkdir -p "$work/stage/render-$arch"
  "$strip" --strip-all -o "$work/stage/render-$arch/quillmere-render" "$work/render-$arch/bin/quillmere-render"
done

# Its man page, made from its --help and each command's by help2man, the same
# for every architecture (packaging/render-man-page.py).
man_page=$work/quillmere-render.1
tool=$root/$work/stage/render-amd64/quillmere-render
python3 packaging/render-man-page.py "$tool" "$version" "$man_page" ||
  fail "help2man could not make the man page from quillmere-render --help"

# The plug-in packages' example PipeWire fragment: a hum-free microphone on
# 50 Hz mains and its first four harmonics, made by quillmere-render pipewire
# from the staged LV2 bundle, the same for every architecture (their notches
# are placed alike, to the bit).
example=$work/hum-free-microphone.conf
"$tool" pipewire --plugin "$(staged linux lv2)" --hum 50 --harmonics 4 >"$example" ||
  fail "quillmere-render pipewire could not make the example fragment"

# build_deb PACKAGE ARCH RELATIONS DESCRIPTION: the Debian package PACKAGE for
# ARCH, into $work/dist, of the files laid out in $work/deb-PACKAGE-ARCH/usr (the
# programs in usr/bin, the rest data), with the copyright and a changelog in its
# doc folder. RELATIONS are the control file's Depends line and those that
# follow it, DESCRIPTION its Description, the summary line first.
build_deb() {
  local package=$1 arch=$2 relations=$3 description=$4
  local deb=$work/deb-$package-$arch
  local doc=$deb/usr/share/doc/$package
  mkdir -p "$deb/DEBIAN" "$doc"
  cp packaging/copyright "$doc/copyright"
  cat <<EOF | gzip -9n >"$doc/changelog.gz"
$package ($version) unstable; urgency=medium

  * Packed from commit $commit.

 -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")
EOF
  (cd "$deb" && find usr -type f | sort | xargs md5sum) >"$deb/DEBIAN/md5sums"
  # Installed-Size as dpkg counts it: KiB per file, rounded up, and one per directory.
  local size
  size=$(find "$deb/usr" -printf '%y %s\n' | awk '{ n += $1 == "f" ? int(($2 + 1023) / 1024) : 1 } END { print n }')
  cat >"$deb/DEBIAN/control" <<EOF
Package: $package
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
$relations
Section: sound
Priority: optional
Homepage: https://corvanel.example
Description: $description
EOF
  find "$deb" -type d -exec chmod 0755 {} +
  find "$deb" -type f -exec chmod 0644 {} +
  [ ! -d "$deb/usr/bin" ] || find "$deb/usr/bin" -type f -exec chmod 0755 {} +
  find "$deb" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  dpkg-deb --root-owner-group -Zxz --build "$deb" "$work/dist/${package}_${version}_$arch.deb" >/dev/null
}

# The Debian package of one Linux build, with every format where the Linux
# hosts of that format look (/usr/lib/vst3, /usr/lib/clap, /usr/lib/lv2):
# make_deb NAME ARCH.
make_deb() {
  local name=$1 arch=$2
  local deb=$work/deb-quillmere-$arch format
  for format in "${formats[@]}"; do
    mkdir -p "$deb/usr/lib/$format"
    cp -R "$(staged "$name" "$format")" "$deb/usr/lib/$format/"
  done
  mkdir -p "$deb/usr/share/doc/quillmere/examples"
  cp "$example" "$deb/usr/share/doc/quillmere/examples/"

  # The oldest C library that has every symbol version the modules ask for.
  local glibc
  glibc=$(find "$deb/usr/lib" -type f \( -name '*.so' -o -name '*.clap' \) -exec readelf --version-info --wide {} + |
    grep -o 'GLIBC_[0-9.]*' | sed 's/^GLIBC_//' | sort -V | tail -n 1)
  [ -n "$glibc" ] || fail "the $name modules ask for no version of the C library"
  build_deb quillmere "$arch" "Depends: libc6 (>= $glibc)" \
    "mono notch filter, as VST3, CLAP and LV2 audio effect plug-ins
 \"Lumivarden notch filter example\" by Corvanel: a notch filter for one audio
 channel, with two automatable parameters, Cutoff (20 Hz to 20 kHz) and Q
 (0.5 to 10). VST3 hosts on Linux find it in /usr/lib/vst3, CLAP hosts in
 /usr/lib/clap, LV2 hosts in /usr/lib/lv2. With PipeWire, the example in
 /usr/share/doc/quillmere/examples makes a hum-free microphone."
}

for line in "${systems[@]}"; do
  read -r name _ _ _ arch <<<"$line"
  [ "$arch" = - ] || make_deb "$name" "$arch"
done

# The libraries a program links, as the packages of its architecture name them
# (for Depends): tool_depends ARCH PROGRAM.
tool_depends() {
  local arch=$1 program=$root/$2 dir=$root/$work/shlibs-$1
  rm -rf "$dir" && mkdir -p "$dir/debian"
  printf 'Source: quillmere\n\nPackage: quillmere-render\nArchitecture: any\n' >"$dir/debian/control"
  (cd "$dir" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O -e "$program" 2>"$dir.log") | sed -n 's/^shlibs:Depends=//p'
}

# The Debian package of quillmere-render for one architecture: make_tool_deb ARCH.
make_tool_deb() {
  local arch=$1
  local deb=$work/deb-quillmere-render-$arch
  mkdir -p "$deb/usr/bin" "$deb/usr/share/man/man1"
  cp "$work/stage/render-$arch/quillmere-render" "$deb/usr/bin/"
  gzip -9n <"$man_page" >"$deb/usr/share/man/man1/quillmere-render.1.gz"
  local depends
  depends=$(tool_depends "$arch" "$deb/usr/bin/quillmere-render")
  [ -n "$depends" ] ||
    { cat "$work/shlibs-$arch.log"; fail "dpkg-shlibdeps found no libraries for the $arch quillmere-render"; }
  build_deb quillmere-render "$arch" "Depends: $depends
Recommends: quillmere (= $version)
Suggests: python3-matplotlib" \
    "filters audio files through an audio effect plug-in
 A command-line host for mono audio effect plug-ins, made for the notch filter
 \"Lumivarden notch filter example\" by Corvanel (package quillmere): it filters
 audio files of every format libsndfile reads, one plug-in instance per
 channel, with parameters set, staged and automated, in a pipe too, and
 measures and plots the plug-in's frequency response."
}

for line in "${tools[@]}"; do
  read -r arch _ <<<"$line"
  make_tool_deb "$arch"
done

# The Windows setup program (packaging/windows-setup.nsi), built by makensis from
# the Windows build's bundle and CLAP module, the very files the zip holds:
# make_windows_setup NAME.
make_windows_setup() {
  local name=$1
  local stage=$work/setup
  mkdir -p "$stage/VST3" "$stage/CLAP"
  cp -r "$(staged "$name" vst3)" "$stage/VST3/"
  cp "$(staged "$name" clap)" "$stage/CLAP/"
  # The licence page shows a text file as Windows writes one, with CR LF.
  sed 's/$/\r/' packaging/copyright >"$stage/licence.txt"
  # makensis keeps each file's time, for setup to give the installed file.
  find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  makensis -V2 -WX -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$root/$stage" \
      -DOUTFILE="$root/$work/dist/quillmere-$version-windows-setup.exe" packaging/windows-setup.nsi ||
    fail "makensis could not build the Windows setup program"
}

make_windows_setup windows

(cd "$work/dist" && sha256sum -- quillmere-* quillmere_* >SHA256SUMS)

# Only now, with every file made, do the new packages replace the old.
mkdir -p dist
rm -f dist/quillmere-*.zip dist/quillmere_*.deb dist/quillmere-render_*.deb dist/quillmere-*-windows-setup.exe \
  dist/quillmere-web-*.tgz dist/SHA256SUMS
mv "$work/dist"/* dist/
echo "=== packed commit $commit, version $version:"
(cd dist && ls -l quillmere-* quillmere_* SHA256SUMS)
