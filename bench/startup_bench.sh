#!/usr/bin/env bash
# Start-up benchmark: the time from exec to the main window being mapped on
# screen, and the resident memory one second later, on a virtual X server of
# its own with openbox as window manager. Prints the median over RUNS runs
# (default 10) after one warm-up run, which is reported apart.
#
# Usage: startup_bench.sh LUMETRA [RUNS]
set -euo pipefail

lumetra=$(realpath "${1:?usage: startup_bench.sh LUMETRA [RUNS]}")
runs=${2:-10}
readonly CAPTION='Lumetra {П.\CD}'

for tool in Xvfb openbox xdotool wmctrl xprop xwininfo gst-launch-1.0; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done

tmp=$(mktemp -d)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s $tmp/display ]] && break; sleep 0.05; done
[[ -s $tmp/display ]] || { cat "$tmp/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n1 "$tmp/display")"
export DISPLAY
openbox >"$tmp/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

mkdir -p "$tmp/cd/player" "$tmp/cd/Lumetra" "$tmp/runtime"
chmod 700 "$tmp/runtime"
gst-launch-1.0 -q audiotestsrc num-buffers=20 samplesperbuffer=4410 \
  ! audio/x-raw,rate=44100,channels=1 ! lamemp3enc ! filesink location="$tmp/cd/Lumetra/tone.mp3"
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$tmp/runtime"

now_us() { local t=$EPOCHREALTIME; echo $((10#${t/./})); }

# One run: sets startup_ms and rss_kb.
run_once() {
  local start pid window name
  start=$(now_us)
  (cd "$tmp/cd/player" && exec "$lumetra") >"$tmp/app.log" 2>&1 &
  pid=$!
  window=
  while [[ -z $window ]]; do
    kill -0 "$pid" 2>/dev/null || { cat "$tmp/app.log" >&2; echo "lumetra ended at start-up" >&2; exit 1; }
    window=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Lumetra ' 2>/dev/null | head -n1) || true
    [[ -n $window ]] || sleep 0.005
  done
  startup_ms=$((($(now_us) - start) / 1000))
  name=$(xprop -id "$window" -notype _NET_WM_NAME | sed -e 's/^[^"]*"//' -e 's/"$//' -e 's/\\\(.\)/\1/g')
  [[ $name == "$CAPTION" ]] \
    || { echo "window $window is not the main window" >&2; exit 1; }
  sleep 1
  rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
  wmctrl -i -c "$window"
  wait "$pid" || { echo "lumetra ended with exit code $?" >&2; exit 1; }
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

run_once
echo "warm-up run: ${startup_ms} ms to the mapped window, ${rss_kb} kB resident"
times=() rss=()
for ((i = 1; i <= runs; i++)); do
  run_once
  times+=("$startup_ms")
  rss+=("$rss_kb")
  echo "run $i: ${startup_ms} ms, ${rss_kb} kB"
done
echo "start-up (exec to mapped main window, Xvfb + openbox), median of $runs: $(printf '%s\n' "${times[@]}" | median) ms"
echo "resident memory 1 s after mapping (VmRSS), median of $runs: $(printf '%s\n' "${rss[@]}" | median) kB"
