#!/usr/bin/env bash
# The VST3 SDK's validator on the bundle's module for one system: its Linux
# build on the Linux module, or its Windows build under wine on the Windows one
# (-e: the extensive set). A failure names each test that failed, with the
# first error it printed.
#   vst3-validator.sh TOOLS linux|wine BUNDLE [OPTION...]
# QM_TEST_BUNDLE names another bundle in place of BUNDLE.
set -uo pipefail
. "$(dirname "$0")/ready_built.sh"
tools=$1 system=$2 bundle=${QM_TEST_BUNDLE:-$3}
shift 3
case $system in
  linux)
    tool=$(ready_built "$tools" x86_64-linux/vst3-validator) || exit
    name="vst3-validator ${*:+$* }$bundle"
    run=("$tool" "$@" "$bundle") ;;
  wine)
    tool=$(ready_built "$tools" x86_64-win/vst3-validator.exe) || exit
    name="vst3-validator.exe ${*:+$* }$bundle (wine)"
    run=(wine "$tool" "$@" "$(winepath -w "$bundle")") ;;
  *)
    echo "FAIL: vst3-validator.sh: no system $system"
    exit 1 ;;
esac

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The Windows build ends its lines with CR LF.
if "${run[@]}" 2>&1 | tr -d '\r' >"$log"; then
  echo "ok: $name: $(grep -m1 -o '[0-9]* tests passed' "$log")"
else
  echo "FAIL: $name:"
  awk '/^\[/ && !/(Succeeded|Failed)\]$/ { test = $0; error = "" }
       /^ERROR:/ && error == "" { error = $0 }
       /Failed\]$/ { print "  " test (error == "" ? "" : ": " error) }' "$log" | grep . || tail -n 20 "$log"
  exit 1
fi
