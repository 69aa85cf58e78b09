#!/bin/sh
# Lays out the Lumetra CD and writes its image, for the edition's publisher:
#
#   tools/make-cd.sh TRACKS_DIR OUT.iso [LABEL]
#
# The disc holds player/ (where the player is started, so that its
# ../Lumetra/ is the disc's), Lumetra/ with the MP3 files of TRACKS_DIR,
# a README.txt and autorun.sh, which desktops offer to run when the disc is
# inserted. The image is ISO 9660 with Rock Ridge (the names exactly as
# given, and autorun.sh executable, on Linux) and Joliet (the same names on
# Windows). LABEL is the volume name, under which desktops mount the disc;
# LUMETRA unless given. Needs xorriso.
set -eu

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 TRACKS_DIR OUT.iso [LABEL]" >&2
    exit 2
fi
tracks=$1 out=$2 label=${3:-LUMETRA}
here=$(cd -- "$(dirname -- "$0")" && pwd)
command -v xorriso >/dev/null 2>&1 || { echo "$0: xorriso not found" >&2; exit 1; }
[ -d "$tracks" ] || { echo "$0: $tracks is not a folder" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/player" "$stage/Lumetra"
found=0
for track in "$tracks"/*.[mM][pP]3; do
    [ -f "$track" ] || continue
    cp -- "$track" "$stage/Lumetra/"
    found=$((found + 1))
done
[ "$found" -gt 0 ] || { echo "$0: no MP3 files in $tracks" >&2; exit 1; }
cp -- "$here/cd/README.txt" "$stage/README.txt"
cp -- "$here/cd/autorun.sh" "$stage/autorun.sh"
chmod 0755 "$stage/autorun.sh"

# -r: Rock Ridge with the owners and modes made neutral (readable by all,
# executable where it was); the names are read as UTF-8 whatever the locale.
xorriso -as mkisofs -quiet -r -J -joliet-long -input-charset UTF-8 \
    -V "$label" -o "$out" "$stage"
echo "$out: $found tracks, volume $label"
