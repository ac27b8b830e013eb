#!/usr/bin/env bash
# Builds everything (both solver variants, gridwarden, the tests) and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
BUILD_DIR="${BUILD_DIR:-build}"
JOBS="$(nproc)"

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j "$JOBS"
if cmake --build "$BUILD_DIR" --target help | grep -q '^format-check'; then
  cmake --build "$BUILD_DIR" --target format-check
fi
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
