#!/usr/bin/env bash
# Benchmark suite of the flow solver and the mesh tools.
#
# Flow: a 200 m x 100 m flat dam break (level 1 m upstream of x = 100 m, 0.5 m downstream,
# Manning 0.03, walls all round, no pictures, gauges or sections) on three generated meshes:
#   tri100k   224 x 112 rectangles of 4 triangles  = 100,352 cells
#   tri400k   448 x 224 rectangles of 4 triangles  = 401,408 cells
#   quad400k  896 x 448 quads                      = 401,408 cells
# each run with tarnwick_serial and with tarnwick on 1, 2, 4 and 8 threads, several times.
#
# Tools: the interface builder (tarnwick with a missing interfaces file, answering its prompts
# on the standard input) and gridwarden on quad meshes of 250,000 and 1,000,000 cells with every
# 97th cell listed clockwise.
#
# Results go to bench/results/<label>/: raw.csv (every run), table.md, tools.md, env.txt,
# throughput.png (cell updates per second against threads) and the gnuplot input.
#
# Usage: bench/run_bench.sh [options]
#   --label NAME       results sub-folder (default: run)
#   --reps N           repetitions of every timed run (default 5)
#   --threads "LIST"   thread counts of tarnwick (default "1 2 4 8")
#   --cases "LIST"     flow cases (default "tri100k tri400k quad400k"; also quad100k, sed100k)
#   --tool-sizes LIST  quad mesh sides of the tool runs (default "500 1000")
#   --no-flow          skip the flow benchmark
#   --no-tools         skip the interface builder and gridwarden
#   --bin DIR          use the programs of an existing build folder DIR (no build)
#   --build-dir DIR    build folder (default: build-bench beside this folder)
#   --wait-load X      before every pair of runs (set-up, full) wait until the other
#                      processes of the machine use less than X cores (all waits together at
#                      most WAIT_BUDGET seconds, default 1800), and measure a pair again (up to
#                      3 times) when they used more while it ran
#   --keep             keep the generated meshes (results/<label>/work)
# OpenMP: OMP_PROC_BIND (default close) and OMP_PLACES (default cores) are passed on;
# OMP_WAIT_POLICY is left to the runtime unless set in the environment.
set -euo pipefail
export LC_ALL=C

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/cases.sh
source "$ROOT/bench/cases.sh"
LABEL=run
REPS=5
THREADS="1 2 4 8"
CASES="tri100k tri400k quad400k"
TOOL_SIZES="500 1000"
DO_FLOW=1
DO_TOOLS=1
BIN_DIR=""
BUILD_DIR="$ROOT/build-bench"
WAIT_LOAD=""
KEEP=0

while [[ $# -gt 0 ]]; do
  case "$1" in
    --label) LABEL="$2"; shift 2 ;;
    --reps) REPS="$2"; shift 2 ;;
    --threads) THREADS="$2"; shift 2 ;;
    --cases) CASES="$2"; shift 2 ;;
    --tool-sizes) TOOL_SIZES="$2"; shift 2 ;;
    --no-flow) DO_FLOW=0; shift ;;
    --no-tools) DO_TOOLS=0; shift ;;
    --bin) BIN_DIR="$2"; shift 2 ;;
    --build-dir) BUILD_DIR="$2"; shift 2 ;;
    --wait-load) WAIT_LOAD="$2"; shift 2 ;;
    --keep) KEEP=1; shift ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run_bench.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done

export OMP_PROC_BIND="${OMP_PROC_BIND:-close}"
export OMP_PLACES="${OMP_PLACES:-cores}"

say() { echo "[bench $(date +%H:%M:%S)] $*" >&2; }

# ---------------------------------------------------------------------------------------------
# Packages: GNU time for the peak memory, gnuplot for the plot.
bash "$(dirname "$0")/../scripts/setup.sh" time gnuplot-nox

# ---------------------------------------------------------------------------------------------
# Programs.
if [[ -z "$BIN_DIR" ]]; then
  say "building Release in $BUILD_DIR"
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTARNWICK_BUILD_TESTS=OFF > /dev/null
  ninja -C "$BUILD_DIR" tarnwick tarnwick_serial gridwarden meshgen > /dev/null
  BIN_DIR="$BUILD_DIR"
fi
BIN_DIR="$(cd "$BIN_DIR" && pwd)"
find_prog() {
  local p
  for p in "$BIN_DIR/$1" "$BIN_DIR/bench/$1" "$BIN_DIR/meshrepair/$1"; do
    [[ -x "$p" ]] && { echo "$p"; return 0; }
  done
  echo "run_bench.sh: $1 not found in $BIN_DIR" >&2
  exit 1
}
SERIAL="$(find_prog tarnwick_serial)"
OMP="$(find_prog tarnwick)"
GRIDWARDEN="$(find_prog gridwarden)"
MESHGEN="$(find_prog meshgen)"

OUT="$ROOT/bench/results/$LABEL"
WORK="$OUT/work"
mkdir -p "$OUT"
rm -rf "$WORK"
mkdir -p "$WORK"
[[ $KEEP -eq 1 ]] || trap 'rm -rf "$WORK"' EXIT

HZ="$(getconf CLK_TCK)"
RAW="$OUT/raw.csv"
echo "case,program,threads,kind,rep,wall_s,maxrss_kb,cpu_s,others_cores,status,steps" > "$RAW"

{
  echo "date: $(date -Is)"
  echo "host: $(uname -srm)"
  echo "cpu: $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"
  echo "nproc: $(nproc)"
  echo "memory: $(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
  echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "compiler: $(c++ --version | head -1)"
  echo "source: $(git -C "$ROOT" rev-parse --short HEAD 2> /dev/null || echo unknown)$(
    git -C "$ROOT" diff --quiet 2> /dev/null || echo ' (with uncommitted changes)')"
  echo "programs: $BIN_DIR"
  echo "OMP_PROC_BIND=$OMP_PROC_BIND OMP_PLACES=$OMP_PLACES OMP_WAIT_POLICY=${OMP_WAIT_POLICY:-unset}"
  echo "repetitions: $REPS"
} > "$OUT/env.txt"

# Busy and total jiffies of the whole machine (all CPUs).
cpu_jiffies() { awk '/^cpu / {print $2 + $3 + $4 + $7 + $8 + $9}' /proc/stat; }

# Cores kept busy by the rest of the machine, sampled over 2 s while nothing of ours runs.
others_now() {
  local b0 b1
  b0=$(cpu_jiffies)
  sleep 2
  b1=$(cpu_jiffies)
  awk -v a="$b0" -v b="$b1" -v hz="$HZ" 'BEGIN {printf "%.2f", (b - a) / hz / 2}'
}

# Waits until the rest of the machine is quiet; all waits together take at most
# WAIT_BUDGET seconds (default 1800), after which the runs go on whatever the load.
WAIT_LEFT="${WAIT_BUDGET:-1800}"
wait_quiet() {
  [[ -n "$WAIT_LOAD" ]] || return 0
  local o
  while :; do
    o=$(others_now)
    awk -v o="$o" -v x="$WAIT_LOAD" 'BEGIN {exit !(o < x)}' && return 0
    if [[ $WAIT_LEFT -le 0 ]]; then
      return 0
    fi
    say "waiting: $o cores used by others (limit $WAIT_LOAD, ${WAIT_LEFT} s of waiting left)"
    sleep 10
    WAIT_LEFT=$((WAIT_LEFT - 12))
  done
}

# True when no --wait-load limit is set or the cores used by others stayed within it (plus a
# half core of slack for the sampling).
busy_ok() {
  [[ -n "$WAIT_LOAD" ]] || return 0
  awk -v o="$1" -v x="$WAIT_LOAD" 'BEGIN {exit !(o < x + 0.5)}'
}

# timed CASE PROGRAM THREADS KIND REP STDIN-FILE -- command...
# Runs the command in the current folder, appends one line to raw.csv and sets LAST_WALL.
# The wall time is taken around the whole process; GNU time gives the peak resident set and
# the CPU time of the process; the CPU time that the rest of the machine used meanwhile is the
# machine's busy time (/proc/stat) less ours.
timed() {
  local c="$1" p="$2" t="$3" k="$4" r="$5" in="$6"
  shift 7
  local b0 b1 s e st
  b0=$(cpu_jiffies)
  s=$EPOCHREALTIME
  set +e
  /usr/bin/time -f '%M %U %S' -o time.out "$@" < "$in" > run.out 2> run.err
  st=$?
  set -e
  e=$EPOCHREALTIME
  b1=$(cpu_jiffies)
  LAST_WALL=$(awk -v s="$s" -v e="$e" 'BEGIN {printf "%.4f", e - s}')
  read -r rss us ss < <(tail -1 time.out)
  local cpu others
  cpu=$(awk -v u="$us" -v s="$ss" 'BEGIN {printf "%.2f", u + s}')
  others=$(awk -v a="$b0" -v b="$b1" -v hz="$HZ" -v c="$cpu" -v w="$LAST_WALL" \
    'BEGIN {o = ((b - a) / hz - c) / w; if (o < 0) o = 0; printf "%.2f", o}')
  echo "$c,$p,$t,$k,$r,$LAST_WALL,$rss,$cpu,$others,$st,${STEPS:-}" >> "$RAW"
  LAST_STATUS=$st
  LAST_OTHERS=$others
}

# ---------------------------------------------------------------------------------------------
# Flow benchmark.
run_flow_case() {
  local c="$1" args tend dir
  args=($(case_args "$c"))
  tend="${args[-1]}"
  MODEL="$(case_model "$c")"
  dir="$WORK/$c"
  mkdir -p "$dir/out"
  "$MESHGEN" --out "$dir" "${args[@]:0:${#args[@]}-1}" --dam 100 1 0.5 --manning 0.03 --quiet
  cd "$dir"
  write_data_file bench.json "$tend"
  write_data_file setup.json 0
  # The step counter: one gauge with measure interval 0 writes one row in every pass, and one
  # more row of the final state after the last step.
  printf '1 steps.txt 0\n50 50 0\n' > gauges.txt
  write_data_file count.json "$tend" gauges.txt
  : > empty.in

  local configs=("serial:1")
  for t in $THREADS; do configs+=("omp:$t"); done
  for cfg in "${configs[@]}"; do
    local p="${cfg%%:*}" t="${cfg##*:}" exe
    [[ $p == serial ]] && exe="$SERIAL" || exe="$OMP"
    say "$c: ${p} threads=$t"
    wait_quiet
    export OMP_NUM_THREADS="$t"
    STEPS=""
    rm -f out/steps.txt
    timed "$c" "$p" "$t" count 0 empty.in -- "$exe" -f count.json -nodisplay
    [[ $LAST_STATUS -eq 0 ]] || { say "count run failed"; cat run.err >&2; exit 1; }
    # Steps = rows less the header and the final-state row written after the last step.
    STEPS=$(($(wc -l < out/steps.txt) - 2))
    sed -i '$ s/,$/,'"$STEPS"'/' "$RAW"
    for r in $(seq 1 "$REPS"); do
      local try
      for try in 1 2 3; do
        wait_quiet
        timed "$c" "$p" "$t" setup "$r" empty.in -- "$exe" -f setup.json -nodisplay
        [[ $LAST_STATUS -eq 0 ]] || { say "set-up run failed"; cat run.err >&2; exit 1; }
        local busy=$LAST_OTHERS
        timed "$c" "$p" "$t" full "$r" empty.in -- "$exe" -f bench.json -nodisplay
        [[ $LAST_STATUS -eq 0 ]] || { say "run failed"; cat run.err >&2; exit 1; }
        # With --wait-load, a pair of runs that the rest of the machine disturbed is measured
        # again (at most three times); the disturbed pair is marked in raw.csv.
        busy_ok "$busy" && busy_ok "$LAST_OTHERS" && break
        [[ $try -lt 3 ]] || break
        say "rep $r disturbed (others used $busy / $LAST_OTHERS cores), measuring again"
        sed -i -e "$(($(wc -l < "$RAW") - 1)),\$ s/,$p,$t,\(setup\|full\),$r,/,$p,$t,\1-disturbed,$r,/" "$RAW"
      done
    done
  done
  unset OMP_NUM_THREADS STEPS
  echo "$c $(head -1 cells.txt) $(head -1 interfaces.txt)" >> "$OUT/sizes.txt"
  cd "$OUT"
}

# ---------------------------------------------------------------------------------------------
# Tools: interface builder and gridwarden.
run_tools() {
  local n="$1" dir="$WORK/tools$1" cells
  mkdir -p "$dir/out"
  "$MESHGEN" --out "$dir" --kind quad --nx "$n" --ny "$n" --lx "$n" --ly "$n" --level 1 \
    --clockwise 97 --bcfile --quiet
  cd "$dir"
  cells=$(head -1 cells.txt)
  echo "tools$n $cells $(head -1 interfaces.txt)" >> "$OUT/sizes.txt"
  cp cells.txt cells.pristine
  cat > builder.json << EOF
{
  "name": "interface builder",
  "t0": 0,
  "tend": 0,
  "CFL": 0.9,
  "mesh": {"nodes": "nodes.txt", "cells": "cells.txt", "edges": "built_interfaces.txt"},
  "model": {"name": "Tarnwick", "flux scheme": "LHLLC",
            "conditions": {"initial conditions": "initial.txt"}},
  "output": {"folder": "out/", "time step enveloppe of results": 1e9}
}
EOF
  printf 'y\ncells.txt\nnodes.txt\nboundaries.txt\n' > yes.in
  printf 'n\n' > no.in
  printf 'cells.txt\nnodes.txt\ninterfaces.txt\ngw_cells.txt\ngw_nodes.txt\ngw_edges.txt\n' > gw.in
  unset OMP_NUM_THREADS
  wait_quiet
  say "tools on $cells cells"
  local r try b1 b2 b3
  for r in $(seq 1 "$REPS"); do
    for try in 1 2 3; do
      wait_quiet
      # The solver reads nodes and cells, finds no interfaces file and is told "n": the
      # reference. Then "y": the builder runs, reverses the clockwise cells and stops the run.
      cp cells.pristine cells.txt
      rm -f built_interfaces.txt cells_old.txt
      timed "tools$n" reference 1 builder_no "$r" no.in -- "$SERIAL" -f builder.json -nodisplay
      b1=$LAST_OTHERS
      timed "tools$n" builder 1 builder_yes "$r" yes.in -- "$SERIAL" -f builder.json -nodisplay
      b2=$LAST_OTHERS
      grep -q "relaunch" run.out run.err || { say "the builder run did not end as expected"; cat run.err >&2; exit 1; }
      cp cells.pristine cells.txt
      timed "tools$n" gridwarden 1 gridwarden "$r" gw.in -- "$GRIDWARDEN" -nodisplay
      b3=$LAST_OTHERS
      [[ $LAST_STATUS -eq 0 ]] || { say "gridwarden failed"; cat run.err >&2; exit 1; }
      awk -v c="tools$n" -v r="$r" -v o="$b3" '/Temps ecoule/ {print c ",gridwarden,1,correction," r "," $(NF - 1) ",,," o ",0,"}' run.out >> "$RAW"
      busy_ok "$b1" && busy_ok "$b2" && busy_ok "$b3" && break
      [[ $try -lt 3 ]] || break
      say "tools rep $r disturbed (others used $b1 / $b2 / $b3 cores), measuring again"
      sed -i -e "$(($(wc -l < "$RAW") - 3)),\$ s/^tools$n,\([a-z]*\),1,\([a-z_]*\),$r,/tools$n,\1,1,\2-disturbed,$r,/" "$RAW"
    done
  done
  cd "$OUT"
}

: > "$OUT/sizes.txt"
rm -f "$OUT"/plot*.dat "$OUT"/throughput.*
if [[ $DO_FLOW -eq 1 ]]; then
  for c in $CASES; do run_flow_case "$c"; done
fi
if [[ $DO_TOOLS -eq 1 ]]; then
  for n in $TOOL_SIZES; do run_tools "$n"; done
fi
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)" >> "$OUT/env.txt"

# ---------------------------------------------------------------------------------------------
# Summary: medians and ranges, markdown tables, plot.
cd "$OUT"
awk -F, -v sizes="$OUT/sizes.txt" -v table="$OUT/table.md" -v tools="$OUT/tools.md" \
  -v plot="$OUT/plot.dat" '
function sortv(a, n,   i, j, x) {
  for (i = 2; i <= n; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
}
function median(a, n) { sortv(a, n); return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
function collect(key, col,   n, i) { n = 0; for (i = 1; i <= nrow; i++) if (rkey[i] == key) tmp[++n] = row[i, col]; return n }
BEGIN {
  while ((getline line < sizes) > 0) { split(line, f, " "); ncell[f[1]] = f[2]; nface[f[1]] = f[3] }
}
NR == 1 { next }
{
  nrow++; rkey[nrow] = $1 SUBSEP $2 SUBSEP $3 SUBSEP $4
  for (i = 1; i <= NF; i++) row[nrow, i] = $i
  if (!(($1 SUBSEP $2 SUBSEP $3) in seen)) { seen[$1 SUBSEP $2 SUBSEP $3] = 1; order[++nconf] = $1 SUBSEP $2 SUBSEP $3 }
  if ($4 == "count") steps[$1 SUBSEP $2 SUBSEP $3] = $11
}
END {
  print "| case | cells | interfaces | program | threads | steps | M cell updates/s, median [min, max] | M interface evaluations/s | speedup vs 1 thread | peak memory per cell (B) | set-up (s) | time loop (s) | cores used by others |" > table
  print "|---|---:|---:|---|---:|---:|---|---:|---:|---:|---:|---:|---:|" > table
  for (k = 1; k <= nconf; k++) {
    split(order[k], id, SUBSEP); c = id[1]; p = id[2]; t = id[3]
    if (c ~ /^tools/) continue
    base = c SUBSEP p SUBSEP t
    n = collect(base SUBSEP "setup", 6); setup = median(tmp, n)
    n = collect(base SUBSEP "full", 6)
    for (i = 1; i <= n; i++) loop[i] = tmp[i] - setup
    s = steps[base]; work = ncell[c] * s
    for (i = 1; i <= n; i++) cu[i] = work / loop[i] / 1e6
    lmed = median(loop, n); cmin = 1e30; cmax = 0
    for (i = 1; i <= n; i++) { if (cu[i] < cmin) cmin = cu[i]; if (cu[i] > cmax) cmax = cu[i] }
    cmed = work / lmed / 1e6
    fmed = nface[c] * s / lmed / 1e6
    m = collect(base SUBSEP "full", 7); rss = median(tmp, m)
    m = collect(base SUBSEP "full", 9); oth = median(tmp, m)
    if (p == "omp" && t == 1) one[c] = cmed
    thr[k] = cmed; tmin[k] = cmin; tmax[k] = cmax
    sp = (p == "omp" && (c in one)) ? sprintf("%.2f", cmed / one[c]) : "-"
    printf "| %s | %d | %d | %s | %d | %d | %.2f [%.2f, %.2f] | %.2f | %s | %.0f | %.2f | %.2f | %.1f |\n", \
      c, ncell[c], nface[c], (p == "omp" ? "tarnwick" : "tarnwick_serial"), t, s, cmed, cmin, cmax, \
      fmed, sp, rss * 1024 / ncell[c], setup, lmed, oth > table
    printf "%s %s %d %.4f %.4f %.4f\n", c, p, t, cmed, cmin, cmax > plot
  }
  print "| mesh | cells | interfaces | program | median (s) | min (s) | max (s) | peak memory (MB) | cores used by others |" > tools
  print "|---|---:|---:|---|---:|---:|---:|---:|---:|" > tools
  for (k = 1; k <= nconf; k++) {
    split(order[k], id, SUBSEP); c = id[1]; p = id[2]
    if (c !~ /^tools/ || p == "reference") continue
    if (p == "builder") {
      n = collect(c SUBSEP "reference" SUBSEP 1 SUBSEP "builder_no", 6); ref = median(tmp, n)
      n = collect(c SUBSEP "builder" SUBSEP 1 SUBSEP "builder_yes", 6)
      for (i = 1; i <= n; i++) v[i] = tmp[i] - ref
      med = median(v, n); lo = v[1]; hi = v[n]
      m = collect(c SUBSEP "builder" SUBSEP 1 SUBSEP "builder_yes", 7); rss = median(tmp, m)
      m = collect(c SUBSEP "builder" SUBSEP 1 SUBSEP "builder_yes", 9); oth = median(tmp, m)
      printf "| %s | %d | %d | interface builder (run less the reference run that answers n, %.2f s) | %.2f | %.2f | %.2f | %.0f | %.1f |\n", c, ncell[c], nface[c], ref, med, lo, hi, rss / 1024, oth > tools
    } else {
      n = collect(c SUBSEP "gridwarden" SUBSEP 1 SUBSEP "gridwarden", 6); med = median(tmp, n); lo = tmp[1]; hi = tmp[n]
      m = collect(c SUBSEP "gridwarden" SUBSEP 1 SUBSEP "gridwarden", 7); rss = median(tmp, m)
      m = collect(c SUBSEP "gridwarden" SUBSEP 1 SUBSEP "gridwarden", 9); oth = median(tmp, m)
      printf "| %s | %d | %d | gridwarden, whole run | %.2f | %.2f | %.2f | %.0f | %.1f |\n", c, ncell[c], nface[c], med, lo, hi, rss / 1024, oth > tools
      n = collect(c SUBSEP "gridwarden" SUBSEP 1 SUBSEP "correction", 6); med = median(tmp, n); lo = tmp[1]; hi = tmp[n]
      printf "| %s | %d | %d | gridwarden, interface correction (its own timing line) | %.2f | %.2f | %.2f | | |\n", c, ncell[c], nface[c], med, lo, hi > tools
    }
  }
}' "$RAW"

# Tables without rows (a part that was skipped) are dropped.
for f in table.md tools.md; do
  [[ $(wc -l < "$f") -gt 2 ]] || rm -f "$f"
done

if [[ -s plot.dat ]]; then
  {
    echo "set terminal pngcairo size 900,600 font ',11'"
    echo "set output 'throughput.png'"
    echo "set title 'Dam break, $(nproc) cores: cell updates per second ($LABEL)'"
    echo "set xlabel 'OpenMP threads'"
    echo "set ylabel 'M cell updates / s (median, bars: min to max)'"
    echo "set logscale x 2"
    echo "set xrange [0.8:10]"
    echo "set xtics (1, 2, 4, 8)"
    echo "set yrange [0:*]"
    echo "set key below"
    echo "set grid"
    plots=()
    i=1
    for c in $(awk '{print $1}' plot.dat | uniq); do
      grep "^$c omp " plot.dat > "plot_$c.dat" || true
      grep "^$c serial " plot.dat > "plot_${c}_serial.dat" || true
      [[ -s "plot_$c.dat" ]] && plots+=("'plot_$c.dat' using 3:4:5:6 with yerrorlines lc $i pt 7 title 'tarnwick $c'")
      [[ -s "plot_${c}_serial.dat" ]] && plots+=("'plot_${c}_serial.dat' using 3:4:5:6 with yerrorbars lc $i pt 5 ps 1.5 title 'tarnwick\\_serial $c'")
      i=$((i + 1))
    done
    (IFS=,; echo "plot ${plots[*]}")
  } > throughput.gp
  gnuplot throughput.gp
fi

say "results in $OUT"
cat "$OUT/env.txt"
[[ ! -s "$OUT/table.md" ]] || cat "$OUT/table.md"
[[ ! -s "$OUT/tools.md" ]] || cat "$OUT/tools.md"
