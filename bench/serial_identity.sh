#!/usr/bin/env bash
# Runs a fixed set of cases with tarnwick_serial and records or compares every result file
# byte for byte (pictures, envelope, gauge and section series): a change of the solver that is
# meant to leave the results alone must leave every file identical.
#
# Cases: the example in examples/dambreak; a sloped wet/dry dam break on triangles (dry bed
# downstream, obstacle, transmissive outlet); a quad channel with a discharge inlet, a level
# outlet and obstacles; a limnigraph inlet over an initially dry quad bed (h0 = 0 at the
# start); the sediment model on a sloped quad channel.
#
# The golden results of the test suite (tests/golden, ctest entry golden.serial) are these
# checksums, recorded before the hot path was tuned.
#
# Usage: bench/serial_identity.sh save DIR   [--bin BUILD_DIR]   record reference files in DIR
#        bench/serial_identity.sh check DIR  [--bin BUILD_DIR]   compare with the files in DIR
# BUILD_DIR holds tarnwick_serial and bench/meshgen (default: build-bench beside this folder).
set -euo pipefail
export LC_ALL=C

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
MODE="${1:-}"
REF="${2:-}"
shift 2 || true
BIN="$ROOT/build-bench"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --bin) BIN="$2"; shift 2 ;;
    *) echo "serial_identity.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
if [[ "$MODE" != save && "$MODE" != check ]] || [[ -z "$REF" ]]; then
  sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
  exit 2
fi
BIN="$(cd "$BIN" && pwd)"
SERIAL="$BIN/tarnwick_serial"
MESHGEN="$BIN/bench/meshgen"
for p in "$SERIAL" "$MESHGEN"; do
  [[ -x "$p" ]] || { echo "serial_identity.sh: $p not found" >&2; exit 1; }
done
mkdir -p "$REF"
REF="$(cd "$REF" && pwd)"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/serial_identity.XXXXXX")"
[[ "${KEEP:-0}" == 1 ]] && echo "work folder: $WORK" >&2 || trap 'rm -rf "$WORK"' EXIT

data_file() { # name model tend extra-conditions extra-output [parameters]
  cat << EOF
{
  "name": "$1",
  "t0": 0,
  "tend": $3,
  "CFL": 0.9,
  "mesh": {"nodes": "nodes.txt", "cells": "cells.txt", "edges": "interfaces.txt"},
  "model": {
    "name": "$2",
    "flux scheme": "LHLLC",
    "conditions": {"initial conditions": "initial.txt"$4}${6:-}
  },
  "output": {"folder": "out/", "time step enveloppe of results": 2$5}
}
EOF
}

outputs=', "snapshots of flow": "pictures.txt", "gauges": "gauges.txt", "discharges": "sections.txt"'

make_case() {
  local name="$1"
  local dir="$WORK/$name"
  mkdir -p "$dir/out"
  case "$name" in
    example)
      cp -r "$ROOT/examples/dambreak/." "$dir/"
      rm -rf "$dir/out" "$dir/log.txt"
      mkdir -p "$dir/out"
      ;;
    wetdry_tri)
      "$MESHGEN" --out "$dir" --kind tri4 --nx 60 --ny 30 --lx 120 --ly 60 --z0 1 --slope 0.01 \
        --dam 40 1.8 -5 --manning 0.025 --obstacle 70 20 80 35 --bc right=-2 --section 60 \
        --section 90 --section-results out/discharges.txt --quiet
      data_file "wet/dry triangles" Tarnwick 40 ', "friction": "friction.txt"' "$outputs" \
        > "$dir/run.json"
      printf '3\ngauges.txt\n0.5\n20.3 30.1 0\n55.2 30.3 0\n100.1 10.2 0\n' > "$dir/gauges.txt"
      printf '4\n0\n5.5\n20\n39\n' > "$dir/pictures.txt"
      ;;
    channel_quad)
      "$MESHGEN" --out "$dir" --kind quad --nx 80 --ny 20 --lx 160 --ly 40 --z0 0 \
        --slope 0.002 --level 0.8 --manning 0.03 --obstacle 50 10 60 20 --obstacle 100 22 110 34 \
        --bc left=-3:-1.2 --bc right=-4:0.6 --section 30 --section 120 \
        --section-results out/discharges.txt --quiet
      data_file "quad channel" Tarnwick 60 ', "friction": "friction.txt"' "$outputs" \
        > "$dir/run.json"
      printf '2\ngauges.txt\n1\n10.1 20.2 0\n130.3 5.1 0\n' > "$dir/gauges.txt"
      printf '3\n0\n30\n59\n' > "$dir/pictures.txt"
      ;;
    dry_start)
      "$MESHGEN" --out "$dir" --kind quad --nx 40 --ny 10 --lx 80 --ly 20 --z0 0.5 --slope 0.01 \
        --level -1 --manning 0.02 --bc left=-44:limni.txt --bc right=-2 --section 40 \
        --section-results out/discharges.txt --quiet
      printf '3\n0 0.6\n10 2.0\n60 1.5\n' > "$dir/limni.txt"
      data_file "dry start" Tarnwick 40 ', "friction": "friction.txt"' "$outputs" \
        > "$dir/run.json"
      printf '1\ngauges.txt\n0.5\n5.1 10.2 0\n' > "$dir/gauges.txt"
      printf '2\n10\n25\n' > "$dir/pictures.txt"
      ;;
    sediment)
      "$MESHGEN" --out "$dir" --kind quad --nx 60 --ny 12 --lx 120 --ly 24 --z0 0 --slope 0.005 \
        --dam 30 1.2 0.3 --manning 0.03 --sediment 0.3 --bc right=-2 --section 60 \
        --section-results out/discharges.txt --quiet
      data_file "sediment" Brennock 20 \
        ', "friction": "friction.txt", "initial sediments level": "sediment.txt"' "$outputs" \
        ', "parameters": {"sediments mean grain diameter": 0.002, "sediments density": 2.65, "sediments friction coefficient": 0.02, "sediments porosity": 0.4}' \
        > "$dir/run.json"
      printf '1\ngauges.txt\n0.5\n40.1 12.1 0\n' > "$dir/gauges.txt"
      printf '2\n5\n19\n' > "$dir/pictures.txt"
      ;;
  esac
}

CASES="example wetdry_tri channel_quad dry_start sediment"
status=0
for c in $CASES; do
  make_case "$c"
  dir="$WORK/$c"
  json=run.json
  [[ $c == example ]] && json=dambreak.json
  (cd "$dir" && "$SERIAL" -f "$json" -nodisplay > run.out 2> run.err) || {
    echo "$c: the run failed:" >&2
    cat "$dir/run.err" >&2
    exit 1
  }
  # Every result file of the run; the run log is left out (it holds the wall-clock time).
  (cd "$dir" && find out -type f | sort | xargs sha256sum) > "$WORK/$c.sha256"
  if [[ $MODE == save ]]; then
    cp "$WORK/$c.sha256" "$REF/$c.sha256"
    echo "$c: $(wc -l < "$REF/$c.sha256") files recorded"
  elif diff -q "$REF/$c.sha256" "$WORK/$c.sha256" > /dev/null; then
    echo "$c: identical ($(wc -l < "$REF/$c.sha256") files)"
  else
    echo "$c: DIFFERENT"
    diff "$REF/$c.sha256" "$WORK/$c.sha256" || true
    status=1
  fi
done
exit $status
