#!/usr/bin/env bash
# cmake --install of a build, checked against the layout its CMakeLists.txt
# gives: with --prefix, every file and no other, each a copy of the build
# tree's; under DESTDIR, the same below DESTDIR and the prefix; with --strip,
# every module and program smaller than the build tree's and the data the
# same; with --component, each component's files alone. Nothing is written
# into $HOME.
#   check-layout.sh CMAKE BUILD CONFIG [COMPONENT KIND PATH BUILT]...
# Each entry: the install component, module or data, the file's path in the
# prefix and the build tree's file it copies.
set -uo pipefail
cmake=$1 build=$2 config=$3
shift 3
components=() kinds=() paths=() builts=()
while [ $# -ge 4 ]; do
  components+=("$1") kinds+=("$2") paths+=("$3") builts+=("$4")
  shift 4
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
status=0
fail() { echo "FAIL: $*"; status=1; }

# install_into PREFIX OPTION...: cmake --install with the prefix and options,
# a home of its own, and DESTDIR only where $destdir names one.
destdir=""
install_into() {
  local prefix=$1
  shift
  if ! env -u DESTDIR ${destdir:+DESTDIR="$destdir"} HOME="$work/home" \
      "$cmake" --install "$build" --config "$config" --prefix "$prefix" "$@" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    fail "cmake --install --prefix $prefix $* failed"
  fi
}

# The files and links under DIR, one relative path a line, sorted.
files_under() {
  [ ! -d "$1" ] || (cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
}

# The entries' paths (those of COMPONENT alone, when one is given), sorted.
wanted() {
  local i
  for i in "${!paths[@]}"; do
    if [ -z "$1" ] || [ "${components[$i]}" = "$1" ]; then echo "${paths[$i]}"; fi
  done | LC_ALL=C sort
}

# same_files HOW DIR [COMPONENT]: DIR holds exactly the entries' files.
same_files() {
  local got
  got=$(files_under "$2")
  [ "$got" = "$(wanted "${3:-}")" ] ||
    fail "$1 installs other files than the layout's:"$'\n'"$(diff <(wanted "${3:-}") <(echo "$got"))"
}

install_into "$work/prefix"
same_files "--prefix" "$work/prefix"
for i in "${!paths[@]}"; do
  cmp -s "${builts[$i]}" "$work/prefix/${paths[$i]}" ||
    fail "--prefix: ${paths[$i]} is not a copy of ${builts[$i]}"
done

# The prefix of the staged install lies in the work directory too, so that an
# install that ignores DESTDIR writes nowhere else.
destdir=$work/destdir
install_into "$work/staged"
destdir=""
same_files "DESTDIR" "$work/destdir$work/staged"
outside=$(files_under "$work/destdir" | grep -v "^${work#/}/staged/")
[ -z "$outside" ] || fail "DESTDIR: files below it but outside the prefix: $outside"
[ ! -e "$work/staged" ] || fail "DESTDIR: files in the prefix itself, not below DESTDIR: $(files_under "$work/staged")"

install_into "$work/stripped" --strip
same_files "--strip" "$work/stripped"
for i in "${!paths[@]}"; do
  installed=$work/stripped/${paths[$i]}
  [ -f "$installed" ] || continue
  if [ "${kinds[$i]}" = module ]; then
    [ "$(stat -c %s "$installed")" -lt "$(stat -c %s "${builts[$i]}")" ] ||
      fail "--strip: ${paths[$i]} is not stripped (no smaller than ${builts[$i]})"
  else
    cmp -s "${builts[$i]}" "$installed" || fail "--strip: ${paths[$i]} is not a copy of ${builts[$i]}"
  fi
done

for component in $(printf '%s\n' "${components[@]}" | sort -u); do
  install_into "$work/component-$component" --component "$component"
  same_files "--component $component" "$work/component-$component" "$component"
done

[ -z "$(files_under "$work/home")" ] || fail "cmake --install wrote into \$HOME: $(files_under "$work/home")"
[ $status -ne 0 ] ||
  echo "ok: ${#paths[@]} files where the layout puts them, with --prefix, DESTDIR, --strip and each --component"
exit $status
