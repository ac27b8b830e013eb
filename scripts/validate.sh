#!/usr/bin/env bash
# Validation study: builds the solver and the validation driver, runs the validation cases at
# full resolution (several runs side by side), and writes docs/validation.md with its plots in
# docs/validation/. The small versions of the same cases run in CI (ctest -L validation).
#
#   bash scripts/validate.sh [driver options]
#
# Driver options: --exe PROGRAM (default: tarnwick_serial of the build), --jobs N (default: the
# number of cores), --quick (the small CI resolutions only), --keep (keep the run folders).
# BUILD_DIR selects the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."

# gnuplot draws the figures.
bash scripts/setup.sh gnuplot-nox

BUILD_DIR="${BUILD_DIR:-build}"
WORK_DIR="$BUILD_DIR/validation"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target tarnwick tarnwick_serial tarnwick_validate

"$BUILD_DIR/tests/validation/tarnwick_validate" --docs docs --work "$WORK_DIR" "$@"
gnuplot "$WORK_DIR/plots.gp"
echo "Report: docs/validation.md; figures: docs/validation/"
