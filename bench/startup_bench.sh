#!/usr/bin/env bash
# Start-up, memory and idle benchmark of the player next to its floors: a
# bare Qt 6 window (bench_floor_window; with "tick" it also runs an empty
# 100 ms timer, the idle floor of the progress timer) and that window with
# one playbin made before it is shown (bench_floor_playbin); a third, the
# window with a playbin that opens the start-up sound before it is shown and
# then plays it to its end, shows what GStreamer alone costs of what the
# player must do before its window appears; a fourth, that window drawing
# one line of text in the track list's font, shows what Qt's text stack
# alone costs. All run interleaved, one after the other in each round, on a
# virtual X server of its own with openbox, so that a busy machine slows all
# of them alike. Prints each figure's median over RUNS rounds (default 7,
# after one warm-up round) and its ratio to the floor, then the cost of a
# progress tick (bench_tick).
#
#   start-up   exec to the mapping of the first window (bench_mapwait sees
#              the X server's MapNotify; nothing polls)
#   memory     VmRSS 3 s after exec
#   idle       CPU time of all the process's threads over 10 s, and their
#              wake-ups (voluntary context switches) per second, from 4 s
#              after exec: the start-up sound has ended and nothing is
#              chosen; and again after a short track, chosen with the
#              keyboard, has played to its end
#   playing    VmRSS 3 s into a 20 s MP3, next to the playbin floor playing
#              the same file
#
# No sound card or sound server is needed: the automatic audio sink then
# falls back to a silent one, for the player and the floor alike, after
# trying every kind of output. SOUND_SERVER=1 measures the desktop case
# instead: all programs play into a private PulseAudio server with a null
# sink, started by this script and stopped by its pid. SESSION_BUS=1 gives
# them a private session bus (dbus-daemon, stopped by its pid), where the
# player's media controls serve, as on every desktop.
#
# The idle figures of the player are taken after the start-up sound, after
# a track has played to its end, and with a track halted by Pause and then
# by Stop; the wake-ups of its threads in the last round are listed by
# thread name (the sound server client's own threads among them).
#
# Usage: startup_bench.sh LUMETRA [RUNS [EARLIER_LUMETRA]]
# IDLE_SECONDS=N shortens the idle spans. An earlier build of the program,
# when given, is measured in the same rounds, to compare a change.
# The floors, bench_mapwait and bench_tick are taken from LUMETRA's folder.
set -euo pipefail

lumetra=$(realpath "${1:?usage: startup_bench.sh LUMETRA [RUNS]}")
runs=${2:-7}
earlier=${3:+$(realpath "$3")}
bin=$(dirname "$lumetra")
floor_window=$bin/bench_floor_window
floor_playbin=$bin/bench_floor_playbin
mapwait=$bin/bench_mapwait
tick=$bin/bench_tick
readonly IDLE_SECONDS=${IDLE_SECONDS:-10}

for tool in Xvfb openbox xdotool wmctrl xprop gst-launch-1.0; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh test" >&2; exit 1; }
done
for program in "$floor_window" "$floor_playbin" "$mapwait"; do
  [[ -x $program ]] || { echo "$program is missing: build the bench_startup target" >&2; exit 1; }
done

# shellcheck source=tests/support/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/xvfb.sh"
tmp=$(mktemp -d)
pids=()
cleanup() {
  stop_pids
  rm -rf "$tmp"
}
trap cleanup EXIT

# A display of our own, with a window manager.
start_desktop "$tmp" || { echo "Xvfb did not start" >&2; exit 1; }

if [[ ${SOUND_SERVER:-0} == 1 ]]; then
  for tool in pulseaudio pactl; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh test" >&2; exit 1; }
  done
  # shellcheck source=scripts/soundserver.sh
  source "$(dirname "${BASH_SOURCE[0]}")/../scripts/soundserver.sh"
  mkdir -p "$tmp/pulse"
  printf 'autospawn = no\n' >"$tmp/pulse/client.conf"
  start_sound_server "$tmp/pulse" bench || { cat "$tmp/pulse/log" >&2; echo "pulseaudio did not start" >&2; exit 1; }
  pids+=("$sound_server_pid")
  export PULSE_SERVER=$sound_server PULSE_CLIENTCONFIG=$tmp/pulse/client.conf
  sound_output="a private PulseAudio server, null sink"
else
  sound_output="no sound card or server"
fi

if [[ ${SESSION_BUS:-0} == 1 ]]; then
  command -v dbus-daemon >/dev/null || { echo "dbus-daemon is missing: run scripts/setup.sh test" >&2; exit 1; }
  dbus-daemon --session --nofork --print-address=3 3>"$tmp/bus" 2>"$tmp/bus.log" &
  pids+=($!)
  for _ in $(seq 100); do [[ -s $tmp/bus ]] && break; sleep 0.05; done
  [[ -s $tmp/bus ]] || { cat "$tmp/bus.log" >&2; echo "dbus-daemon did not start" >&2; exit 1; }
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$tmp/bus")
  export DBUS_SESSION_BUS_ADDRESS
  session_bus="a private session bus"
else
  unset DBUS_SESSION_BUS_ADDRESS
  session_bus="no session bus"
fi

# CD folders: one with a short track (played to its end for the idle
# figure), one with a 20 s track (for the memory while playing).
make_mp3() { # FILE TENTHS_OF_A_SECOND
  gst-launch-1.0 -q audiotestsrc num-buffers="$2" samplesperbuffer=4410 \
    ! audio/x-raw,rate=44100,channels=2 ! lamemp3enc ! xingmux ! filesink location="$1"
}
mkdir -p "$tmp/short/player" "$tmp/short/Lumetra" "$tmp/long/player" "$tmp/long/Lumetra" "$tmp/runtime"
chmod 700 "$tmp/runtime"
make_mp3 "$tmp/short/Lumetra/tone.mp3" 5
make_mp3 "$tmp/long/Lumetra/tone.mp3" 200
startup_sound=$(realpath "$bin/../share/lumetra/startup.wav")
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$tmp/runtime"

# --- one measured process -----------------------------------------------------

# Starts PROGRAM... in FOLDER through bench_mapwait; sets run_pid and
# startup_ms once its window is mapped.
start() { # FOLDER PROGRAM...
  local folder=$1
  shift
  exec {out}< <(cd "$folder" && exec "$mapwait" "$@" 2>"$tmp/app.log")
  pids+=($!)
  mapwait_pid=$!
  local line
  read -r -u "$out" line || { cat "$tmp/app.log" >&2; echo "$* mapped no window" >&2; exit 1; }
  exec {out}<&-
  startup_ms=${line% *}
  run_pid=${line#* }
}

# Closes the program's window as a user would and checks that it ended
# with exit code 0.
finish() {
  local window
  window=$(xdotool search --all --pid "$run_pid" --onlyvisible --name . 2>/dev/null | head -n1) || true
  if [[ -n $window ]]; then wmctrl -i -c "$window"; else kill "$run_pid"; fi
  wait "$mapwait_pid" || { echo "program ended with exit code $?" >&2; exit 1; }
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$run_pid/status"; }

# Sums over the process's threads: CPU nanoseconds, voluntary switches.
cpu_ns() { cat /proc/"$run_pid"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }
switches() {
  cat /proc/"$run_pid"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }'
}

# Each thread's name and voluntary switches, a line each.
thread_switches() {
  local task
  for task in /proc/"$run_pid"/task/*; do
    awk -v name="$(cat "$task/comm" 2>/dev/null)" '/^voluntary_ctxt_switches/ { print name "\t" $2 }' \
      "$task/status" 2>/dev/null
  done
}

# Sets idle_ms (CPU per 10 s, measured over IDLE_SECONDS), wakeups (per
# second) and by_thread (wake-ups per second of each thread name that woke).
measure_idle() {
  local cpu0 sw0
  cpu0=$(cpu_ns) sw0=$(switches)
  thread_switches >"$tmp/threads0"
  sleep "$IDLE_SECONDS"
  idle_ms=$(awk -v a="$cpu0" -v b="$(cpu_ns)" -v s="$IDLE_SECONDS" 'BEGIN { printf "%.1f", (b - a) / 1e5 / s }')
  wakeups=$(awk -v a="$sw0" -v b="$(switches)" -v s="$IDLE_SECONDS" 'BEGIN { printf "%.1f", (b - a) / s }')
  thread_switches >"$tmp/threads1"
  by_thread=$(awk -F'\t' -v s="$IDLE_SECONDS" 'NR == FNR { a[$1] += $2; next } { b[$1] += $2 }
    END { for (n in b) if (b[n] - a[n] > 0) printf "%s %.1f/s; ", n, (b[n] - a[n]) / s }' \
    "$tmp/threads0" "$tmp/threads1")
}

# Clicks in the program's window at client coordinates X Y.
click_in_window() { # X Y
  local window
  window=$(xdotool search --all --pid "$run_pid" --onlyvisible --name . | head -n1)
  xdotool mousemove --window "$window" "$1" "$2" click 1
}

since_start_sleep() { # SECONDS after exec
  awk -v s="$1" -v m="$startup_ms" 'BEGIN { d = s - m / 1000; if (d > 0) system("sleep " d) }'
}

# Chooses the first track of the list with the keyboard (the list has the
# focus at start), as a user would.
choose_first_track() {
  local window
  window=$(xdotool search --all --pid "$run_pid" --onlyvisible --name . | head -n1)
  xdotool key --window "$window" Down
}

# --- the rounds -----------------------------------------------------------------

declare -A figures
record() { figures[$1]+="$2 "; } # NAME VALUE

# One round: each program started, measured and closed in turn.
round() {
  local name
  for name in window ticking playbin sound text lumetra ${earlier:+earlier}; do
    case $name in
      window) start "$tmp/short/player" "$floor_window" ;;
      ticking) start "$tmp/short/player" "$floor_window" tick ;;
      playbin) start "$tmp/short/player" "$floor_playbin" ;;
      sound) start "$tmp/short/player" "$floor_playbin" "$startup_sound" play ;;
      text) start "$tmp/short/player" "$floor_playbin" "$startup_sound" play text ;;
      lumetra) start "$tmp/short/player" "$lumetra" ;;
      earlier) start "$tmp/short/player" "$earlier" ;;
    esac
    record "start_$name" "$startup_ms"
    since_start_sleep 3
    record "rss_$name" "$(rss_kb)"
    since_start_sleep 4
    measure_idle
    record "idle_$name" "$idle_ms"
    record "wake_$name" "$wakeups"
    if [[ $name == lumetra ]]; then threads_lumetra=$by_thread; fi
    if [[ $name == lumetra || $name == earlier ]]; then
      choose_first_track
      sleep 2
      measure_idle
      record "idle_ended_$name" "$idle_ms"
      record "wake_ended_$name" "$wakeups"
      if [[ $name == lumetra ]]; then threads_ended_lumetra=$by_thread; fi
    fi
    finish
  done
  # The same 20 s file playing, 3 s in.
  start "$tmp/long/player" "$floor_playbin" "$tmp/long/Lumetra/tone.mp3" play
  sleep 3
  record rss_playing_floor "$(rss_kb)"
  finish
  for name in lumetra ${earlier:+earlier}; do
    if [[ $name == lumetra ]]; then start "$tmp/long/player" "$lumetra"; else start "$tmp/long/player" "$earlier"; fi
    choose_first_track
    sleep 3
    record "rss_playing_$name" "$(rss_kb)"
    # Halted mid-way: the Pause slot, then the Stop slot.
    click_in_window 145 369
    sleep 0.5
    measure_idle
    record "idle_paused_$name" "$idle_ms"
    record "wake_paused_$name" "$wakeups"
    click_in_window 185 369
    sleep 0.5
    measure_idle
    record "idle_stopped_$name" "$idle_ms"
    record "wake_stopped_$name" "$wakeups"
    if [[ $name == lumetra ]]; then threads_stopped_lumetra=$by_thread; fi
    finish
  done
}

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
med() { median <<<"${figures[$1]}"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }'; }

echo "warm-up round"
round
unset figures
declare -A figures
for ((i = 1; i <= runs; i++)); do
  round
  echo "round $i done"
done
echo "figures of each round:"
for key in "${!figures[@]}"; do printf '  %-24s %s\n' "$key" "${figures[$key]}"; done | sort

sw=$(med start_window) sp=$(med start_playbin) sl=$(med start_lumetra)
rw=$(med rss_window) rp=$(med rss_playbin) rl=$(med rss_lumetra)
echo
echo "medians of $runs interleaved rounds ($(date -u '+%Y-%m-%d %H:%M UTC'), Xvfb + openbox, $sound_output, $session_bus):"
printf '%-36s %12s %14s %16s %14s\n' program "start-up ms" "memory 3 s kB" "idle CPU ms/10s" "wake-ups/s"
printf '%-36s %12s %14s %16s %14s\n' "bare Qt 6 window" "$sw" "$rw" "$(med idle_window)" "$(med wake_window)"
printf '%-36s %12s %14s %16s %14s\n' "bare window + empty 100 ms timer" "$(med start_ticking)" "$(med rss_ticking)" \
  "$(med idle_ticking)" "$(med wake_ticking)"
printf '%-36s %12s %14s %16s %14s\n' "bare Qt 6 window + one playbin" "$sp" "$rp" "$(med idle_playbin)" "$(med wake_playbin)"
printf '%-36s %12s %14s %16s %14s\n' "window + playbin, start-up sound" "$(med start_sound)" "$(med rss_sound)" \
  "$(med idle_sound)" "$(med wake_sound)"
printf '%-36s %12s %14s %16s %14s\n' "  the same + one line of text" "$(med start_text)" "$(med rss_text)" \
  "$(med idle_text)" "$(med wake_text)"
printf '%-36s %12s %14s %16s %14s\n' "lumetra (start-up sound ended)" "$sl" "$rl" "$(med idle_lumetra)" "$(med wake_lumetra)"
for name in lumetra ${earlier:+earlier}; do
  label=lumetra
  [[ $name == earlier ]] && label="earlier build"
  if [[ $name == earlier ]]; then
    printf '%-36s %12s %14s %16s %14s\n' "earlier build (start-up sound ended)" "$(med start_earlier)" \
      "$(med rss_earlier)" "$(med idle_earlier)" "$(med wake_earlier)"
  fi
  printf '%-36s %12s %14s %16s %14s\n' "$label (a track played to its end)" "" "" "$(med "idle_ended_$name")" \
    "$(med "wake_ended_$name")"
  printf '%-36s %12s %14s %16s %14s\n' "$label (a track paused mid-way)" "" "" "$(med "idle_paused_$name")" \
    "$(med "wake_paused_$name")"
  printf '%-36s %12s %14s %16s %14s\n' "$label (a track stopped)" "" "" "$(med "idle_stopped_$name")" \
    "$(med "wake_stopped_$name")"
done
[[ -n $earlier ]] && echo "memory 3 s into a 20 s MP3, earlier build: $(med rss_playing_earlier) kB"
echo "wake-ups by thread, last round: start-up sound ended: ${threads_lumetra:-none}"
echo "  a track ended: ${threads_ended_lumetra:-none}"
echo "  a track stopped: ${threads_stopped_lumetra:-none}"
echo "start-up: lumetra $(ratio "$sl" "$sw") the bare window (goal 1.3x), $(ratio "$sl" "$sp") the playbin floor"
echo "start-up: lumetra $(ratio "$sl" "$(med start_sound)") the window with a playbin opening the start-up sound (goal 1.05x)"
echo "memory 3 s after start: lumetra $(ratio "$rl" "$rp") the playbin floor (goal 1.2x)," \
  "$(ratio "$rl" "$(med rss_sound)") the one that opened and played the start-up sound (goal 1.1x)," \
  "$(ratio "$rl" "$(med rss_text)") that one drawing a line of text"
[[ -n $earlier ]] && echo "memory 3 s after start: earlier build $(ratio "$(med rss_earlier)" "$(med rss_sound)") the start-up sound floor"
pf=$(med rss_playing_floor) pl=$(med rss_playing_lumetra)
echo "memory 3 s into a 20 s MP3: lumetra $pl kB, playbin floor $pf kB: $(ratio "$pl" "$pf") (goal 1.2x)"

if [[ -x $tick ]]; then
  echo
  (cd "$tmp" && QT_QPA_PLATFORM=offscreen "$tick" 1000 2>/dev/null)
fi
