#!/usr/bin/env bash
# Sets up, builds and runs the console archiver with the arguments given.
# Without arguments: a short demonstration on real files (pack a folder,
# test, list and unpack it).
# Paths given are taken from the folder it is run from.  Only the console
# program and its files are built (the tests are built by scripts/test.sh).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
bash "$repo/scripts/setup.sh" console >/dev/null
bash "$repo/scripts/build.sh" console >/dev/null

bin="$repo/build/bin/ZRBX64c"
if [ $# -gt 0 ]; then
  exec "$bin" "$@"
fi
cd "$repo"

demo=$(mktemp -d /tmp/zorbex-demo.XXXXXX)
mkdir -p "$demo/src"
cp -r engine console settings "$demo/src/"
echo "== Packing $demo/src"
"$bin" "$demo/src" "$demo/demo.vyk" /a
echo "== Testing"
"$bin" "$demo/demo.vyk" /t
echo "== Listing"
"$bin" "$demo/demo.vyk" /l > "$demo/list.txt"
head -n 14 "$demo/list.txt"; echo "   ... ($(grep -c '^(' "$demo/list.txt") files)"
echo "== Unpacking to $demo/out"
"$bin" "$demo/demo.vyk" "$demo/out" /x > "$demo/extract.txt"
tail -n 3 "$demo/extract.txt"
if diff -r "$demo/src" "$demo/out/src" >/dev/null; then
  echo "== Unpacked tree is identical to the source."
else
  echo "== Unpacked tree differs from the source!"; exit 1
fi
