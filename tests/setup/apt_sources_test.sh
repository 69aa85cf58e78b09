#!/usr/bin/env bash
# scripts/apt-sources.sh on the forms in which a machine's apt sources come:
# the one-line form with options and comments, the deb822 form with an
# inline key and a disabled entry, another vendor's repository beside
# Debian's, and none at all. Each case is an /etc/apt of its own and the
# stanzas the script must print from it.
set -uo pipefail

log_tag=apt-sources
# shellcheck source=tests/support/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
script=$(dirname "${BASH_SOURCE[0]}")/../../scripts/apt-sources.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# expect NAME TYPE RELEASE: runs the script on $tmp/NAME and compares what
# it prints with standard input.
expect() {
  local name=$1 type=$2 release=$3 got
  got=$(APT_SOURCES_ROOT=$tmp/$name APT_SOURCES_CODENAME=bookworm bash "$script" "$type" "$release" 2>&1)
  if [[ $got != "$(cat)" ]]; then
    count_failure "$name ($type $release) printed:"
    printf '%s\n' "$got"
  else
    log "$name ($type $release): as expected"
  fi
}

mkdir -p "$tmp/deb822/sources.list.d"
cat >"$tmp/deb822/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
# a comment between the fields
URIs: http://mirror.invalid/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.invalid/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
expect deb822 deb-src bookworm <<'EXPECTED'
Types: deb-src
Suites: bookworm bookworm-updates
URIs: http://mirror.invalid/debian
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
Suites: bookworm-security
URIs: http://mirror.invalid/debian-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EXPECTED

mkdir -p "$tmp/one-line/sources.list.d"
cat >"$tmp/one-line/sources.list" <<'SOURCES'
# Debian through a proxy, and a vendor's repository
deb [arch=amd64 signed-by=/etc/apt/keys/proxy.gpg] http://proxy.invalid/debian bookworm main contrib # note
deb-src http://proxy.invalid/debian bookworm main
deb http://vendor.invalid/repo stable main
SOURCES
printf 'deb http://proxy.invalid/debian-security bookworm-security main\n' >"$tmp/one-line/sources.list.d/security.list"
expect one-line deb trixie <<'EXPECTED'
Types: deb
Suites: trixie
URIs: http://proxy.invalid/debian
Components: main contrib
Architectures: amd64
Signed-By: /etc/apt/keys/proxy.gpg

Types: deb
Suites: trixie-security
URIs: http://proxy.invalid/debian-security
Components: main
EXPECTED

mkdir -p "$tmp/inline-key/sources.list.d"
cat >"$tmp/inline-key/sources.list.d/local.sources" <<'SOURCES'
Types: deb deb-src
URIs: http://mirror.invalid/debian
Suites: bookworm sid
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGQ=
 -----END PGP PUBLIC KEY BLOCK-----

Enabled: no
Types: deb
URIs: http://disabled.invalid/debian
Suites: bookworm
Components: main

Types: deb-src
URIs: http://sources-only.invalid/debian
Suites: bookworm
Components: main
SOURCES
expect inline-key deb-src bookworm <<'EXPECTED'
Types: deb-src
Suites: bookworm
URIs: http://mirror.invalid/debian
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGQ=
 -----END PGP PUBLIC KEY BLOCK-----
EXPECTED

mkdir -p "$tmp/none/sources.list.d"
printf 'deb http://vendor.invalid/repo stable main\n' >"$tmp/none/sources.list"
expect none deb bookworm <<'EXPECTED'
apt-sources.sh: no enabled deb entry for Debian bookworm in the machine's apt sources
EXPECTED
if APT_SOURCES_ROOT=$tmp/none APT_SOURCES_CODENAME=bookworm bash "$script" deb bookworm >/dev/null 2>&1; then
  count_failure "no entry, and yet exit code 0"
fi

((failures == 0)) || fail "$failures case(s) failed"
log "all cases as expected"
