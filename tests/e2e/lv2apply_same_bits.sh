#!/usr/bin/env bash
# lv2apply, lilv's command-line host, filters a WAV file through the LV2 bundle
# with constant control values, and quillmere-render filters it through the
# VST3 bundle with the same values: the two outputs must hold the same sample
# bits.
#   lv2apply_same_bits.sh LV2_BUNDLE RENDER VST3_BUNDLE [LV2APPLY...]
# LV2APPLY is the command that runs lv2apply (default: lv2apply; for a bundle
# of another architecture, that architecture's lv2apply under an emulator).
# Exits 77 (a skip) when lv2apply is not installed.
set -uo pipefail
lv2_bundle=$(realpath "$1") render=$2 vst3_bundle=$3
shift 3
lv2apply=("$@")
[ ${#lv2apply[@]} -gt 0 ] || lv2apply=(lv2apply)
if ! command -v "${lv2apply[-1]}" >/dev/null 2>&1; then
  echo "SKIP: ${lv2apply[-1]} is not installed (Debian package lilv-utils; scripts/deps.sh test installs it)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lv2"
ln -s "$lv2_bundle" "$work/lv2/quillmere.lv2"

"$render" test-recording -o "$work/in.wav" || exit 1
LV2_PATH=$work/lv2 "${lv2apply[@]}" -i "$work/in.wav" -o "$work/lv2.wav" -c cutoff 1000 -c q 10 \
  https://corvanel.example/plugins/quillmere || { echo "FAIL: lv2apply failed"; exit 1; }
"$render" --quiet --plugin "$vst3_bundle" --set Cutoff=1000 --set Q=10 "$work/in.wav" -o "$work/vst3.wav" ||
  { echo "FAIL: quillmere-render failed"; exit 1; }

# The samples of each file, compared as bytes: lv2apply and quillmere-render
# both keep the input's 32-bit float format.
python3 - "$work/in.wav" "$work/lv2.wav" "$work/vst3.wav" <<'PY'
import struct, sys

def samples(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"FAIL: {path} is not a WAV file")
    fmt, chunks, at = None, {}, 12
    while at + 8 <= len(data):
        name, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        chunks[name] = data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    fmt = chunks[b"fmt "]
    tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", fmt[:16])
    # WAVE_FORMAT_EXTENSIBLE names the sample format in its sub-format's first two bytes.
    if tag == 0xFFFE and len(fmt) >= 26:
        tag = struct.unpack("<H", fmt[24:26])[0]
    if (tag, channels, bits) != (3, 1, 32):
        sys.exit(f"FAIL: {path} holds no mono 32-bit float samples")
    return chunks[b"data"]

source, lv2, vst3 = (samples(path) for path in sys.argv[1:])
count = len(vst3) // 4
if len(lv2) != len(vst3) or len(vst3) != len(source):
    sys.exit(f"FAIL: {len(lv2) // 4} samples through LV2, {count} through VST3, {len(source) // 4} in")
if source == vst3:
    sys.exit("FAIL: the VST3 output is the input: nothing was filtered")
if lv2 != vst3:
    first = next(i for i in range(count) if lv2[4 * i:4 * i + 4] != vst3[4 * i:4 * i + 4])
    sys.exit(f"FAIL: the outputs differ from sample {first} on")
print(f"ok: {count} samples, the same bits through LV2 and VST3")
PY
