# shellcheck shell=bash
# Sourced by the shell tests that use the X display: a held connection, and
# a window manager when none runs.
#
# Xvfb (unless started with -noreset) resets itself each time its last
# client disconnects, and a client that connects during that reset is
# refused: "cannot open display", or openbox's "Failed to open the display".
# A test that runs X clients one after another (xprop, then openbox, ...),
# or starts right after another test's last client ended, holds one
# connection open of its own, so that the server does not reset under it.

display_holder=

# hold_display SCRATCH_FILE: opens the held connection, retrying while the
# server is resetting; returns non-zero when it cannot connect at all.
hold_display() {
  local attempt
  for attempt in $(seq 40); do
    : >"$1"
    # Waits on a property that nobody sets; xprop prints a line once it
    # has connected and then keeps the connection until it is killed.
    xprop -root -spy _LUMETRA_TEST_HOLD >"$1" 2>&1 &
    display_holder=$!
    for _ in $(seq 40); do
      kill -0 "$display_holder" 2>/dev/null || break
      [[ -s $1 ]] && return 0
      sleep 0.05
    done
    release_display
    ((attempt < 40)) && sleep 0.1
  done
  return 1
}

release_display() {
  if [[ -n $display_holder ]]; then
    kill "$display_holder" 2>/dev/null
    wait "$display_holder" 2>/dev/null
    display_holder=
  fi
  return 0
}

window_manager_runs() {
  local check
  check=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null) || return 1
  [[ $check =~ (0x[0-9a-f]+) ]] && xwininfo -id "${BASH_REMATCH[1]}" >/dev/null 2>&1
}

# ensure_window_manager LOG_FILE: starts openbox when no window manager runs
# on the display and leaves its pid in wm_pid for the caller to stop (empty
# when one ran already); returns non-zero, with openbox's log printed, when
# it does not come up.
wm_pid=
# shellcheck disable=SC2034 # wm_pid is the caller's to stop
ensure_window_manager() {
  window_manager_runs && return 0
  openbox >"$1" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    window_manager_runs && return 0
    sleep 0.05
  done
  cat "$1"
  return 1
}
