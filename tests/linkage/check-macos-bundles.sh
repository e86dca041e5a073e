#!/usr/bin/env bash
# The macOS VST3 bundle and CLAP bundle as the loader and a host see them, each
# with the exports of its format, and the two modules importing together
# exactly the symbols that the cross build's stand-in for the system library
# lists (check-macos-bundle.py says what each check is).
#   check-macos-bundles.sh VST3 CLAP VERSION STUB
set -uo pipefail
vst3=$1 clap=$2 version=$3 stub=$4
check=$(dirname "$0")/check-macos-bundle.py
python3 "$check" "$vst3" "$version" --stub "$stub" --stub-shared-with "$clap" \
    GetPluginFactory bundleEntry bundleExit TCharToD &&
  python3 "$check" "$clap" "$version" --stub "$stub" --stub-shared-with "$vst3" clap_entry
