#!/usr/bin/env bash
# On a Wayland session the program goes through XWayland: a window that
# places itself and measures its frame needs X11. Here a headless weston
# stands for the session's compositor beside the X display (DISPLAY, with
# openbox), and Qt's Wayland plugin is installed:
#   1. WAYLAND_DISPLAY and XDG_SESSION_TYPE=wayland set, QT_QPA_PLATFORM not:
#      lumetra speaks no Wayland at all, maps its window on the X display
#      with a 329 x 386 client area and its outer corner at 390, 166, and
#      its compact mode is 95 pixels high overall;
#   2. QT_QPA_PLATFORM=wayland set by the user: lumetra is a Wayland client;
#   3. no X display reachable: lumetra still starts, as a Wayland client.
#
# Usage: wayland_e2e.sh LUMETRA
# Exits 77 (skipped) when there is no DISPLAY.
set -uo pipefail

readonly SKIPPED=77
readonly CAPTION='Lumetra {П.\CD}'
readonly CLIENT_W=329 CLIENT_H=386
readonly OUTER_X=390 OUTER_Y=166
readonly WAIT_SECONDS=30
readonly SOCKET=lumetra-test

lumetra=${1:?usage: wayland_e2e.sh LUMETRA}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/support/display.sh
source "$here/../support/display.sh"

log_tag=wayland
# shellcheck source=tests/support/lib.sh
source "$here/../support/lib.sh"

if [[ -z ${DISPLAY:-} ]]; then
  log "SKIP: no DISPLAY (scripts/test.sh starts a virtual X server)"
  exit $SKIPPED
fi
for tool in weston openbox xprop xwininfo wmctrl xdotool gst-launch-1.0; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh test"
done
lumetra=$(realpath "$lumetra")

tmp=$(mktemp -d)
wm_pid=
weston_pid=
app_pid=
stop() { if [[ -n $1 ]]; then kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; fi; }
cleanup() {
  stop "$app_pid"
  stop "$wm_pid"
  stop "$weston_pid"
  release_display
  rm -rf "$tmp"
}
trap cleanup EXIT
hold_display "$tmp/holder.out" || fail "cannot open display $DISPLAY"

ensure_window_manager "$tmp/openbox.log" || fail "openbox did not start"

# --- the Wayland compositor ---------------------------------------------------

mkdir -p "$tmp/runtime" "$tmp/cd/player" "$tmp/cd/Lumetra"
chmod 700 "$tmp/runtime"
export XDG_RUNTIME_DIR=$tmp/runtime
weston --backend=headless-backend.so --socket="$SOCKET" --idle-time=0 --no-config \
  >"$tmp/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 200); do
  [[ -S $XDG_RUNTIME_DIR/$SOCKET ]] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.05
done
[[ -S $XDG_RUNTIME_DIR/$SOCKET ]] || { cat "$tmp/weston.log"; fail "weston did not start"; }
log "headless weston on $SOCKET beside X display $DISPLAY"

gst-launch-1.0 -q audiotestsrc num-buffers=10 samplesperbuffer=4410 \
  ! audio/x-raw,rate=44100,channels=1 ! lamemp3enc ! filesink location="$tmp/cd/Lumetra/tone.mp3" \
  || fail "could not make the test track"

# start ENV...: lumetra in the CD's player folder on a Wayland session, with
# the Wayland library's protocol log on; sets app_pid.
start() {
  (cd "$tmp/cd/player" && exec env -u QT_QPA_PLATFORM "$@" WAYLAND_DISPLAY="$SOCKET" \
    XDG_SESSION_TYPE=wayland WAYLAND_DEBUG=client "$lumetra") >"$tmp/app.log" 2>&1 &
  app_pid=$!
}

# The X window of the running lumetra with the caption, if any.
x_window() {
  wmctrl -lp | while read -r id _ pid _ title; do
    if [[ $pid == "$app_pid" && $title == "$CAPTION" ]] && xwininfo -id "$id" | grep -q IsViewable; then
      echo "$id"
    fi
  done
}

# Waits until lumetra has created its window as a Wayland client.
wait_for_wayland_window() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  while ((SECONDS < deadline)); do
    kill -0 "$app_pid" 2>/dev/null || { cat "$tmp/app.log"; fail "lumetra ended"; }
    grep -qF "set_title(\"$CAPTION\")" "$tmp/app.log" && return
    sleep 0.1
  done
  tail -n 20 "$tmp/app.log"
  fail "lumetra made no Wayland window within $WAIT_SECONDS s"
}

xwininfo_field() { xwininfo -id "$1" | sed -n "s/^ *$2: *//p"; }
# Frame extents: left, right, top, bottom.
frame() { xprop -id "$1" -notype _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g'; }

# --- case 1: a Wayland session, QT_QPA_PLATFORM not set ---------------------

log "case 1: Wayland session, no QT_QPA_PLATFORM"
start
window=
deadline=$((SECONDS + WAIT_SECONDS))
while [[ -z $window ]] && ((SECONDS < deadline)); do
  kill -0 "$app_pid" 2>/dev/null || { cat "$tmp/app.log"; fail "lumetra ended"; }
  window=$(x_window)
  [[ -n $window ]] || sleep 0.1
done
[[ -n $window ]] || { tail -n 20 "$tmp/app.log"; fail "no X window \"$CAPTION\": lumetra did not use the X11 platform"; }
grep -q 'wl_display' "$tmp/app.log" && { tail -n 20 "$tmp/app.log"; fail "lumetra also spoke to the Wayland compositor"; }
log "window $window on the X display, no Wayland connection"

width=$(xwininfo_field "$window" Width)
height=$(xwininfo_field "$window" Height)
[[ "$width x $height" == "$CLIENT_W x $CLIENT_H" ]] || fail "client area is $width x $height"
client_x=$(xwininfo_field "$window" 'Absolute upper-left X')
client_y=$(xwininfo_field "$window" 'Absolute upper-left Y')
read -r frame_left _ frame_top _ < <(frame "$window")
outer_x=$((client_x - frame_left)) outer_y=$((client_y - frame_top))
[[ "$outer_x,$outer_y" == "$OUTER_X,$OUTER_Y" ]] \
  || fail "outer top-left corner at $outer_x,$outer_y, expected $OUTER_X,$OUTER_Y"
log "client area $width x $height, outer corner $outer_x,$outer_y"

# The mode toggle of the control panel (its hot zone first, then its
# highlight image), as in the window test.
point_at() { xdotool mousemove --sync "$((client_x + $1))" "$((client_y + $2))"; }
point_at 120 370
point_at 25 339
point_at 25 332
xdotool click 1
outer_height() {
  local top bottom
  read -r _ _ top bottom < <(frame "$window")
  echo $(($(xwininfo_field "$window" Height) + top + bottom))
}
outer_height_is() { (($(outer_height) == $1)); }
wait_until 5 outer_height_is 95
outer_h=$(outer_height)
((outer_h == 95)) || fail "compact mode: outer height $outer_h, expected 95"
log "compact mode 95 pixels high overall"
stop "$app_pid"
app_pid=

# --- case 2: the user's QT_QPA_PLATFORM wins -------------------------------

log "case 2: QT_QPA_PLATFORM=wayland set by the user"
start QT_QPA_PLATFORM=wayland
wait_for_wayland_window
[[ -z $(x_window) ]] || fail "lumetra mapped an X window though the user chose Wayland"
log "a Wayland window, no X window"
stop "$app_pid"
app_pid=

# --- case 3: no X display: Wayland after all ------------------------------

log "case 3: no X display reachable"
start -u DISPLAY
wait_for_wayland_window
log "a Wayland window"
stop "$app_pid"
app_pid=

log "PASS"
