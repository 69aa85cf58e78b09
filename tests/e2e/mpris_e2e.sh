#!/usr/bin/env bash
# End-to-end test of the desktop's media controls: the real program on a
# session bus of this test's own (dbus-daemon), on a real X display with
# openbox, driven by playerctl as a desktop's media keys would drive it.
# One table of steps; after each, `playerctl status` and `playerctl
# metadata` must tell what the window shows: the bright display picture
# while the track plays on, the dimmed one after Pause and Stop, and the
# Play/Pause slot offering Play or Pause. Before any track is chosen no
# command but Next changes anything; choosing is a pointer click on the
# track list; Next and Previous go along the list. A tagged track shows its
# tags and its cover; seeking, the volume and OpenUri work as playerctl
# uses them; Quit over the bus ends the program with exit code 0.
#
# Usage: mpris_e2e.sh LUMETRA TAGGED_MP3
# Exits 77 (skipped) when there is no DISPLAY.
set -uo pipefail

readonly SKIPPED=77
readonly CAPTION='Lumetra {П.\CD}'
readonly WAIT_SECONDS=15
readonly BUS_NAME=org.mpris.MediaPlayer2.lumetra

lumetra=${1:?usage: mpris_e2e.sh LUMETRA TAGGED_MP3}
tagged=${2:?usage: mpris_e2e.sh LUMETRA TAGGED_MP3}
# shellcheck source=tests/support/display.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/display.sh"

log_tag=mpris-e2e
# shellcheck source=tests/support/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

if [[ -z ${DISPLAY:-} ]]; then
  log "SKIP: no DISPLAY (scripts/test.sh starts a virtual X server)"
  exit $SKIPPED
fi
for tool in dbus-daemon dbus-send playerctl xprop xwininfo wmctrl xdotool import convert compare openbox \
            gst-launch-1.0; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh test"
done
[[ -x $lumetra ]] || fail "no executable at $lumetra"
[[ -f $tagged && -f $tagged.cover.png ]] || fail "no tagged track at $tagged"
lumetra=$(realpath "$lumetra")

tmp=$(mktemp -d)
wm_pid='' bus_pid='' app_pid=''
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
  [[ -n $wm_pid ]] && { kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; }
  [[ -n $bus_pid ]] && { kill "$bus_pid" 2>/dev/null; wait "$bus_pid" 2>/dev/null; }
  release_display
  rm -rf "$tmp"
}
trap cleanup EXIT
hold_display "$tmp/holder.out" || fail "cannot open display $DISPLAY"

# --- a window manager, a session bus, a CD folder -----------------------------

ensure_window_manager "$tmp/openbox.log" || fail "openbox did not start"

# The daemon writes its address to descriptor 3 once it listens.
dbus-daemon --session --nofork --print-address=3 3>"$tmp/bus" 2>"$tmp/bus.log" &
bus_pid=$!
for _ in $(seq 100); do [[ -s $tmp/bus ]] && break; sleep 0.05; done
[[ -s $tmp/bus ]] || { cat "$tmp/bus.log"; fail "dbus-daemon did not start"; }
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$tmp/bus")
export DBUS_SESSION_BUS_ADDRESS
log "private session bus, dbus-daemon $bus_pid"

# Twenty seconds: long enough that the track never ends during the table.
mkdir -p "$tmp/cd/player" "$tmp/cd/Lumetra" "$tmp/runtime"
chmod 700 "$tmp/runtime"
gst-launch-1.0 -q audiotestsrc num-buffers=200 samplesperbuffer=4410 \
  ! audio/x-raw,rate=44100,channels=1 ! lamemp3enc target=bitrate bitrate=32 cbr=true ! xingmux \
  ! filesink location="$tmp/cd/Lumetra/tone.mp3" \
  || fail "could not make the test track"
track_url="file://$(realpath "$tmp/cd/Lumetra/tone.mp3")"
# Listed second: Cyrillic names sort after Latin ones.
cp "$tagged" "$tmp/cd/Lumetra/вітер.mp3"
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$tmp/runtime" XDG_CACHE_HOME="$tmp/cache"

# --- helpers -------------------------------------------------------------------

pctl() { playerctl --player=lumetra "$@" 2>/dev/null; }

# Waits until `playerctl status` says STATUS; fails after WAIT_SECONDS.
wait_status() {
  local deadline=$((SECONDS + WAIT_SECONDS)) status
  while ((SECONDS < deadline)); do
    status=$(pctl status)
    [[ $status == "$1" ]] && return
    sleep 0.05
  done
  fail "$2: playerctl status is \"$status\", expected \"$1\""
}

# The client area as raw pixels in $tmp/client.rgb.
client_shot() {
  import -window root "$tmp/root.png" || fail "screenshot failed"
  convert "$tmp/root.png" -crop "329x386+${client_x}+${client_y}" +repage "$tmp/client.png"
}

# Mean grey of the display picture's middle: the bright picture or the
# dimmed one (about 200 and 167).
display_grey() {
  convert "$tmp/client.png" -crop 300x100+10+30 +repage -colorspace gray -format '%[fx:int(mean*255)]' info:
}

# The Play/Pause slot: "play" while it shows the Play glyph as before any
# choice, "pause" while the unlit Pause glyph covers it.
slot_glyph() {
  local differing
  convert "$tmp/client.png" -crop 19x19+136+359 +repage "$tmp/slot.png"
  differing=$(compare -metric AE -fuzz 15% "$tmp/slot.png" "$tmp/slot-play.png" null: 2>&1)
  if ((${differing%%.*} <= 8)); then echo play; else echo pause; fi
}

# What the window shows: "bright play", "dim pause"...
window_look() {
  local grey
  client_shot
  grey=$(display_grey)
  if ((grey >= bright_grey - 8)); then printf 'bright '; elif ((grey <= bright_grey - 20)); then printf 'dim '
  else printf 'grey%s ' "$grey"; fi
  slot_glyph
}

# Waits up to 5 s for the window to show LOOK (the paint follows the command).
expect_look() {
  local look
  for _ in $(seq 50); do
    look=$(window_look)
    [[ $look == "$1" ]] && return
    sleep 0.1
  done
  fail "$2: the window shows \"$look\", expected \"$1\""
}

position_s() { pctl position | cut -d. -f1; }

# --- start ---------------------------------------------------------------------

(cd "$tmp/cd/player" && exec "$lumetra") >"$tmp/app.log" 2>&1 &
app_pid=$!
window=
for _ in $(seq $((WAIT_SECONDS * 10))); do
  kill -0 "$app_pid" 2>/dev/null || { cat "$tmp/app.log"; fail "lumetra ended at start"; }
  window=$(wmctrl -lp | awk -v pid="$app_pid" '$3 == pid { print $1; exit }')
  [[ -n $window ]] && xwininfo -id "$window" | grep -q 'Map State: IsViewable' && break
  window=
  sleep 0.1
done
[[ -n $window ]] || fail "no main window"
client_x=$(xwininfo -id "$window" | sed -n 's/^ *Absolute upper-left X: *//p')
client_y=$(xwininfo -id "$window" | sed -n 's/^ *Absolute upper-left Y: *//p')
for _ in $(seq $((WAIT_SECONDS * 10))); do
  [[ $(playerctl --list-all 2>/dev/null) == *lumetra* ]] && break
  sleep 0.1
done
[[ $(playerctl --list-all 2>/dev/null) == lumetra ]] || fail "no player \"lumetra\" on the bus: $(playerctl --list-all 2>&1)"
identity=$(dbus-send --session --print-reply --dest=$BUS_NAME /org/mpris/MediaPlayer2 \
  org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2 string:Identity | sed -n 's/.*string "\(.*\)"/\1/p')
[[ $identity == "$CAPTION" ]] || fail "Identity is \"$identity\""
log "window $window, player \"lumetra\" ($BUS_NAME), identity \"$identity\""

sleep 0.5 # the first paint
client_shot
bright_grey=$(display_grey)
convert "$tmp/client.png" -crop 19x19+136+359 +repage "$tmp/slot-play.png"
((bright_grey >= 185)) || fail "display picture at start is not the bright one (grey $bright_grey)"

# --- the table -----------------------------------------------------------------
# step | playerctl status after it | what the window shows after it | the title

steps=(
  "play|Stopped|bright play|"
  "pause|Stopped|bright play|"
  "play-pause|Stopped|bright play|"
  "stop|Stopped|bright play|"
  "previous|Stopped|bright play|"
  "choose|Playing|bright pause|tone"
  "play-pause|Paused|dim play|tone"
  "play-pause|Playing|bright pause|tone"
  "stop|Stopped|dim play|tone"
  "play|Playing|bright pause|tone"
  "next|Playing|bright pause|Пісня про вітер"
  "next|Playing|bright pause|Пісня про вітер"
  "previous|Playing|bright pause|tone"
)

chosen=0 last_title=
declare -A method=([play]=Play [pause]=Pause [play-pause]=PlayPause [stop]=Stop [next]=Next [previous]=Previous)
for row in "${steps[@]}"; do
  IFS='|' read -r step status look title <<<"$row"
  if [[ $step == choose ]]; then
    # The first entry of the track list, as the user clicks it.
    xdotool mousemove "$((client_x + 60))" "$((client_y + 143))" click 1
    chosen=1
  else
    # playerctl asks the Can… properties first and sends nothing while
    # they say no (before any choice; Next at the list's end); the bare
    # call that follows must change nothing either.
    pctl "$step"
    if ((!chosen)) || [[ $step == next && $title == "$last_title" ]]; then
      dbus-send --session --print-reply --dest=$BUS_NAME /org/mpris/MediaPlayer2 \
        "org.mpris.MediaPlayer2.Player.${method[$step]}" >/dev/null || fail "$step: the call failed"
    fi
  fi
  last_title=$title
  wait_status "$status" "$step"
  if ((chosen)); then
    for _ in $(seq 100); do [[ $(pctl metadata xesam:title) == "$title" ]] && break; sleep 0.05; done
    shown=$(pctl metadata xesam:title)
    [[ $shown == "$title" ]] || fail "$step: title \"$shown\", expected \"$title\""
  fi
  expect_look "$look" "$step"
  if [[ $title == tone ]]; then
    url=$(pctl metadata xesam:url)
    [[ $url == "$track_url" ]] || fail "$step: url \"$url\", expected \"$track_url\""
    length=$(pctl metadata mpris:length)
    ((length > 19500000 && length < 20500000)) || fail "$step: length $length µs, expected about 20 s"
    [[ -z $(pctl metadata xesam:artist) ]] || fail "$step: an artist for a track without tags"
  elif ((chosen)); then
    # The tagged track: what its tags say, and its cover as a file.
    artists=$(pctl metadata xesam:artist)
    [[ $artists == "Оксана Тон, The Sine Band" ]] || fail "$step: artists \"$artists\""
    album=$(pctl metadata xesam:album)
    [[ $album == "Степові тони" ]] || fail "$step: album \"$album\""
    number=$(pctl metadata xesam:trackNumber)
    [[ $number == 7 ]] || fail "$step: track number \"$number\""
    art=$(pctl metadata mpris:artUrl)
    [[ $art == "file://$tmp/cache/lumetra/covers/"* ]] || fail "$step: cover at \"$art\""
    cmp -s "${art#file://}" "$tagged.cover.png" || fail "$step: the cover's copy differs from the picture in the file"
  else
    pctl metadata >/dev/null && fail "$step: metadata before any choice: $(pctl metadata)"
  fi
  log "$step: status $status, window shows \"$look\""
done

# --- seeking -------------------------------------------------------------------

# A seek bar moves the open track: playerctl sets the position with the
# track's id (SetPosition) and moves by an offset (Seek); the track plays on
# from there and the window keeps its look.
can_seek=$(dbus-send --session --print-reply --dest=$BUS_NAME /org/mpris/MediaPlayer2 \
  org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:CanSeek | sed -n 's/.*boolean //p')
[[ $can_seek == true ]] || fail "CanSeek is \"$can_seek\" while a track plays"
pctl position 12 || fail "playerctl position 12 failed"
position=$(position_s)
((position >= 12 && position < 19)) || fail "position ${position} s after playerctl position 12"
pctl position 3- || fail "playerctl position 3- failed"
position=$(position_s)
((position >= 9 && position < 12)) || fail "position ${position} s after 3 s back from 12 s"
wait_status Playing "seek"
expect_look "bright pause" "seek"
log "seek: to 12 s, then 3 s back: at ${position} s, playing, the window as before"

# --- volume and OpenUri --------------------------------------------------------

pctl volume 0.3 || fail "playerctl volume 0.3 failed"
volume=$(pctl volume)
[[ $volume == 0.3* || $volume == 0.29* ]] || fail "volume reads \"$volume\" after 0.3"
pctl volume 1.5
volume=$(pctl volume)
[[ $volume == 1* ]] || fail "volume reads \"$volume\" after 1.5, expected 1"
log "volume: 0.3 and 1.5 read back as 0.3 and 1"

playerctl --player=lumetra open "file://$(realpath "$tmp/cd/Lumetra/вітер.mp3")" || fail "playerctl open failed"
for _ in $(seq 100); do [[ $(pctl metadata xesam:title) == "Пісня про вітер" ]] && break; sleep 0.05; done
[[ $(pctl metadata xesam:title) == "Пісня про вітер" ]] || fail "open: title \"$(pctl metadata xesam:title)\""
wait_status Playing "open"
refusal=$(dbus-send --session --print-reply --dest=$BUS_NAME /org/mpris/MediaPlayer2 \
  org.mpris.MediaPlayer2.Player.OpenUri string:"file://$lumetra" 2>&1) && fail "OpenUri of the program itself was taken"
[[ $refusal == *org.freedesktop.DBus.Error.InvalidArgs* ]] || fail "OpenUri outside the folder: \"$refusal\""
log "open: a listed track plays, a file outside the folder is refused"

# --- quit ----------------------------------------------------------------------

# playerctl has no quit command; the desktop's Quit is this call.
dbus-send --session --print-reply --dest=$BUS_NAME /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Quit >/dev/null \
  || fail "Quit failed"
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "lumetra still runs 10 s after Quit"
wait "$app_pid"
code=$?
app_pid=
((code == 0)) || { cat "$tmp/app.log"; fail "exit code $code after Quit, expected 0"; }
log "Quit: exit code 0"
log "PASS"
