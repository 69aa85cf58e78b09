#!/usr/bin/env bash
# End-to-end test of the real program on a real X display with a real window
# manager (openbox, started here unless one already runs):
#   1. started in a CD folder with no session bus, lumetra maps one window
#      (and never runs dbus-launch to start a bus of its own) with the caption
#      "Lumetra {П.\CD}", a 329 x 386 client area and its outer corner at
#      390, 166; the skin is drawn (frame strips, display picture, panel);
#      the close box ends it with exit code 0;
#   then the mode toggle gives outer heights of 95 and 420 pixels, and a
#   click on the display picture opens the 160 x 80 info window, which a
#   click on its text closes;
#   2. without its start-up sound it shows only the "Application Error" box,
#      and OK ends it with exit code 1.
#
# Usage: window_e2e.sh LUMETRA [SCREENSHOT.png]
# Exits 77 (skipped) when there is no DISPLAY.
set -uo pipefail

readonly SKIPPED=77
readonly CAPTION='Lumetra {П.\CD}'
readonly CLIENT_W=329 CLIENT_H=386
readonly OUTER_X=390 OUTER_Y=166
readonly WAIT_SECONDS=30

lumetra=${1:?usage: window_e2e.sh LUMETRA [SCREENSHOT.png]}
screenshot=${2:-}
# shellcheck source=tests/support/display.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/display.sh"

log_tag=e2e
# shellcheck source=tests/support/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

if [[ -z ${DISPLAY:-} ]]; then
  log "SKIP: no DISPLAY (scripts/test.sh starts a virtual X server)"
  exit $SKIPPED
fi
for tool in xdpyinfo xprop xwininfo wmctrl xdotool import convert od openbox gst-launch-1.0; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh test"
done
[[ -x $lumetra ]] || fail "no executable at $lumetra"
lumetra=$(realpath "$lumetra")

tmp=$(mktemp -d)
wm_pid=
app_pids=()
cleanup() {
  local p
  for p in "${app_pids[@]}"; do kill "$p" 2>/dev/null; done
  if [[ -n $wm_pid ]]; then kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; fi
  release_display
  rm -rf "$tmp"
}
trap cleanup EXIT
hold_display "$tmp/holder.out" || fail "cannot open display $DISPLAY"

# --- the window manager -----------------------------------------------------


if window_manager_runs; then
  log "a window manager already runs on $DISPLAY"
else
  ensure_window_manager "$tmp/openbox.log" || fail "openbox did not start"
  log "openbox started on $DISPLAY"
fi

# --- a CD folder: the player's folder beside Lumetra/ with one short track ----

mkdir -p "$tmp/cd/player" "$tmp/cd/Lumetra" "$tmp/runtime"
chmod 700 "$tmp/runtime"
gst-launch-1.0 -q audiotestsrc num-buffers=10 samplesperbuffer=4410 \
  ! audio/x-raw,rate=44100,channels=1 ! lamemp3enc ! filesink location="$tmp/cd/Lumetra/tone.mp3" \
  || fail "could not make the test track"

# No sound card is needed: GStreamer's automatic sink falls back to a silent one.
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$tmp/runtime"

# No session bus either, as in a bare X session: the program must not start
# one of its own, which libdbus does by forking dbus-launch. A dbus-launch
# first on the PATH tells whether anything tried.
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$tmp/stubs"
printf '#!/bin/sh\ntouch "%s"\nexit 1\n' "$tmp/dbus-launch-ran" >"$tmp/stubs/dbus-launch"
chmod +x "$tmp/stubs/dbus-launch"
export PATH="$tmp/stubs:$PATH"

# --- helpers ------------------------------------------------------------------

# Starts PROGRAM in the CD's player folder; sets app_pid.
start_in_cd() {
  (cd "$tmp/cd/player" && exec "$1") >"$tmp/app.log" 2>&1 &
  app_pid=$!
  app_pids+=("$app_pid")
}

# The managed top-level windows of a process, one "ID TITLE" a line.
windows_of() {
  local id pid title
  wmctrl -lp | while read -r id _ pid _ title; do
    [[ $pid == "$1" ]] && printf '%s %s\n' "$id" "$title"
  done
}

# Waits until process PID has a viewable window titled TITLE; sets window.
# Fails at once if the process ends or shows a window titled UNWANTED.
wait_for_window() {
  local pid=$1 title=$2 unwanted=$3 deadline=$((SECONDS + WAIT_SECONDS)) id t
  while ((SECONDS < deadline)); do
    kill -0 "$pid" 2>/dev/null || { cat "$tmp/app.log"; fail "lumetra ended before showing \"$title\""; }
    while read -r id t; do
      [[ $t == "$unwanted" ]] && fail "unexpected window \"$t\""
      if [[ $t == "$title" ]] && xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
        window=$id
        return
      fi
    done < <(windows_of "$pid")
    sleep 0.1
  done
  cat "$tmp/app.log"
  fail "no window \"$title\" within $WAIT_SECONDS s"
}

# Waits up to 10 s for process PID to end; sets exit_code.
wait_for_exit() {
  local pid=$1
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "lumetra still runs 10 s later"
  wait "$pid"
  exit_code=$?
}

# _NET_WM_NAME as the window manager reads it, with xprop's escapes undone.
window_name() {
  xprop -id "$1" -notype _NET_WM_NAME | sed -e 's/^_NET_WM_NAME = "//' -e 's/"$//' -e 's/\\\(.\)/\1/g'
}

xwininfo_field() { xwininfo -id "$1" | sed -n "s/^ *$2: *//p"; }

# --- case 1: normal start, the skin, closing by the close box ----------------

log "case 1: lumetra in a CD folder"
start_in_cd "$lumetra"
main_pid=$app_pid
wait_for_window "$main_pid" "$CAPTION" "Application Error"
log "window $window mapped"
[[ ! -e $tmp/dbus-launch-ran ]] || fail "lumetra ran dbus-launch to start a session bus of its own"

name=$(window_name "$window")
[[ $name == "$CAPTION" ]] || fail "caption is \"$name\", expected \"$CAPTION\""
log "caption \"$name\""

count=$(windows_of "$main_pid" | wc -l)
((count == 1)) || { windows_of "$main_pid"; fail "$count windows shown at start, expected the main window only"; }

width=$(xwininfo_field "$window" Width)
height=$(xwininfo_field "$window" Height)
[[ "$width x $height" == "$CLIENT_W x $CLIENT_H" ]] \
  || fail "client area is $width x $height, expected $CLIENT_W x $CLIENT_H"
log "client area $width x $height"

client_x=$(xwininfo_field "$window" 'Absolute upper-left X')
client_y=$(xwininfo_field "$window" 'Absolute upper-left Y')
# Frame extents: left, right, top, bottom.
read -r frame_left _ frame_top _ < <(xprop -id "$window" -notype _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')
outer_x=$((client_x - frame_left))
outer_y=$((client_y - frame_top))
[[ "$outer_x,$outer_y" == "$OUTER_X,$OUTER_Y" ]] \
  || fail "outer top-left corner at $outer_x,$outer_y, expected $OUTER_X,$OUTER_Y"
log "outer top-left corner $outer_x,$outer_y (frame top $frame_top)"

# The client area as it is on the screen, in $tmp/client.png; succeeds once
# the first paint has reached it (an unpainted window is one colour).
shot_painted() {
  import -window root "$tmp/root.png" || fail "screenshot failed"
  convert "$tmp/root.png" -crop "${CLIENT_W}x${CLIENT_H}+${client_x}+${client_y}" +repage "$tmp/client.png"
  (($(identify -format %k "$tmp/client.png") > 16))
}
wait_until 10 shot_painted || fail "the window was not painted"
if [[ -n $screenshot ]]; then
  cp "$tmp/client.png" "$screenshot"
  log "screenshot saved to $screenshot"
fi

# Pixels of the client area, row by row: pixels[y * width + x] = "r g b".
convert "$tmp/client.png" -depth 8 "rgb:$tmp/client.rgb"
mapfile -t pixels < <(od -An -v -tu1 -w3 "$tmp/client.rgb")
((${#pixels[@]} == CLIENT_W * CLIENT_H)) || fail "screenshot has ${#pixels[@]} pixels"

# Reads the pixel at X, Y into R, G, B, its grey level V and its colourfulness C.
pixel() {
  local -a c
  read -ra c <<<"${pixels[$2 * CLIENT_W + $1]}"
  R=${c[0]} G=${c[1]} B=${c[2]}
  V=$(((R + G + B) / 3))
  local max=$((R > G ? R : G)) min=$((R < G ? R : G))
  max=$((B > max ? B : max)) min=$((B < min ? B : min))
  C=$((max - min))
}

# Grey levels over a rectangle X0 Y0 X1 Y1, every STEP pixels: sets MEAN,
# SPREAD (standard deviation) and BRIGHTEST.
region_stats() {
  local x0=$1 y0=$2 x1=$3 y1=$4 step=$5 x y n=0 sum=0 sumsq=0
  BRIGHTEST=0
  for ((y = y0; y <= y1; y += step)); do
    for ((x = x0; x <= x1; x += step)); do
      pixel "$x" "$y"
      ((n += 1, sum += V, sumsq += V * V))
      ((V > BRIGHTEST)) && BRIGHTEST=$V
    done
  done
  MEAN=$((sum / n))
  SPREAD=$(awk -v v="$((sumsq / n - MEAN * MEAN))" 'BEGIN { printf "%d", sqrt(v > 0 ? v : 0) }')
}

# Rows 0-4: the top frame strip, five lines each of one grey over the whole
# width, from the top: dark grey, light grey, grey, near black, grey.
levels=()
for y in 0 1 2 3 4; do
  lo=255 hi=0
  for x in 3 40 120 164 250 326; do
    pixel "$x" "$y"
    ((C <= 24)) || fail "frame strip row $y at column $x is not grey: $R $G $B"
    ((V < lo)) && lo=$V
    ((V > hi)) && hi=$V
  done
  ((hi - lo <= 20)) || fail "frame strip row $y is not one grey over the width: $lo..$hi"
  levels+=($(((lo + hi) / 2)))
done
log "top frame strip rows 0-4: ${levels[*]}"
mapfile -t sorted < <(printf '%s\n' "${levels[@]}" | sort -n)
((sorted[4] - sorted[0] >= 60)) || fail "frame strip rows are nearly equal: ${levels[*]}"
((levels[1] > levels[0] + 30 && levels[1] > levels[2] + 30)) || fail "row 1 is not the light line: ${levels[*]}"
((levels[3] < 40 && levels[3] < levels[2] && levels[3] < levels[4])) || fail "row 3 is not the near-black line: ${levels[*]}"
((levels[4] > levels[2] + 15)) || fail "row 4 is not lighter than row 2: ${levels[*]}"

# Columns 0-4 from row 5: the left frame strip, from the outer edge inwards
# the same greys as the top strip from the top down.
for x in 0 1 2 3 4; do
  pixel "$x" 200
  ((V - levels[x] <= 30 && levels[x] - V <= 30)) \
    || fail "left frame strip column $x is $V, top strip row $x is ${levels[x]}"
done

# Rows 5-135: the bright display picture: light at the top centre, and the
# logo plate with its artwork in the middle (rows 40-120): not flat, with
# the dark-blue emblem in it.
pixel 164 8
top_centre=$V
((top_centre >= 170)) || fail "display picture's top centre is $top_centre, not light"
region_stats 60 40 270 120 3
log "display picture rows 40-120: mean $MEAN, spread $SPREAD; top centre $top_centre"
((SPREAD >= 20)) || fail "display picture rows 40-120 are flat (spread $SPREAD)"
blue=0
for ((y = 40; y <= 120 && !blue; y += 2)); do
  for ((x = 40; x <= 290; x += 2)); do
    pixel "$x" "$y"
    if ((B >= 80 && B > R + 50 && B > G + 30)); then blue=1; break; fi
  done
done
((blue)) || fail "no dark-blue emblem in the display picture"

# From row 320: the control panel, dark grey, with its near-black display
# strip at the top and four light glyphs (rows 364-372 at the panel's
# columns 100-107, 142-149, 182-188, 223-230).
region_stats 2 321 326 385 2
log "control panel rows 321-385: mean $MEAN"
((MEAN <= 100)) || fail "control panel background is not dark (mean grey $MEAN)"
region_stats 10 323 320 338 2
strip=$MEAN
((strip <= 50)) || fail "control panel display strip is not near black (mean grey $strip)"
for columns in 100-107 142-149 182-188 223-230; do
  region_stats "${columns%-*}" 363 "${columns#*-}" 373 1
  ((BRIGHTEST >= 150)) || fail "no light glyph at columns $columns (brightest $BRIGHTEST)"
done
log "control panel: display strip $strip, four light glyphs"

# --- compact and full mode, measured from outside ----------------------------

# Moves the pointer over client point X, Y; the X server has it there when
# this returns, and the program gets the move before any later click.
point_at() { xdotool mousemove --sync "$((client_x + $1))" "$((client_y + $2))"; }

outer_height() {
  local h top bottom
  h=$(xwininfo_field "$window" Height)
  read -r _ _ top bottom < <(xprop -id "$window" -notype _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')
  echo $((h + top + bottom))
}

# Lights the mode toggle of the panel whose top is at client row PANEL_TOP
# (its hot zone first, then its highlight image) and clicks it.
click_toggle() {
  point_at 120 $(($1 + 50))
  point_at 25 $(($1 + 19))
  point_at 25 $(($1 + 12))
  xdotool click 1
}

# outer_height_is H: the window's outer height is H pixels.
outer_height_is() { (($(outer_height) == $1)); }

click_toggle 320
wait_until 5 outer_height_is 95
h=$(outer_height)
((h == 95)) || fail "compact mode: outer height $h, expected 95"
if [[ -n $screenshot ]]; then
  client_h=$(xwininfo_field "$window" Height)
  import -window root -crop "${CLIENT_W}x${client_h}+${client_x}+${client_y}" +repage "${screenshot%.png}-compact.png"
fi
client_h=$(xwininfo_field "$window" Height)
click_toggle $((client_h - 66))
wait_until 5 outer_height_is 420
h=$(outer_height)
((h == 420)) || fail "full mode: outer height $h, expected 420"
x=$(xwininfo_field "$window" 'Absolute upper-left X')
y=$(xwininfo_field "$window" 'Absolute upper-left Y')
[[ "$x,$y" == "$client_x,$client_y" ]] || fail "the window moved to $x,$y while switching modes"
log "compact mode 95 and full mode 420 pixels high overall, corner kept"

# --- the info window ------------------------------------------------------------

point_at 164 60
xdotool click 1
info=
for _ in $(seq 50); do
  info=$(windows_of "$main_pid" | awk '$2 == "Player" { print $1 }')
  [[ -n $info ]] && xwininfo -id "$info" | grep -q 'Map State: IsViewable' && break
  info=
  sleep 0.1
done
[[ -n $info ]] || fail "no info window \"Player\" after a click on the display picture"
[[ "$(xwininfo_field "$info" Width)x$(xwininfo_field "$info" Height)" == 160x80 ]] \
  || fail "info window's client area is not 160 x 80"
xprop -id "$info" _NET_WM_WINDOW_TYPE | grep -q UTILITY || fail "the info window is not a tool window"
info_x=$(xwininfo_field "$info" 'Absolute upper-left X')
info_y=$(xwininfo_field "$info" 'Absolute upper-left Y')
xdotool mousemove "$((info_x + 60))" "$((info_y + 30))" click 1
info_gone() { ! xwininfo -id "$info" 2>/dev/null | grep -q 'Map State: IsViewable'; }
wait_until 5 info_gone
xwininfo -id "$info" | grep -q 'Map State: IsViewable' && fail "a click on the info text did not close it"
log "info window shown as a 160 x 80 tool window and closed by its text"

wmctrl -i -c "$window" || fail "wmctrl could not close the window"
wait_for_exit "$main_pid"
((exit_code == 0)) || { cat "$tmp/app.log"; fail "exit code $exit_code after the close box, expected 0"; }
log "closed by the close box: exit code 0"

# --- case 2: no start-up sound: the fatal error box, exit code 1 -------------

log "case 2: lumetra without its start-up sound"
mkdir -p "$tmp/alone/bin"
cp "$lumetra" "$tmp/alone/bin/lumetra"
start_in_cd "$tmp/alone/bin/lumetra"
error_pid=$app_pid
wait_for_window "$error_pid" "Application Error" "$CAPTION"
count=$(windows_of "$error_pid" | wc -l)
((count == 1)) || { windows_of "$error_pid"; fail "$count windows shown, expected the error box only"; }
log "\"Application Error\" box $window shown, no main window"

# OK is the default button. The key goes through the focus (XTEST), not to
# the box's id: the box is gone before the key is released, and a release
# sent to a vanished window would leave Return held down on the display.
timeout 10 xdotool windowactivate --sync "$window" key Return || fail "could not press Return on the box"
wait_for_exit "$error_pid"
((exit_code == 1)) || { cat "$tmp/app.log"; fail "exit code $exit_code after OK, expected 1"; }
log "OK pressed: exit code 1"

log "PASS"
