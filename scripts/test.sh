#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build (unit and end-to-end
# tests of ZRBX64c and ZRBX32c), the sanitizer build of the tests, and a short
# run of the archive reader's fuzz targets (30 s per mode, all three at once).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh asan
(cd build && ctest --output-on-failure -j 2)
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j 2)
bash scripts/fuzz.sh 30
