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
# runs them in the tests; wine32 (i386) runs the i386 Windows console
# program.  man-db renders the manual page in its test.  strace counts the
# system calls per file that bench/run.sh prints.  nsis makes the Windows
# installer and fp-utils (chmcmd, chmls) the Windows help file from the
# manual; dpkg-dev (dpkg-shlibdeps) and lintian make and check the Debian
# package.  Qt for Windows is built from source with the host's Qt tools
# (perl and xz-utils for its sources), and its offscreen platform under
# wine draws with the DejaVu fonts.
console_packages=(cmake ninja-build g++ zlib1g-dev libdeflate-dev
                  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev)
test_packages=(g++-multilib zlib1g-dev:i386 libdeflate-dev:i386 libgtest-dev tmux zip unzip time clang
               libclang-rt-14-dev qt6-base-dev xvfb xauth desktop-file-utils shared-mime-info xdg-utils
               wine64 wine32:i386 man-db groff-base clang-format strace nsis fp-utils dpkg-dev lintian
               perl xz-utils fonts-dejavu-core)
packages=("${console_packages[@]}")
[ "${1:-}" = console ] || packages+=("${test_packages[@]}")
need=()
for p in "${packages[@]}"; do
  have "$p" || need+=("$p")
done

# libdeflate for the Windows programs: Debian has no mingw-w64 package of it,
# so its Debian source of the version the Linux build uses is fetched into
# build-deps/libdeflate (through a private apt configuration with a deb-src
# entry; the system's configuration is left as it is) and compiled by the
# Windows builds.  Without it they fall back to zlib.
fetch_libdeflate() {
  local repo target version work
  repo="$(cd "$(dirname "$0")/.." && pwd)"
  target="$repo/build-deps/libdeflate"
  [ -f "$target/libdeflate.h" ] && return 0
  version=$(dpkg-query -W -f='${Version}\n' libdeflate-dev 2>/dev/null | head -n 1)
  [ -n "$version" ] || return 0
  work=$(mktemp -d)
  if bash "$repo/scripts/debian-source.sh" libdeflate "$version" "$work"; then
    mkdir -p "$target"
    tar -xzf "$work"/libdeflate_*.orig.tar.gz -C "$target" --strip-components=1
  else
    echo "setup: could not fetch libdeflate's source; the Windows programs use zlib" >&2
  fi
  rm -rf "$work"
}

# Qt 6 for the graphical program on Windows: built once per machine from
# Debian's source into a cache outside the clone (scripts/qt-windows.sh).
build_qt_windows() {
  bash "$(dirname "$0")/qt-windows.sh" >/dev/null
}

if [ ${#need[@]} -eq 0 ]; then
  [ "${1:-}" = console ] || { fetch_libdeflate; build_qt_windows; }
  exit 0
fi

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
[ "${1:-}" = console ] || { fetch_libdeflate; build_qt_windows; }
