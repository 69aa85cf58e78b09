# shellcheck shell=bash
# A virtual X server for the test command and for each test that wants a
# display of its own. Sourced.

# start_xvfb FOLDER: starts Xvfb with its log in FOLDER/log, sets
# xvfb_pid and exports DISPLAY; fails (log printed) when it does not
# start. Xvfb chooses a free display number and writes it to descriptor 3.
# It must not reset when its last client leaves: a client that connects
# during the reset is refused, and the window tests start one X tool after
# another. LUMETRA_XVFB_SCREEN sets its size (1280x1024 unless set). The
# caller stops it by its pid.
start_xvfb() {
  local folder=$1
  Xvfb -displayfd 3 -screen 0 "${LUMETRA_XVFB_SCREEN:-1280x1024}x24" -nolisten tcp -noreset 3>"$folder/display" 2>"$folder/log" &
  xvfb_pid=$!
  for _ in $(seq 200); do
    [[ -s $folder/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [[ ! -s $folder/display ]]; then
    cat "$folder/log" >&2
    return 1
  fi
  DISPLAY=":$(head -n1 "$folder/display")"
  export DISPLAY
  # The first key that xdotool sends comes from the server's virtual (XTEST)
  # keyboard, and the core keyboard then takes that device's map: every
  # client is told that the keyboard map changed, and a window manager
  # drops and takes its key bindings again, so that a key pressed meanwhile
  # (Alt+F4 to close a window, say) can go by it unseen. One harmless key
  # now, before any client reads the map, leaves nothing to change later.
  if command -v xdotool >/dev/null; then xdotool key shift || true; fi
}

# start_desktop FOLDER: start_xvfb, then openbox on that display, waiting
# until it serves the display. Both pids are added to the array `pids`,
# which stop_pids ends.
start_desktop() {
  local folder=$1
  start_xvfb "$folder" || return 1
  pids+=("$xvfb_pid")
  openbox >"$folder/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
}

# stop_pids: ends every process in `pids`, the last started first, and
# waits for them.
stop_pids() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
