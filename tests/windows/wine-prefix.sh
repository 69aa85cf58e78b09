#!/usr/bin/env bash
# The Wine prefix that the tests of the Windows program share: made fresh
# at the start of a test run, ended and removed at its end (the fixture
# wine_prefix of tests/windows/CMakeLists.txt).
#
#   wine-prefix.sh make PREFIX     a new prefix (an old one is removed first)
#   wine-prefix.sh remove PREFIX   ends its Wine processes and removes it
#
# The environment is the one the tests run Wine with: no debug output, and
# no Mono or Gecko installer, no menu entries in the user's home. No display
# is used: making a prefix opens no window.
# Exits 77 (skipped) when Wine is not installed.
set -uo pipefail

readonly SKIPPED=77
action=${1:?usage: wine-prefix.sh make|remove PREFIX}
prefix=${2:?usage: wine-prefix.sh make|remove PREFIX}

log_tag=wine-prefix
# shellcheck source=tests/support/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=
unset DISPLAY WAYLAND_DISPLAY

# Ends every Wine process of the prefix (and only of it), then removes it.
remove_prefix() {
  if [[ -d $prefix ]] && command -v wineserver >/dev/null; then
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
  fi
  rm -rf "$prefix"
}

case $action in
make)
  if ! command -v wine >/dev/null; then
    log "SKIP: Wine is not installed (scripts/setup.sh test installs wine and wine64)"
    exit $SKIPPED
  fi
  for tool in wineboot wineserver; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh test"
  done
  # The program is 64-bit: Debian's wine runs it with wine64 (package wine64).
  [[ -x /usr/lib/wine/wine64 ]] || fail "wine64 is missing: run scripts/setup.sh test"
  remove_prefix
  mkdir -p "$(dirname "$prefix")"
  start=$SECONDS
  log "making $prefix"
  wineboot -i >"$prefix.log" 2>&1 || { cat "$prefix.log"; fail "wineboot -i failed"; }
  # wineboot returns before the prefix's services have written everything.
  wineserver -w
  for file in system.reg user.reg drive_c/windows/system32/kernel32.dll drive_c/windows/system32/winmm.dll; do
    [[ -f $prefix/$file ]] || { cat "$prefix.log"; fail "the prefix has no $file"; }
  done
  rm -f "$prefix.log"
  log "made in $((SECONDS - start)) s, $(du -sh "$prefix" | cut -f1)"
  ;;
remove)
  remove_prefix
  rm -f "$prefix.log"
  [[ ! -e $prefix ]] || fail "$prefix is still there"
  log "removed $prefix"
  ;;
*)
  fail "unknown action $action (make or remove)"
  ;;
esac
