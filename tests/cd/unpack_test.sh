#!/usr/bin/env bash
# The disc's unpacker (tools/cd/unpack) on discs of the test's own: a good
# stream is unpacked into a fresh memory folder of the user's, with the
# files left on the disc linked and the disc's Lumetra/ beside it, and the
# folder is removed once the process it watches has ended, by a signal too.
# A hostile stream (a name that climbs out or is absolute, a link, a hard
# link, a device, a file larger than the bounds, a damaged stream) is
# refused: the unpacker fails, writes nothing outside its folder, and
# leaves no folder behind.
#
# Usage: unpack_test.sh UNPACK
set -uo pipefail

unpack=${1:?usage: unpack_test.sh UNPACK}
log_tag=unpack
# shellcheck source=tests/support/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

tmp=$(mktemp -d)
watched=()
cleanup() {
  for pid in "${watched[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT
runtime=$tmp/runtime
mkdir -m 0700 "$runtime"

# A disc whose player/start/ holds one stream made by the Python script $2
# (given the stream's path), and a manifest naming it and a file on the disc.
make_disc() {
  local disc=$tmp/$1
  mkdir -p "$disc/player/start" "$disc/player/lib" "$disc/Lumetra"
  echo data >"$disc/player/lib/left-on-disc"
  python3 -c "$2" "$disc/player/start/main.tar.xz" || fail "could not make the stream of $1"
  printf 'stream main.tar.xz\ndisc lib/left-on-disc\n' | xz >"$disc/player/start/MANIFEST.xz"
}
# Python that writes an xz-compressed ustar archive: `add(name, data, type)`.
writer='import io, sys, tarfile
out = tarfile.open(sys.argv[1], "w:xz", format=tarfile.USTAR_FORMAT)
def add(name, data=b"", kind=tarfile.REGTYPE, link=""):
    info = tarfile.TarInfo(name); info.type = kind; info.size = len(data) if kind == tarfile.REGTYPE else 0
    info.mode = 0o755; info.mtime = 1700000000; info.linkname = link
    out.addfile(info, io.BytesIO(data) if kind == tarfile.REGTYPE else None)
'

# A process to watch, which the test ends.
watch_me() {
  sleep 600 &
  watcher_target=$!
  watched+=("$watcher_target")
}

# --- a good stream ---------------------------------------------------------------
make_disc good "$writer
add(\"bin\", kind=tarfile.DIRTYPE)
add(\"bin/lumetra\", b\"#!/bin/sh\\n\")
add(\"share/fonts/a.ttf\", b\"font\")
out.close()"
for signal in TERM KILL; do
  watch_me
  folder=$(XDG_RUNTIME_DIR=$runtime "$unpack" "$tmp/good" "$watcher_target") || fail "the good stream was refused"
  [[ $folder == "$runtime"/lumetra-disc.*/player ]] || fail "unpacked into \"$folder\", not a memory folder in the runtime folder"
  [[ $(stat -c %a "${folder%/player}") == 700 ]] || fail "the memory folder is not the user's alone"
  [[ -x $folder/bin/lumetra && $(cat "$folder/share/fonts/a.ttf") == font ]] || fail "the files are not in $folder"
  [[ $(stat -c %Y "$folder/bin") == 1700000000 ]] || fail "bin/ does not keep its time from the stream"
  [[ $(readlink "$folder/lib/left-on-disc") == "$tmp/good/player/lib/left-on-disc" ]] || fail "lib/left-on-disc is not linked to the disc"
  [[ $(readlink "${folder%/player}/Lumetra") == "$tmp/good/Lumetra" ]] || fail "the disc's Lumetra/ is not beside the folder"
  kill -s "$signal" "$watcher_target"
  wait "$watcher_target" 2>/dev/null
  wait_until 5 test ! -e "${folder%/player}" || fail "the memory folder is still there 5 s after SIG$signal"
  log "a good stream: unpacked into ${folder#"$runtime"/}, the rest linked to the disc; gone after SIG$signal"
done

# --- a stream in blocks ----------------------------------------------------------------
# The build's main stream is in blocks that name their sizes, which the
# unpacker decodes a block a thread; each file whole, whichever blocks it
# spans. Made with the xz program (-T2 writes the sizes), from an archive
# of files of random bytes and of repeats, in blocks smaller than they are.
rm -rf "$tmp/blocks"
make_disc blocks "import io, os, subprocess, sys, tarfile
buffer = io.BytesIO()
archive = tarfile.open(fileobj=buffer, mode='w', format=tarfile.USTAR_FORMAT)
for index in range(12):
    data = os.urandom(300000) if index % 2 else bytes([index]) * 700000 + os.urandom(1000)
    info = tarfile.TarInfo('lib/file%d' % index); info.size = len(data); info.mode = 0o644; info.mtime = 1700000000
    archive.addfile(info, io.BytesIO(data))
    open(os.path.join(os.path.dirname(sys.argv[1]), '..', '..', 'expected%d' % index), 'wb').write(data)
archive.close()
with open(sys.argv[1], 'wb') as out:
    subprocess.run(['xz', '--x86', '--lzma2=preset=6,dict=1MiB', '-T2', '--block-size=1MiB', '-c'],
                   input=buffer.getvalue(), stdout=out, check=True)"
blocks=$(xz --robot -lvv "$tmp/blocks/player/start/main.tar.xz" | awk '$1 == "block" && $13 == "cu" { n++ } END { print n + 0 }')
((blocks > 3)) || fail "the stream in blocks has $blocks blocks that name their sizes"
watch_me
folder=$(XDG_RUNTIME_DIR=$runtime "$unpack" "$tmp/blocks" "$watcher_target") || fail "the stream in $blocks blocks was refused"
for index in $(seq 0 11); do
  cmp -s "$folder/lib/file$index" "$tmp/blocks/expected$index" || fail "lib/file$index of the stream in blocks is not the file packed"
done
kill "$watcher_target"
log "a stream in $blocks blocks: every file whole"

# --- hostile streams -----------------------------------------------------------------
# name: the archive's entries
hostile=(
  "a name that climbs out:add(\"../escape\", b\"x\")"
  "a name that climbs out further in:add(\"lib/../../escape\", b\"x\")"
  "an absolute name:add(\"$tmp/escape\", b\"x\")"
  "a link out:add(\"lib/out\", kind=tarfile.SYMTYPE, link=\"$tmp\")"
  "a link out, then a file through it:add(\"out\", kind=tarfile.SYMTYPE, link=\"$tmp\"); add(\"out/escape\", b\"x\")"
  "a hard link:add(\"lib/hard\", kind=tarfile.LNKTYPE, link=\"$tmp/escape\")"
  "a device:add(\"lib/dev\", kind=tarfile.CHRTYPE)"
  "a file written twice:add(\"a\", b\"x\"); add(\"a\", b\"y\")"
)
for case in "${hostile[@]}"; do
  name=${case%%:*}
  rm -rf "$tmp/hostile"
  make_disc hostile "$writer
${case#*:}
out.close()"
  watch_me
  if XDG_RUNTIME_DIR=$runtime "$unpack" "$tmp/hostile" "$watcher_target" >"$tmp/out" 2>"$tmp/err"; then
    fail "$name: the stream was taken ($(cat "$tmp/out"))"
  fi
  [[ ! -e $tmp/escape ]] || fail "$name: a file was written outside the folder"
  left=$(find "$runtime" -mindepth 1 -maxdepth 1)
  [[ -z $left ]] || fail "$name: left $left behind"
  log "refused $name: $(cat "$tmp/err")"
done

# A damaged stream.
rm -rf "$tmp/hostile"
make_disc hostile "$writer
import os
add(\"a\", os.urandom(100000))
out.close()"
truncate -s 20000 "$tmp/hostile/player/start/main.tar.xz"
watch_me
XDG_RUNTIME_DIR=$runtime "$unpack" "$tmp/hostile" "$watcher_target" >/dev/null 2>"$tmp/err" && fail "a damaged stream was taken"
[[ -z $(find "$runtime" -mindepth 1 -maxdepth 1) ]] || fail "a damaged stream left its folder behind"
log "refused a damaged stream: $(cat "$tmp/err")"
# A file of 600 MB, zeros, which xz makes a stream of 90 KB: more than a
# start can need.
rm -rf "$tmp/hostile"
make_disc hostile "import sys, subprocess
size = 600 << 20
header = bytearray(512); header[0:1] = b'a'; header[100:108] = b'0000755\\0'; header[124:136] = b'%011o\\0' % size
header[136:148] = b'00000000000\\0'; header[156:157] = b'0'; header[257:263] = b'ustar\\0'; header[263:265] = b'00'
header[148:156] = b' ' * 8; header[148:156] = b'%06o\\0 ' % sum(header)
xz = subprocess.Popen(['xz', '-0', '-T1'], stdin=subprocess.PIPE, stdout=open(sys.argv[1], 'wb'))
xz.stdin.write(bytes(header))
for _ in range(size >> 20):
    xz.stdin.write(bytes(1 << 20))
xz.stdin.write(bytes(1024)); xz.stdin.close(); sys.exit(xz.wait())"
watch_me
XDG_RUNTIME_DIR=$runtime "$unpack" "$tmp/hostile" "$watcher_target" >/dev/null 2>"$tmp/err" && fail "a file of 600 MB was taken"
[[ -z $(find "$runtime" -mindepth 1 -maxdepth 1) ]] || fail "a file of 600 MB left its folder behind"
log "refused a file larger than the bounds: $(cat "$tmp/err")"
# A stream whose decoder needs more memory than the bound (a dictionary of
# 192 MiB), in one block and in blocks that name their sizes, which the
# decoder's threads take.
for threads in 1 2; do
  rm -rf "$tmp/hostile"
  make_disc hostile "import io, subprocess, sys, tarfile
buffer = io.BytesIO()
archive = tarfile.open(fileobj=buffer, mode='w', format=tarfile.USTAR_FORMAT)
info = tarfile.TarInfo('a'); info.size = 4 << 20; archive.addfile(info, io.BytesIO(bytes(info.size))); archive.close()
with open(sys.argv[1], 'wb') as out:
    subprocess.run(['xz', '--lzma2=preset=0,dict=192MiB', '-T$threads', '--block-size=1MiB', '--memlimit-compress=2GiB', '-c'],
                   input=buffer.getvalue(), stdout=out, check=True)"
  watch_me
  XDG_RUNTIME_DIR=$runtime "$unpack" "$tmp/hostile" "$watcher_target" >/dev/null 2>"$tmp/err" && fail "a stream that needs a decoder of 192 MiB was taken (xz -T$threads)"
  [[ -z $(find "$runtime" -mindepth 1 -maxdepth 1) ]] || fail "a stream that needs too much memory left its folder behind"
  grep -q "too much memory" "$tmp/err" || fail "a stream that needs a decoder of 192 MiB was refused for another reason: $(cat "$tmp/err")"
  log "refused a stream that needs a decoder of 192 MiB (xz -T$threads): $(cat "$tmp/err")"
done
log "PASS"
