#!/usr/bin/env bash
# Installs, builds and starts Lumetra from a demo CD folder:
#   build/demo/player/      the player's folder (the current directory)
#   build/demo/Lumetra/     the tracks, a few synthesised MP3s
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$repo/scripts/build.sh" run

demo=$repo/build/demo
echo "[run] demo CD folder $demo"
mkdir -p "$demo/player" "$demo/Lumetra"
"$repo/tools/make-demo-tracks.sh" "$demo/Lumetra"

[[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]] || echo "[run] warning: no DISPLAY; the window needs an X display" >&2
echo "[run] starting build/bin/lumetra in $demo/player"
cd "$demo/player"
exec ../../bin/lumetra
