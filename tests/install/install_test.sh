#!/usr/bin/env bash
# Installs the built program into a temporary prefix and checks what lands
# there: the executable with its start-up sound, the launcher that the
# desktop entry runs, the desktop entry, the metainfo and the icons, each
# validated; then the installed program must start and end like the built
# one (the end-to-end window test, run on it from a CD folder elsewhere),
# and started by the desktop entry from the home folder it must find and
# play a disc made by tools/make-cd.sh. Finally the Debian package: its
# dependencies and its contents, unpacked and started the same way.
#
# Usage: install_test.sh BUILD_DIR
# Exits 77 (skipped) when there is no DISPLAY.
set -uo pipefail

readonly SKIPPED=77
build=${1:?usage: install_test.sh BUILD_DIR}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/support/display.sh
source "$here/../support/display.sh"

log_tag=install
# shellcheck source=tests/support/lib.sh
source "$here/../support/lib.sh"

if [[ -z ${DISPLAY:-} ]]; then
  log "SKIP: no DISPLAY (scripts/test.sh starts a virtual X server)"
  exit $SKIPPED
fi
for tool in desktop-file-validate appstreamcli cpack dpkg-deb lintian; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh test"
done

tmp=$(mktemp -d)
trap 'release_display; rm -rf "$tmp"' EXIT
# The window tests below start and stop openbox and many X clients in turn.
hold_display "$tmp/holder.out" || fail "cannot open display $DISPLAY"
prefix=$tmp/prefix

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "cmake --install failed"; }
expected=(
  bin/lumetra
  bin/lumetra-cd
  share/lumetra/startup.wav
  share/applications/org.lumetra.Player.desktop
  share/metainfo/org.lumetra.Player.metainfo.xml
  share/icons/hicolor/16x16/apps/lumetra.png
  share/icons/hicolor/24x24/apps/lumetra.png
  share/icons/hicolor/32x32/apps/lumetra.png
  share/icons/hicolor/48x48/apps/lumetra.png
  share/icons/hicolor/256x256/apps/lumetra.png
  share/icons/hicolor/scalable/apps/lumetra.svg
  share/man/man1/lumetra.1.gz
  share/man/man1/lumetra-cd.1.gz
  share/doc/lumetra/copyright
  share/doc/lumetra/changelog.gz
)
for file in "${expected[@]}"; do
  [[ -s $prefix/$file ]] || fail "$file was not installed"
done
[[ -x $prefix/bin/lumetra ]] || fail "bin/lumetra is not executable"
[[ -x $prefix/bin/lumetra-cd ]] || fail "bin/lumetra-cd is not executable"
log "all ${#expected[@]} files installed"

desktop-file-validate "$prefix/share/applications/org.lumetra.Player.desktop" || fail "desktop entry is not valid"
appstreamcli validate --no-net "$prefix/share/metainfo/org.lumetra.Player.metainfo.xml" || fail "metainfo is not valid"
log "desktop entry and metainfo valid"

bash "$here/../e2e/window_e2e.sh" "$prefix/bin/lumetra" || fail "the installed program did not start and end as it should"
log "the installed program runs"

bash "$here/desktop_entry_e2e.sh" "$prefix" || fail "the desktop entry did not start the installed program on the disc"
log "the desktop entry starts the installed program on the disc"

(cd "$build" && cpack -G DEB -B "$tmp/package" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log"; fail "cpack failed"; }
deb=$(ls "$tmp"/package/lumetra_*.deb 2>/dev/null | head -n1)
[[ -n $deb ]] || fail "no .deb made"
version=$(dpkg-deb -f "$deb" Version)
[[ $version == 1.0.0.0 ]] || fail "package version is $version, expected 1.0.0.0"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libgstreamer1.0-0 libjpeg62-turbo qt6-qpa-plugins gstreamer1.0-plugins-good; do
  [[ $depends == *"$needed"* ]] || fail "package does not depend on $needed: $depends"
done
log "package $(basename "$deb"): version $version, depends on $depends"
# Debian's checker: no error and no warning.
lintian --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 || { cat "$tmp/lintian.log"; fail "lintian finds fault with the package"; }
log "lintian passes the package"
dpkg-deb -x "$deb" "$tmp/unpacked"
[[ -x $tmp/unpacked/usr/bin/lumetra-cd ]] || fail "the package does not install the launcher"
bash "$here/../e2e/window_e2e.sh" "$tmp/unpacked/usr/bin/lumetra" || fail "the packaged program did not start and end as it should"
bash "$here/desktop_entry_e2e.sh" "$tmp/unpacked/usr" || fail "the packaged desktop entry did not start the program on the disc"
log "PASS"
