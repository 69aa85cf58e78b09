#!/bin/sh
# Lays out the Lumetra CD and writes its image, for the edition's publisher:
#
#   tools/make-cd.sh TRACKS_DIR OUT.iso [LABEL]
#
# The disc holds player/, the player with everything it needs to run on a
# Linux desktop where nothing is installed (tools/make-player-folder.sh),
# where it is started so that its ../Lumetra/ is the disc's; windows/, the
# Windows player (Lumetra.exe, which needs nothing installed either) with
# its start-up sound; Lumetra/ with the MP3 files of TRACKS_DIR; a
# README.txt; autorun.sh, which Linux desktops offer to run when the disc
# is inserted, and autorun.inf, with which Windows' AutoPlay offers to run
# windows\Lumetra.exe. Started by AutoPlay (the current directory at the
# disc's root) or by a double click in windows\, its ..\Lumetra\ is the
# disc's Lumetra folder either way. The image is ISO 9660 with Rock
# Ridge (the names exactly as given, and the programs executable, on Linux)
# and Joliet (the same names on Windows). LABEL is the volume name, under which
# desktops mount the disc; LUMETRA unless given. Needs xorriso.
#
# player/ is the build tree's: PLAYER_DIR names a folder laid out already;
# otherwise the CMake target player_folder makes it in BUILD_DIR (build/
# of the source tree unless set), which must be configured. The Windows
# player is WINDOWS_EXE, or the one the build cross-compiled into
# BUILD_DIR/windows/ (scripts/setup.sh disc installs the cross compiler).
set -eu

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 TRACKS_DIR OUT.iso [LABEL]" >&2
    exit 2
fi
tracks=$1 out=$2 label=${3:-LUMETRA}
here=$(cd -- "$(dirname -- "$0")" && pwd)
command -v xorriso >/dev/null 2>&1 || { echo "$0: xorriso not found" >&2; exit 1; }
[ -d "$tracks" ] || { echo "$0: $tracks is not a folder" >&2; exit 1; }
if [ -z "${PLAYER_DIR:-}" ]; then
    build=${BUILD_DIR:-$here/../build}
    [ -f "$build/CMakeCache.txt" ] || { echo "$0: no build in $build: run scripts/build.sh first" >&2; exit 1; }
    cmake --build "$build" --target player_folder >&2 || { echo "$0: the player folder could not be made" >&2; exit 1; }
    PLAYER_DIR=$build/player
fi
[ -x "$PLAYER_DIR/bin/lumetra" ] || { echo "$0: no player in $PLAYER_DIR" >&2; exit 1; }
windows_exe=${WINDOWS_EXE:-${BUILD_DIR:-$here/../build}/windows/Lumetra.exe}
[ -f "$windows_exe" ] || {
    echo "$0: no Windows player at $windows_exe: build with the cross compiler installed (scripts/setup.sh disc)" >&2
    exit 1
}

mkdir -p -- "$(dirname -- "$out")"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp -Rp -- "$PLAYER_DIR" "$stage/player"
mkdir "$stage/Lumetra"
found=0
for track in "$tracks"/*.[mM][pP]3; do
    [ -f "$track" ] || continue
    cp -- "$track" "$stage/Lumetra/"
    found=$((found + 1))
done
[ "$found" -gt 0 ] || { echo "$0: no MP3 files in $tracks" >&2; exit 1; }
# Read on Windows too, where Notepad wants a byte order mark to take it for
# UTF-8 and CR LF line ends.
{ printf '\357\273\277'; sed 's/$/\r/' "$here/cd/README.txt"; } >"$stage/README.txt"
cp -- "$here/cd/autorun.sh" "$stage/autorun.sh"
chmod 0755 "$stage/autorun.sh"
mkdir "$stage/windows"
# Without the debugging information, which only a developer reads.
x86_64-w64-mingw32-strip -o "$stage/windows/Lumetra.exe" "$windows_exe" 2>/dev/null ||
    cp -- "$windows_exe" "$stage/windows/Lumetra.exe"
# strip writes the file header anew, without the build's mark that Windows
# is to run the program from the page file when it starts from the disc.
python3 "$here/../cmake/run-from-swap.py" "$stage/windows/Lumetra.exe" || exit 1
cp -- "$here/../assets/startup.wav" "$stage/windows/startup.wav"
# AutoPlay reads autorun.inf as UTF-16 (little-endian, with its byte order
# mark) whatever the system's code page, so the Cyrillic label reads right
# everywhere; lines end in CR LF.
printf '[autorun]\r\nopen=windows\\Lumetra.exe\r\nicon=windows\\Lumetra.exe,0\r\nlabel=Lumetra {П.\\CD}\r\n' |
    iconv -f UTF-8 -t UTF-16LE | { printf '\377\376'; cat; } >"$stage/autorun.inf"

# The files a start reads (player/STARTSET: the glibc floor, the unpacker
# and the compressed streams of player/start/) lie at the start of the
# image, one after another in the list's order, so that a start reads them
# in one sweep: the higher a file's weight, the nearer the start it lies.
set --
if [ -f "$stage/player/STARTSET" ]; then
    weight=$(wc -l <"$stage/player/STARTSET")
    while IFS= read -r file; do
        [ -e "$stage/player/$file" ] || continue
        set -- "$@" --sort-weight "$weight" "/player/$file"
        weight=$((weight - 1))
    done <"$stage/player/STARTSET"
fi

# -r: Rock Ridge with the owners and modes made neutral (readable by all,
# executable where it was); the names are read as UTF-8 whatever the locale.
# Nothing is compressed on the disc: a start reads its files from the
# compressed streams of player/start/, and the few pages it reads of the
# rest (ICU's data) come the faster so. A file system that reads the head
# of every compressed file in a folder the first time it looks into it (a
# FUSE mount of the image) would read them all before the first page.
xorriso -as mkisofs -quiet -r -J -joliet-long -input-charset UTF-8 \
    -V "$label" "$@" -o "$out" "$stage" >&2
echo "$out: $found tracks, volume $label"
