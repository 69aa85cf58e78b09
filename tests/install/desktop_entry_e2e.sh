#!/usr/bin/env bash
# A desktop user's road to the disc: the installed program started through
# the desktop entry's Exec line from the home folder, while a disc made by
# tools/make-cd.sh is mounted under a media root. The real window must list
# the disc's tracks, and a click on the first must play it: its name in the
# track label and the progress bar moving. Closed, it ends with exit code 0.
#
# Usage: desktop_entry_e2e.sh PREFIX
# Exits 77 (skipped) when there is no DISPLAY.
set -uo pipefail

readonly SKIPPED=77
readonly CAPTION='Lumetra {П.\CD}'
readonly WAIT_SECONDS=30
# The track list's client rectangle and its line height, and the rows of the
# progress bar and of the track label, from the main window's definition.
readonly LIST_X=5 LIST_Y=136 LINE_H=13
readonly GAUGE_Y=346 GAUGE_H=4
readonly LABEL_X=56 LABEL_Y=325 LABEL_W=225 LABEL_H=13

prefix=${1:?usage: desktop_entry_e2e.sh PREFIX}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$here/../..
# shellcheck source=tests/support/display.sh
source "$here/../support/display.sh"

log_tag=desktop
# shellcheck source=tests/support/lib.sh
source "$here/../support/lib.sh"

if [[ -z ${DISPLAY:-} ]]; then
  log "SKIP: no DISPLAY (scripts/test.sh starts a virtual X server)"
  exit $SKIPPED
fi
for tool in xorriso openbox xprop xwininfo wmctrl xdotool import od gst-launch-1.0; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh test"
done
prefix=$(realpath "$prefix")
tmp=$(mktemp -d)
wm_pid=
app_pid=
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
  if [[ -n $wm_pid ]]; then kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; fi
  release_display
  # The files taken off the image are read-only, as on the disc.
  chmod -R u+w "$tmp"
  rm -rf "$tmp"
}
trap cleanup EXIT
hold_display "$tmp/holder.out" || fail "cannot open display $DISPLAY"

ensure_window_manager "$tmp/openbox.log" || fail "openbox did not start"

# --- the disc, as a desktop mounts it: /run/media/<user>/<label> -----------

sh "$source_dir/tools/make-demo-tracks.sh" "$tmp/tracks" >/dev/null || fail "could not make the demo tracks"
sh "$source_dir/tools/make-cd.sh" "$tmp/tracks" "$tmp/cd.iso" >/dev/null 2>&1 || fail "make-cd.sh failed"
xorriso -osirrox on -indev "$tmp/cd.iso" -extract / "$tmp/media/LUMETRA" >/dev/null 2>&1 \
  || fail "could not extract the image"
tracks=$(find "$tmp/media/LUMETRA/Lumetra" -name '*.mp3' | wc -l)
((tracks > 1)) || fail "the disc holds $tracks tracks"
mkdir -p "$tmp/home" "$tmp/runtime"
chmod 700 "$tmp/runtime"

# --- the desktop entry's command, from the home folder -------------------------

entry=$prefix/share/applications/org.lumetra.Player.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry")
read -ra command <<<"$exec_line"
resolved=$(PATH=$prefix/bin command -v "${command[0]}") || fail "Exec=$exec_line is not installed in bin/"
[[ $resolved == "$prefix/bin/lumetra-cd" ]] || fail "Exec=$exec_line runs $resolved, not the launcher"
log "Exec=$exec_line"

# The launcher and lumetra replace the shell, so the window is this pid's.
(cd "$tmp/home" && exec env PATH="$prefix/bin:$PATH" HOME="$tmp/home" \
  LUMETRA_MEDIA_ROOTS="$tmp/media" XDG_RUNTIME_DIR="$tmp/runtime" QT_QPA_PLATFORM=xcb \
  "${command[@]}") >"$tmp/app.log" 2>&1 &
app_pid=$!

window=
deadline=$((SECONDS + WAIT_SECONDS))
while [[ -z $window ]] && ((SECONDS < deadline)); do
  kill -0 "$app_pid" 2>/dev/null || { cat "$tmp/app.log"; fail "the program ended at once"; }
  while read -r id _ pid _ title; do
    if [[ $pid == "$app_pid" && $title == "$CAPTION" ]] && xwininfo -id "$id" | grep -q 'IsViewable'; then
      window=$id
    fi
  done < <(wmctrl -lp)
  [[ -n $window ]] || sleep 0.1
done
[[ -n $window ]] || { cat "$tmp/app.log"; fail "no window \"$CAPTION\" within $WAIT_SECONDS s"; }
client_x=$(xwininfo -id "$window" | sed -n 's/^ *Absolute upper-left X: *//p')
client_y=$(xwininfo -id "$window" | sed -n 's/^ *Absolute upper-left Y: *//p')
log "window $window mapped"

# --- what the window shows ---------------------------------------------------

# grab X Y W H: the client rectangle's pixels into pixels[], "r g b" each.
grab() {
  import -window root -crop "$3x$4+$((client_x + $1))+$((client_y + $2))" +repage \
    -depth 8 "rgb:$tmp/grab.rgb" || fail "screenshot failed"
  mapfile -t pixels < <(od -An -v -tu1 -w3 "$tmp/grab.rgb")
}

# count_pixels TEST: how many grabbed pixels satisfy TEST over r, g, b.
count_pixels() {
  local n=0 r g b p
  for p in "${pixels[@]}"; do
    # shellcheck disable=SC2034 # read by the test expression
    read -r r g b <<<"$p"
    (($1)) && ((n += 1))
  done
  echo "$n"
}

# Dark text pixels in list line LINE.
line_ink() {
  grab $((LIST_X + 3)) $((LIST_Y + 1 + $1 * LINE_H)) 200 $((LINE_H - 1))
  count_pixels 'r + g + b < 300'
}

sleep 1 # let the first paint reach the screen
for ((line = 0; line < tracks + 2; line++)); do
  ink=$(line_ink "$line")
  if ((line < tracks)); then
    ((ink > 10)) || fail "list line $line is empty; the disc has $tracks tracks"
  else
    ((ink == 0)) || fail "list line $line has text; the disc has only $tracks tracks"
  fi
done
log "the list shows the disc's $tracks tracks"

# Sky-blue pixels of the progress bar, and light pixels of the track label.
gauge_fill() { grab 0 "$GAUGE_Y" 329 "$GAUGE_H"; count_pixels 'b > 200 && g > 180 && r > 130 && r < 200 && b > r + 40'; }
label_ink() { grab "$LABEL_X" "$LABEL_Y" "$LABEL_W" "$LABEL_H"; count_pixels 'r + g + b > 360'; }
(($(label_ink) == 0)) || fail "the track label shows text before a track was chosen"

xdotool mousemove "$((client_x + LIST_X + 60))" "$((client_y + LIST_Y + 1 + LINE_H / 2))" click 1

first=0
deadline=$((SECONDS + WAIT_SECONDS))
while ((first == 0 && SECONDS < deadline)); do first=$(gauge_fill); done
((first > 0)) || { cat "$tmp/app.log"; fail "the progress bar did not start after a click on the first track"; }
later=$first
while ((later <= first && SECONDS < deadline)); do sleep 0.2; later=$(gauge_fill); done
((later > first)) || { cat "$tmp/app.log"; fail "the progress bar stands at $first pixels"; }
(($(label_ink) > 10)) || fail "the track label is empty while a track plays"
log "the first track plays: track label shown, progress bar from $first to $later pixels"

wmctrl -i -c "$window" || fail "wmctrl could not close the window"
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the program still runs 10 s after closing"
wait "$app_pid"
code=$?
app_pid=
((code == 0)) || { cat "$tmp/app.log"; fail "exit code $code after closing, expected 0"; }
log "closed: exit code 0 came back through the launcher"
log "PASS"
