#!/usr/bin/env bash
# Makes the seed corpus of the reader's fuzz targets with the console
# archiver: small archives of a tiny tree (a few small files, an empty file,
# nested folders), the same with a password, with absolute paths, an archive
# of an empty folder, and two SFX archives.  Only the archives are kept, not
# the *.dbg dump files written beside them.
#
#   fuzz/make_seed_corpus.sh <ZRBX64c> <output folder>
set -euo pipefail
bin=$(realpath "$1")
out=$2
[ -x "$bin" ] || { echo "make_seed_corpus: $1 is not an executable" >&2; exit 1; }

work=$(mktemp -d /tmp/zorbex-seeds.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/tree/sub/deeper" "$work/src/emptydir" "$work/out"
printf 'hello\r\n' > "$work/src/tree/a.txt"
: > "$work/src/tree/empty.dat"
printf 'nested file\n' > "$work/src/tree/sub/b.txt"
head -c 300 /dev/zero | tr '\0' 'x' > "$work/src/tree/sub/deeper/c.bin"
printf '\x00\x01\x02\xfe\xff' > "$work/src/tree/sub/deeper/d.bin"

# C: is the source tree and D: the output folder, so the stored paths
# (C:\tree\... in the absolute-path archive) are the same on every run.
pack() {
  ZORBEX_DRIVES="C=$work/src;D=$work/out" "$bin" "$@" >"$work/pack.log" 2>&1 ||
    { cat "$work/pack.log" >&2; echo "make_seed_corpus: packing failed: $*" >&2; exit 1; }
}
pack 'C:\tree' 'D:\tree.vyk' /a
pack 'C:\tree' 'D:\tree-password.vyk' /a /pwd=password1
pack 'C:\tree' 'D:\tree-absolute.vyk' /a /ap
pack 'C:\emptydir' 'D:\empty-folder.vyk' /a
pack 'C:\tree' 'D:\tree-sfx1.exe' /a /at=1
pack 'C:\tree' 'D:\tree-sfx3.exe' /a /at=3

mkdir -p "$out"
for f in tree.vyk tree-password.vyk tree-absolute.vyk empty-folder.vyk tree-sfx1.exe tree-sfx3.exe; do
  size=$(stat -c %s "$work/out/$f")
  if [ "$size" -ge 65536 ]; then
    echo "make_seed_corpus: $f is $size bytes, above the fuzzers' input limit" >&2; exit 1
  fi
  cp "$work/out/$f" "$out/$f"
done
echo "seed corpus: $(ls "$out" | wc -l) archives in $out"
