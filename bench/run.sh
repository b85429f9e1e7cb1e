#!/usr/bin/env bash
# Benchmarks ZRBX64c against tar with gzip, tar with pigz, zip and tar with
# zstd (each at its default level) on one tree, in the same run: creation and
# extraction, ZRBX64c with one worker and with one per core.  Prints wall
# time, output size and peak memory, and the ratios the targets are set in;
# and the reconstruction utility's check of every byte of a protected
# archive against gzip -t, unzip -t and 7z t.
# Then the same for a tree of 100,000 small files (50-500 bytes in 200
# folders) against tar with gzip, zip and tar -xf of the plain tar; the
# runs the targets compare count with the median of three
# (ZORBEX_BENCH_ROUNDS).  For both trees it counts the system calls per file
# of ZRBX64c (strace -c -f, one worker per core; extraction into an empty
# folder, so every file is new).
#   bash bench/run.sh [corpus MiB (default 1100) | folder to pack | real | small] [work folder]
# A number generates a corpus of that size (text, source code, binaries,
# incompressible data, many small files, files above 32 MiB); a folder is
# packed as it is (a copy is made in the work folder first); "real" copies
# real files of this system, the C headers, the locale data and the shared
# libraries, up to ZORBEX_BENCH_REAL_MIB (default 700) MiB: many small and
# middle-sized files in deep folders, as users' trees are; "small" runs the
# small-file tree alone.  The small-file tree is generated once in the work
# folder.  ZORBEX_BENCH_BIN names a folder holding ZRBX64c and ZRBXRU32 to
# measure in place of this tree's build (to compare two builds on the same
# machine, one run after the other).
set -euo pipefail
# A folder to pack and another build's folder are taken from where the
# script was started.
what=${1:-1100}
[ -d "$what" ] && what=$(realpath "$what")
[ -n "${ZORBEX_BENCH_BIN:-}" ] && ZORBEX_BENCH_BIN=$(realpath "$ZORBEX_BENCH_BIN")
cd "$(dirname "$0")/.."
work=${2:-/tmp/zorbex-bench}
bash scripts/setup.sh >/dev/null
need=()
for p in python3 pigz zstd zip unzip strace; do command -v "$p" >/dev/null || need+=("$p"); done
command -v 7z >/dev/null || need+=(p7zip-full)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
fi
repo=$PWD
if [ -n "${ZORBEX_BENCH_BIN:-}" ]; then
  programs=$ZORBEX_BENCH_BIN
  for program in ZRBX64c ZRBXRU32; do
    [ -x "$programs/$program" ] || { echo "bench: $programs/$program is missing" >&2; exit 1; }
  done
else
  bash scripts/build.sh >/dev/null
  programs=$repo/build/bin
fi
bin=$programs/ZRBX64c
utility=$programs/ZRBXRU32
cores=$(nproc)

mkdir -p "$work"
cd "$work"
# measure <name> <command...>: wall seconds and peak RSS (KiB) of the command
# and its children, with a cold page cache where this user may drop it.
declare -A T M S
measure() {
  local name=$1; shift
  sync; echo 3 > /proc/sys/vm/drop_caches 2>/dev/null || true
  /usr/bin/time -f "%e %M" -o "$work/time.$name" "$@" >"$work/out.$name" 2>&1 || {
    echo "$name failed:"; tail -n 5 "$work/out.$name"; exit 1; }
  read -r T[$name] M[$name] < "$work/time.$name"
}
# syscalls <files> <command...>: system calls per file of the command and
# its threads.
syscalls() {
  local files=$1; shift
  strace -f -c -o "$work/strace.txt" "$@" >/dev/null 2>&1 || { echo "strace of $* failed"; exit 1; }
  awk -v n="$files" '$NF == "total" { printf "%.2f", $4 / n }' "$work/strace.txt"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "n/a"; else printf "%.2f", a / b }'; }
mib() { echo $(( $1 / 1024 )); }
# same_trees <tree> <its name>: both of ZRBX64c's extractions of the tree
# (one worker, one per core) are identical to it.
same_trees() {
  local d
  for d in x1 xn; do
    if ! diff -rq "$work/$1" "$work/out/$d/$1" >/dev/null; then
      echo "  EXTRACTED TREE ($d) DIFFERS FROM ${2^^}"; exit 1
    fi
  done
  echo "  both extracted trees are identical to $2"
}
row() { printf "  %-22s %8s   %-14s  %6d\n" "$1" "${T[$2]}" "${S[$2]}" "$(mib "${M[$2]}")"; }
xrow() { printf "  %-22s %8s   %6d\n" "$1" "${T[$2]}" "$(mib "${M[$2]}")"; }

if [ "$what" != small ]; then
corpus=$work/corpus
if [ "$what" = real ]; then
  real=${ZORBEX_BENCH_REAL_MIB:-700}
  if [ ! -f "$work/corpus.real-$real" ]; then
    rm -rf "$corpus" "$work"/corpus.*
    echo "Copying up to $real MiB of this system's C headers, locale data and shared libraries to $corpus ..."
    python3 "$repo/bench/copy_real_files.py" "$corpus" "$real"
    touch "$work/corpus.real-$real"
  fi
elif [ -d "$what" ]; then
  if [ ! -f "$work/corpus.tree" ] || [ "$(cat "$work/corpus.tree")" != "$(realpath "$what")" ]; then
    rm -rf "$corpus" "$work"/corpus.*
    echo "Copying $what to $corpus ..."
    cp -r --no-preserve=ownership "$what" "$corpus"
    realpath "$what" > "$work/corpus.tree"
  fi
elif [ ! -f "$work/corpus.$what" ]; then
  rm -rf "$corpus" "$work"/corpus.*
  echo "Generating a corpus of $what MiB in $corpus ..."
  python3 "$repo/bench/make_corpus.py" "$corpus" "$what"
  touch "$work/corpus.$what"
fi
echo "Corpus: $(du -sb "$corpus" | cut -f1) bytes in $(find "$corpus" -type f | wc -l) files; $cores cores"
sync

rm -rf "$work/out" "$work"/bench.* "$work"/*.dbg
measure c1 env ZORBEX_THREADS=1 "$bin" corpus "$work/bench.1.vyk" /a /ini-
measure cn env ZORBEX_THREADS="$cores" "$bin" corpus "$work/bench.vyk" /a /ini-
measure cgz tar -czf "$work/bench.tgz" corpus
measure cpigz tar -I pigz -cf "$work/bench.pigz.tgz" corpus
measure czip zip -qr "$work/bench.zip" corpus
measure czst tar --zstd -cf "$work/bench.tar.zst" corpus
tar -cf "$work/bench.tar" corpus
S[c1]=$(stat -c %s "$work/bench.1.vyk"); S[cn]=$(stat -c %s "$work/bench.vyk")
S[cgz]=$(stat -c %s "$work/bench.tgz"); S[cpigz]=$(stat -c %s "$work/bench.pigz.tgz")
S[czip]=$(stat -c %s "$work/bench.zip"); S[czst]=$(stat -c %s "$work/bench.tar.zst")
cmp -s "$work/bench.1.vyk" "$work/bench.vyk" >/dev/null 2>&1 ||
  echo "(the two archives differ only in their creation time and header checksum)"

echo
echo "Creation                 wall [s]   size [B]        peak [MiB]"
row "ZRBX64c /a, 1 worker" c1
row "ZRBX64c /a, $cores workers" cn
row "tar -czf" cgz
row "tar -I pigz" cpigz
row "zip -r" czip
row "tar --zstd" czst
echo "  ZRBX64c ($cores workers) / tar.gz: time $(ratio "${T[cn]}" "${T[cgz]}") (target <= 0.20), size $(ratio "${S[cn]}" "${S[cgz]}") (target <= 1.02)"
echo "  ZRBX64c ($cores workers) / pigz:   time $(ratio "${T[cn]}" "${T[cpigz]}") (target <= 0.45)"
echo "  ZRBX64c ($cores workers) / zip:    time $(ratio "${T[cn]}" "${T[czip]}"), size $(ratio "${S[cn]}" "${S[czip]}")"
echo "  ZRBX64c ($cores workers) / zstd:   time $(ratio "${T[cn]}" "${T[czst]}"), size $(ratio "${S[cn]}" "${S[czst]}")"
echo "  ZRBX64c 1 worker / tar.gz:        time $(ratio "${T[c1]}" "${T[cgz]}")"
echo "  peak memory of ZRBX64c: $(mib "${M[c1]}") MiB with 1 worker, $(mib "${M[cn]}") MiB with $cores (target < 256 MiB)"

for d in x1 xn xgz xpigz xzip xzst xtar; do mkdir -p "$work/out/$d"; done
measure x1 env ZORBEX_THREADS=1 "$bin" "$work/bench.vyk" "$work/out/x1" /x /ini-
measure xn env ZORBEX_THREADS="$cores" "$bin" "$work/bench.vyk" "$work/out/xn" /x /ini-
measure xgz tar -xzf "$work/bench.tgz" -C "$work/out/xgz"
measure xpigz tar -I pigz -xf "$work/bench.pigz.tgz" -C "$work/out/xpigz"
measure xzip unzip -q "$work/bench.zip" -d "$work/out/xzip"
measure xzst tar --zstd -xf "$work/bench.tar.zst" -C "$work/out/xzst"
measure xtar tar -xf "$work/bench.tar" -C "$work/out/xtar"
echo
echo "Extraction               wall [s]   peak [MiB]"
xrow "ZRBX64c /x, 1 worker" x1
xrow "ZRBX64c /x, $cores workers" xn
xrow "tar -xzf" xgz
xrow "tar -I pigz -x" xpigz
xrow "unzip" xzip
xrow "tar --zstd -x" xzst
xrow "tar -xf (no codec)" xtar
echo "  ZRBX64c ($cores workers) / tar -xzf: time $(ratio "${T[xn]}" "${T[xgz]}") (target <= 0.30; writing the tree alone: $(ratio "${T[xtar]}" "${T[xgz]}"))"
echo "  ZRBX64c ($cores workers) / pigz:     time $(ratio "${T[xn]}" "${T[xpigz]}")"
echo "  ZRBX64c ($cores workers) / unzip:    time $(ratio "${T[xn]}" "${T[xzip]}")"
echo "  ZRBX64c ($cores workers) / zstd:     time $(ratio "${T[xn]}" "${T[xzst]}")"
echo "  peak memory of ZRBX64c /x: $(mib "${M[x1]}") MiB with 1 worker, $(mib "${M[xn]}") MiB with $cores (target < 256 MiB)"
same_trees corpus "the corpus"
files=$(find "$work/corpus" -type f | wc -l)
rm -rf "$work/out/sc" && mkdir -p "$work/out/sc"
echo "  system calls per file of ZRBX64c ($cores workers): create" \
  "$(syscalls "$files" env ZORBEX_THREADS="$cores" "$bin" corpus "$work/bench.sc.vyk" /a /ini-)," \
  "extract $(syscalls "$files" env ZORBEX_THREADS="$cores" "$bin" "$work/bench.vyk" "$work/out/sc" /x /ini-)"

# The reconstruction utility's check of every byte of a protected archive
# (decrypted, inflated, checksummed) against the test commands of the others.
env ZORBEX_THREADS="$cores" "$bin" corpus "$work/bench.p.vyk" /a /pwd=bench-password /ini- >/dev/null
measure k1 env ZORBEX_THREADS=1 "$utility" "$work/bench.p.vyk" /pwd=bench-password /n
measure kn env ZORBEX_THREADS="$cores" "$utility" "$work/bench.p.vyk" /pwd=bench-password /n
grep -q "^The archive is intact" "$work/out.kn" || { echo "the check did not find the archive intact:"; cat "$work/out.kn"; exit 1; }
measure tgz gzip -t "$work/bench.tgz"
measure tzip unzip -tq "$work/bench.zip"
measure t7z 7z t "$work/bench.zip"
echo
echo "Check of every byte      wall [s]   peak [MiB]"
xrow "ZRBXRU32, 1 worker" k1
xrow "ZRBXRU32, $cores workers" kn
xrow "gzip -t (tar.gz)" tgz
xrow "unzip -t (zip)" tzip
xrow "7z t (zip)" t7z
echo "  ZRBXRU32 ($cores workers, protected) / gzip -t: time $(ratio "${T[kn]}" "${T[tgz]}") (target <= 0.50)"
echo "  ZRBXRU32 ($cores workers) / unzip -t: time $(ratio "${T[kn]}" "${T[tzip]}"); / 7z t: time $(ratio "${T[kn]}" "${T[t7z]}")"
echo "  peak memory of ZRBXRU32: $(mib "${M[k1]}") MiB with 1 worker, $(mib "${M[kn]}") MiB with $cores (target < 256 MiB)"
rm -rf "$work/out" "$work"/bench.*
fi

# ---------------------------------------------------------------- small files
rm -rf "$work/out"
if [ ! -f "$work/small.tree" ]; then
  rm -rf "$work/small"
  echo
  echo "Generating the small-file tree in $work/small ..."
  python3 "$repo/bench/make_corpus.py" "$work/small" small
  touch "$work/small.tree"
fi
files=$(find "$work/small" -type f | wc -l)
echo
echo "Small files: $(du -sb "$work/small" | cut -f1) bytes in $files files in" \
  "$(find "$work/small" -mindepth 1 -type d | wc -l) folders"
sync
# A run that makes or reads 100,000 files takes a time that depends on the
# file system's state (what was written or removed just before) as much as
# on the tool: the runs compared in the targets are repeated, the tools
# taking turns, and the median of each counts (the peak is the largest).
rounds=${ZORBEX_BENCH_ROUNDS:-3}
median_of() {
  local name=$1 r peak=0 times=()
  for ((r = 1; r <= rounds; r++)); do
    times+=("${T[$name.$r]}")
    [ "${M[$name.$r]}" -gt "$peak" ] && peak=${M[$name.$r]}
  done
  T[$name]=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
  M[$name]=$peak
}
measure sc1 env ZORBEX_THREADS=1 "$bin" small "$work/small.1.vyk" /a /ini-
for ((r = 1; r <= rounds; r++)); do
  rm -f "$work/small.vyk" "$work/small.tgz" "$work/small.zip"
  measure "scn.$r" env ZORBEX_THREADS="$cores" "$bin" small "$work/small.vyk" /a /ini-
  measure "scgz.$r" tar -czf "$work/small.tgz" small
  measure "sczip.$r" zip -qr "$work/small.zip" small
done
for n in scn scgz sczip; do median_of "$n"; done
tar -cf "$work/small.tar" small
S[sc1]=$(stat -c %s "$work/small.1.vyk"); S[scn]=$(stat -c %s "$work/small.vyk")
S[scgz]=$(stat -c %s "$work/small.tgz"); S[sczip]=$(stat -c %s "$work/small.zip")
echo "Medians of $rounds runs where marked *"
echo "Creation                 wall [s]   size [B]        peak [MiB]"
row "ZRBX64c /a, 1 worker" sc1
row "ZRBX64c /a, $cores workers *" scn
row "tar -czf *" scgz
row "zip -r *" sczip
echo "  ZRBX64c ($cores workers) / tar.gz: time $(ratio "${T[scn]}" "${T[scgz]}") (target <= 0.80), size $(ratio "${S[scn]}" "${S[scgz]}")"
echo "  ZRBX64c ($cores workers) / zip:    time $(ratio "${T[scn]}" "${T[sczip]}") (target <= 0.60), size $(ratio "${S[scn]}" "${S[sczip]}")"
for d in x1 xgz xzip sc; do mkdir -p "$work/out/$d"; done
measure sx1 env ZORBEX_THREADS=1 "$bin" "$work/small.vyk" "$work/out/x1" /x /ini-
for ((r = 1; r <= rounds; r++)); do
  rm -rf "$work/out/xn" "$work/out/xtar" && mkdir -p "$work/out/xn" "$work/out/xtar"
  measure "sxn.$r" env ZORBEX_THREADS="$cores" "$bin" "$work/small.vyk" "$work/out/xn" /x /ini-
  measure "sxtar.$r" tar -xf "$work/small.tar" -C "$work/out/xtar"
done
for n in sxn sxtar; do median_of "$n"; done
measure sxgz tar -xzf "$work/small.tgz" -C "$work/out/xgz"
measure sxzip unzip -q "$work/small.zip" -d "$work/out/xzip"
echo "Extraction               wall [s]   peak [MiB]"
xrow "ZRBX64c /x, 1 worker" sx1
xrow "ZRBX64c /x, $cores workers *" sxn
xrow "tar -xzf" sxgz
xrow "unzip" sxzip
xrow "tar -xf (no codec) *" sxtar
echo "  ZRBX64c ($cores workers) / tar -xf: time $(ratio "${T[sxn]}" "${T[sxtar]}") (target <= 1.05)"
echo "  ZRBX64c ($cores workers) / tar -xzf: time $(ratio "${T[sxn]}" "${T[sxgz]}")"
same_trees small "the small-file tree"
echo "  system calls per file of ZRBX64c ($cores workers): create" \
  "$(syscalls "$files" env ZORBEX_THREADS="$cores" "$bin" small "$work/small.sc.vyk" /a /ini-) (target <= 8)," \
  "extract $(syscalls "$files" env ZORBEX_THREADS="$cores" "$bin" "$work/small.vyk" "$work/out/sc" /x /ini-) (target <= 6)"
rm -rf "$work/out" "$work"/small.*.vyk "$work"/small.vyk* "$work"/small.tgz "$work"/small.zip "$work"/small.tar "$work"/*.dbg "$work"/time.* "$work"/out.*
echo "Load: $(uptime)"
