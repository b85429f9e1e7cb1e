#!/usr/bin/env bash
# Sets up, checks the include rules, builds (warnings are errors) and runs
# every test: the normal build (unit and end-to-end tests of ZRBX64c and
# ZRBX32c, the graphical program's suites offscreen, the desktop install),
# the sanitizer build of the tests, the worker
# pipelines' tests under ThreadSanitizer, a short
# run of the archive reader's fuzz targets (30 s per mode, all four at once),
# and the archives beyond 2 and 4 GiB where the disk has room for them.
# The Debian package is made and checked with lintian; it is installed,
# used and removed only with ZORBEX_TEST_PACKAGE_INSTALL=1 (as .ci/run
# sets it), since that changes the machine's packages.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check.sh
bash scripts/build.sh asan
(cd build && ctest --output-on-failure -j 2)
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j 2)
# The worker pipelines under ThreadSanitizer (address randomisation off: the
# sanitizer's memory layout does not fit every kernel's randomised one).
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORBEX_SANITIZE_THREAD=ON -DZORBEX_BUILD_32=OFF -DZORBEX_SFX_STUBS=OFF >/dev/null
cmake --build build-tsan -j 2 --target engine_tests
TSAN_OPTIONS=halt_on_error=1 setarch "$(uname -m)" -R build-tsan/bin/engine_tests --gtest_filter='Pipeline*'
bash scripts/fuzz.sh 30
# Archives beyond 2 GiB and 4 GiB, read back by both programs and a stub
# under wine: about 12 GB of disk, so only where the disk has the room.
free_kib=$(df -Pk /var/tmp | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -ge $((16 * 1024 * 1024)) ]; then
  bash tests/large/large_archives.sh build/bin /var/tmp
else
  echo "large archives: skipped, $((free_kib / 1024 / 1024)) GiB free in /var/tmp (16 GiB needed)"
fi
