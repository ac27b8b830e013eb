#!/usr/bin/env bash
# Side-by-side comparison of two builds of the flow solver on one benchmark case of
# run_bench.sh (the flat dam break, or the same in the sediment model). The runs alternate between the two builds, A then B in
# every repetition, so that both see the same machine; on a shared machine, where one program's
# time varies by several per cent from run to run, the ratio of the two runs of one repetition
# varies less than either time.
#
# Per build and repetition: a set-up run (tend = t0) and a full run; time loop = full less
# set-up, in wall-clock and in user CPU seconds. Printed: every repetition, then per build the
# median time loop and cell updates per second, and the median over the repetitions of the
# ratio B / A of the time loops (above 1: B is slower).
#
# With --instructions, the flow step of both builds' tarnwick_serial is also counted in
# instructions by valgrind's callgrind on the first second of the tri100k case (about 20 steps;
# of the case itself for sed100k): the same count on every run, whatever the load of the machine.
#
# Usage: bench/compare.sh A_BUILD_DIR B_BUILD_DIR [options]
#   --case NAME        tri100k, tri400k (default), quad100k, quad400k or sed100k
#   --reps N           repetitions (default 7)
#   --threads T        0 runs tarnwick_serial (default), T > 0 tarnwick on T threads
#   --instructions     also count the instructions of the flow step (needs valgrind)
# A build folder holds tarnwick, tarnwick_serial and bench/meshgen (the meshes come from B's).
set -euo pipefail
export LC_ALL=C

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 2; }
[[ $# -ge 2 ]] || usage
A="$(cd "$1" && pwd)"
B="$(cd "$2" && pwd)"
shift 2
CASE=tri400k
REPS=7
THREADS=0
INSTRUCTIONS=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --case) CASE="$2"; shift 2 ;;
    --reps) REPS="$2"; shift 2 ;;
    --threads) THREADS="$2"; shift 2 ;;
    --instructions) INSTRUCTIONS=1; shift ;;
    *) usage ;;
  esac
done
command -v /usr/bin/time > /dev/null || bash "$(dirname "$0")/../scripts/setup.sh" time

# shellcheck source=bench/cases.sh
source "$(dirname "$0")/cases.sh"
read -r -a CASE_ARGS <<< "$(case_args "$CASE")"
ARGS="${CASE_ARGS[*]:0:${#CASE_ARGS[@]}-1}"
TEND="${CASE_ARGS[-1]}"
MODEL="$(case_model "$CASE")"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/compare.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

make_case() { # dir meshgen-args tend
  mkdir -p "$1/out"
  # shellcheck disable=SC2086
  "$B/bench/meshgen" --out "$1" $2 --dam 100 1 0.5 --manning 0.03 --quiet
  write_data_file "$1/full.json" "$3"
  write_data_file "$1/setup.json" 0
}

exe_of() { # build-dir
  if [[ "$THREADS" == 0 ]]; then echo "$1/tarnwick_serial"; else echo "$1/tarnwick"; fi
}

# "wall user" of one run.
timed() { /usr/bin/time -f "%e %U" "$@" -nodisplay 2>&1 > /dev/null | tail -n 1; }

make_case "$WORK/case" "$ARGS" "$TEND"
CELLS=$(head -n 1 "$WORK/case/cells.txt")
# The step count: the serial program is deterministic and every cell of the case is wet.
printf '1 steps.txt 0\n50 50 0\n' > "$WORK/case/gauges.txt"
write_data_file "$WORK/case/count.json" "$TEND" gauges.txt
(cd "$WORK/case" && "$B/tarnwick_serial" -f count.json -nodisplay > /dev/null)
STEPS=$(($(wc -l < "$WORK/case/out/steps.txt") - 2))

export OMP_NUM_THREADS="${THREADS/#0/1}" OMP_PROC_BIND="${OMP_PROC_BIND:-close}"
export OMP_PLACES="${OMP_PLACES:-cores}"
echo "case $CASE: $CELLS cells, $STEPS steps; $(basename "$(exe_of "$A")")," \
  "threads ${THREADS/#0/1}; A = $A, B = $B"
echo "rep  A loop (s)  A user (s)  B loop (s)  B user (s)  B/A"
RESULTS="$WORK/results.txt"
: > "$RESULTS"
for r in $(seq 1 "$REPS"); do
  line="$r"
  for build in "$A" "$B"; do
    read -r ws us < <(cd "$WORK/case" && timed "$(exe_of "$build")" -f setup.json)
    read -r wf uf < <(cd "$WORK/case" && timed "$(exe_of "$build")" -f full.json)
    line="$line $(echo "$wf - $ws" | bc -l) $(echo "$uf - $us" | bc -l)"
  done
  echo "$line" >> "$RESULTS"
  echo "$line" | awk '{printf "%3d  %10.2f  %10.2f  %10.2f  %10.2f  %5.3f\n", $1, $2, $3, $4, $5, $4 / $2}'
done

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
MA=$(awk '{print $2}' "$RESULTS" | median)
MB=$(awk '{print $4}' "$RESULTS" | median)
RATIO=$(awk '{print $4 / $2}' "$RESULTS" | median)
awk -v a="$MA" -v b="$MB" -v r="$RATIO" -v c="$CELLS" -v s="$STEPS" 'BEGIN {
  printf "median time loop: A %.2f s (%.2f M cell updates/s), B %.2f s (%.2f M cell updates/s)\n",
         a, c * s / a / 1e6, b, c * s / b / 1e6
  printf "median ratio B / A of the time loops: %.3f\n", r
}'

if [[ "$INSTRUCTIONS" == 1 ]]; then
  command -v valgrind > /dev/null || bash "$(dirname "$0")/../scripts/setup.sh" valgrind
  SMALL="--kind tri4 --nx 224 --ny 112"
  STEP='SWE::computeFlowStep()'
  if [[ "$MODEL" == Brennock ]]; then
    SMALL="$ARGS"
    STEP='SWE_Exner::computeFlowStep()'
  fi
  make_case "$WORK/small" "$SMALL" 1.0
  declare -A COUNT
  for build in "$A" "$B"; do
    (cd "$WORK/small" && valgrind --tool=callgrind --callgrind-out-file="$WORK/cg.out" \
      --collect-atstart=no --toggle-collect="$STEP" \
      "$build/tarnwick_serial" -f full.json -nodisplay > /dev/null 2> "$WORK/cg.err")
    COUNT[$build]=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$WORK/cg.err")
  done
  awk -v a="${COUNT[$A]}" -v b="${COUNT[$B]}" 'BEGIN {
    printf "instructions of the flow step (1 s, tarnwick_serial): A %.0f, B %.0f, B / A %.4f\n",
           a, b, b / a
  }'
fi
