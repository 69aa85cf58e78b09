#!/usr/bin/env bash
# Installs, builds and runs the whole test suite with CTest, first in
# build/, then built with the sanitizers in build-asan/ (test-sanitized.sh).
# Without a display, or when CI=true, the tests get a virtual X server of
# their own. No sound card or sound server is needed. The exit code is
# non-zero when either run fails.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$repo/scripts/build.sh"

xvfb_pid=
xvfb_dir=
stop_xvfb() {
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  if [[ -n $xvfb_dir ]]; then rm -rf "$xvfb_dir"; fi
}
trap stop_xvfb EXIT

if [[ -z ${DISPLAY:-} || ${CI:-} == true ]]; then
  xvfb_dir=$(mktemp -d)
  # Xvfb chooses a free display number and writes it to descriptor 3.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$xvfb_dir/display" 2>"$xvfb_dir/log" &
  xvfb_pid=$!
  for _ in $(seq 200); do
    [[ -s $xvfb_dir/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  [[ -s $xvfb_dir/display ]] || { cat "$xvfb_dir/log" >&2; echo "[test] Xvfb did not start" >&2; exit 1; }
  DISPLAY=":$(head -n1 "$xvfb_dir/display")"
  export DISPLAY
  echo "[test] virtual X server on $DISPLAY"
else
  echo "[test] using the X display $DISPLAY"
fi

echo "[test] running the test suite"
cd "$repo/build"
status=0
ctest --output-on-failure --no-tests=error || status=$?
echo "[test] ctest exit code $status"

# The same suite again, built with AddressSanitizer and UndefinedBehavior-
# Sanitizer in build-asan/, on the same display; it runs even when the
# first run failed, so that one pass shows every failure. SANITIZE=0 skips
# it for a quicker round while working.
sanitized=0
if [[ ${SANITIZE:-1} != 0 ]]; then
  bash "$repo/scripts/test-sanitized.sh" || sanitized=$?
else
  echo "[test] SANITIZE=0: the sanitizer build and run are skipped"
fi

echo "[test] exit codes: plain build $status, sanitizer build $sanitized"
if [[ $status -ne 0 ]]; then exit "$status"; fi
exit "$sanitized"
