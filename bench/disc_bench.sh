#!/usr/bin/env bash
# The disc's own player, measured (bench/bench_disc.cpp): the player
# folder's size by component, the start-up from a drive as slow as a 24x CD
# drive with the caches dropped, and the start-up and memory from the
# folder on a warm cache against the installed build. Makes the player
# folder, a disc image of the demo tracks and an installed build (stripped)
# of its own, and runs on a virtual X server of its own with openbox, and,
# for the first sign of a start, a session bus of its own with a
# notification service (dunst) on it; every process it starts is stopped by
# its pid. The bare system is the minimal Debian of the disc's tests
# (BUILD_DIR/rootfs/bookworm, made by the test cd_rootfs), where it is.
#
# Usage: disc_bench.sh BUILD_DIR [RUNS]     (RUNS: 5 unless given)
# Needs root: the image is mounted for every user, the caches are dropped.
set -euo pipefail

build=$(realpath "${1:?usage: disc_bench.sh BUILD_DIR [RUNS]}")
runs=${2:-5}
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
for tool in Xvfb openbox xprop fuseiso xorriso dbus-daemon dunst zstd; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh test" >&2; exit 1; }
done

# shellcheck source=tests/support/xvfb.sh
source "$source_dir/tests/support/xvfb.sh"
tmp=$(mktemp -d)
pids=()
cleanup() {
  stop_pids
  rm -rf "$tmp"
}
trap cleanup EXIT

cmake --build "$build" --target player_folder bench_disc bench_mapwait >&2
sh "$source_dir/tools/make-demo-tracks.sh" "$tmp/tracks" >/dev/null 2>&1
PLAYER_DIR=$build/player WINDOWS_EXE=$build/windows/Lumetra.exe sh "$source_dir/tools/make-cd.sh" "$tmp/tracks" "$tmp/lumetra.iso" >/dev/null 2>&1
cmake --install "$build" --prefix "$tmp/installed" --strip >/dev/null

start_desktop "$tmp" || { echo "Xvfb did not start" >&2; exit 1; }
unset DBUS_SESSION_BUS_ADDRESS
# The notification service, on a bus of its own that only the row of the
# first sign is given.
dbus-daemon --session --nofork --print-address=3 3>"$tmp/bus" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $tmp/bus ]] && break; sleep 0.05; done
export LUMETRA_BENCH_NOTIFY_BUS
LUMETRA_BENCH_NOTIFY_BUS=$(head -n1 "$tmp/bus")
mkdir -p "$tmp/dunst"
DBUS_SESSION_BUS_ADDRESS=$LUMETRA_BENCH_NOTIFY_BUS XDG_CONFIG_HOME=$tmp/dunst dunst >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  DBUS_SESSION_BUS_ADDRESS=$LUMETRA_BENCH_NOTIFY_BUS gdbus call --session --dest=org.freedesktop.DBus \
    --object-path=/org/freedesktop/DBus --method=org.freedesktop.DBus.NameHasOwner org.freedesktop.Notifications \
    2>/dev/null | grep -q true && break
  sleep 0.05
done

echo "bench_disc: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $runs runs"
"$build/bin/bench_disc" "$tmp/lumetra.iso" "$build/player" "$tmp/installed/bin/lumetra" "$tmp/tracks" "$runs" \
  "$build/rootfs/bookworm"
