#!/usr/bin/env bash
# Installs the Debian packages that Lumetra needs, when they are missing.
# Safe to run any number of times.
#
#   scripts/setup.sh [run|disc|test]
#
# Each group holds the one before it:
#   run   (the default) building and running the Linux program: scripts/run.sh
#   disc  and making the disc image: the Windows program, the player folder
#   test  and the test suite and benchmarks: scripts/test.sh
set -euo pipefail

# What building in build/ and running the Linux program need. The build in
# build/ compiles the test programs and benchmarks too, so their headers
# and the tool that makes their media are here as well.
run_packages=(
  # build
  cmake ninja-build g++ pkg-config qt6-base-dev
  # the test programs' linker, five times as fast as the default one
  lld
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libjpeg62-turbo-dev
  # run: decoders, audio output, the command-line tool that makes test media
  # and the demo tracks
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-alsa
  gstreamer1.0-tools
  # the faces that stand in for "MS Sans Serif" and "MS Serif", with Cyrillic
  fonts-dejavu-core
  # the start-up benchmark's window watcher (bench/mapwait.cpp) speaks XCB;
  # the pointer's shape read from X (tests/support/pointershape.cpp)
  libxcb1-dev libx11-dev libxfixes-dev
  # the disc's unpacker (tools/cd/unpack), built with the program, links
  # liblzma in
  liblzma-dev
  # libjpeg-turbo's source for the Windows program is unpacked with
  # dpkg-source wherever the cross compiler is installed (the build makes
  # the Windows program then); the Debian package's dependency finder
  dpkg-dev
)

# Making the disc image (tools/make-cd.sh): the Windows program and the
# disc's own player folder for Linux.
disc_packages=(
  # the Windows program: the cross compiler (its -posix flavour has
  # std::thread); without it the build leaves the Windows program out
  g++-mingw-w64-x86-64-posix
  # Qt's Wayland plugin, which the disc carries, so that the XWayland check
  # meets the native client that a Wayland desktop would otherwise get
  qt6-wayland
  # the player folder's RUNPATHs set relative to the folder; the image writer
  patchelf xorriso
  # the disc's start in compressed streams (tools/cd/start-streams.py)
  python3 xz-utils
)

# The test suite and the benchmarks.
test_packages=(
  # end-to-end tests and benchmarks: virtual X server, window manager, X tools
  xvfb xauth x11-utils openbox wmctrl xdotool imagemagick
  # install and package checks: desktop entry and metainfo validators,
  # Debian's package checker
  desktop-file-utils appstream file lintian
  # the memory check of a scripted session (tests/memcheck); the stacks of a
  # program that a test waited for in vain (tests/listen/desktop.cpp)
  valgrind gdb
  # tests that listen: a private sound server with a null sink, its recorder
  pulseaudio pulseaudio-utils
  # the test disc: a FUSE file system that fails and delays reads
  # (tests/support/discfs.py)
  fuse3 libfuse2 python3-fusepy
  # desktop media controls: a private session bus and a real MPRIS client
  # the accessibility bus a screen reader reads the window from
  dbus playerctl at-spi2-core
  # the CD: the launcher's lint, a headless Wayland compositor for the
  # XWayland check
  shellcheck weston
  # the disc's player tested as a desktop mounts the image, in a minimal
  # Debian
  fuseiso mmdebstrap
  # the disc benchmark's kernel-mounted disc: a compressed image of the
  # disc's files that this kernel mounts (it may lack ISO 9660)
  squashfs-tools
  # the Windows program's tests: Wine to run it, the resource tools that
  # read its icon and version block
  wine wine64 icoutils
  # the disc benchmark's zstd to compare with xz, and a notification service
  # for the first sign of a start from the disc
  zstd dunst libglib2.0-bin
)

log() { printf '[setup] %s\n' "$*"; }

group=${1:-run}
case $group in
  run) packages=("${run_packages[@]}") ;;
  disc) packages=("${run_packages[@]}" "${disc_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${disc_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 [run|disc|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  log "all ${#packages[@]} packages present"
  exit 0
fi

log "missing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { log "not root and no sudo: install them by hand"; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
log "apt-get update"
"${sudo[@]}" apt-get update -q
log "apt-get install ${missing[*]}"
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
log "done"
