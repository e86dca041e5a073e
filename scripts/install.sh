#!/usr/bin/env bash
# Builds the Linux plug-in and installs it where one user's hosts look: the VST3
# bundle into ~/.vst3, the CLAP module into ~/.clap, the LV2 bundle into ~/.lv2
# and quillmere-render into ~/.local/bin. Given a folder, it installs into that
# prefix instead, laid out as the Debian package lays out /usr:
# DIR/lib/vst3/quillmere.vst3, DIR/lib/clap/quillmere.clap,
# DIR/lib/lv2/quillmere.lv2 and DIR/bin/quillmere-render.
#   scripts/install.sh [DIR]
set -euo pipefail
# A relative DIR is the caller's, not the project's.
[ $# -eq 0 ] || prefix=$(realpath -m -- "$1")
cd "$(dirname "$0")/.."
scripts/deps.sh build
if [ -n "${prefix:-}" ]; then
  # The places left at CMakeLists.txt's defaults, the layout of a prefix.
  places=(-DCMAKE_INSTALL_PREFIX="$prefix" -U 'QM_INSTALL_*')
else
  # One user's places, in the home folder.
  places=(-DCMAKE_INSTALL_PREFIX="$HOME" -DQM_INSTALL_VST3_DIR=.vst3 -DQM_INSTALL_CLAP_DIR=.clap
          -DQM_INSTALL_LV2_DIR=.lv2 -DQM_INSTALL_BIN_DIR=.local/bin)
fi
cmake --preset release "${places[@]}"
cmake --build --preset release
cmake --install build/release
if [ -z "${prefix:-}" ]; then
  case ":$PATH:" in
    *":$HOME/.local/bin:"*) ;;
    *) echo "install.sh: quillmere-render is in $HOME/.local/bin, which is not on your PATH:" \
         "log in again (Debian's ~/.profile adds it once it exists) or add it to PATH" ;;
  esac
fi
