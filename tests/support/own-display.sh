#!/usr/bin/env bash
# Runs a test on an X display of its own: a virtual X server (Xvfb) started
# for it, and stopped by its process id when the test ends, however it
# ends. Tests that move the pointer, take the focus or take screenshots can
# then run side by side. Without Xvfb the test runs on the display it was
# given. Exits with the test's exit code.
#
#   own-display.sh COMMAND [ARGUMENT...]
set -uo pipefail

if ! command -v Xvfb >/dev/null; then
  exec "$@"
fi

dir=$(mktemp -d)
xvfb_pid=
stop() {
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$dir"
}
trap stop EXIT

# shellcheck source=tests/support/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
start_xvfb "$dir" || { echo "own-display.sh: Xvfb did not start" >&2; exit 1; }
"$@"
