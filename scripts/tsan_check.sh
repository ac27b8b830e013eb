#!/usr/bin/env bash
# Race check of the output writers: builds tarnwick_serial with ThreadSanitizer in a build
# folder of its own and runs four small dam-break cases, failing on any ThreadSanitizer report,
# on a failed run and on missing results. The serial build runs no OpenMP threads, so every
# thread TSan sees is the solver or one of the writers.
#
#   all writers: gauges and sections in every pass, the envelope in every pass from the second
#                on, a picture every simulated second. Each cell centre carries many gauge
#                points, so the gauge copy is still running when the solver reaches the
#                hand-off.
#   pictures:    pictures and the envelope alone, and
#   sections:    sections and the envelope alone, so that the solver meets these writers at the
#                hand-off instead of waiting for the other kinds first;
#   stop:        all writers launched in the first pass, which stops the run ("dt too small!"):
#                the stop joins the running writers before the process ends.
#
# A race is reported only when the solver and a writer really overlap, so the basin is kept
# small (its flow step is short next to the start of a writer thread) and every case runs
# ROUNDS times.
#
# Usage: scripts/tsan_check.sh [build-folder]   (default: <source>/build-tsan)
#        TSAN_EXE=<program> scripts/tsan_check.sh
#          runs the same cases on a program already built with ThreadSanitizer instead of building
#          tarnwick_serial (scripts/sanitize.sh: the OpenMP tarnwick, with the OpenMP settings of
#          its environment).
set -euo pipefail

SRC_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$SRC_DIR/build-tsan}"
mkdir -p "$BUILD_DIR"

if [ -n "${TSAN_EXE:-}" ]; then
  EXE="$(cd "$(dirname "$TSAN_EXE")" && pwd)/$(basename "$TSAN_EXE")"
elif ! {
  cmake -S "$SRC_DIR" -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
    -DTARNWICK_BUILD_TESTS=OFF &&
    cmake --build "$BUILD_DIR" --target tarnwick_serial
} >"$BUILD_DIR/tsan_build.log" 2>&1; then
  cat "$BUILD_DIR/tsan_build.log" >&2
  echo "tsan_check: the ThreadSanitizer build failed" >&2
  exit 1
else
  EXE="$BUILD_DIR/tarnwick_serial"
fi

WORK_DIR="$(mktemp -d "${TMPDIR:-/tmp}/tarnwick_tsan.XXXXXX")"
trap 'rm -rf "$WORK_DIR"' EXIT

NX=4        # cells along x
NY=2        # cells along y
TEND=50     # simulated seconds, about one pass per second
PICTURES=50 # one picture per simulated second
ROUNDS=3
CFL=0.9

# Writes the basin into the current folder: NX x NY square cells of 10 m, walled all round,
# water at 2 m on the left half and 1 m on the right half. Cells list their nodes
# counter-clockwise; every edge record runs along its first cell's node order. The gauge file
# puts `repeat` points at every cell centre; the sections are the interior column lines.
write_basin() {
  local repeat=$1
  awk -v nx=$NX -v ny=$NY -v rep="$repeat" -v np=$PICTURES 'BEGIN {
    print (nx + 1) * (ny + 1) > "nodes.txt"
    for (j = 0; j <= ny; j++) for (i = 0; i <= nx; i++) print 10 * i, 10 * j, 0 > "nodes.txt"

    print nx * ny > "cells.txt"
    for (j = 0; j < ny; j++) for (i = 0; i < nx; i++) {
      n0 = j * (nx + 1) + i
      print 4, n0, n0 + 1, n0 + nx + 2, n0 + nx + 1 > "cells.txt"
      print (i < nx / 2 ? 2 : 1), 0, 0 > "initial.txt"
    }

    print (nx - 1) * ny + nx * (ny - 1) + 2 * nx + 2 * ny > "edges.txt"
    for (j = 0; j < ny; j++) for (i = 1; i < nx; i++) {
      n = j * (nx + 1) + i
      print j * nx + i - 1, j * nx + i, n, n + nx + 1, -1 > "edges.txt"
    }
    for (j = 1; j < ny; j++) for (i = 0; i < nx; i++) {
      n = j * (nx + 1) + i
      print (j - 1) * nx + i, j * nx + i, n + 1, n, -1 > "edges.txt"
    }
    for (i = 0; i < nx; i++) {
      print i, -5, i, i + 1, -5 > "edges.txt"
      n = ny * (nx + 1) + i
      print (ny - 1) * nx + i, -5, n + 1, n, -5 > "edges.txt"
    }
    for (j = 0; j < ny; j++) {
      n = j * (nx + 1)
      print j * nx, -5, n + nx + 1, n, -5 > "edges.txt"
      print j * nx + nx - 1, -5, n + nx, n + 2 * nx + 1, -5 > "edges.txt"
    }

    print nx * ny * rep, "gauges_out.txt", 0 > "gauges.txt"
    for (k = 0; k < rep; k++) for (j = 0; j < ny; j++) for (i = 0; i < nx; i++)
      print 10 * i + 5, 10 * j + 5, 0 > "gauges.txt"

    print nx - 1, 0, "sections_out.txt" > "sections.txt"
    for (i = 1; i < nx; i++) {
      line = ny
      for (j = 0; j < ny; j++) line = line " " (j * (nx - 1) + i - 1)
      print line > "sections.txt"
    }

    print np > "pictures.txt"
    for (k = 0; k < np; k++) print k > "pictures.txt"
  }'
  mkdir -p out
}

# Writes data.json; the argument holds the optional output keys after the envelope interval.
write_data() {
  cat >data.json <<JSON
{
  "name": "writer race check",
  "t0": 0,
  "tend": $TEND,
  "CFL": $CFL,
  "mesh": { "nodes": "nodes.txt", "cells": "cells.txt", "edges": "edges.txt" },
  "model": {
    "name": "Tarnwick",
    "flux scheme": "LHLLC",
    "conditions": { "initial conditions": "initial.txt" }
  },
  "output": {
    "folder": "out/",
    "time step enveloppe of results": 0$1
  }
}
JSON
}

fail() {
  echo "tsan_check: $1: $2" >&2
  echo "--- standard error of the run:" >&2
  cat stderr.txt >&2
  exit 1
}

# Runs the case of the current folder ROUNDS times and checks the sanitizer's verdict and the
# run's status (the second argument, 0 by default); the results of the last round stay for the
# caller to check.
run_case() {
  local round status expected=${2:-0}
  for ((round = 1; round <= ROUNDS; round++)); do
    rm -rf out sections_out.txt && mkdir out
    status=0
    TSAN_OPTIONS="halt_on_error=0 exitcode=66 ${TSAN_OPTIONS:-}" "$EXE" -f data.json -nodisplay \
      >stdout.txt 2>stderr.txt || status=$?
    if grep -q "ThreadSanitizer" stderr.txt; then
      fail "$1" "ThreadSanitizer reported a problem (round $round)"
    fi
    if [ "$status" -ne "$expected" ]; then
      fail "$1" "the run ended with status $status (round $round)"
    fi
  done
}

# The envelope of the case of the current folder: one line per cell.
check_envelope() {
  if [ "$(wc -l <out/enveloppe.txt)" -ne $((NX * NY)) ]; then
    fail "$1" "the envelope file does not hold one line per cell"
  fi
}

# Picture files written in the case of the current folder; most passes write one.
check_pictures() {
  local pictures
  pictures=$(find out -name 'pic_*.txt' | wc -l)
  if [ "$pictures" -lt 10 ]; then
    fail "$1" "expected a picture in most passes, got $pictures"
  fi
}

mkdir "$WORK_DIR/all" && cd "$WORK_DIR/all"
write_basin 500
ALL_WRITERS=', "snapshots of flow": "pictures.txt", "gauges": "gauges.txt",
    "discharges": "sections.txt"'
write_data "$ALL_WRITERS"
run_case "all writers"
check_envelope "all writers"
check_pictures "all writers"
passes=$(($(wc -l <out/gauges_out.txt) - 1))
if [ "$passes" -lt 10 ] || [ "$passes" -ne "$(wc -l <sections_out.txt)" ]; then
  fail "all writers" "expected a gauge row and a section row in every pass"
fi

mkdir "$WORK_DIR/pictures" && cd "$WORK_DIR/pictures"
write_basin 0
write_data ', "snapshots of flow": "pictures.txt"'
run_case "pictures"
check_envelope "pictures"
check_pictures "pictures"

mkdir "$WORK_DIR/sections" && cd "$WORK_DIR/sections"
write_basin 0
write_data ', "discharges": "sections.txt"'
run_case "sections"
check_envelope "sections"
if [ "$(wc -l <sections_out.txt)" -lt 10 ]; then
  fail "sections" "expected a section row in every pass"
fi

mkdir "$WORK_DIR/stop" && cd "$WORK_DIR/stop"
write_basin 500
CFL=1e-9 write_data "$ALL_WRITERS"
run_case "stop" 255
if ! grep -q "dt too small!" stderr.txt || [ "$(wc -l <out/gauges_out.txt)" -ne 2 ] ||
  [ "$(wc -l <sections_out.txt)" -ne 1 ] || [ ! -s out/pic_0_00.txt ]; then
  fail "stop" "expected the stop message and the rows and picture of the first pass"
fi

echo "tsan_check: no race reported in $(basename "$EXE") ($ROUNDS rounds of 4 cases, $passes passes" \
  "with all writers)"
