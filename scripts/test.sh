#!/usr/bin/env bash
# Installs, builds and runs the whole test suite with CTest. Without a
# display, or when CI=true, the tests get a virtual X server of their own.
# No sound card or sound server is needed. The exit code is CTest's.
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
exit "$status"
