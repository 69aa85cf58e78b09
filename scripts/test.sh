#!/usr/bin/env bash
# Installs, builds and runs the whole test suite with CTest, first in
# build/, then built with the sanitizers in build-asan/ (test-sanitized.sh).
# Without a display, or when CI=true, the tests get a virtual X server of
# their own; the tests that listen start a private PulseAudio server with a
# null sink each (no sound card, no system daemon), and those that meet a
# misbehaving CD drive a test disc each (tests/support/own-disc.sh). The
# sanitizer tree is built while the plain suite runs. The exit code is
# non-zero when either run fails.
set -euo pipefail

began=$SECONDS
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/buildlib.sh
source "$repo/scripts/buildlib.sh"
# Each phase's time, printed again at the end.
LUMETRA_PHASE_TIMES=$(mktemp)
export LUMETRA_PHASE_TIMES
bash "$repo/scripts/build.sh" test

xvfb_pid=
xvfb_dir=
pulse_dir=
sanitizer_build_pid=
sanitizer_build_log=
stop_servers() {
  if [[ -n $sanitizer_build_pid ]]; then
    kill -- -"$sanitizer_build_pid" 2>/dev/null || true
    wait "$sanitizer_build_pid" 2>/dev/null || true
  fi
  if [[ -n $sanitizer_build_log ]]; then rm -f "$sanitizer_build_log"; fi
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
  echo "[test] no pulseaudio: scripts/setup.sh test installs it" >&2
  exit 1
fi

# The same suite runs again, built with AddressSanitizer and UndefinedBe-
# haviorSanitizer in build-asan/, on the same display, even when the first
# run failed, so that one pass shows every failure. SANITIZE=0 skips it for
# a quicker round while working. Its tree is built while the plain suite
# runs, which leaves part of the processors idle while its tests wait for
# windows and sounds. The build takes only that idle time: it runs in the
# idle scheduling class, so that the tests that time what is heard and seen
# get the processor whenever they want it. Its own process group, so that
# it can be stopped as a whole.
if [[ ${SANITIZE:-1} != 0 ]]; then
  sanitizer_build_log=$(mktemp)
  idle=(chrt --idle 0)
  "${idle[@]}" true 2>/dev/null || idle=(nice -n 19)
  setsid "${idle[@]}" bash "$repo/scripts/test-sanitized.sh" build >"$sanitizer_build_log" 2>&1 &
  sanitizer_build_pid=$!
  echo "[test] building the sanitizer tree beside the tests (its log follows them)"
fi

# shellcheck source=scripts/ctest-run.sh
source "$repo/scripts/ctest-run.sh"
echo "[test] running the test suite"
status=0
start=$SECONDS
run_ctest "$repo/build" || status=$?
phase_time tests $((SECONDS - start))
echo "[test] ctest exit code $status"

sanitized=0
if [[ -n $sanitizer_build_pid ]]; then
  start=$SECONDS
  wait "$sanitizer_build_pid" || sanitized=$?
  sanitizer_build_pid=
  phase_time "sanitizer build, after the tests" $((SECONDS - start))
  cat "$sanitizer_build_log"
  if [[ $sanitized -eq 0 ]]; then
    bash "$repo/scripts/test-sanitized.sh" test || sanitized=$?
  else
    echo "[sanitize] the build failed (exit code $sanitized)"
  fi
else
  echo "[test] SANITIZE=0: the sanitizer build and run are skipped"
fi

# The sanitizer build's own time overlaps the plain tests: the phases do
# not add up to the whole.
echo "[time] building and testing, phase by phase:"
while IFS=$'\t' read -r phase seconds; do
  printf '  %-34s %3d min %02d s\n' "$phase" $((seconds / 60)) $((seconds % 60))
done <"$LUMETRA_PHASE_TIMES"
total=$((SECONDS - began))
printf '  %-34s %3d min %02d s\n' "all, set-up included" $((total / 60)) $((total % 60))
echo "[test] exit codes: plain build $status, sanitizer build $sanitized"
if [[ $status -ne 0 ]]; then exit "$status"; fi
exit "$sanitized"
