#!/usr/bin/env bash
# The disc image made by tools/make-cd.sh from the demo tracks: read back
# with xorriso, both its Rock Ridge tree (Linux) and its Joliet tree
# (Windows) hold every name exactly as given, autorun.sh and the player are
# executable, and the start's streams are there, with nothing compressed a
# second time. Then autorun.sh, taken
# off the image, where the disc's player cannot run: it names the glibc
# needed, or the noexec mount, and starts an installed player instead when
# there is one. (tst_discplayer runs the disc's player itself.) The Windows
# side: windows/Lumetra.exe with its start-up sound, and autorun.inf at the
# root naming the program, its icon and the edition for AutoPlay.
#
# Usage: image_test.sh SOURCE_DIR PLAYER_DIR WINDOWS_EXE
set -uo pipefail

source_dir=${1:?usage: image_test.sh SOURCE_DIR PLAYER_DIR}
player_dir=${2:?usage: image_test.sh SOURCE_DIR PLAYER_DIR WINDOWS_EXE}
windows_exe=${3:?usage: image_test.sh SOURCE_DIR PLAYER_DIR WINDOWS_EXE}

log_tag=image
# shellcheck source=tests/support/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

command -v xorriso >/dev/null || fail "xorriso is missing: run scripts/setup.sh test"
tmp=$(mktemp -d)
# The files taken off the image are read-only, as on the disc.
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT

sh "$source_dir/tools/make-demo-tracks.sh" "$tmp/tracks" >/dev/null || fail "could not make the demo tracks"
PLAYER_DIR=$player_dir WINDOWS_EXE=$windows_exe sh "$source_dir/tools/make-cd.sh" "$tmp/tracks" "$tmp/cd.iso" || fail "make-cd.sh failed"

expected=(/ /Lumetra /README.txt /autorun.inf /autorun.sh /player /windows /windows/Lumetra.exe
  /windows/startup.wav)
while IFS= read -r -d '' track; do
  expected+=("/Lumetra/${track##*/}")
done < <(find "$tmp/tracks" -name '*.mp3' -print0)
((${#expected[@]} > 9)) || fail "no demo tracks made"
mapfile -t expected < <(printf '%s\n' "${expected[@]}" | sort)

# The names in the image as read with xorriso's -read_fs MODE, one a line;
# the player's own files are checked below.
names() {
  xorriso -read_fs "$1" -indev "$tmp/cd.iso" -find / 2>/dev/null | sed "s/^'//; s/'\$//" | grep -v '^/player/' | sort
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
grep -qx -- "-r.xr.xr.x '/player/bin/lumetra'" <<<"$modes" || fail "the player is not executable for all"
grep -qx -- "-r.xr.xr.x '/player/libexec/gst-plugin-scanner'" <<<"$modes" || fail "the plugin scanner is not executable"
streams=$(xorriso -indev "$tmp/cd.iso" -find /player -type f -exec show_stream 2>/dev/null)
grep -q "'/player/start/main.tar.xz'" <<<"$streams" || fail "the disc has no start stream: $streams"
grep -q "zisofs" <<<"$streams" && fail "files of player/ are compressed on the disc: $(grep zisofs <<<"$streams" | head -n3)"
# The files a start reads (player/STARTSET: the glibc floor, the unpacker
# and the streams of player/start/) lie first in the image's data, one
# right after another in the list's order, so that one sweep reads them.
# Sets set_start and set_end to the blocks where they begin and end.
start_set_extent() {
  local image=$1 folder=$2 start blocks path file listed=0
  local -A extent=()
  while read -r start blocks path; do
    extent[$path]="$start $blocks"
  done < <(xorriso -indev "$image" -find / -type f -exec report_lba 2>/dev/null |
    sed -n "s/^File data lba: *[0-9]* *, *\([0-9]*\) *, *\([0-9]*\) *,.*, '\(.*\)'\$/\1 \2 \3/p")
  ((${#extent[@]} > 100)) || fail "xorriso reported the places of ${#extent[@]} files"
  set_start=$(printf '%s\n' "${extent[@]}" | sort -n | head -n1 | cut -d' ' -f1)
  set_end=$set_start
  while IFS= read -r file; do
    [[ -n ${extent[/player/$file]:-} ]] || fail "STARTSET names $file, which the disc lacks"
    read -r start blocks <<<"${extent[/player/$file]}"
    ((start == set_end)) || fail "/player/$file lies at block $start, not right after the file before it in STARTSET (block $set_end)"
    set_end=$((start + blocks))
    listed=$((listed + 1))
  done <"$folder/STARTSET"
  ((listed > 4)) || fail "STARTSET lists $listed files"
  log "the start set: $listed files, first on the disc in the order of the list ($(((set_end - set_start) * 2048 / 1000000)) MB)"
}
start_set_extent "$tmp/cd.iso" "$player_dir"
xorriso -indev "$tmp/cd.iso" -pvd_info 2>/dev/null | grep -q '^Volume Id *: LUMETRA$' || fail "volume is not named LUMETRA"
log "autorun.sh executable, player/ a folder, volume LUMETRA"

# autorun.sh where the disc's player cannot run, taken off the image. The
# player is a stand-in; the disc says which glibc it needs in player/GLIBC.
xorriso -osirrox on -indev "$tmp/cd.iso" -extract / "$tmp/disc" >/dev/null 2>&1 || fail "could not extract the image"
chmod -R u+w "$tmp/disc"

# What AutoPlay reads: UTF-16 with its byte order mark, CR LF lines.
[[ $(head -c 2 "$tmp/disc/autorun.inf" | od -An -tx1 | tr -d ' ') == fffe ]] || fail "autorun.inf has no UTF-16 byte order mark"
autorun=$(tail -c +3 "$tmp/disc/autorun.inf" | iconv -f UTF-16LE -t UTF-8) || fail "autorun.inf is not UTF-16"
expected_autorun=$(printf '[autorun]\r\nopen=windows\\Lumetra.exe\r\nicon=windows\\Lumetra.exe,0\r\nlabel=Lumetra {П.\\CD}\r')
[[ $autorun == "$expected_autorun" ]] || fail "autorun.inf reads: $autorun"
[[ $(head -c 2 "$tmp/disc/windows/Lumetra.exe") == MZ ]] || fail "windows/Lumetra.exe is no Windows program"
# Run from the disc, Windows must copy the program to the page file at
# start (IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP, 0x0400), or a disc taken out
# faults it at its next page-in. Wine cannot show this: the header tells.
characteristics=$(python3 -c '
import struct, sys
image = open(sys.argv[1], "rb").read(4096)
header = struct.unpack_from("<I", image, 0x3C)[0]
print(struct.unpack_from("<H", image, header + 22)[0] if image[header:header + 4] == b"PE\0\0" else "none")
' "$tmp/disc/windows/Lumetra.exe")
[[ $characteristics =~ ^[0-9]+$ ]] && ((characteristics & 0x0400)) ||
  fail "windows/Lumetra.exe's file header lacks IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP (characteristics $(printf '0x%x' "$characteristics" 2>/dev/null || echo "$characteristics"))"
log "windows/Lumetra.exe runs from the page file when started from the disc (characteristics $(printf '0x%x' "$characteristics"))"
cmp -s "$tmp/disc/windows/startup.wav" "$source_dir/assets/startup.wav" || fail "windows/startup.wav is not the start-up sound"
log "autorun.inf opens windows\\Lumetra.exe with its icon, labelled with the edition's name"
# shellcheck disable=SC2016 # expanded by the stand-in
printf '#!/bin/sh\necho "disc player in $(pwd -P)"\n' >"$tmp/disc/player/bin/lumetra"
output=$(cd / && "$tmp/disc/autorun.sh" 2>&1)
[[ $output == "disc player in $(realpath "$tmp/disc/player")" ]] || fail "autorun.sh did not start the disc's player in player/: \"$output\""
log "autorun.sh starts the disc's player in the disc's player/ folder"

mkdir "$tmp/path"
for tool in dirname cat getconf sort head awk mkdir mktemp rm id chmod; do
  ln -s "$(command -v "$tool")" "$tmp/path/$tool"
done
echo 99.1 >"$tmp/disc/player/GLIBC"
output=$(cd / && PATH=$tmp/path "$tmp/disc/autorun.sh" 2>&1)
code=$?
((code != 0)) || fail "autorun.sh with too old a glibc ended with exit code 0"
[[ $output == *"needs the GNU C library (glibc) 99.1 or newer; this system has $(getconf GNU_LIBC_VERSION | cut -d' ' -f2)"* ]] \
  || fail "autorun.sh with too old a glibc said \"$output\""
log "too old a glibc: autorun.sh names the version needed (exit code $code)"

# shellcheck disable=SC2016 # expanded by the stand-in
printf '#!/bin/sh\necho "installed player in $(pwd -P)"\n' >"$tmp/path/lumetra"
chmod +x "$tmp/path/lumetra"
output=$(cd / && PATH=$tmp/path "$tmp/disc/autorun.sh" 2>&1)
[[ $output == "installed player in $(realpath "$tmp/disc/player")" ]] || fail "autorun.sh did not fall back to the installed player: \"$output\""
log "too old a glibc: autorun.sh starts the installed player in player/ instead"
rm "$tmp/path/lumetra"
echo 2.36 >"$tmp/disc/player/GLIBC"

# From a mounted disc, autorun.sh has the start's streams read into a
# memory folder, where the player starts: the image is served by the test
# drive (tests/support/discfs.py), which logs what is read of it, and
# mounted with fuseiso, as a desktop's FUSE mounts it; the player is a
# stand-in again, packed into the streams as the build packs the player.
# Every stream that the unpacker takes for this machine is read whole
# before the player starts, and one whose library this machine holds is
# not read; the memory folder is gone once the stand-in has ended.
if [[ $(id -u) -eq 0 && -e /dev/fuse ]] && command -v fuseiso >/dev/null && /usr/bin/python3 -c 'import fusepy' 2>/dev/null; then
  sweep=$tmp/sweep
  mkdir -p "$sweep/backing" "$sweep/drive" "$sweep/disc" "$sweep/runtime"
  chmod 0700 "$sweep/runtime"
  cp -R "$player_dir" "$sweep/player"
  # shellcheck disable=SC2016 # expanded by the stand-in
  printf '#!/bin/sh\necho "disc player in $(pwd -P)"\n' >"$sweep/player/bin/lumetra"
  for stream in "$sweep/player"/start/*.tar.xz; do
    tar -tJf "$stream" | grep -v '/$'
  done >"$sweep/start-list"
  cp "$sweep/player/start/unpack" "$sweep/unpack"
  rm -r "$sweep/player/start"
  python3 "$source_dir/tools/cd/start-streams.py" "$sweep/player" "$sweep/start-list" "$sweep/unpack" >/dev/null \
    || fail "the streams could not be made with the stand-in player"
  PLAYER_DIR=$sweep/player WINDOWS_EXE=$windows_exe sh "$source_dir/tools/make-cd.sh" "$tmp/tracks" "$sweep/backing/cd.iso" >/dev/null 2>&1 \
    || fail "make-cd.sh failed with the stand-in player"
  start_set_extent "$sweep/backing/cd.iso" "$sweep/player"
  printf '{"cd.iso": {"log": "%s"}}' "$sweep/reads" >"$sweep/backing/.rules"
  /usr/bin/python3 "$source_dir/tests/support/discfs.py" --cached "$sweep/backing" "$sweep/drive" 2>/dev/null &
  discfs_pid=$!
  wait_until 10 test -f "$sweep/drive/cd.iso" || fail "the test drive did not come up"
  fuseiso -n "$sweep/drive/cd.iso" "$sweep/disc" || fail "fuseiso could not mount the image"
  : >"$sweep/reads"
  output=$(cd / && XDG_RUNTIME_DIR=$sweep/runtime "$sweep/disc/autorun.sh" 2>&1)
  cp "$sweep/reads" "$sweep/reads-before"
  hosts=$("$sweep/disc/player/start/unpack" --hosts "$sweep/disc")
  memory=${output#disc player in }
  [[ $output == "disc player in $sweep/runtime/lumetra-disc."*/player ]] \
    || { fusermount -u "$sweep/disc"; kill "$discfs_pid"; fail "autorun.sh on the mounted disc said \"$output\""; }
  wait_until 5 test ! -e "${memory%/player}"
  gone=$?
  fusermount -u "$sweep/disc"
  kill "$discfs_pid"
  wait "$discfs_pid" 2>/dev/null
  ((gone == 0)) || fail "the memory folder ${memory%/player} is still there 5 s after the player ended"
  # The places of the streams on the disc: "START BLOCKS NAME".
  places=$(xorriso -indev "$sweep/backing/cd.iso" -find /player/start -type f -exec report_lba 2>/dev/null |
    sed -n "s/^File data lba: *[0-9]* *, *\([0-9]*\) *, *\([0-9]*\) *,.*, '\/player\/start\/\(.*\)'\$/\1 \2 \3/p")
  # The bytes of blocks START to START+BLOCKS that were read, overlaps once.
  read_of() {
    awk -v from=$(($1 * 2048)) -v to=$((($1 + $2) * 2048)) '
      { start = $1; end = $1 + $2; if (start < from) start = from; if (end > to) end = to
        if (end > start) print start, end }' "$sweep/reads-before" | sort -n |
      awk '{ if ($1 > reach) { sum += reach - begin; begin = $1 } if ($2 > reach) reach = $2 }
           END { sum += reach - begin; print sum + 0 }'
  }
  taken=0 left=0
  while read -r start blocks name; do
    soname=${name%.tar.xz}
    covered=$(read_of "$start" "$blocks")
    if grep -qx "host $soname" <<<"$hosts"; then
      # The drive reads a little ahead of what is asked.
      ((covered <= 256 * 1024 || covered * 2 <= blocks * 2048)) \
        || fail "read $covered bytes of $name, whose library this machine holds"
      left=$((left + 1))
    elif [[ $name == main.tar.xz || $name == MANIFEST.xz ]] || grep -qx "disc $soname" <<<"$hosts"; then
      ((covered * 100 >= blocks * 2048 * 95)) || fail "read $covered bytes of $name's $((blocks * 2048)) before the player started"
      taken=$((taken + 1))
    fi
  done <<<"$places"
  ((taken > 1 && left > 10)) || fail "read $taken streams whole and left $left: this machine holds the common libraries"
  log "from a mounted disc: the player started in a memory folder, from $taken streams read whole; $left streams of libraries this machine holds left unread; the folder gone after"
else
  log "no sweep case: the test drive needs root, /dev/fuse, fuseiso and fusepy"
fi

# A disc mounted noexec, run as "sh autorun.sh": a mount of our own, where
# this machine lets us make one.
if [[ $(id -u) -eq 0 ]] && unshare -m true 2>/dev/null; then
  mkdir "$tmp/noexec"
  # shellcheck disable=SC2016 # expanded by the inner shell
  output=$(unshare -m -- /bin/sh -c \
    'mount -t tmpfs -o noexec tmpfs "$1" && cp -R "$2/." "$1/" && cd / && PATH=$3 /bin/sh "$1/autorun.sh"' \
    noexec "$tmp/noexec" "$tmp/disc" "$tmp/path" 2>&1)
  code=$?
  ((code != 0)) || fail "autorun.sh on a noexec mount ended with exit code 0"
  [[ $output == *"The disc is mounted noexec"* ]] || fail "autorun.sh on a noexec mount said \"$output\""
  log "a noexec mount: autorun.sh says so (exit code $code)"
else
  log "no noexec case: making a mount needs root and mount namespaces"
fi
log "PASS"
