#!/usr/bin/env bash
# The LV2 world's own tools, Debian's, on the LV2 bundle:
#   lv2-tools.sh validate BUNDLE   lv2_validate reports nothing: it checks the
#                                  Turtle against the standard's vocabularies
#                                  (their own Turtle in /usr/lib/lv2, from
#                                  lv2-dev) with sord_validate, and prints the
#                                  files it skips and a count, and nothing else
#                                  when nothing is wrong
#   lv2-tools.sh ls BUNDLE         lv2ls finds the plug-in on LV2_PATH
#   lv2-tools.sh info BUNDLE       lv2info lists it with its ports
#                                  (tests/lv2/check-lv2info.py reads the report)
# QM_TEST_LV2_BUNDLE names another bundle in place of BUNDLE. Exits 77 (a skip)
# when the tool is not installed.
set -uo pipefail
check=$1 bundle=${QM_TEST_LV2_BUNDLE:-$2}
uri=https://corvanel.example/plugins/quillmere
declare -A tools=([validate]=lv2_validate [ls]=lv2ls [info]=lv2info)
tool=${tools[$check]:-}
[ -n "$tool" ] || { echo "FAIL: lv2-tools.sh: no check $check"; exit 1; }
command -v "$tool" >/dev/null ||
  { echo "SKIP: $tool is not installed (Debian's lv2-dev and lilv-utils; scripts/deps.sh test installs them)"; exit 77; }

# LV2_PATH's directory holds the bundle alone: lilv takes every directory on it
# for a bundle. With the standard's vocabularies on the path too (/usr/lib/lv2),
# which name the plug-in's class.
path=$(mktemp -d)
trap 'rm -rf "$path"' EXIT
ln -s "$(realpath "$bundle")" "$path/quillmere.lv2"

case $check in
  validate)
    turtle=("$bundle"/*.ttl)
    [ -f "${turtle[0]}" ] || { echo "FAIL: lv2_validate: no Turtle in $bundle"; exit 1; }
    report=$(lv2_validate "${turtle[@]}" 2>&1) || { echo "$report"; echo "FAIL: lv2_validate $bundle"; exit 1; }
    report=$(grep -v -e '^Skipping file ' -e '^Found 0 errors among ' <<<"$report")
    [ -z "$report" ] || { echo "$report"; echo "FAIL: lv2_validate reports on $bundle"; exit 1; }
    echo "ok: lv2_validate reports nothing on $bundle" ;;
  ls)
    found=$(LV2_PATH=$path lv2ls 2>&1)
    [ "$found" = "$uri" ] || { echo "$found"; echo "FAIL: lv2ls on LV2_PATH found '$found', not $uri"; exit 1; }
    echo "ok: lv2ls finds $uri on LV2_PATH" ;;
  info)
    if ! LV2_PATH=$path:/usr/lib/lv2 lv2info "$uri" >"$path/info" 2>&1 ||
        ! LV2_PATH=$path:/usr/lib/lv2 lv2info -p "$path/turtle" "$uri" >/dev/null 2>&1; then
      cat "$path/info"
      echo "FAIL: lv2info $uri on $bundle"
      exit 1
    fi
    python3 "$(dirname "$0")/../lv2/check-lv2info.py" "$path/info" "$path/turtle" ;;
esac
