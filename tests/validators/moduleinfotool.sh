#!/usr/bin/env bash
# The VST3 SDK's moduleinfotool -validate: the bundle's moduleinfo.json against
# what the tool reads from its Linux module; it stops at the first field that
# differs.
#   moduleinfotool.sh TOOLS BUNDLE
# QM_TEST_BUNDLE names another bundle in place of BUNDLE.
set -uo pipefail
. "$(dirname "$0")/ready_built.sh"
tool=$(ready_built "$1" x86_64-linux/vst3-moduleinfotool) || exit
bundle=${QM_TEST_BUNDLE:-$2}
if output=$("$tool" -validate -path "$bundle" 2>&1); then
  echo "ok: vst3-moduleinfotool -validate $bundle"
else
  echo "FAIL: vst3-moduleinfotool -validate $bundle: $(grep -v -e '^Usage:' -e '^  moduleinfotool' <<<"$output" | tr '\n' ' ')"
  exit 1
fi
