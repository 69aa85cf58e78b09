#!/usr/bin/env bash
# How soon the Windows program lists a large track folder and answers,
# under Wine: a prefix of its own, a disc folder mapped as D: with the
# program in player\ and TRACKS empty files named .mp3 in Lumetra\ (a
# name is all the list needs), on the display and sound server its
# wrappers give it (bench/CMakeLists.txt: tests/support/own-display.sh and
# own-sound.sh). bench/windows/winlist.cpp starts the program and prints the
# figures; the goal is every track listed and the window answering within
# 0.5 s of the window.
#
#   winlist_bench.sh WINLIST_EXE LUMETRA_EXE STARTUP_WAV [TRACKS...]  (default 1000 10000)
set -uo pipefail

helper=${1:?usage: winlist_bench.sh WINLIST_EXE LUMETRA_EXE STARTUP_WAV [TRACKS...]}
program=${2:?usage: winlist_bench.sh WINLIST_EXE LUMETRA_EXE STARTUP_WAV [TRACKS...]}
startup=${3:?usage: winlist_bench.sh WINLIST_EXE LUMETRA_EXE STARTUP_WAV [TRACKS...]}
shift 3
counts=("$@")
((${#counts[@]})) || counts=(1000 10000)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

command -v wine >/dev/null || { echo "wine is not installed (scripts/setup.sh installs it)"; exit 1; }
[[ -n ${LUMETRA_PULSE_SERVER:-} ]] || { echo "no sound server of the benchmark's own"; exit 1; }
export PULSE_SERVER=$LUMETRA_PULSE_SERVER
export LC_ALL=C.UTF-8

dir=$(mktemp -d)
export WINEPREFIX=$dir/prefix
cleanup() {
  bash "$here/../tests/windows/wine-prefix.sh" remove "$WINEPREFIX" >/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
bash "$here/../tests/windows/wine-prefix.sh" make "$WINEPREFIX" || exit 1
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=
mkdir -p "$dir/cd/player" "$dir/cd/Lumetra"
cp "$program" "$dir/cd/player/Lumetra.exe"
cp "$helper" "$dir/cd/player/winlist.exe"
cp "$startup" "$dir/cd/player/startup.wav"
ln -s "$dir/cd" "$WINEPREFIX/dosdevices/d:"

status=0
for count in "${counts[@]}"; do
  rm -f "$dir/cd/Lumetra/"*.mp3
  (cd "$dir/cd/Lumetra" && seq -f "Трек %05g.mp3" 1 "$count" | xargs -d '\n' touch)
  wine "$dir/cd/player/winlist.exe" 'D:\player\Lumetra.exe' 'D:\player' "$count" || status=1
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
done
exit $status
