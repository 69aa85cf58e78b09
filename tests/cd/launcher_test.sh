#!/usr/bin/env bash
# The desktop entry's launcher, case by case: where it starts lumetra. A
# stand-in lumetra beside it prints its current directory and ends with an
# exit code of its own, which the launcher must pass on. Each case also
# checks that nothing was written anywhere in the test's tree.
#
# Usage: launcher_test.sh LAUNCHER
set -uo pipefail

launcher=${1:?usage: launcher_test.sh LAUNCHER}
readonly STAND_IN_EXIT=7

log_tag=launcher
# shellcheck source=tests/support/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tmp=$(realpath "$tmp")
failures=0

mkdir "$tmp/bin"
cp "$launcher" "$tmp/bin/lumetra-cd"
cat >"$tmp/bin/lumetra" <<STANDIN
#!/bin/sh
pwd -P
exit $STAND_IN_EXIT
STANDIN
chmod +x "$tmp/bin/lumetra-cd" "$tmp/bin/lumetra"
# One short MP3-named file is all the launcher looks at.
printf 'ID3' >"$tmp/track.mp3"

# A medium MEDIUM (a folder under a media root) with a Lumetra/ folder
# holding the given files and, unless "noplayer" is given, a player/ folder.
medium() {
  local dir=$1 player=yes file
  shift
  mkdir -p "$dir/Lumetra"
  for file in "$@"; do
    case $file in
      noplayer) player=no ;;
      */) mkdir -p "$dir/Lumetra/$file" ;;
      *) cp "$tmp/track.mp3" "$dir/Lumetra/$file" ;;
    esac
  done
  if [[ $player == yes ]]; then mkdir -p "$dir/player"; fi
  return 0
}

# Every path with its kind, size and modification time.
listing() { find "$tmp" -printf '%y %s %T@ %p\n' | sort; }

# run NAME ROOTS START EXPECTED: starts the launcher in START with the media
# roots ROOTS and checks that lumetra ran in EXPECTED, its exit code came
# back, and nothing changed on disk.
run() {
  local name=$1 roots=$2 start=$3 expected=$4 before after output code
  before=$(listing)
  sleep 0.01 # a write now would show in a later modification time
  output=$(cd "$start" && env HOME="$tmp/home" LUMETRA_MEDIA_ROOTS="$roots" "$launcher_command" 2>&1)
  code=$?
  after=$(listing)
  if [[ $output != "$expected" ]]; then
    count_failure "$name: lumetra started in \"$output\", expected \"$expected\""
  elif ((code != STAND_IN_EXIT)); then
    count_failure "$name: exit code $code, expected lumetra's $STAND_IN_EXIT"
  elif [[ $before != "$after" ]]; then
    count_failure "$name: something was written: $(diff <(echo "$before") <(echo "$after") | grep '^[<>]')"
  else
    log "ok: $name"
  fi
}

launcher_command=$tmp/bin/lumetra-cd

# Each case gets a fresh home and media root.
fresh() {
  rm -rf "${tmp:?}/home" "${tmp:?}/media" "${tmp:?}/more"
  mkdir -p "$tmp/home" "$tmp/media" "$tmp/more"
}

fresh
mkdir -p "$tmp/home/cd/player" "$tmp/home/cd/Lumetra"
medium "$tmp/media/DISC" "01.mp3"
run "../Lumetra/ beside the current directory wins, even an empty one" \
  "$tmp/media" "$tmp/home/cd/player" "$tmp/home/cd/player"

fresh
medium "$tmp/media/LUMETRA" "01 Світанок.mp3"
run "one medium" "$tmp/media" "$tmp/home" "$tmp/media/LUMETRA/player"

fresh
medium "$tmp/media/B" "01.mp3"
medium "$tmp/media/A" "01.mp3"
run "two media: the first by name" "$tmp/media" "$tmp/home" "$tmp/media/A/player"

fresh
medium "$tmp/media/A" "notes.txt" "folder.mp3/"
medium "$tmp/media/B" "TRACK.MP3"
run "a medium without MP3 files is skipped" "$tmp/media" "$tmp/home" "$tmp/media/B/player"

fresh
medium "$tmp/media/A" "01.mp3" noplayer
run "a medium without a player folder: in Lumetra/ itself" "$tmp/media" "$tmp/home" "$tmp/media/A/Lumetra"

fresh
medium "$tmp/more/Диск Lumetra 2" "03 Тиша.mp3"
run "spaces and Cyrillic letters, in the second of two roots" \
  "$tmp/media:$tmp/more" "$tmp/home" "$tmp/more/Диск Lumetra 2/player"

fresh
mkdir -p "$tmp/media/USB stick/Music"
run "no medium: where it stands" "$tmp/media" "$tmp/home" "$tmp/home"

fresh
run "no media roots set: where it stands" "" "$tmp/home" "$tmp/home"

# A program of the same name on the disc must never be the one started.
fresh
medium "$tmp/media/A" "01.mp3"
cp "$tmp/bin/lumetra" "$tmp/media/A/player/lumetra"
sed -i 's/^pwd -P$/echo the program on the disc/' "$tmp/media/A/player/lumetra"
launcher_command=./lumetra-cd
run "started by a relative path: the lumetra beside it" "$tmp/media" "$tmp/bin" "$tmp/media/A/player"
launcher_command=$tmp/bin/lumetra-cd

if ((failures > 0)); then
  printf '[launcher] %d case(s) failed\n' "$failures"
  exit 1
fi
log "PASS"
