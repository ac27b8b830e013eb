#!/usr/bin/env bash
# Times gridwarden on a generated mesh of N x N unit squares (default 1000 x 1000, i.e.
# 1,000,000 cells, about 2,000,000 interface records), with every 97th cell listed clockwise.
#
# Usage: bench/gridwarden_bench.sh [N]
#   GRIDWARDEN=<path>   the program to time (default: build/meshrepair/gridwarden)
#   KEEP=1              keep the scratch folder with the mesh and the repaired files
set -euo pipefail

N="${1:-1000}"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
EXE="${GRIDWARDEN:-$ROOT/build/meshrepair/gridwarden}"
if [[ ! -x "$EXE" ]]; then
  echo "gridwarden not found at $EXE (build it, or set GRIDWARDEN)" >&2
  exit 1
fi
EXE="$(cd "$(dirname "$EXE")" && pwd)/$(basename "$EXE")"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/gridwarden_bench.XXXXXX")"
if [[ "${KEEP:-0}" != 1 ]]; then
  trap 'rm -rf "$WORK"' EXIT
fi
cd "$WORK"

echo "Generating a ${N} x ${N} mesh in $WORK ..."
awk -v N="$N" 'BEGIN {
  # Nodes row by row: node (i, j) has index j*(N+1) + i.
  printf "%d\n", (N + 1) * (N + 1) > "nodes.txt"
  for (j = 0; j <= N; j++)
    for (i = 0; i <= N; i++)
      printf "%d %d %.3f\n", i, j, 0.001 * ((i + j) % 100) > "nodes.txt"

  # Cell (i, j) has index j*N + i; every 97th cell is listed clockwise.
  printf "%d\n", N * N > "cells.txt"
  for (j = 0; j < N; j++)
    for (i = 0; i < N; i++) {
      c = j * N + i; p = j * (N + 1) + i
      if (c % 97 == 0) printf "4 %d %d %d %d\n", p, p + N + 1, p + N + 2, p + 1 > "cells.txt"
      else             printf "4 %d %d %d %d\n", p, p + 1, p + N + 2, p + N + 1 > "cells.txt"
    }

  # Each cell writes its bottom and left edges, the last row and column also their top and
  # right edges, each record along its first cell as listed (clockwise cells included).
  count = 2 * N * (N + 1)
  printf "%d\n", count > "edges.txt"
  for (j = 0; j < N; j++)
    for (i = 0; i < N; i++) {
      c = j * N + i; p = j * (N + 1) + i; cw = (c % 97 == 0)
      a = cw ? p + 1 : p; b = cw ? p : p + 1
      if (j > 0) printf "%d %d %d %d -1\n", c, c - N, a, b > "edges.txt"
      else       printf "%d -5 %d %d -5\n", c, a, b > "edges.txt"
      a = cw ? p : p + N + 1; b = cw ? p + N + 1 : p
      if (i > 0) printf "%d %d %d %d -1\n", c, c - 1, a, b > "edges.txt"
      else       printf "%d -2 %d %d -2\n", c, a, b > "edges.txt"
      if (i == N - 1) {
        a = cw ? p + N + 2 : p + 1; b = cw ? p + 1 : p + N + 2
        printf "%d -3 %d %d -3 0.5\n", c, a, b > "edges.txt"
      }
      if (j == N - 1) {
        a = cw ? p + N + 1 : p + N + 2; b = cw ? p + N + 2 : p + N + 1
        if (i % 2) printf "%d -4 %d %d -4 1.25\n", c, a, b > "edges.txt"
        else       printf "%d -33 %d %d -33 hyd.txt\n", c, a, b > "edges.txt"
      }
    }
}'

echo "Running $EXE ..."
start=$(date +%s.%N)
printf 'cells.txt nodes.txt edges.txt out_cells.txt out_nodes.txt out_edges.txt\n' |
  "$EXE" -nodisplay > run.out 2> run.err
end=$(date +%s.%N)

grep -E "mal orientees|Temps ecoule" run.out
awk -v s="$start" -v e="$end" -v n="$N" \
  'BEGIN { printf "Whole run on %d cells (reading, repair, writing): %.2f s\n", n * n, e - s }'
