#!/usr/bin/env bash
# Prints the machine's own apt sources for one Debian release, in the
# deb822 form that apt and mmdebstrap read, so that what the build and the
# tests fetch comes through the same mirror or proxy as the machine's own
# packages, and no archive host is written anywhere else.
#
#   apt-sources.sh TYPE RELEASE     TYPE: deb or deb-src
#
# Read: /etc/apt/sources.list and /etc/apt/sources.list.d/*.list (one-line
# form), /etc/apt/sources.list.d/*.sources (deb822 form), as apt reads them
# (APT_SOURCES_ROOT in place of /etc/apt, for the tests). Only the entries
# of the machine's own release are taken: its suite and the suites named
# after it (-updates, -security, -backports...), renamed for RELEASE; an
# entry of another archive (a vendor's repository, say) is left out.
# Disabled entries (Enabled: no) are left out. Each entry keeps its other
# fields (Signed-By, an inline key included, Architectures...). Exits 1,
# saying why, when no entry is left.
set -euo pipefail

type=${1:?usage: apt-sources.sh deb|deb-src RELEASE}
release=${2:?usage: apt-sources.sh deb|deb-src RELEASE}
[[ $type == deb || $type == deb-src ]] || { echo "apt-sources.sh: TYPE is deb or deb-src" >&2; exit 2; }
etc=${APT_SOURCES_ROOT:-/etc/apt}

# The machine's own release: the codename its sources name.
own=${APT_SOURCES_CODENAME:-}
if [[ -z $own && -r /etc/os-release ]]; then
  own=$(. /etc/os-release && printf '%s' "${VERSION_CODENAME:-}")
fi
[[ -n $own ]] || { echo "apt-sources.sh: the machine's Debian release is unknown (/etc/os-release)" >&2; exit 1; }

one_line=()
[[ -f $etc/sources.list ]] && one_line+=("$etc/sources.list")
deb822=()
shopt -s nullglob
one_line+=("$etc"/sources.list.d/*.list)
deb822+=("$etc"/sources.list.d/*.sources)
shopt -u nullglob

# Both forms become deb822 stanzas: the one-line entries first, turned
# into stanzas, then every deb822 file as it stands; a second pass keeps
# what is wanted and renames the suites.
{
  if ((${#one_line[@]})); then
    awk '
      { sub(/#.*/, "") }
      NF < 3 { next }
      $1 != "deb" && $1 != "deb-src" { next }
      {
        kind = $1; options = ""; i = 2
        if ($2 ~ /^\[/) {
          options = $0; sub(/^[^[]*\[/, "", options); sub(/\].*$/, "", options)
          rest = $0; sub(/^[^\]]*\]/, "", rest); n = split(rest, f, " ")
        } else {
          n = 0; for (j = 2; j <= NF; j++) f[++n] = $j
        }
        if (n < 2) next
        printf "Types: %s\nURIs: %s\nSuites: %s\n", kind, f[1], f[2]
        if (n > 2) { printf "Components:"; for (j = 3; j <= n; j++) printf " %s", f[j]; printf "\n" }
        m = split(options, o, " ")
        for (j = 1; j <= m; j++) {
          split(o[j], kv, "=")
          key = kv[1]; value = substr(o[j], length(key) + 2)
          gsub(",", " ", value)
          if (key == "signed-by") printf "Signed-By: %s\n", value
          else if (key == "arch") printf "Architectures: %s\n", value
          else if (key == "trusted") printf "Trusted: %s\n", value
        }
        printf "\n"
      }' "${one_line[@]}"
  fi
  for file in ${deb822[@]+"${deb822[@]}"}; do
    cat "$file"
    printf '\n'
  done
} | awk -v type="$type" -v release="$release" -v own="$own" '
  function flush(   i, n, s, kept, keeps) {
    if (count == 0) return
    keeps = enabled && has_type && uris != ""
    kept = ""
    n = split(suites, s, " ")
    for (i = 1; i <= n; i++) {
      if (s[i] == own || index(s[i], own "-") == 1)
        kept = kept (kept == "" ? "" : " ") release substr(s[i], length(own) + 1)
    }
    if (keeps && kept != "") {
      printf "Types: %s\n", type
      printf "Suites: %s\n", kept
      for (i = 1; i <= count; i++) print lines[i]
      printf "\n"
      wrote++
    }
    count = 0; enabled = 1; has_type = 0; suites = ""; uris = ""
  }
  BEGIN { count = 0; enabled = 1; wrote = 0 }
  /^[ \t]*#/ { next }
  /^[ \t]*$/ { flush(); field = ""; next }
  /^[ \t]/ {
    # A continuation line (an inline key) belongs to the field before it.
    if (field != "types" && field != "suites") lines[++count] = $0
    next
  }
  {
    field = tolower(substr($0, 1, index($0, ":") - 1))
    value = substr($0, index($0, ":") + 1)
    gsub(/^[ \t]+|[ \t]+$/, "", value)
    if (field == "types") { n = split(value, t, " "); for (i = 1; i <= n; i++) if (t[i] == "deb") has_type = 1; next }
    if (field == "suites") { suites = value; next }
    if (field == "enabled") { enabled = tolower(value) != "no"; next }
    if (field == "uris") uris = value
    lines[++count] = $0
  }
  END {
    flush()
    if (wrote == 0) {
      printf "apt-sources.sh: no enabled deb entry for Debian %s in the machine'"'"'s apt sources\n", own > "/dev/stderr"
      exit 1
    }
  }'
