#!/bin/sh
# Rebuilds the asset generator and remakes everything under assets/: the
# skin pictures, the application icon and the start-up chime.
#
#   tools/regenerate-assets.sh [BUILD_DIR]
#
# The generator is configured on its own (tools/ is a complete CMake project),
# so this works before the rest of the player builds; it needs Qt 6 Gui and
# libjpeg. Without BUILD_DIR it builds in a temporary folder and removes it.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ge 1 ]; then
    build=$1
else
    build=$(mktemp -d)
    trap 'rm -rf "$build"' EXIT
fi

cmake -S "$repo/tools" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target lumetra_skingen -j2
"$build/lumetra_skingen" "$repo/assets"
