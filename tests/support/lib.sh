# shellcheck shell=bash
# What the test scripts share: their messages, each line led by the
# script's own tag. Sourced after the script has set log_tag.

# The scripts read and write Cyrillic names, captions and D-Bus strings, so
# they run in a UTF-8 locale whatever their caller's is (none, in a plain
# container or a cron job); C.UTF-8 is on every Debian. Messages stay
# untranslated.
export LC_ALL=C.UTF-8
unset LANGUAGE

log() { printf '[%s] %s\n' "${log_tag:?}" "$*"; }
# A failure that ends the script.
fail() {
  printf '[%s] FAIL: %s\n' "${log_tag:?}" "$*"
  exit 1
}
# A failure counted in `failures`, for a script that checks on and exits
# with the count.
count_failure() {
  printf '[%s] FAIL: %s\n' "${log_tag:?}" "$*"
  failures=$((failures + 1))
}

# wait_until SECONDS COMMAND...: runs COMMAND every tenth of a second until
# it succeeds; returns 1 when SECONDS pass first.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
