#!/usr/bin/env bash
# Builds Lumetra with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ (LUMETRA_SANITIZE=ON, -O1 -g1, without the asset generators
# and the benchmarks) and runs the whole test suite there with CTest. Any
# memory error, any undefined behaviour and any leak not in
# tests/sanitizers/lsan.supp makes the test that met it fail. Called by
# scripts/test.sh, which provides the X display that the end-to-end tests
# need (without one they are skipped), and which builds while its plain
# suite runs: `test-sanitized.sh build` only builds, `test-sanitized.sh
# test` only runs the suite; with neither it does both. JOBS sets the
# parallel build jobs (default: all cores). The exit code is the build's or
# CTest's.
#
#   test-sanitized.sh [build|test]
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-$(nproc)}
build=$repo/build-asan
step=${1:-all}
# shellcheck source=scripts/buildlib.sh
source "$repo/scripts/buildlib.sh"

if [[ $step != test ]]; then
  bash "$repo/scripts/setup.sh" test
  echo "[sanitize] configuring $build"
  choose_generator "$build"
  # Line tables (-g1) are all that the sanitizers' stack traces need.
  cmake -S "$repo" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DLUMETRA_SANITIZE=ON -DLUMETRA_BUILD_TOOLS=OFF -DLUMETRA_BUILD_BENCHMARKS=OFF
  echo "[sanitize] building with $jobs jobs"
  start=$SECONDS
  cmake --build "$build" -j "$jobs"
  phase_time "sanitizer build" $((SECONDS - start))
fi
if [[ $step == build ]]; then
  exit 0
fi

# halt_on_error is the default for ASan; UBSan stops at the first finding
# too (the build uses -fno-sanitize-recover). Both print a full stack.
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:print_summary=1
export LSAN_OPTIONS=suppressions=$repo/tests/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# A program under the sanitizers needs several times the processor time,
# but the tests spend most of theirs waiting for windows and sounds as
# well (a third of the processors busy at one test a core): twice as many
# tests as cores, as in the plain run (scripts/ctest-run.sh), and the
# tests that time what is heard or seen allow the sanitizers' slowness.
echo "[sanitize] running the test suite under the sanitizers"
# shellcheck source=scripts/ctest-run.sh
source "$repo/scripts/ctest-run.sh"
status=0
start=$SECONDS
run_ctest "$build" || status=$?
phase_time "sanitizer tests" $((SECONDS - start))
echo "[sanitize] ctest exit code $status"
exit "$status"
