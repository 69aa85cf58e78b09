#!/usr/bin/env bash
# Installs what is missing, then configures and builds Lumetra in build/.
# Used by run.sh and test.sh; GROUP is the group of packages that
# scripts/setup.sh installs first (run unless given: run.sh asks for run,
# test.sh for test). JOBS sets the parallel jobs (default: all cores).
#
#   build.sh [GROUP]
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-$(nproc)}

bash "$repo/scripts/setup.sh" "${1:-run}"
echo "[build] configuring $repo/build"
# shellcheck source=scripts/buildlib.sh
source "$repo/scripts/buildlib.sh"
choose_generator "$repo/build"
cmake -S "$repo" -B "$repo/build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "[build] building with $jobs jobs"
# The Windows program first, timed on its own: its libjpeg once, then its
# cross build (present when the cross compiler is installed).
if cmake --build "$repo/build" --target help 2>/dev/null | grep -qE '(^|\/)lumetra_windows: '; then
  start=$SECONDS
  CMAKE_BUILD_PARALLEL_LEVEL=$jobs cmake --build "$repo/build" --target lumetra_windows -j "$jobs"
  phase_time "Windows build" $((SECONDS - start))
fi
start=$SECONDS
cmake --build "$repo/build" -j "$jobs"
phase_time build $((SECONDS - start))
