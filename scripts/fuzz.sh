#!/usr/bin/env bash
# Bounded fuzzing of every reader of outside input: builds the libFuzzer targets of fuzz/ with
# clang++ (AddressSanitizer and UndefinedBehaviorSanitizer on, build folder build-fuzz) and runs
# all of them side by side for the same number of seconds, each from a fresh corpus made of its
# seeds (fuzz/seeds/<target>) and the matching files of the example case. A target that crashes,
# hangs, leaves its memory limit, meets undefined behaviour or stops without a message naming the
# file fails the script; the input that did it is kept under build-fuzz/artifacts/.
#
# Usage: scripts/fuzz.sh [seconds per target, default 20] [build folder, default build-fuzz]
# Longer runs: scripts/fuzz.sh 600 (the corpus of a run is kept in <build folder>/corpus/).
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH="${1:-20}"
BUILD_DIR="${2:-build-fuzz}"

bash scripts/setup.sh clang libclang-rt-14-dev libomp-14-dev

TARGETS=(datafile nodes cells interfaces cellfiles timeseries gauges sections pictures lattrix
  gridwarden)

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER=clang++ -DTARNWICK_FUZZ=ON -DTARNWICK_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target "${TARGETS[@]/#/fuzz_}"

# Example files that seed each target besides its own seeds.
declare -A EXAMPLES=(
  [datafile]="dambreak.json" [nodes]="nodes.txt" [cells]="cells.txt"
  [interfaces]="interfaces.txt" [cellfiles]="initial.txt friction.txt"
  [timeseries]="hydrograph.txt" [gauges]="gauge_points.txt" [sections]="sections.txt"
  [pictures]="picture_times.txt" [lattrix]="boundaries.txt cells.txt nodes.txt"
  [gridwarden]="nodes.txt cells.txt interfaces.txt"
)

WORK="$(cd "$BUILD_DIR" && pwd)"
mkdir -p "$WORK/corpus" "$WORK/artifacts" "$WORK/logs"
pids=()
for t in "${TARGETS[@]}"; do
  corpus="$WORK/corpus/$t"
  mkdir -p "$corpus"
  cp fuzz/seeds/"$t"/* "$corpus"/
  for f in ${EXAMPLES[$t]}; do
    cp "examples/dambreak/$f" "$corpus/example_$f"
  done
  # -detect_leaks=0: a stop unwinds out of half-built objects, which the real program never
  # frees either (it ends); memory is still bounded by -rss_limit_mb.
  ASAN_OPTIONS="detect_leaks=0" "$WORK/fuzz/fuzz_$t" "$corpus" -max_total_time="$SECONDS_EACH" -timeout=10 \
    -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_len=4096 -detect_leaks=0 \
    -print_final_stats=1 -artifact_prefix="$WORK/artifacts/$t-" \
    >"$WORK/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
printf '%-12s %12s %8s %s\n' target executions corpus result
for i in "${!TARGETS[@]}"; do
  t="${TARGETS[$i]}"
  status=0
  wait "${pids[$i]}" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$WORK/logs/$t.log" | tail -1)
  units=$(find "$WORK/corpus/$t" -type f | wc -l)
  if [ "$status" -eq 0 ]; then
    printf '%-12s %12s %8s %s\n' "$t" "${runs:-?}" "$units" "clean"
  else
    failed=1
    printf '%-12s %12s %8s %s\n' "$t" "${runs:-?}" "$units" "FAILED (status $status)"
    echo "--- end of the log of fuzz_$t:"
    tail -n 40 "$WORK/logs/$t.log"
    ls "$WORK/artifacts/$t-"* 2>/dev/null || true
  fi
done
exit "$failed"
