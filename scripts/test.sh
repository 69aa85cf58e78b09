#!/usr/bin/env bash
# Installs, builds and runs the whole test suite with CTest, first in
# build/, then built with the sanitizers in build-asan/ (test-sanitized.sh).
# Without a display, or when CI=true, the tests get a virtual X server of
# their own, and the tests that listen get a private PulseAudio server
# with a null sink each (no sound card, no system daemon) and a test disc: a
# FUSE file system that fails reads and answers late as a worn or sleeping
# CD drive does (tests/support/discfs.py). The exit code is non-zero when
# either run fails.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/buildlib.sh
source "$repo/scripts/buildlib.sh"
# Each phase's time, printed again at the end.
LUMETRA_PHASE_TIMES=$(mktemp)
export LUMETRA_PHASE_TIMES
bash "$repo/scripts/build.sh"

xvfb_pid=
xvfb_dir=
pulse_dir=
disc_pid=
disc_dir=
stop_servers() {
  if [[ -n $disc_pid ]]; then kill "$disc_pid" 2>/dev/null || true; wait "$disc_pid" 2>/dev/null || true; fi
  if [[ -n $disc_dir ]]; then
    fusermount -u "$disc_dir/Lumetra" 2>/dev/null || true
    rm -rf "$disc_dir"
  fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  if [[ -n $xvfb_dir ]]; then rm -rf "$xvfb_dir"; fi
  if [[ -n $pulse_dir ]]; then rm -rf "$pulse_dir"; fi
  rm -f "$LUMETRA_PHASE_TIMES"
}
trap stop_servers EXIT

if [[ -z ${DISPLAY:-} || ${CI:-} == true ]]; then
  xvfb_dir=$(mktemp -d)
  # shellcheck source=tests/support/xvfb.sh
  source "$repo/tests/support/xvfb.sh"
  start_xvfb "$xvfb_dir" || { echo "[test] Xvfb did not start" >&2; exit 1; }
  echo "[test] virtual X server on $DISPLAY"
else
  echo "[test] using the X display $DISPLAY"
fi

# The tests that listen start a private PulseAudio server each, with a null
# sink (tests/support/own-sound.sh: no sound card, no system daemon). The
# other tests run as they do on a machine without any sound server (their
# sinks fall back to silent ones, or they use a fakesink), so what they
# check does not depend on one; and no sound client of theirs may start a
# server of the user's behind our back (autospawn), which would outlive the
# run.
pulse_dir=$(mktemp -d)
printf 'autospawn = no\n' >"$pulse_dir/client.conf"
export PULSE_CLIENTCONFIG=$pulse_dir/client.conf
if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
  echo "[test] no pulseaudio: scripts/setup.sh installs it" >&2
  exit 1
fi

# The test disc: what backing/ holds, served read-only at Lumetra/, so that
# player/ beside it sees it as its track folder.
disc_dir=$(mktemp -d)
mkdir "$disc_dir/backing" "$disc_dir/Lumetra" "$disc_dir/player"
/usr/bin/python3 "$repo/tests/support/discfs.py" "$disc_dir/backing" "$disc_dir/Lumetra" 2>"$disc_dir/log" &
disc_pid=$!
for _ in $(seq 100); do
  mountpoint -q "$disc_dir/Lumetra" && break
  kill -0 "$disc_pid" 2>/dev/null || break
  sleep 0.05
done
if ! mountpoint -q "$disc_dir/Lumetra"; then
  cat "$disc_dir/log" >&2
  echo "[test] the test disc was not mounted" >&2
  exit 1
fi
export LUMETRA_DISC=$disc_dir
echo "[test] test disc mounted for the tests that meet a misbehaving CD"

# shellcheck source=scripts/ctest-run.sh
source "$repo/scripts/ctest-run.sh"
echo "[test] running the test suite"
status=0
start=$SECONDS
run_ctest "$repo/build" || status=$?
phase_time tests $((SECONDS - start))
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

echo "[time] building and testing, phase by phase:"
total=0
while IFS=$'\t' read -r phase seconds; do
  printf '  %-16s %3d min %02d s\n' "$phase" $((seconds / 60)) $((seconds % 60))
  total=$((total + seconds))
done <"$LUMETRA_PHASE_TIMES"
printf '  %-16s %3d min %02d s\n' "all" $((total / 60)) $((total % 60))
echo "[test] exit codes: plain build $status, sanitizer build $sanitized"
if [[ $status -ne 0 ]]; then exit "$status"; fi
exit "$sanitized"
