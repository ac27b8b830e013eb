#!/usr/bin/env bash
# Sanitizer checks of the project (CI runs both parts; either can be run alone):
#
#   asan  AddressSanitizer and UndefinedBehaviorSanitizer (g++, build folder build-asan): the whole
#         test suite, unit and end-to-end, so every program the end-to-end tests start is checked
#         too. Any report fails the test that met it.
#   tsan  ThreadSanitizer on the OpenMP program (clang++ with its OpenMP runtime libomp, build
#         folder build-tsan-omp), with 4 OpenMP threads and the output writers active: the
#         end-to-end tests of the programs, the writer cases of scripts/tsan_check.sh run on
#         tarnwick and on tarnwick_serial, and the example dam break (shortened to 30 s).
#
# libomp tells ThreadSanitizer about its barriers, locks, critical sections and worker threads
# through the Archer tool (libarcher.so, package libomp-14-dev), loaded with OMP_TOOL_LIBRARIES;
# the runtime's own memory accesses are not instrumented, and ignore_noninstrumented_modules=1
# keeps them out of the reports, as Archer asks. There is no suppression file: every report
# about the project's code fails the check. (With g++, libgomp's synchronisation is invisible to
# ThreadSanitizer, which would then report the accumulators handed from one parallel loop to the
# next across the loop's barrier.)
#
# Usage: scripts/sanitize.sh [asan|tsan]   (default: both)
#        BUILD_PREFIX=<p> puts the build folders at <p>-asan and <p>-tsan-omp (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."

PART="${1:-all}"
JOBS="$(nproc)"

bash scripts/setup.sh clang libclang-rt-14-dev libomp-14-dev

run_asan() {
  local build="${BUILD_PREFIX:-build}-asan"
  echo "=== AddressSanitizer + UndefinedBehaviorSanitizer: the whole test suite ($build)"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTARNWICK_SANITIZE=address,undefined >/dev/null
  cmake --build "$build" -j "$JOBS"
  ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1" \
    UBSAN_OPTIONS="print_stacktrace=1" \
    ctest --test-dir "$build" --output-on-failure -j "$JOBS"
}

run_tsan() {
  local build="${BUILD_PREFIX:-build}-tsan-omp"
  echo "=== ThreadSanitizer: tarnwick with libomp and Archer, 4 threads ($build)"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER=clang++ -DTARNWICK_SANITIZE=thread >/dev/null
  cmake --build "$build" -j "$JOBS" --target tarnwick tarnwick_serial gridwarden e2e.run \
    e2e.outputs e2e.bad_inputs

  local archer
  archer="$(dirname "$(readlink -f "$(command -v clang++)")")/../lib/libarcher.so"
  if [ ! -f "$archer" ]; then
    echo "sanitize: the Archer tool libarcher.so is missing (package libomp-14-dev)" >&2
    exit 1
  fi
  export OMP_TOOL_LIBRARIES="$archer"
  export OMP_NUM_THREADS=4
  # halt_on_error=0 and exitcode=66: a run that met a race ends with 66, which no test expects.
  export TSAN_OPTIONS="ignore_noninstrumented_modules=1 halt_on_error=0 exitcode=66"

  # The end-to-end tests run the three programs as built here (the linkage test is left out: it
  # expects g++'s OpenMP runtime).
  ctest --test-dir "$build" --output-on-failure -j "$JOBS" -R '^e2e\.(run|outputs|bad_inputs)$'

  TSAN_EXE="$build/tarnwick" bash scripts/tsan_check.sh "$build"
  TSAN_EXE="$build/tarnwick_serial" bash scripts/tsan_check.sh "$build"

  # The example case, its first 30 simulated seconds: a few thousand cells, every writer.
  local work exe status=0
  exe="$(cd "$build" && pwd)/tarnwick"
  work="$(mktemp -d "${TMPDIR:-/tmp}/tarnwick_sanitize.XXXXXX")"
  cp -r examples/dambreak/. "$work/"
  rm -rf "$work/out" "$work/log.txt" && mkdir "$work/out"
  sed -i 's/"tend": *[0-9.e+]*/"tend": 30/' "$work/dambreak.json"
  (cd "$work" && "$exe" -f dambreak.json -nodisplay >stdout.txt 2>stderr.txt) ||
    status=$?
  if [ "$status" -ne 0 ] || grep -q "ThreadSanitizer" "$work/stderr.txt"; then
    cat "$work/stderr.txt" >&2
    echo "sanitize: the dam break under ThreadSanitizer failed (status $status)" >&2
    rm -rf "$work"
    exit 1
  fi
  rm -rf "$work"
  echo "sanitize: dam break (30 s, 4 threads, all writers) clean"
}

case "$PART" in
asan) run_asan ;;
tsan) run_tsan ;;
all)
  run_asan
  run_tsan
  ;;
*)
  echo "usage: scripts/sanitize.sh [asan|tsan]" >&2
  exit 2
  ;;
esac
echo "sanitize: clean"
