# The flow cases of the benchmarks (sourced by run_bench.sh and compare.sh): a 200 m x 100 m
# flat dam break, level 1 m upstream of x = 100 m and 0.5 m downstream, Manning 0.03, walls all
# round, on a generated mesh. sed100k is the same dam break in the sediment model, over 0.3 m of
# erodible layer (d50 2 mm, relative density 2.65, porosity 0.4): the flow moves bed load, so
# the layer becomes uneven.

# The meshgen options of case $1 (tri100k, tri400k, quad100k, quad400k, sed100k), then its end
# time as the last word.
case_args() {
  case "$1" in
    tri100k) echo "--kind tri4 --nx 224 --ny 112 7.0" ;;
    tri400k) echo "--kind tri4 --nx 448 --ny 224 3.5" ;;
    quad100k) echo "--kind quad --nx 448 --ny 224 8.4" ;;
    quad400k) echo "--kind quad --nx 896 --ny 448 4.2" ;;
    sed100k) echo "--kind quad --nx 448 --ny 224 --sediment 0.3 8.4" ;;
    *) echo "unknown case $1" >&2; exit 2 ;;
  esac
}

# The model code of case $1.
case_model() {
  if [[ "$1" == sed* ]]; then echo Brennock; else echo Tarnwick; fi
}

# Writes the data file $1 of a case of model $MODEL (default Tarnwick) with end time $2 (and the
# gauge positions file $3, if any).
write_data_file() {
  local gauges="" sediment="" parameters=""
  [[ -z "${3:-}" ]] || gauges=", \"gauges\": \"$3\""
  if [[ "${MODEL:-Tarnwick}" == Brennock ]]; then
    sediment=', "initial sediments level": "sediment.txt"'
    parameters=', "parameters": {"sediments mean grain diameter": 0.002, "sediments density": 2.65, "sediments friction coefficient": 0.03, "sediments porosity": 0.4}'
  fi
  cat > "$1" << EOF
{
  "name": "benchmark dam break",
  "t0": 0,
  "tend": $2,
  "CFL": 0.9,
  "mesh": {"nodes": "nodes.txt", "cells": "cells.txt", "edges": "interfaces.txt"},
  "model": {
    "name": "${MODEL:-Tarnwick}",
    "flux scheme": "LHLLC",
    "conditions": {"initial conditions": "initial.txt", "friction": "friction.txt"$sediment}$parameters
  },
  "output": {"folder": "out/", "time step enveloppe of results": 1e9$gauges}
}
EOF
}

