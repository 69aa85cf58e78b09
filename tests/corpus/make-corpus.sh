#!/bin/sh
# Makes a track folder full of the things a real one can hold by mistake or
# by damage, for the tests of the player's robustness. Nothing is downloaded:
# the sound comes from GStreamer's test source, the damage from dd, head and
# a little Python. Bytes that stand for "random" come from a fixed seed, so
# every run makes the same files and a test can expect the same outcome.
#
#   make-corpus.sh DIR      DIR is created if needed and must be empty.
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 DIR" >&2
    exit 2
fi
dir=$1
mkdir -p "$dir"
if [ -n "$(ls -A "$dir")" ]; then
    echo "$0: $dir is not empty" >&2
    exit 2
fi
cd "$dir"
work=.work
mkdir "$work"

tone() { # seconds -> audiotestsrc options for that many seconds of mono 44.1 kHz
    echo "audiotestsrc num-buffers=$(($1 * 10)) samplesperbuffer=4410 ! audio/x-raw,rate=44100,channels=1"
}
encode() { # name, pipeline without its sink
    # shellcheck disable=SC2086 # the pipeline is split into its words
    gst-launch-1.0 -q $2 ! filesink location="$work/$1"
}

# Sound to damage: one second of CBR MP3 as encoders usually write it, with
# a Xing/Info header that tells its length at once; and a sound track of
# three seconds that nothing damages, to go back to.
encode sound.mp3 "$(tone 1) ! lamemp3enc target=bitrate bitrate=32 cbr=true ! xingmux"
encode good.mp3 "$(tone 3) ! lamemp3enc target=bitrate bitrate=32 cbr=true ! xingmux"
encode bare.mp3 "$(tone 1) ! lamemp3enc target=bitrate bitrate=32 cbr=true"
encode vbr.mp3 "$(tone 2) ! lamemp3enc target=quality quality=4 cbr=false"
encode tone.wav "$(tone 1) ! wavenc"
encode tone.ogg "$(tone 1) ! vorbisenc ! oggmux"
encode tone.flac "$(tone 1) ! flacenc"

cp "$work/good.mp3" good.mp3
sound=$work/sound.mp3

# Empty, and words instead of sound.
: > empty.mp3
printf 'These are words, not sound.\nNothing here plays.\n' > text.mp3

# Cut short: after 1 KB, and inside a frame (python3 finds the frames).
head -c 1024 "$sound" > cut-after-1k.mp3
python3 - "$work/bare.mp3" cut-mid-frame.mp3 <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
# Layer III frame length from its header (MPEG-1, or MPEG-2 as the encoder
# picks for low bit rates); walk the frames from the first one.
rates = {3: [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
         2: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]}
samples = {3: [44100, 48000, 32000], 2: [22050, 24000, 16000]}
def frame_size(h):
    version = (h[1] >> 3) & 3
    if h[0] != 0xFF or (h[1] & 0xE6) != 0xE2 or version not in rates:
        return 0
    rate, sample = h[2] >> 4, (h[2] >> 2) & 3
    if rate in (0, 15) or sample == 3:
        return 0
    per_frame = 144000 if version == 3 else 72000
    return per_frame * rates[version][rate] // samples[version][sample] + ((h[2] >> 1) & 1)
at, starts = 0, []
while at + 4 <= len(data):
    size = frame_size(data[at:at + 4])
    if size:
        starts.append((at, size))
        at += size
    else:
        at += 1
middle, size = starts[len(starts) // 2]
open(sys.argv[2], 'wb').write(data[:middle + size // 2])
PY

# A run of 512 bytes of noise over the middle of the sound.
cp "$sound" random-run-inside.mp3
size=$(wc -c < "$sound")
python3 -c 'import random,sys; sys.stdout.buffer.write(random.Random(6).randbytes(512))' > "$work/run"
dd if="$work/run" of=random-run-inside.mp3 bs=1 seek=$((size / 2 - 256)) conv=notrunc status=none

# Ten megabytes of noise.
python3 -c 'import random,sys; sys.stdout.buffer.write(random.Random(10).randbytes(10 << 20))' > random-10mb.mp3

# Other formats under an MP3 name; the media layer goes by content.
cp "$work/tone.wav" wav-inside.mp3
cp "$work/tone.ogg" ogg-inside.mp3
cp "$work/tone.flac" flac-inside.mp3

# Entries that are no file at all, or that lead nowhere.
mkdir x.mp3
mkfifo fifo.mp3
ln -s /dev/zero z.mp3
ln -s missing-target.mp3 dangling.mp3
ln -s loop-b.mp3 loop-a.mp3
ln -s loop-a.mp3 loop-b.mp3

# Names as the file system allows them: not UTF-8, 255 bytes long, with a
# newline, quotes, a backslash, a leading dash, Cyrillic letters, the
# characters that mean something in a URI, and nothing before the ".mp3".
cp "$sound" "$(printf 'latin1-caf\351.mp3')"
cp "$sound" "long-$(printf '%0246d' 0).mp3"
cp "$sound" "$(printf 'new\nline.mp3')"
cp "$sound" "quotes \"double\" 'single'.mp3"
cp "$sound" 'back\slash.mp3'
cp "$sound" ./-dash.mp3
cp "$sound" "Пісня.mp3"
cp "$sound" "100% #1 why?.mp3"
cp "$sound" .mp3

# Four gigabytes that take no disk: a hole, zeros throughout.
truncate -s 4G sparse-4g.mp3

# A 1 MB ID3v2.3 tag (a picture frame of noise) before the sound, once
# before a sound with a length header and once before one without.
python3 - "$sound" id3-1mb.mp3 "$work/bare.mp3" id3-1mb-no-header.mp3 <<'PY'
import random, struct, sys
picture = b'\xff\xd8\xff\xe0' + random.Random(1).randbytes((1 << 20) - 4)
body = b'\x00' + b'image/jpeg\x00' + b'\x03' + b'cover\x00' + picture
frame = b'APIC' + struct.pack('>I', len(body)) + b'\x00\x00' + body
size = len(frame)
syncsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
for sound, name in zip(sys.argv[1::2], sys.argv[2::2]):
    with open(name, 'wb') as out:
        out.write(b'ID3\x03\x00\x00' + syncsafe + frame + open(sound, 'rb').read())
PY

# Variable bit rate without a Xing or VBRI header: no length up front.
cp "$work/vbr.mp3" vbr-no-header.mp3

rm -r "$work"
