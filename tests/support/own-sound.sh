#!/usr/bin/env bash
# Runs a test that listens with a PulseAudio server of its own: a private
# server with one null sink, started for it and named to it in
# LUMETRA_PULSE_SERVER, and stopped by its process id when the test ends,
# however it ends. What one test plays is then never in another's
# recording, and the tests that listen can run side by side. Without
# pulseaudio the test runs as it is (and skips what needs a server).
# Exits with the test's exit code.
#
#   own-sound.sh COMMAND [ARGUMENT...]
set -uo pipefail

if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
  exec "$@"
fi

dir=$(mktemp -d)
sound_server_pid=
stop() {
  if [[ -n $sound_server_pid ]]; then kill "$sound_server_pid" 2>/dev/null; wait "$sound_server_pid" 2>/dev/null; fi
  rm -rf "$dir"
}
trap stop EXIT

# No client of the test may start a server of the user's (autospawn).
printf 'autospawn = no\n' >"$dir/client.conf"
export PULSE_CLIENTCONFIG=$dir/client.conf
# shellcheck source=scripts/soundserver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/soundserver.sh"
if ! start_sound_server "$dir" listen; then
  cat "$dir/log" >&2
  echo "own-sound.sh: the sound server did not start" >&2
  exit 1
fi
export LUMETRA_PULSE_SERVER=$sound_server
# A test's first track was heard up to 0.25 s later than every later one,
# also with the decoders' libraries read beforehand: a short silent stream
# shaped like a track's (mono, 44.1 kHz) goes through the fresh server
# first, before the test records anything.
PULSE_SERVER=$sound_server gst-launch-1.0 -q audiotestsrc volume=0 num-buffers=10 \
  ! audio/x-raw,rate=44100,channels=1 ! audioconvert ! pulsesink >/dev/null 2>&1 || true
"$@"
