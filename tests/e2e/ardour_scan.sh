#!/usr/bin/env bash
# A real host scans the built bundle: Ardour's VST3 scanner loads the module,
# creates the processor and writes what it found into its cache. The scanner
# exits 0 even when a module fails to load, so the proof is the cache file it
# writes for the bundle: it must name the processor class with its name, vendor
# and category.
#   ardour_scan.sh BUNDLE
# Exits 77 (a skip) when the scanner is not installed.
set -uo pipefail
bundle=$(realpath "$1")

scanner=""
if command -v dpkg >/dev/null 2>&1; then
  scanner=$(dpkg -L ardour 2>/dev/null | grep -m1 '/ardour-vst3-scanner$')
fi
if [ -z "$scanner" ]; then
  for candidate in /usr/lib/ardour*/ardour-vst3-scanner /usr/lib/*/ardour*/ardour-vst3-scanner; do
    [ -x "$candidate" ] && scanner=$candidate && break
  done
fi
if [ -z "$scanner" ] || [ ! -x "$scanner" ]; then
  echo "SKIP: ardour-vst3-scanner is not installed (Debian package ardour; scripts/deps.sh test installs it)"
  exit 77
fi

# A private cache, so that the scan leaves the user's own alone. The scanner
# needs Ardour's libraries, which lie beside it.
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT
export XDG_CACHE_HOME=$cache
export LD_LIBRARY_PATH=$(dirname "$scanner")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

timeout 300 "$scanner" --force --verbose "$bundle"
echo "scanner exit status: $? (not the verdict)"

status=0
mapfile -t files < <(find "$cache" -type f)
if [ ${#files[@]} -eq 0 ]; then
  echo "FAIL: the scanner wrote no cache file"
  exit 1
fi
for file in "${files[@]}"; do
  echo "--- ${file#"$cache"/}"
  cat "$file"
  echo
done

# The cache names the bundle and holds one class, the processor: its id, name,
# vendor (from the factory, as the class record leaves it empty) and category.
mapfile -t ours < <(grep -l -F "bundle=\"$bundle\"" "${files[@]}")
if [ ${#ours[@]} -eq 0 ]; then
  echo "FAIL: no cache file names the bundle $bundle"
  exit 1
fi
classes=$(grep -h '<VST3Info ' "${ours[@]}")
if [ "$(grep -c '<VST3Info ' <<<"$classes")" -ne 1 ]; then
  echo "FAIL: expected one class in the cache, found: $classes"
  exit 1
fi
for attribute in 'uid="CB433B8C50014E06963C1D7805D8D5BE"' 'name="Lumivarden notch filter example"' \
                 'vendor="Corvanel"' 'category="Fx|Filter"'; do
  if grep -q -F -- "$attribute" <<<"$classes"; then
    echo "found $attribute"
  else
    echo "FAIL: the class lacks $attribute"
    status=1
  fi
done
exit $status
