#!/usr/bin/env bash
# Draws the two plots that README.md shows, with quillmere-render as built, into
# docs/: the response at Cutoff 1000 Hz for three values of Q, and a chain of
# notches placed on 50 Hz hum and its harmonics, taking them out of the tool's
# test recording, with the recording's spectrum before and after.
#   tools/render/readme-plots.sh [BUILD_DIR]     (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
tool=${1:-build/release}/bin/quillmere-render
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" response --set Cutoff=1000 --set Q=0.5 --set Q=2 --set Q=10 \
  -o "$work/notch.csv" --plot docs/notch-response.png --quiet

chain=(--set Q=10 --stage notch=50 --stage notch=100 --stage notch=150 --stage notch=200)
"$tool" test-recording -o "$work/before.wav" --hum 50 --harmonics 3 --seconds 10
"$tool" "$work/before.wav" -o "$work/after.wav" "${chain[@]}" --quiet
"$tool" response "${chain[@]}" --spectrum "$work/before.wav" --spectrum "$work/after.wav" \
  -o "$work/hum.csv" --plot docs/hum-removal.png --quiet
