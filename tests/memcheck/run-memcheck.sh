#!/usr/bin/env bash
# Runs the scripted session (tests/memcheck/session.cpp) under valgrind's
# memcheck with the suppressions beside this script.
#   run-memcheck.sh SESSION_EXECUTABLE [LOG_FILE]
# Fails (exit 1) on any memory error or definite leak that is not
# suppressed, and with the session's own code when it fails by itself;
# exit 77 (skipped) when valgrind is missing. The full report goes to
# LOG_FILE (memcheck.log in the current folder by default); the errors are
# printed. Set MEMCHECK_GEN_SUPPRESSIONS=1 to have valgrind print a
# suppression for each error, for study before any is added.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
session=${1:?usage: run-memcheck.sh SESSION_EXECUTABLE [LOG_FILE]}
log=${2:-$PWD/memcheck.log}

if ! command -v valgrind >/dev/null; then
  echo "[memcheck] valgrind is not installed (scripts/setup.sh test installs it); skipped"
  exit 77
fi

export QT_QPA_PLATFORM=offscreen
# GLib's slice allocator hides allocations from valgrind; plain malloc
# shows each one, and gc-friendly clears freed memory so that stale
# pointers do not keep lost blocks "reachable".
export G_SLICE=always-malloc G_DEBUG=gc-friendly

error_code=99
gen=no
[[ ${MEMCHECK_GEN_SUPPRESSIONS:-0} == 1 ]] && gen=all

echo "[memcheck] $session under valgrind; report in $log"
status=0
valgrind --tool=memcheck \
  --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
  --error-exitcode=$error_code \
  --suppressions="$here/lumetra.supp" \
  --gen-suppressions=$gen \
  --num-callers=30 \
  --track-origins=no \
  --log-file="$log" \
  "$session" || status=$?

grep -E '^==[0-9]+== +(ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable|suppressed):' "$log" \
  | sed 's/^==[0-9]*== */[memcheck] /' || true
if [[ $status -eq $error_code ]]; then
  echo "[memcheck] errors found; the report:"
  # Everything after the start-up banner: the errors with their stacks.
  sed -n '/^==[0-9]*== $/,$p' "$log"
  exit 1
fi
if [[ $status -ne 0 ]]; then
  echo "[memcheck] the session failed with exit code $status"
  exit "$status"
fi
echo "[memcheck] clean"
