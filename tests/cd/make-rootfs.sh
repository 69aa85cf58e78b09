#!/usr/bin/env bash
# A minimal root file system of a Debian release, with nothing of the
# player's stack (no Qt, no GStreamer, no fonts, no X libraries): where the
# disc's player must run as it is. Made once with mmdebstrap and kept in
# the build tree between runs. The packages come through the machine's own
# apt sources (scripts/apt-sources.sh), renamed for RELEASE.
#
#   make-rootfs.sh FOLDER [RELEASE [NAME PACKAGE...]]
#
# RELEASE: bookworm unless given. The root is FOLDER/RELEASE, or
# FOLDER/NAME with the packages named added (a desktop's common libraries).
#
# Exits 77 (skipped) where this machine cannot make or enter one: not root,
# no mount namespaces, or no mmdebstrap (scripts/setup.sh test installs it).
set -uo pipefail

readonly SKIPPED=77
folder=${1:?usage: make-rootfs.sh FOLDER [RELEASE]}
release=${2:-bookworm}
name=${3:-$release}
shift $(($# < 3 ? $# : 3))
include=$(IFS=,; echo "$*")

log_tag=rootfs
# shellcheck source=tests/support/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

if [[ $(id -u) -ne 0 ]]; then
  log "SKIP: needs root to enter a root file system"
  exit $SKIPPED
fi
if ! unshare -m true 2>/dev/null; then
  log "SKIP: no mount namespaces here"
  exit $SKIPPED
fi
command -v mmdebstrap >/dev/null || { log "FAIL: mmdebstrap is missing: run scripts/setup.sh test"; exit 1; }

root=$folder/$name
if [[ -f $root/etc/debian_version && -x $root/bin/sh ]]; then
  log "$root is there already (Debian $(cat "$root/etc/debian_version"))"
  exit 0
fi
rm -rf "$root" "$root.part"
mkdir -p "$folder"
log "making a minimal $release in $root"
sources=$(mktemp --suffix=.sources)
trap 'rm -f "$sources"' EXIT
bash "$(dirname "${BASH_SOURCE[0]}")/../../scripts/apt-sources.sh" deb "$release" >"$sources" ||
  { log "FAIL: no Debian $release entries could be made from the machine's apt sources"; exit 1; }
mmdebstrap --quiet --variant=minbase ${include:+--include="$include"} "$release" "$root.part" "$sources" ||
  { log "FAIL: mmdebstrap failed"; exit 1; }
mv "$root.part" "$root"
log "$root: Debian $(cat "$root/etc/debian_version"), $(du -sh "$root" | cut -f1)"
