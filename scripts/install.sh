#!/usr/bin/env bash
# Builds the Linux plug-in and installs the VST3 bundle into ~/.vst3, the LV2
# bundle into ~/.lv2, the CLAP module into ~/.clap and quillmere-render into
# ~/.local/bin (or every plug-in into the folder given as the first argument and
# the tool into its bin/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF
cmake --build build/release
if [ $# -gt 0 ]; then
  cmake --install build/release --prefix "$1"
  cmake --install build/release --component clap --prefix "$1"
else
  cmake --install build/release
  cmake --install build/release --component clap --prefix "$HOME/.clap"
  case ":$PATH:" in
    *":$HOME/.local/bin:"*) ;;
    *) echo "install.sh: quillmere-render is in $HOME/.local/bin, which is not on your PATH:" \
         "log in again (Debian's ~/.profile adds it once it exists) or add it to PATH" ;;
  esac
fi
