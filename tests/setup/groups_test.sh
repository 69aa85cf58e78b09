#!/usr/bin/env bash
# scripts/setup.sh's groups, with stand-ins for dpkg-query and apt-get on
# PATH, so that nothing is installed: what each group asks apt-get for
# when nothing is installed, what `test` asks for where the run group is
# there already, the message where everything is, and a group it does not
# know.
set -uo pipefail

log_tag=setup-groups
# shellcheck source=tests/support/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
script=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/setup.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# The stand-ins: dpkg-query answers from $tmp/installed, apt-get writes the
# names it is asked to install into $tmp/apt, and id says root, so that no
# sudo is asked for.
mkdir "$tmp/bin"
cat >"$tmp/bin/dpkg-query" <<'FAKE'
#!/bin/sh
for name; do :; done
grep -qxF -- "$name" "$FAKE_DIR/installed" || exit 1
printf 'install ok installed'
FAKE
cat >"$tmp/bin/apt-get" <<'FAKE'
#!/bin/sh
[ "$1" = install ] || exit 0
shift
for name; do
  case $name in -*) ;; *) printf '%s\n' "$name" >>"$FAKE_DIR/apt" ;; esac
done
FAKE
printf '#!/bin/sh\necho 0\n' >"$tmp/bin/id"
chmod +x "$tmp/bin/"*

# setup GROUP...: runs the script with the stand-ins; its output goes to
# $tmp/out, the names it installed (sorted) to $tmp/asked.
setup() {
  : >"$tmp/apt"
  FAKE_DIR=$tmp PATH=$tmp/bin:$PATH bash "$script" "$@" >"$tmp/out" 2>&1
  local code=$?
  sort "$tmp/apt" >"$tmp/asked"
  return "$code"
}

# asks_for GROUP NAME...: each name is among what GROUP installed.
asks_for() {
  local group=$1 name
  shift
  for name; do
    grep -qxF -- "$name" "$tmp/$group" || count_failure "$group does not install $name"
  done
}
# leaves_out GROUP NAME...: no name is among what GROUP installed.
leaves_out() {
  local group=$1 name
  shift
  for name; do
    if grep -qxF -- "$name" "$tmp/$group"; then count_failure "$group installs $name"; fi
  done
}

: >"$tmp/installed"
for group in "" run disc test; do
  setup $group || count_failure "'${group:-no group}' with nothing installed: exit code $?: $(cat "$tmp/out")"
  cp "$tmp/asked" "$tmp/${group:-default}"
done
cmp -s "$tmp/default" "$tmp/run" || count_failure "no group and run install different packages"

build=(cmake g++ qt6-base-dev libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libjpeg62-turbo-dev
  gstreamer1.0-tools gstreamer1.0-plugins-good fonts-dejavu-core libx11-dev libxfixes-dev libxcb1-dev dpkg-dev)
disc=(g++-mingw-w64-x86-64-posix qt6-wayland patchelf xorriso)
tests=(xvfb openbox pulseaudio valgrind lintian wine wine64 mmdebstrap weston fuseiso shellcheck playerctl)
asks_for run "${build[@]}"
leaves_out run "${disc[@]}" "${tests[@]}"
asks_for disc "${build[@]}" "${disc[@]}"
leaves_out disc "${tests[@]}"
asks_for test "${build[@]}" "${disc[@]}" "${tests[@]}"
for group in run disc; do
  [[ -z $(comm -23 "$tmp/$group" "$tmp/test") ]] || count_failure "$group installs what test does not"
done
log "run installs $(wc -l <"$tmp/run"), disc $(wc -l <"$tmp/disc"), test $(wc -l <"$tmp/test") packages"

# Where the run group is there, test asks only for the rest.
cp "$tmp/run" "$tmp/installed"
setup test || count_failure "test over the run group: exit code $?: $(cat "$tmp/out")"
[[ -z $(comm -12 "$tmp/asked" "$tmp/run") ]] || count_failure "test installs again: $(comm -12 "$tmp/asked" "$tmp/run" | tr '\n' ' ')"
[[ $(comm -13 "$tmp/run" "$tmp/test") == "$(cat "$tmp/asked")" ]] || count_failure "test over the run group installs: $(tr '\n' ' ' <"$tmp/asked")"

# Where everything is, each group says so and installs nothing.
cp "$tmp/test" "$tmp/installed"
for group in run disc test; do
  setup "$group" || count_failure "$group with everything installed: exit code $?"
  expected="[setup] all $(wc -l <"$tmp/$group") packages present"
  [[ $(cat "$tmp/out") == "$expected" ]] || count_failure "$group with everything installed said: $(cat "$tmp/out")"
  [[ ! -s $tmp/asked ]] || count_failure "$group with everything installed installs: $(tr '\n' ' ' <"$tmp/asked")"
done

# A group it does not know: the usage, exit code 2, nothing installed.
: >"$tmp/installed"
setup tests
code=$?
((code == 2)) || count_failure "an unknown group: exit code $code"
grep -q '^usage: .*setup.sh \[run|disc|test\]$' "$tmp/out" || count_failure "an unknown group said: $(cat "$tmp/out")"
[[ ! -s $tmp/asked ]] || count_failure "an unknown group installs: $(tr '\n' ' ' <"$tmp/asked")"

((failures == 0)) || fail "$failures case(s) failed"
log "all cases as expected"
