#!/usr/bin/env bash
# Builds the programs (build/bin: ZRBX64c, ZRBX32c, ZRBX64, ZORBEX.INI,
# ZRBXSFXM.DAT; the Windows programs ZRBX64c.exe, ZRBX32c.exe and ZRBX64.exe
# in build/windows-*/bin) and the tests.  With "asan" also builds the tests under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/.  With
# "console" builds only ZRBX64c and its files (what scripts/run.sh needs),
# in a build folder configured without the tests, the graphical program and
# the i386 program when it is new.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "console" ]; then
  if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORBEX_WERROR=ON \
      -DZORBEX_TESTS=OFF -DZORBEX_GUI=OFF -DZORBEX_BUILD_32=OFF >/dev/null
  fi
  cmake --build build -j 2 --target ZRBX64c zorbex_sfx_library
  exit 0
fi

# Qt for Windows, for ZRBX64.exe (from the cache scripts/setup.sh filled).
qt_windows=$(bash scripts/qt-windows.sh | tail -n 1)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORBEX_WERROR=ON \
  -DZORBEX_TESTS=ON -DZORBEX_GUI=ON -DZORBEX_BUILD_32=ON -DZORBEX_QT_WINDOWS="$qt_windows" >/dev/null
cmake --build build -j 2

if [ "${1:-}" = "asan" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORBEX_SANITIZE=ON -DZORBEX_BUILD_32=OFF -DZORBEX_SFX_STUBS=OFF >/dev/null
  cmake --build build-asan -j 2
fi
