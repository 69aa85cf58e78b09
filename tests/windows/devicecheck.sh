#!/usr/bin/env bash
# The MCI device's check (devicecheck.cpp, cross-built beside the Windows
# program) run under Wine on the fixture media, with the sound server of
# the test's own (tests/support/own-sound.sh): MCI opens nothing without a
# sound output. Skips only where Wine is not installed.
#
#   devicecheck.sh DEVICECHECK_EXE MEDIA_DIR
set -uo pipefail

exe=${1:?usage: devicecheck.sh DEVICECHECK_EXE MEDIA_DIR}
media=${2:?usage: devicecheck.sh DEVICECHECK_EXE MEDIA_DIR}

if ! command -v wine >/dev/null; then
  echo "SKIP: wine is not installed (scripts/setup.sh test installs it)"
  exit 77
fi
[[ -f $exe ]] || { echo "FAIL: $exe was not built"; exit 1; }
[[ -n ${LUMETRA_PULSE_SERVER:-} ]] || { echo "FAIL: no sound server of the test's own"; exit 1; }
# Wine's sound output reads PULSE_SERVER.
export PULSE_SERVER=$LUMETRA_PULSE_SERVER
pactl info >/dev/null 2>&1 || { echo "FAIL: the test's sound server does not answer"; exit 1; }
# Wine takes the names it hands the program from the locale: UTF-8, so that
# the check's Cyrillic name reaches the device as written.
export LC_ALL=C.UTF-8
wine "$exe" "$(winepath -w "$media")"
