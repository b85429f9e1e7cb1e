#!/usr/bin/env bash
# Archives beyond 2 GiB and beyond 4 GiB: made by ZRBX64c, tested, listed and
# extracted by both console programs, converted to a self-extracting archive
# with the 64-bit text-mode stub and extracted by it under wine; every
# extracted file is compared with its source.
#
# Needs about 12 GB of free disk and a few minutes, so it is not a CTest
# case: scripts/test.sh runs it when the disk has the room (and says so when
# it has not).  Usage: tests/large/large_archives.sh [folder of the built
# programs] [work folder].
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
parent=${2:-/var/tmp}
work=$(mktemp -d "$parent/zorbex-large.XXXXXX")
# Removes the work folder whatever happened, keeping the run's own status:
# the wine server goes first, and it is waited for, since it writes the
# prefix's registry files as it ends.
cleanup() {
  local status=$?
  if [ -n "${WINEPREFIX:-}" ] && command -v wineserver >/dev/null; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  rm -rf "$work" 2>/dev/null || { sleep 2; rm -rf "$work" || echo "could not remove $work"; }
  exit "$status"
}
trap cleanup EXIT
cd "$work"
step() { printf '%s  %s\n' "$(date +%T)" "$*"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

# One incompressible file of 1.07 GiB (a 64 MiB random block repeated: the
# codec's window is far shorter than the block), seen under several names
# through hard links, so that an archive of n names holds n × 1.07 GiB.
step "making the source file"
head -c 64M /dev/urandom >block
mkdir src
for i in $(seq 17); do cat block; done >src/data0.bin
head -c 7M block >>src/data0.bin
rm block
size=$(stat -c %s src/data0.bin)

# Extracts with both programs and compares every file with the source.
check_archive() {
  local archive=$1 names=$2
  for program in ZRBX64c ZRBX32c; do
    step "$program /t /l /x $(basename "$archive")"
    "$bin/$program" "$archive" /t /ini- >t.log || { cat t.log; fail "$program /t"; }
    "$bin/$program" "$archive" /l /ini- >l.log || { cat l.log; fail "$program /l"; }
    for n in $(seq 0 $((names - 1))); do
      grep -q "\\\\set$names\\\\data$n.bin, $size/" l.log || { cat l.log; fail "$program /l lists data$n.bin"; }
    done
    "$bin/$program" "$archive" out /x /ini- >x.log || { tail -5 x.log; fail "$program /x"; }
    for n in $(seq 0 $((names - 1))); do
      cmp -s src/data0.bin "out/set$names/data$n.bin" || fail "$program extracted data$n.bin differently"
    done
    rm -rf out
  done
}

for names in 2 4; do
  rm -rf "set$names"
  mkdir "set$names"
  for n in $(seq 0 $((names - 1))); do ln src/data0.bin "set$names/data$n.bin"; done
  step "ZRBX64c /a: $names × $size bytes"
  "$bin/ZRBX64c" "set$names" "set$names.vyk" /a /ini- >a.log || { tail -5 a.log; fail "/a of set$names"; }
  length=$(stat -c %s "set$names.vyk")
  limit=$((names == 2 ? 1 << 31 : 1 << 32))
  [ "$length" -gt "$limit" ] || fail "set$names.vyk has $length bytes, not more than $limit"
  step "set$names.vyk: $length bytes"
  rm -f set$names.vyk*.dbg
  check_archive "set$names.vyk" "$names"
done

# The largest one as a self-extracting archive, extracted by the 64-bit
# text-mode stub under wine.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
if [ ! -x "$wine" ]; then
  echo "wine64 not found: the self-extracting archive is not run"
  exit 0
fi
step "ZRBX64c /d2sfx /at=3"
"$bin/ZRBX64c" set4.vyk set4.exe /d2sfx /at=3 /ini- >c.log || { cat c.log; fail "/d2sfx"; }
rm -f set4.vyk
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= HOME=$work
mkdir -p "$WINEPREFIX"
step "wine prefix"
"$wine" wineboot -i >/dev/null 2>&1 </dev/null
step "set4.exe under wine"
destination="Z:$(echo "$work/wout" | tr / '\\')"
"$wine" set4.exe "/dst=$destination" /s </dev/null >w.log 2>&1 || { tail -5 w.log; fail "the stub"; }
for n in 0 1 2 3; do
  cmp -s src/data0.bin "wout/set4/data$n.bin" || fail "the stub extracted data$n.bin differently"
done
step "all large archives read back"
