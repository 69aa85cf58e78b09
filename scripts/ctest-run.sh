# shellcheck shell=bash
# Runs a build folder's test suite with CTest, twice as many tests at a
# time as there are cores: most of a test's time is spent listening or
# waiting for a window, not computing (those on the X display, a sound
# server or the test disc get one each), and then prints the ten slowest. Sourced by test.sh
# and test-sanitized.sh; TEST_JOBS sets the tests run at a time.

# run_ctest BUILD_DIR: CTest's exit code.
run_ctest() {
  local build=$1 status=0
  (cd "$build" && ctest --output-on-failure --no-tests=error -j "${TEST_JOBS:-$(($(nproc) * 2))}" \
    | tee "$build/ctest-output.log") || status=$?
  echo "[test] the ten slowest tests:"
  grep -E '^ *[0-9]+/[0-9]+ Test +#' "$build/ctest-output.log" \
    | sed -E 's/^.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/' | sort -rn | head -n 10 \
    | while read -r seconds name; do printf '  %8.2f s  %s\n' "$seconds" "$name"; done
  return "$status"
}
