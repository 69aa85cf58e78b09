# shellcheck shell=bash
# A private PulseAudio server with one null sink, for the scripts that play
# sound without a sound card. Sourced; needs pulseaudio and pactl.

# start_sound_server FOLDER SINK: starts the server with its socket in
# FOLDER (0700: anonymous access is then ours only), its log in
# FOLDER/log and a null sink named SINK as the default; sets sound_server
# to its address and sound_server_pid. Fails when the server does not
# answer; the caller stops it by its pid.
start_sound_server() {
  local folder=$1 sink=$2
  chmod 700 "$folder"
  XDG_RUNTIME_DIR=$folder pulseaudio --daemonize=no --system=no --exit-idle-time=-1 -n \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$folder/native" \
    --load="module-null-sink sink_name=$sink" >"$folder/log" 2>&1 &
  sound_server_pid=$!
  sound_server=unix:$folder/native
  for _ in $(seq 100); do
    pactl -s "$sound_server" info >/dev/null 2>&1 && break
    kill -0 "$sound_server_pid" 2>/dev/null || break
    sleep 0.05
  done
  pactl -s "$sound_server" set-default-sink "$sink" 2>/dev/null
}
