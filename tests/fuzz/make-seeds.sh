#!/usr/bin/env bash
# Makes the fuzzer's seed corpus in DIR: tiny MP3 files encoded here with
# GStreamer's lamemp3enc (nothing is downloaded). Each is a fraction of a
# second long, so that mutated copies stay small and play fast.
#   make-seeds.sh DIR
set -euo pipefail

dir=${1:?usage: make-seeds.sh DIR}
mkdir -p "$dir"

# encode NAME SAMPLES RATE CHANNELS ENCODER [ELEMENT...]: ENCODER and each
# ELEMENT are an element and its properties, split at spaces (gst-launch
# wants each property as an argument of its own).
encode() {
  local name=$1 samples=$2 rate=$3 channels=$4 encoder=$5
  shift 5
  local mux=() element
  # shellcheck disable=SC2206
  for element in "$@"; do mux+=($element '!'); done
  gst-launch-1.0 -q audiotestsrc num-buffers=1 samplesperbuffer="$samples" wave=sine freq=440 \
    '!' "audio/x-raw,rate=$rate,channels=$channels" '!' audioconvert \
    '!' $encoder '!' "${mux[@]}" filesink location="$dir/$name"
}

cbr="lamemp3enc target=bitrate cbr=true"
# MPEG-1 layer III, constant bit rate, stereo and mono.
encode cbr-44k-stereo.mp3 4410 44100 2 "$cbr bitrate=128"
encode cbr-32k-mono.mp3 3200 32000 1 "$cbr bitrate=64"
# MPEG-2 and MPEG-2.5 layer III (lower sampling rates).
encode cbr-22k-mono.mp3 2205 22050 1 "$cbr bitrate=16"
encode cbr-8k-mono.mp3 1600 8000 1 "$cbr bitrate=8"
# An ID3v2 tag in front of the frames.
encode id3-tagged.mp3 4410 44100 1 "$cbr bitrate=32" \
  'taginject tags=title=Seed,artist=Lumetra,album=Fuzz,track-number=(uint)1' id3v2mux
# Variable bit rate, with a Xing header (the length is known at once) and
# without one (the length is estimated).
encode vbr-xing.mp3 8820 44100 2 "lamemp3enc target=quality quality=6" xingmux
encode vbr-plain.mp3 8820 44100 2 "lamemp3enc target=quality quality=2"

ls -l "$dir"
