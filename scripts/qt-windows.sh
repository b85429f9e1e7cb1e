#!/usr/bin/env bash
# Builds the static Qt 6 that the graphical program for Windows (ZRBX64.exe)
# links, once per machine, from Debian's source of the host's own Qt
# (qt6-base) with Debian's mingw-w64, and prints the folder it is installed
# in on its last line.  The host's Qt (qt6-base-dev) provides the build
# tools (moc, rcc, uic).  The result goes into a cache outside the clone,
# named by the Qt version and a hash of this script and the toolchain file,
# so that every clone on the machine, and later runs, reuse it:
#   $ZORBEX_CACHE, else /var/cache/zorbex when writable, else ~/.cache/zorbex
# A first build takes about 1,700 CPU seconds and 2.3 GB of disk while it
# runs (the build folder is removed afterwards; the install is about 100 MB).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
toolchain="$here/qt-windows-toolchain.cmake"

command -v x86_64-w64-mingw32-g++-posix >/dev/null || { echo "qt-windows: mingw-w64 is missing" >&2; exit 1; }
version=$(dpkg-query -W -f='${Version}\n' qt6-base-dev 2>/dev/null | head -n 1)
[ -n "$version" ] || { echo "qt-windows: qt6-base-dev (the host Qt) is missing" >&2; exit 1; }
upstream=${version%%+*}
upstream=${upstream#*:}

# The configure line: the smallest Qt the program and its tests need (Core,
# Gui, Widgets, Test; the windows, offscreen and minimal platform plugins).
# Debian's source drops 3rdparty/wintab (hence no tablet events); without
# direct2d the DirectWrite font database would not link, so only direct2d1_1
# goes.
options=(-release -static -static-runtime -nomake examples -nomake tests
  -no-opengl -no-feature-vulkan -no-dbus -no-icu -no-zstd -qt-zlib -qt-libpng -no-libjpeg -qt-pcre
  -qt-harfbuzz -qt-freetype -no-feature-network -no-feature-sql -no-feature-printsupport
  -no-feature-concurrent -no-feature-xml -no-feature-tabletevent -no-feature-direct2d1_1)
key=$( (echo "$version"; echo "${options[*]}"; cat "$toolchain"; x86_64-w64-mingw32-g++-posix --version | head -n 1) | sha256sum | cut -c1-12)

if [ -n "${ZORBEX_CACHE:-}" ]; then
  cache="$ZORBEX_CACHE"
elif mkdir -p /var/cache/zorbex 2>/dev/null && [ -w /var/cache/zorbex ]; then
  cache=/var/cache/zorbex
else
  cache="${XDG_CACHE_HOME:-$HOME/.cache}/zorbex"
fi
prefix="$cache/qt-$upstream-mingw64-$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
work="$cache/qt-$upstream-mingw64-$key.build"
rm -rf "$work" "$prefix"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
echo "qt-windows: building Qt $upstream for 64-bit Windows into $prefix (once per machine; about 15 minutes on 2 cores)" >&2
bash "$here/debian-source.sh" qt6-base "$version" "$work/source"
tar -xJf "$work"/source/qt6-base_*.orig.tar.xz -C "$work"
src=$(echo "$work"/qtbase-everywhere-src-*)

mkdir -p "$work/build"
cd "$work/build"
# The host tools and their CMake packages come from the host's Qt.
"$src/configure" -prefix "$prefix" -qt-host-path /usr -xplatform win32-g++ "${options[@]}" -- \
  -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)/cmake" \
  >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
# Progress: one line every 5% of the build's steps.
if ! cmake --build . --parallel "$(nproc)" 2>&1 | awk '
  /^\[[0-9]+\/[0-9]+\]/ { split(substr($1, 2), a, "/"); p = int(a[1] * 20 / a[2]); if (p > last) { last = p; printf "qt-windows: %d%% built\n", p * 5 > "/dev/stderr" } next }
  /error|Error|FAILED/ { print > "/dev/stderr" }'; then
  echo "qt-windows: the build failed" >&2
  exit 1
fi
cmake --install . >/dev/null
touch "$prefix/.complete"
echo "$prefix"
