#!/usr/bin/env bash
# Draws the two plots that README.md shows, with quillmere-render as built, into
# docs/: the response at Cutoff 1000 Hz for three values of Q, and the chain of
# notches that the hum finder proposes for the tool's test recording (hum at
# 49.93 Hz and four harmonics), which --hum auto takes out of it, with the
# recording's spectrum before and after.
#   tools/render/readme-plots.sh [BUILD_DIR]     (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
tool=${1:-build/release}/bin/quillmere-render
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" response --set Cutoff=1000 --set Q=0.5 --set Q=2 --set Q=10 \
  -o "$work/notch.csv" --plot docs/notch-response.png --quiet

"$tool" test-recording -o "$work/before.wav" --hum 49.93 --harmonics 4 --seconds 10
notches=$("$tool" hum --json "$work/before.wav" |
  python3 -c 'import json, sys; print(",".join("%g" % hz for hz in json.load(sys.stdin)[0]["notches_hz"]))')
"$tool" "$work/before.wav" -o "$work/after.wav" --hum auto --quiet
"$tool" response --notch "$notches" --spectrum "$work/before.wav" --spectrum "$work/after.wav" \
  -o "$work/hum.csv" --plot docs/hum-removal.png --quiet
