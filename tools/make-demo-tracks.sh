#!/bin/sh
# Writes a few short synthesised MP3 tracks into DIR, for trying the player
# without a music collection: chords of pure tones mixed by GStreamer and
# encoded with LAME. Existing files are kept, so running it again is cheap.
#
#   tools/make-demo-tracks.sh DIR
#
# Needs gst-launch-1.0 with the base and good plugins (audiotestsrc,
# audiomixer, lamemp3enc; id3v2mux and taginject for titles when present).
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 DIR" >&2
    exit 2
fi
dir=$1
command -v gst-launch-1.0 >/dev/null 2>&1 || { echo "$0: gst-launch-1.0 not found" >&2; exit 1; }
mkdir -p "$dir"

# Titles go into an ID3v2 tag when the tagging elements are installed.
tagging=no
if gst-inspect-1.0 id3v2mux >/dev/null 2>&1 && gst-inspect-1.0 taginject >/dev/null 2>&1; then
    tagging=yes
fi

# One tone source for the mixer: frequency, volume, wave form.
tone() {
    printf 'audiotestsrc wave=%s freq=%s volume=%s samplesperbuffer=4410 num-buffers=%s ! audio/x-raw,rate=44100,channels=2 ! mix. ' \
        "$3" "$1" "$2" "$buffers"
}

# track NAME TITLE SECONDS TONES...   (each tone "freq:volume:wave")
track() {
    name=$1 title=$2 seconds=$3
    shift 3
    out=$dir/$name
    if [ -e "$out" ]; then
        echo "exists:  $out"
        return 0
    fi
    buffers=$((seconds * 10)) # 4410 samples = 0.1 s per buffer
    sources=
    for t in "$@"; do
        IFS=: read -r freq vol wave <<EOT
$t
EOT
        sources=$sources$(tone "$freq" "$vol" "$wave")
    done
    tail="lamemp3enc target=quality quality=4"
    if [ "$tagging" = yes ]; then
        tail="$tail ! taginject tags=\"title=\\\"$title\\\",artist=Lumetra,album=Demo\" ! id3v2mux"
    fi
    echo "writing: $out ($seconds s)"
    tmp=$out.part
    # shellcheck disable=SC2086 # the pipeline description is split on purpose
    if ! eval gst-launch-1.0 -q audiomixer name=mix ! audioconvert ! audioresample ! $tail \
            ! filesink location=\"\$tmp\" $sources; then
        rm -f "$tmp"
        echo "$0: could not write $out" >&2
        exit 1
    fi
    mv "$tmp" "$out"
}

track "01 Світанок.mp3" "Світанок" 12 261.63:0.18:sine 329.63:0.14:sine 392.00:0.12:sine 523.25:0.05:triangle
track "02 Rivers.mp3" "Rivers" 15 220.00:0.16:triangle 330.00:0.10:sine 0:0.04:pink-noise
track "03 Тиша.mp3" "Тиша" 8 174.61:0.14:sine 261.63:0.07:sine
track "04 Dzvin.mp3" "Dzvin" 10 880.00:0.25:ticks 440.00:0.10:sine

echo "demo tracks are in $dir"
