#!/usr/bin/env bash
# pluginval at its strictest, without the editor tests (headless), over the
# sample rates and block sizes hosts use, with one fixed seed, so that a
# failure can be run again as it was. A failure names each test with a failed
# check, the settings of its first failure, its message and how often it failed.
#   pluginval.sh TOOLS BUNDLE SEED
# QM_TEST_BUNDLE names another bundle in place of BUNDLE.
set -uo pipefail
. "$(dirname "$0")/ready_built.sh"
tool=$(ready_built "$1" x86_64-linux/pluginval) || exit
bundle=${QM_TEST_BUNDLE:-$2} seed=$3
rates=22050,44100,48000,96000,192000,384000
blocks=1,7,32,64,512,1024,4096,8192

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if "$tool" --strictness-level 10 --skip-gui-tests --random-seed "$seed" \
    --sample-rates "$rates" --block-sizes "$blocks" --validate "$bundle" >"$log" 2>&1; then
  echo "ok: pluginval, seed $seed, $bundle"
else
  echo "FAIL: pluginval, seed $seed, $bundle:"
  awk '/^Starting tests in: / { test = $0; sub(/^Starting tests in: (pluginval \/ )?/, "", test); sub(/\.\.\.$/, "", test) }
       /^Testing with / { setting = $0; sub(/^Testing with /, "", setting) }
       /^!!! / { if (!(test in count)) { order[++n] = test; first[test] = $0; at[test] = setting }
                 count[test]++ }
       END { for (i = 1; i <= n; i++) { t = order[i]
               print "  " t (at[t] == "" ? "" : " (" at[t] ")") ": " substr(first[t], 5) " (" count[t] " times)" } }' \
    "$log" | grep . || tail -n 20 "$log"
  exit 1
fi
