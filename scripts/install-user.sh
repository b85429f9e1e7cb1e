#!/usr/bin/env bash
# Builds the programs and installs them for the current user below
# ~/.local (or the prefix given): lib/zorbex holds the programs with their
# configuration file and module library, bin/ links to them, and the
# desktop learns the VYK file type, the launcher and that ".vyk" files open
# in ZRBX64; the file managers get "Compress to VYK archive" and "Extract
# here" (Dolphin, Nemo, and Nautilus for a per-user install); the user
# manual goes to share/zorbex/manual.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix="${1:-$HOME/.local}"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j 2 --target ZRBX64 ZRBX64c ZRBXRU32 zorbex_sfx_library zrbx32c_build
cmake --install build --prefix "$prefix"
# The user's choice of opener for the type (what a double-click runs).
if command -v xdg-mime >/dev/null; then
  XDG_DATA_HOME="$prefix/share" xdg-mime default zrbx64-open-vyk.desktop application/x-vyk || true
fi
# Nautilus (Files) reads its scripts from the user's own folder only.
if [ "$prefix" = "$HOME/.local" ]; then
  scripts="${XDG_DATA_HOME:-$HOME/.local/share}/nautilus/scripts"
  mkdir -p "$scripts"
  cp "$prefix/share/zorbex/nautilus-scripts/"* "$scripts/"
fi
echo "Installed into $prefix (programs in $prefix/lib/zorbex, links in $prefix/bin)."
