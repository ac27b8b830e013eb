#!/usr/bin/env bash
# The main job: builds the programs if needed, then runs the example case in examples/dambreak.
# Results go to examples/dambreak/out/ and the run log to examples/dambreak/log.txt.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target tarnwick tarnwick_serial gridwarden

case_dir=examples/dambreak
mkdir -p "$case_dir/out"
cd "$case_dir"
# Idle OpenMP threads sleep rather than spin, so a busy machine does not stall the run.
OMP_WAIT_POLICY="${OMP_WAIT_POLICY:-passive}" "../../$BUILD_DIR/tarnwick" -f dambreak.json
echo
echo "Results written to $case_dir/out/ and the run log to $case_dir/log.txt:"
ls -1 out | sed 's/^/  /'
