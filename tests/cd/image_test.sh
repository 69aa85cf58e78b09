#!/usr/bin/env bash
# The disc image made by tools/make-cd.sh from the demo tracks: read back
# with xorriso, both its Rock Ridge tree (Linux) and its Joliet tree
# (Windows) hold every name exactly as given, autorun.sh is executable and
# player/ is a folder. Then autorun.sh, taken off the image, starts the
# player in the disc's player/ folder, or says that it is not installed.
#
# Usage: image_test.sh SOURCE_DIR
set -uo pipefail

source_dir=${1:?usage: image_test.sh SOURCE_DIR}

log() { printf '[image] %s\n' "$*"; }
fail() { printf '[image] FAIL: %s\n' "$*"; exit 1; }

command -v xorriso >/dev/null || fail "xorriso is missing: run scripts/setup.sh"
tmp=$(mktemp -d)
# The files taken off the image are read-only, as on the disc.
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
export LC_ALL=C.UTF-8

sh "$source_dir/tools/make-demo-tracks.sh" "$tmp/tracks" >/dev/null || fail "could not make the demo tracks"
sh "$source_dir/tools/make-cd.sh" "$tmp/tracks" "$tmp/cd.iso" || fail "make-cd.sh failed"

expected=(/ /Lumetra /README.txt /autorun.sh /player)
while IFS= read -r -d '' track; do
  expected+=("/Lumetra/${track##*/}")
done < <(find "$tmp/tracks" -name '*.mp3' -print0)
((${#expected[@]} > 5)) || fail "no demo tracks made"
mapfile -t expected < <(printf '%s\n' "${expected[@]}" | sort)

# The names in the image as read with xorriso's -read_fs MODE, one a line.
names() {
  xorriso -read_fs "$1" -indev "$tmp/cd.iso" -find / 2>/dev/null | sed "s/^'//; s/'\$//" | sort
}
for tree in "any:Rock Ridge" "norock:Joliet"; do
  mapfile -t found < <(names "${tree%%:*}")
  [[ ${found[*]} == "${expected[*]}" ]] \
    || fail "${tree#*:} names differ: $(diff <(printf '%s\n' "${expected[@]}") <(printf '%s\n' "${found[@]}") | grep '^[<>]')"
  log "${tree#*:}: all ${#found[@]} names as given"
done

# Modes as Rock Ridge stores them: "MODE PATH".
modes=$(xorriso -indev "$tmp/cd.iso" -find / -exec lsdl 2>/dev/null | awk '{ print $1, $NF }')
grep -qx "d[-r]..[-r]..[-r].. '/player'" <<<"$modes" || fail "player/ is not a readable folder: $modes"
grep -qx -- "-r.xr.xr.x '/autorun.sh'" <<<"$modes" || fail "autorun.sh is not executable for all: $modes"
xorriso -indev "$tmp/cd.iso" -pvd_info 2>/dev/null | grep -q '^Volume Id *: LUMETRA$' || fail "volume is not named LUMETRA"
log "autorun.sh executable, player/ a folder, volume LUMETRA"

# autorun.sh as a desktop runs it from the disc: with a player on the PATH
# (a stand-in that prints its current directory), and without one.
xorriso -osirrox on -indev "$tmp/cd.iso" -extract / "$tmp/disc" >/dev/null 2>&1 || fail "could not extract the image"
mkdir "$tmp/path"
ln -s "$(command -v dirname)" "$tmp/path/dirname"
printf '#!/bin/sh\npwd -P\n' >"$tmp/path/lumetra"
chmod +x "$tmp/path/lumetra"
output=$(cd / && PATH=$tmp/path "$tmp/disc/autorun.sh" 2>&1)
[[ $output == "$(realpath "$tmp/disc/player")" ]] || fail "autorun.sh started the player in \"$output\""
log "autorun.sh starts the player in the disc's player/ folder"

rm "$tmp/path/lumetra"
output=$(cd / && PATH=$tmp/path "$tmp/disc/autorun.sh" 2>&1)
code=$?
((code != 0)) || fail "autorun.sh without a player ended with exit code 0"
[[ $output == *"install the lumetra package"* ]] || fail "autorun.sh without a player said \"$output\""
log "autorun.sh without a player says so (exit code $code)"
log "PASS"
