#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Lumetra
# need, when they are missing. Safe to run any number of times.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config qt6-base-dev
  # the test programs' linker, five times as fast as the default one
  lld
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libjpeg62-turbo-dev
  # run: decoders, audio output, the command-line tool that makes test media
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-alsa
  gstreamer1.0-tools
  # the faces that stand in for "MS Sans Serif" and "MS Serif", with Cyrillic
  fonts-dejavu-core
  # end-to-end tests and benchmarks: virtual X server, window manager, X tools
  xvfb xauth x11-utils openbox wmctrl xdotool imagemagick
  # the start-up benchmark's window watcher (bench/mapwait.cpp) speaks XCB
  libxcb1-dev
  # install and package checks: desktop entry and metainfo validators, the
  # Debian package's dependency finder
  desktop-file-utils appstream dpkg-dev file lintian
  # the memory check of a scripted session (tests/memcheck)
  valgrind
  # tests that listen: a private sound server with a null sink, its recorder
  pulseaudio pulseaudio-utils
  # the test disc: a FUSE file system that fails and delays reads
  # (tests/support/discfs.py), and the pointer's shape read from X
  fuse3 libfuse2 python3-fusepy libx11-dev libxfixes-dev
  # desktop media controls: a private session bus and a real MPRIS client
  dbus playerctl
  # the CD: the launcher's lint, the disc image writer, a headless Wayland
  # compositor for the XWayland check
  shellcheck xorriso weston
  # Qt's Wayland plugin, so that the XWayland check meets the native client
  # that a Wayland desktop would otherwise get (and the disc carries it)
  qt6-wayland
  # the disc's own player folder: RUNPATHs set relative to the folder; the
  # image mounted as a desktop mounts it, and a minimal Debian to run it in
  patchelf fuseiso mmdebstrap
  # the disc benchmark's kernel-mounted disc: a compressed image of the
  # disc's files that this kernel mounts (it may lack ISO 9660)
  squashfs-tools
  # the disc's start in compressed streams (tools/cd/start-streams.py) and
  # its unpacker, with liblzma linked in; the benchmark's zstd to compare,
  # and a notification service for the first sign of a start
  python3 xz-utils liblzma-dev zstd dunst libglib2.0-bin
  # the Windows program: the cross compiler (its -posix flavour has
  # std::thread), Wine to run it, the resource tools that read its icon and
  # version block; libjpeg-turbo's source is unpacked with dpkg-source
  # (dpkg-dev, above)
  g++-mingw-w64-x86-64-posix wine wine64 icoutils
)

log() { printf '[setup] %s\n' "$*"; }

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
