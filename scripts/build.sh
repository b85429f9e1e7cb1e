#!/usr/bin/env bash
# Builds the programs (build/bin: ZRBX64c, ZRBX32c, ZORBEX.INI, ZRBXSFXM.DAT)
# and the tests.  With "asan" also builds the tests under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORBEX_WERROR=ON >/dev/null
cmake --build build -j 2

if [ "${1:-}" = "asan" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORBEX_SANITIZE=ON -DZORBEX_BUILD_32=OFF -DZORBEX_SFX_STUBS=OFF >/dev/null
  cmake --build build-asan -j 2
fi
