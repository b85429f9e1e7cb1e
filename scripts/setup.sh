#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine that has only
# the base toolchain.  Safe to run again: it installs only what is missing.
set -euo pipefail

have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }

# "console": only what building and running the console program needs
# (scripts/run.sh); otherwise everything the tests need as well.
# clang and libclang-rt-14-dev (libFuzzer and the sanitizer runtimes of
# Debian 12's clang 14) build the reader's fuzz targets.
# libdeflate (x86-64 and i386) is the block and segment codec.
# Qt 6 Widgets and QtTest build the graphical program and its tests; xvfb
# gives scripts/screenshots.sh a display; the desktop tools check and
# register the installed entries and file type.  mingw-w64 (POSIX threads)
# and its static zlib cross-compile the Windows self-extractor stubs; wine64
# runs them in the tests.  man-db renders the manual page in its test.
# strace counts the system calls per file that bench/run.sh prints.
console_packages=(cmake ninja-build g++ zlib1g-dev libdeflate-dev
                  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev)
test_packages=(g++-multilib zlib1g-dev:i386 libdeflate-dev:i386 libgtest-dev tmux zip unzip time clang
               libclang-rt-14-dev qt6-base-dev xvfb xauth desktop-file-utils shared-mime-info xdg-utils
               wine64 man-db groff-base clang-format strace)
packages=("${console_packages[@]}")
[ "${1:-}" = console ] || packages+=("${test_packages[@]}")
need=()
for p in "${packages[@]}"; do
  have "$p" || need+=("$p")
done
[ ${#need[@]} -eq 0 ] && exit 0

# Installing needs root (or sudo).
as_root=()
if [ "$(id -u)" != 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: missing packages (${need[*]}); run this script as root once to install them." >&2
    exit 1
  fi
  as_root=(sudo)
fi

# zlib for the i386 program comes from Debian's i386 architecture.
if [ "${1:-}" != console ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
