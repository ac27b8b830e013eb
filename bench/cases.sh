# The flow cases of the benchmarks (sourced by run_bench.sh and compare.sh): a 200 m x 100 m
# flat dam break, level 1 m upstream of x = 100 m and 0.5 m downstream, Manning 0.03, walls all
# round, on a generated mesh.

# The meshgen options of case $1 (tri100k, tri400k, quad100k, quad400k), then its end time.
case_args() {
  case "$1" in
    tri100k) echo "--kind tri4 --nx 224 --ny 112 7.0" ;;
    tri400k) echo "--kind tri4 --nx 448 --ny 224 3.5" ;;
    quad100k) echo "--kind quad --nx 448 --ny 224 8.4" ;;
    quad400k) echo "--kind quad --nx 896 --ny 448 4.2" ;;
    *) echo "unknown case $1" >&2; exit 2 ;;
  esac
}

# Writes the data file $1 of the case with end time $2 (and the gauge positions file $3, if any).
write_data_file() {
  local gauges=""
  [[ -z "${3:-}" ]] || gauges=", \"gauges\": \"$3\""
  cat > "$1" << EOF
{
  "name": "benchmark dam break",
  "t0": 0,
  "tend": $2,
  "CFL": 0.9,
  "mesh": {"nodes": "nodes.txt", "cells": "cells.txt", "edges": "interfaces.txt"},
  "model": {
    "name": "Tarnwick",
    "flux scheme": "LHLLC",
    "conditions": {"initial conditions": "initial.txt", "friction": "friction.txt"}
  },
  "output": {"folder": "out/", "time step enveloppe of results": 1e9$gauges}
}
EOF
}

