#!/usr/bin/env bash
# Makes the seed corpus of the reader's fuzz targets with the console
# archiver: small archives of a tiny tree (a few small files, an empty file,
# nested folders), the same with a password, with absolute paths, an archive
# of an empty folder, and two SFX archives.  Only the archives are kept, not
# the *.dbg dump files written beside them.
#
# Given the records target as well, it also writes the seeds of the records
# mode: each archive taken apart into that mode's input (--make-seed), plus
# the plain tree cut into structure blocks of 16 bytes.
#
#   fuzz/make_seed_corpus.sh <ZRBX64c> <output folder> [<reader_fuzzer_records> <records output folder>]
set -euo pipefail
bin=$(realpath "$1")
out=$2
records=${3:+$(realpath "$3")}
recordsOut=${4:-}
[ -x "$bin" ] || { echo "make_seed_corpus: $1 is not an executable" >&2; exit 1; }
if [ -n "$records" ]; then
  [ -x "$records" ] && [ -n "$recordsOut" ] ||
    { echo "make_seed_corpus: the records target needs an executable and an output folder" >&2; exit 1; }
fi

work=$(mktemp -d /tmp/zorbex-seeds.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/tree/sub/deeper" "$work/src/emptydir" "$work/out"
printf 'hello\r\n' > "$work/src/tree/a.txt"
: > "$work/src/tree/empty.dat"
printf 'nested file\n' > "$work/src/tree/sub/b.txt"
head -c 300 /dev/zero | tr '\0' 'x' > "$work/src/tree/sub/deeper/c.bin"
printf '\x00\x01\x02\xfe\xff' > "$work/src/tree/sub/deeper/d.bin"

# The SFX seeds must stay small: the program packs them from a copy of
# itself whose module library holds the minimal stand-in stubs (the build's
# tools write and pack them) instead of the real, much larger ones.
tools=$(dirname "$bin")/../tools
mkdir -p "$work/prog" "$work/stubs"
cp "$bin" "$(dirname "$bin")/ZORBEX.INI" "$work/prog/"
"$tools/pe_stub_writer" "$work/stubs" >/dev/null
"$tools/sfx_packer" "$work/prog/ZRBXSFXM.DAT" 1 "$work/stubs/stub1.exe" 2 "$work/stubs/stub2.exe" \
  3 "$work/stubs/stub3.exe" 4 "$work/stubs/stub4.exe"
program="$work/prog/$(basename "$bin")"

# C: is the source tree and D: the output folder, so the stored paths
# (C:\tree\... in the absolute-path archive) are the same on every run.
pack() {
  ZORBEX_DRIVES="C=$work/src;D=$work/out" "$program" "$@" >"$work/pack.log" 2>&1 ||
    { cat "$work/pack.log" >&2; echo "make_seed_corpus: packing failed: $*" >&2; exit 1; }
}
pack 'C:\tree' 'D:\tree.vyk' /a
pack 'C:\tree' 'D:\tree-password.vyk' /a /pwd=password1
pack 'C:\tree' 'D:\tree-absolute.vyk' /a /ap
pack 'C:\emptydir' 'D:\empty-folder.vyk' /a
pack 'C:\tree' 'D:\tree-sfx1.exe' /a /at=1
pack 'C:\tree' 'D:\tree-sfx3.exe' /a /at=3

archives=(tree.vyk tree-password.vyk tree-absolute.vyk empty-folder.vyk tree-sfx1.exe tree-sfx3.exe)
mkdir -p "$out"
for f in "${archives[@]}"; do
  size=$(stat -c %s "$work/out/$f")
  if [ "$size" -ge 65536 ]; then
    echo "make_seed_corpus: $f is $size bytes, above the fuzzers' input limit" >&2; exit 1
  fi
  cp "$work/out/$f" "$out/$f"
done
echo "seed corpus: $(ls "$out" | wc -l) archives in $out"

[ -n "$records" ] || exit 0
mkdir -p "$recordsOut"
for name in "${archives[@]}"; do
  "$records" --make-seed "$out/$name" "$recordsOut/$name.records" >"$work/seed.log" 2>&1 ||
    { cat "$work/seed.log" >&2; echo "make_seed_corpus: cannot make the records seed of $name" >&2; exit 1; }
done
# Flags 0x20 (small blocks) with byte 3 = 15: blocks of 16 bytes.
{ printf '\x20\x00\x00\x0f'; tail -c +5 "$recordsOut/tree.vyk.records"; } >"$recordsOut/tree-blocks.records"
echo "seed corpus: $(ls "$recordsOut" | wc -l) records inputs in $recordsOut"
