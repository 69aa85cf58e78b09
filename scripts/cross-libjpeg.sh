#!/usr/bin/env bash
# libjpeg-turbo for the Windows program: Debian's own source package, with
# Debian's patches, cross-built with cmake/mingw-w64-x86_64.cmake as a static
# library into BUILD_DIR/windows-deps/ (include/, lib/libjpeg.a). Kept there
# between builds: when it is there, nothing is done. Remove that folder to
# build it again (after a change of the toolchain file, say).
#
#   cross-libjpeg.sh BUILD_DIR
#
# The source is fetched with apt-get through a sources list, state and cache
# of its own under BUILD_DIR/windows-deps-work/ (removed at the end): the
# sources are the machine's own deb entries turned into deb-src
# (scripts/apt-sources.sh), so that the same mirror or proxy serves them,
# while the system's package lists stay as they are, and no root is needed. It needs dpkg-source (dpkg-dev) and the mingw-w64
# compilers (scripts/setup.sh disc installs both).
#
# Plain C, no SIMD: the assembly needs nasm, and the program decodes only
# its few small skin pictures, once at start-up.
set -euo pipefail

readonly release=bookworm

build=${1:?usage: cross-libjpeg.sh BUILD_DIR}
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "$build"
build=$(cd "$build" && pwd)
deps=$build/windows-deps
work=$build/windows-deps-work
stamp=$deps/libjpeg-turbo.version

log() { printf '[libjpeg] %s\n' "$*"; }
fail() {
  log "FAIL: $*"
  exit 1
}

if [[ -f $stamp && -f $deps/lib/libjpeg.a && -f $deps/include/jpeglib.h ]]; then
  log "libjpeg-turbo $(cat "$stamp") is there already in $deps"
  exit 0
fi

for tool in apt-get dpkg-source cmake x86_64-w64-mingw32-gcc-posix; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh disc"
done

start=$SECONDS
rm -rf "$deps" "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/apt/sources.list.d" "$work/apt/preferences.d" \
  "$work/apt/state/lists/partial" "$work/apt/cache/archives/partial" "$work/source"
bash "$repo/scripts/apt-sources.sh" deb-src "$release" >"$work/apt/sources.list.d/debian.sources" ||
  fail "no Debian $release source entries could be made from the machine's apt sources"
touch "$work/apt/sources.list"
apt_options=(
  -o "Dir::Etc::SourceList=$work/apt/sources.list"
  -o "Dir::Etc::SourceParts=$work/apt/sources.list.d"
  -o "Dir::Etc::Preferences=$work/apt/preferences"
  -o "Dir::Etc::PreferencesParts=$work/apt/preferences.d"
  -o "Dir::State=$work/apt/state"
  -o "Dir::Cache=$work/apt/cache"
)
# As root, apt downloads as its own user _apt, which must be able to write
# where the files go.
if [[ $(id -u) -eq 0 ]] && id _apt >/dev/null 2>&1; then
  chmod 755 "$work"
  chown -R _apt "$work/apt" "$work/source"
fi

log "fetching the source package list of Debian $release (the machine's own sources)"
apt-get "${apt_options[@]}" -q update >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get update failed"; }
log "fetching and unpacking libjpeg-turbo's source (apt-get source)"
(cd "$work/source" && apt-get "${apt_options[@]}" -q source libjpeg-turbo) >>"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get source libjpeg-turbo failed"; }
dsc=$(find "$work/source" -maxdepth 1 -name 'libjpeg-turbo_*.dsc' | head -n 1)
source_dir=$(find "$work/source" -mindepth 1 -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
[[ -n $dsc && -n $source_dir && -f $source_dir/CMakeLists.txt ]] || fail "no unpacked source in $work/source"
version=$(sed -n 's/^Version: //p' "$dsc")
log "libjpeg-turbo $version from $(basename "$dsc")"

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
log "configuring for x86_64-w64-mingw32 (static, no TurboJPEG API, no SIMD)"
cmake -S "$source_dir" -B "$work/build" "${generator[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$deps" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF \
  >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "configuring libjpeg-turbo failed"; }
log "building (CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-default})"
cmake --build "$work/build" >>"$work/build.log" 2>&1 || { tail -n 60 "$work/build.log"; fail "building libjpeg-turbo failed"; }
cmake --install "$work/build" >>"$work/build.log" 2>&1 || { tail -n 30 "$work/build.log"; fail "installing libjpeg-turbo failed"; }
[[ -f $deps/lib/libjpeg.a && -f $deps/include/jpeglib.h ]] || fail "no lib/libjpeg.a or include/jpeglib.h in $deps"
# Last, so that an interrupted run is done again.
printf '%s\n' "$version" >"$stamp"
log "installed into $deps in $((SECONDS - start)) s"
