#!/usr/bin/env bash
# Builds the archive reader's fuzz targets in build-fuzz/ (clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs the four modes at
# the same time, each for the given number of seconds:
#   structures  recognition, header checks and loading of the structures
#   extract     full extraction into a sandbox, checked for escaping writes
#   records     archive content as input, assembled into a well-formed
#               archive with every checksum right; structures-only load and
#               extraction, checked for escaping writes and wrong contents
#   repair      the reconstruction utility's check and salvage, checked for
#               writes besides the repaired archive and for a repaired
#               archive that does not check intact
#
#   bash scripts/fuzz.sh [seconds]          (default 60)
#
# Each mode keeps its corpus in build-fuzz/corpus-<mode>/ between runs (the
# seed archives in build-fuzz/seeds/, for the records mode their records
# inputs in build-fuzz/seeds-records/, are read as well), writes the input of
# a finding to build-fuzz/findings-<mode>/ and its output to
# build-fuzz/fuzz-<mode>.log.  Exits 1 when any mode found a crash,
# a sanitizer report, an escaping write or another finding of its target,
# a timeout or an out-of-memory.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
case "$seconds" in ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [seconds]" >&2; exit 2;; esac

bash scripts/setup.sh
# The seed archives are made with the console program of the normal build.
[ -x build/bin/ZRBX64c ] || bash scripts/build.sh

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZORBEX_FUZZ=ON >/dev/null
cmake --build build-fuzz -j 2

rm -rf build-fuzz/seeds build-fuzz/seeds-records
bash fuzz/make_seed_corpus.sh build/bin/ZRBX64c build-fuzz/seeds \
  build-fuzz/bin/reader_fuzzer_records build-fuzz/seeds-records

modes=(structures extract records repair)
run() {
  local mode=$1 seeds=build-fuzz/seeds extra=()
  if [ "$mode" = records ]; then
    seeds=build-fuzz/seeds-records
    extra=(-dict=fuzz/records.dict)
  fi
  mkdir -p "build-fuzz/corpus-$mode" "build-fuzz/findings-$mode"
  "build-fuzz/bin/reader_fuzzer_$mode" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="build-fuzz/findings-$mode/" "${extra[@]}" \
    "build-fuzz/corpus-$mode" "$seeds" >"build-fuzz/fuzz-$mode.log" 2>&1
}

echo "== Fuzzing the reader for ${seconds} s per mode (${modes[*]}, in parallel)"
declare -A pid status
for mode in "${modes[@]}"; do
  run "$mode" & pid[$mode]=$!
done
for mode in "${modes[@]}"; do
  if wait "${pid[$mode]}"; then status[$mode]=0; else status[$mode]=$?; fi
done

failed=0
for mode in "${modes[@]}"; do
  log=build-fuzz/fuzz-$mode.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  inputs=$(find "build-fuzz/corpus-$mode" -type f | wc -l)
  echo "$mode: ${runs:-?} executions (${speed:-?} exec/s), corpus build-fuzz/corpus-$mode: $inputs inputs"
  if [ "${status[$mode]}" != 0 ]; then
    failed=1
    echo "$mode: FINDING (exit status ${status[$mode]}); the whole report is in $log:"
    grep -E '==reader_fuzzer==|ERROR: |SUMMARY: |Test unit written' "$log" | sed 's/^/    /' ||
      tail -n 20 "$log" | sed 's/^/    /'
    finding=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    [ -n "$finding" ] && echo "$mode: reproduce with: build-fuzz/bin/reader_fuzzer_$mode $finding"
  fi
done
exit $failed
