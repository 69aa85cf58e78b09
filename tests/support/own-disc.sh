#!/usr/bin/env bash
# Runs a test with a test disc of its own: a FUSE file system that fails
# reads and answers late as a worn or sleeping CD drive does
# (tests/support/discfs.py), mounted for it and named to it in
# LUMETRA_DISC, and unmounted and stopped by its process id when the test
# ends, however it ends. In that folder, backing/ holds what the disc
# holds (and the .rules of how it misbehaves), Lumetra/ serves it read-only,
# and player/ beside it is where the program starts. Tests that change the
# disc's rules can then run side by side. Without FUSE the test runs as it
# is (and skips what needs the disc). Exits with the test's exit code.
#
#   own-disc.sh COMMAND [ARGUMENT...]
set -uo pipefail

if [[ ! -e /dev/fuse ]] || ! command -v fusermount >/dev/null; then
  exec "$@"
fi

dir=$(mktemp -d)
disc_pid=
stop() {
  if [[ -n $disc_pid ]]; then kill "$disc_pid" 2>/dev/null; wait "$disc_pid" 2>/dev/null; fi
  fusermount -u "$dir/Lumetra" 2>/dev/null
  rm -rf "$dir"
}
trap stop EXIT

mkdir "$dir/backing" "$dir/Lumetra" "$dir/player"
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/discfs.py" "$dir/backing" "$dir/Lumetra" 2>"$dir/log" &
disc_pid=$!
for _ in $(seq 100); do
  mountpoint -q "$dir/Lumetra" && break
  kill -0 "$disc_pid" 2>/dev/null || break
  sleep 0.05
done
if ! mountpoint -q "$dir/Lumetra"; then
  cat "$dir/log" >&2
  echo "own-disc.sh: the test disc was not mounted" >&2
  exit 1
fi
export LUMETRA_DISC=$dir
"$@"
