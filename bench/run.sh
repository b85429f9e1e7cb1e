#!/usr/bin/env bash
# Benchmarks ZRBX64c against tar+gzip (default level) and zip (default level)
# on one generated corpus, in the same run: creation, then extraction and test.
# Prints wall time, output size and peak memory, and our ratios to the others.
#   bash bench/run.sh [corpus MiB (default 1100)] [work folder]
set -euo pipefail
cd "$(dirname "$0")/.."
size=${1:-1100}
work=${2:-/tmp/zorbex-bench}
bash scripts/setup.sh >/dev/null
if ! command -v python3 >/dev/null; then
  # The corpus generator is a small Python script.
  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends python3
fi
bash scripts/build.sh >/dev/null
bin=$PWD/build/bin/ZRBX64c

mkdir -p "$work"
corpus=$work/corpus
if [ ! -f "$work/corpus.$size" ]; then
  rm -rf "$corpus" "$work"/corpus.*
  echo "Generating a corpus of $size MiB in $corpus ..."
  python3 bench/make_corpus.py "$corpus" "$size"
  touch "$work/corpus.$size"
fi
echo "Corpus: $(du -sb "$corpus" | cut -f1) bytes in $(find "$corpus" -type f | wc -l) files"
sync

# measure <name> <command...>: wall seconds and peak RSS (KiB) of the command
# and its children.
declare -A T M
measure() {
  local name=$1; shift
  sync; echo 3 > /proc/sys/vm/drop_caches 2>/dev/null || true
  /usr/bin/time -f "%e %M" -o "$work/time.$name" "$@" >"$work/out.$name" 2>&1 || {
    echo "$name failed:"; tail -n 5 "$work/out.$name"; exit 1; }
  read -r T[$name] M[$name] < "$work/time.$name"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "n/a"; else printf "%.2f", a / b }'; }

rm -rf "$work/out" "$work"/*.vyk "$work"/*.tgz "$work"/*.zip "$work"/*.dbg
(cd "$work" && measure zrbx "$bin" corpus "$work/bench.vyk" /a /ini-)
(cd "$work" && measure tar tar -czf "$work/bench.tgz" corpus)
(cd "$work" && measure zip zip -qr "$work/bench.zip" corpus)
# measure runs in subshells above; redo the bookkeeping in this shell
for n in zrbx tar zip; do read -r T[$n] M[$n] < "$work/time.$n"; done
S_zrbx=$(stat -c %s "$work/bench.vyk"); S_tar=$(stat -c %s "$work/bench.tgz"); S_zip=$(stat -c %s "$work/bench.zip")

echo
echo "Creation              wall [s]   size [B]        peak [MiB]"
printf "  ZRBX64c /a          %8s   %-14s  %6d\n" "${T[zrbx]}" "$S_zrbx" $(( ${M[zrbx]} / 1024 ))
printf "  tar -czf            %8s   %-14s  %6d\n" "${T[tar]}" "$S_tar" $(( ${M[tar]} / 1024 ))
printf "  zip -r              %8s   %-14s  %6d\n" "${T[zip]}" "$S_zip" $(( ${M[zip]} / 1024 ))
echo "  ratios ZRBX64c/tar.gz: time $(ratio "${T[zrbx]}" "${T[tar]}") (target <= 1.15), size $(ratio "$S_zrbx" "$S_tar"), peak memory $(ratio "${M[zrbx]}" "${M[tar]}")"
echo "  ratios ZRBX64c/zip:    time $(ratio "${T[zrbx]}" "${T[zip]}"), size $(ratio "$S_zrbx" "$S_zip"), peak memory $(ratio "${M[zrbx]}" "${M[zip]}")"
echo "  peak memory of ZRBX64c: $(( ${M[zrbx]} / 1024 )) MiB (target < 160 MiB)"

mkdir -p "$work/out/zrbx" "$work/out/tar" "$work/out/zip"
measure xzrbx "$bin" "$work/bench.vyk" "$work/out/zrbx" /x /ini-
measure tzrbx "$bin" "$work/bench.vyk" /t /ini-
measure xtar tar -xzf "$work/bench.tgz" -C "$work/out/tar"
measure xzip unzip -q "$work/bench.zip" -d "$work/out/zip"
echo
echo "Extraction            wall [s]   peak [MiB]"
printf "  ZRBX64c /x          %8s   %6d\n" "${T[xzrbx]}" $(( ${M[xzrbx]} / 1024 ))
printf "  ZRBX64c /t          %8s   %6d\n" "${T[tzrbx]}" $(( ${M[tzrbx]} / 1024 ))
printf "  tar -xzf            %8s   %6d\n" "${T[xtar]}" $(( ${M[xtar]} / 1024 ))
printf "  unzip               %8s   %6d\n" "${T[xzip]}" $(( ${M[xzip]} / 1024 ))
echo "  ratios ZRBX64c/tar:   time $(ratio "${T[xzrbx]}" "${T[xtar]}") (target <= 1.2), peak memory $(ratio "${M[xzrbx]}" "${M[xtar]}")"
echo "  ratios ZRBX64c/unzip: time $(ratio "${T[xzrbx]}" "${T[xzip]}"), peak memory $(ratio "${M[xzrbx]}" "${M[xzip]}")"
echo "  peak memory of ZRBX64c /x: $(( ${M[xzrbx]} / 1024 )) MiB (target < 100 MiB)"
if diff -rq "$work/corpus" "$work/out/zrbx/corpus" >/dev/null; then
  echo "  extracted tree identical to the corpus"
else
  echo "  EXTRACTED TREE DIFFERS FROM THE CORPUS"; exit 1
fi
