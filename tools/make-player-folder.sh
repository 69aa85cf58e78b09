#!/usr/bin/env bash
# Lays out the disc's player/ folder: a build of the player that runs on a
# Linux desktop where nothing of its stack is installed, from wherever the
# disc is mounted.
#
#   tools/make-player-folder.sh LUMETRA STARTUP_WAV UNPACK OUT_DIR
#
#   OUT_DIR/bin/lumetra, bin/qt.conf      the program; Qt's plugins at ../plugins
#   OUT_DIR/lib/                          every library it loads but glibc's own
#   OUT_DIR/lib/gstreamer-1.0/            the GStreamer plugins it uses, and no other
#   OUT_DIR/lib/gstreamer-registry.bin    their registry
#   OUT_DIR/libexec/gst-plugin-scanner
#   OUT_DIR/plugins/                      Qt: X11 and Wayland, the icon reader, compose keys
#   OUT_DIR/share/lumetra/startup.wav
#   OUT_DIR/share/fonts/, etc/fonts/fonts.conf   DejaVu, rendered as on the build machine
#   OUT_DIR/licences/                     the copyright file of every package taken from
#   OUT_DIR/GLIBC                         the oldest glibc that runs the folder
#   OUT_DIR/start/                        the files a start reads, in compressed
#                                         streams, and UNPACK, which unpacks them
#   OUT_DIR/STARTSET                      what a start from the disc reads, in order
#
# Every library finds its neighbours through a RUNPATH relative to $ORIGIN,
# so no library of the host's is used in place of the folder's. autorun.sh
# (tools/cd/autorun.sh) sets the environment that points GStreamer and
# fontconfig at the folder. Fails when a library or plugin cannot be
# resolved or loaded from the folder, or when the folder needs a glibc newer
# than GLIBC_FLOOR.
set -euo pipefail

readonly GLIBC_FLOOR=2.36
readonly MULTIARCH=x86_64-linux-gnu
readonly SYSLIB=/usr/lib/$MULTIARCH

# What the player uses, and only that: playbin with its type finding,
# converters and volume; the start-up sound (WAV); MP3 with its ID3 and APE
# tags; the sound server, ALSA, and the automatic sink that the player falls
# back on where neither opens (see src/playback/audiooutput.cpp).
readonly GST_PLUGINS=(
  coreelements playback typefindfunctions audioconvert audioresample volume
  wavparse audioparsers id3demux apetag mpg123
  pulseaudio alsa autodetect
)
# Qt: the X11 platform (and Wayland where there is no XWayland), the reader
# of the window icon, compose keys.
readonly QT_PLUGINS=(
  platforms/libqxcb.so
  platforms/libqwayland-generic.so
  wayland-shell-integration/libxdg-shell.so
  wayland-decoration-client/libbradient.so
  imageformats/libqico.so
  platforminputcontexts/libcomposeplatforminputcontextplugin.so
)
# Loaded with dlopen by a library of the list, so not among anyone's
# NEEDED: libX11 loads the cursor library.
readonly DLOPENED=(libXcursor.so.1)
# "MS Sans Serif" and "MS Serif" are drawn with these (src/app/application.cpp).
readonly FONTS=(DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSerif.ttf)
readonly FONT_DIR=/usr/share/fonts/truetype/dejavu

log() { printf '[player] %s\n' "$*"; }
fail() { printf '[player] FAIL: %s\n' "$*" >&2; exit 1; }

if [[ $# -ne 4 ]]; then
  echo "usage: $0 LUMETRA STARTUP_WAV UNPACK OUT_DIR" >&2
  exit 2
fi
lumetra=$1 startup=$2 unpack=$3 out=$4
here=$(cd -- "$(dirname -- "$0")" && pwd)
for tool in patchelf objdump readelf strip ldd dpkg-query gst-inspect-1.0 python3 tar xz; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh disc"
done
[[ -x $lumetra ]] || fail "no program at $lumetra"
[[ -f $startup ]] || fail "no start-up sound at $startup"
[[ -x $unpack ]] || fail "no unpacker at $unpack"

# glibc's own libraries stay the host's: they come with its dynamic loader.
is_glibc() {
  case ${1##*/} in
    ld-linux*.so* | libc.so* | libm.so* | libdl.so* | libpthread.so* | librt.so* | \
      libresolv.so* | libutil.so* | libanl.so* | libmvec.so* | libnss_*.so* | libBrokenLocale.so*)
      return 0 ;;
  esac
  return 1
}

rm -rf "$out"
mkdir -p "$out"/{bin,lib/gstreamer-1.0,libexec,plugins,share/lumetra,share/fonts,etc/fonts,licences}
out=$(cd "$out" && pwd)

# The ELF files taken, as "SOURCE<TAB>DESTINATION", for the copyright files.
declare -A taken=()
take() {
  local source=$1 dest=$2
  install -m 0755 "$(realpath "$source")" "$dest"
  taken[$dest]=$(realpath "$source")
}

# --- the program, its plugins and the libraries all of them need ------------

take "$lumetra" "$out/bin/lumetra"
take "$SYSLIB/gstreamer1.0/gstreamer-1.0/gst-plugin-scanner" "$out/libexec/gst-plugin-scanner"
for plugin in "${GST_PLUGINS[@]}"; do
  source=$SYSLIB/gstreamer-1.0/libgst$plugin.so
  [[ -f $source ]] || fail "GStreamer plugin $plugin is not installed ($source): run scripts/setup.sh disc"
  take "$source" "$out/lib/gstreamer-1.0/${source##*/}"
done
for plugin in "${QT_PLUGINS[@]}"; do
  source=$SYSLIB/qt6/plugins/$plugin
  [[ -f $source ]] || fail "Qt plugin $plugin is not installed ($source): run scripts/setup.sh disc"
  mkdir -p "$out/plugins/${plugin%/*}"
  take "$source" "$out/plugins/$plugin"
done
for name in "${DLOPENED[@]}"; do
  take "$SYSLIB/$name" "$out/lib/$name"
done

# Every library that ldd resolves for the files taken so far, and for the
# libraries taken, until nothing new comes: the closure by soname.
resolve() {
  ldd "$1" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 } $2 == "=>" && $3 == "not" { print $1, "MISSING" }'
}
pending=("${!taken[@]}")
while ((${#pending[@]})); do
  next=()
  for file in "${pending[@]}"; do
    while read -r soname path; do
      [[ $path != MISSING ]] || fail "${file#"$out"/} needs $soname, which is not installed"
      is_glibc "$soname" && continue
      [[ -e $out/lib/$soname ]] && continue
      take "$path" "$out/lib/$soname"
      next+=("$out/lib/$soname")
    done < <(resolve "$file")
  done
  pending=("${next[@]}")
done

# Stripped, each with a RUNPATH to the folder's lib/.
for file in "${!taken[@]}"; do
  strip --strip-unneeded "$file"
  # shellcheck disable=SC2016 # $ORIGIN is for the dynamic loader
  case $file in
    "$out"/lib/gstreamer-1.0/*) runpath='$ORIGIN/..' ;;
    "$out"/lib/*) runpath='$ORIGIN' ;;
    "$out"/plugins/*/*) runpath='$ORIGIN/../../lib' ;;
    *) runpath='$ORIGIN/../lib' ;;
  esac
  patchelf --set-rpath "$runpath" "$file"
done
log "${#taken[@]} programs, libraries and plugins taken"

# --- files beside them ---------------------------------------------------------

# Qt finds its plugins from the program's folder; without this file it
# would look in the host's Qt.
printf '[Paths]\nPrefix=..\nPlugins=plugins\n' >"$out/bin/qt.conf"
install -m 0644 "$startup" "$out/share/lumetra/startup.wav"
for font in "${FONTS[@]}"; do
  install -m 0644 "$FONT_DIR/$font" "$out/share/fonts/$font"
  taken[$out/share/fonts/$font]=$FONT_DIR/$font
done

# The build machine's rendering of the faces (Debian's defaults: slight
# hinting, grey antialiasing, the default LCD filter), so that text has the
# same width on every desktop; the cache in the user's cache folder (the
# launcher points XDG_CACHE_HOME at a private one where home is not
# writable). Nothing of the host's configuration is read.
cat >"$out/etc/fonts/fonts.conf" <<'EOF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <remap-dir prefix="relative" as-path="/lumetra/share/fonts">../../share/fonts</remap-dir>
  <cachedir prefix="xdg">lumetra/fontconfig</cachedir>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="autohint" mode="assign"><bool>false</bool></edit>
    <edit name="lcdfilter" mode="assign"><const>lcddefault</const></edit>
    <edit name="embeddedbitmap" mode="assign"><bool>true</bool></edit>
  </match>
  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <alias><family>monospace</family><prefer><family>DejaVu Sans</family></prefer></alias>
</fontconfig>
EOF

# --- licences ------------------------------------------------------------------

# Each Debian package a file came from gives its copyright file; the list
# says which file is whose. One query for all (dpkg knows some files by
# their /lib name, some by their /usr/lib name).
declare -A owner=()
sources=()
for source in "${taken[@]}"; do sources+=("$source" "${source#/usr}"); done
while IFS= read -r line; do
  package=${line%%: *} path=${line#*: }
  for package in ${package//,/ }; do owner[/usr${path#/usr}]=${package%%:*}; done
done < <(dpkg-query -S "${sources[@]}" 2>/dev/null)
declare -A packages=()
manifest=$out/licences/FILES
: >"$manifest"
for dest in $(printf '%s\n' "${!taken[@]}" | sort); do
  [[ $dest == "$out/bin/lumetra" ]] && continue
  package=${owner[/usr${taken[$dest]#/usr}]:-}
  [[ -n $package ]] || fail "no Debian package holds ${taken[$dest]}"
  packages[$package]=1
  printf '%s\t%s\n' "${dest#"$out"/}" "$package" >>"$manifest"
done
for package in "${!packages[@]}"; do
  copyright=/usr/share/doc/$package/copyright
  [[ -f $copyright ]] || fail "$package has no copyright file"
  install -m 0644 "$copyright" "$out/licences/$package.copyright"
done
printf 'bin/lumetra\tlumetra\n' >>"$manifest"
install -m 0644 "$here/../assets/debian/copyright" "$out/licences/lumetra.copyright"
log "licences of ${#packages[@]} packages"

# --- checks ------------------------------------------------------------------------

# Every library, from every file, resolves inside the folder or to glibc.
for file in "${!taken[@]}"; do
  [[ $file == *.ttf ]] && continue
  while read -r soname path; do
    is_glibc "$soname" && continue
    [[ $path == "$out"/* ]] || fail "${file#"$out"/} takes $soname from $path, outside the folder"
  done < <(resolve "$file")
done

# The newest glibc version any file asks for.
newest=$(for file in "${!taken[@]}"; do [[ $file == *.ttf ]] || objdump -T "$file"; done \
  | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n1)
if [[ $(printf '%s\n%s\n' "$newest" "$GLIBC_FLOOR" | sort -V | tail -n1) != "$GLIBC_FLOOR" ]]; then
  fail "the folder needs glibc $newest, newer than the floor $GLIBC_FLOOR"
fi
log "needs glibc $newest (floor $GLIBC_FLOOR)"

# Each plugin loads from the folder, with the folder's scanner, into a
# registry of its own: a plugin that does not would leave the player silent.
registry=$(mktemp -d)
trap 'rm -rf "$registry"' EXIT
for plugin in "${GST_PLUGINS[@]}"; do
  env -u GST_PLUGIN_PATH -u GST_PLUGIN_PATH_1_0 \
    GST_PLUGIN_SYSTEM_PATH_1_0="$out/lib/gstreamer-1.0" GST_PLUGIN_SCANNER_1_0="$out/libexec/gst-plugin-scanner" \
    GST_REGISTRY_1_0="$registry/registry.bin" gst-inspect-1.0 "$plugin" >/dev/null 2>"$registry/err" \
    || fail "GStreamer plugin $plugin does not load from the folder: $(cat "$registry/err")"
done
log "all ${#GST_PLUGINS[@]} GStreamer plugins load from the folder"

# The plugin registry, made here once: the disc never changes, so the
# player reads it as it is and never scans its plugins (which would read
# every plugin and its libraries from a slow disc at the first start). The
# plugins are named relative to player/, the player's current directory,
# so the registry holds wherever the disc is mounted.
(cd "$out" && env -u GST_PLUGIN_PATH -u GST_PLUGIN_PATH_1_0 \
  GST_PLUGIN_SYSTEM_PATH_1_0=lib/gstreamer-1.0 GST_PLUGIN_SCANNER_1_0="$out/libexec/gst-plugin-scanner" \
  GST_REGISTRY_1_0="$out/lib/gstreamer-registry.bin" gst-inspect-1.0 >/dev/null 2>"$registry/err") \
  || fail "the plugin registry could not be made: $(cat "$registry/err")"
grep -qx 'lib/gstreamer-1.0/libgstpulseaudio.so' < <(strings "$out/lib/gstreamer-registry.bin") \
  || fail "the plugin registry does not name the plugins relative to the folder"
chmod 0644 "$out/lib/gstreamer-registry.bin"

# --- the start set ---------------------------------------------------------------

# The files a start reads: the program and the libraries the loader maps
# for it, the X11 platform plugin and what it adds, the fonts, the media
# stack's registry, the plugins that open the start-up sound, and the
# sound. A 24x drive reads 3.6 MB a second, so they go on the disc in
# compressed streams that the disc's unpacker reads, each in one pass, into
# a memory folder where the player starts (tools/cd/start-streams.py,
# tools/cd/autorun.sh): one for what every start needs, and one for each
# library that a desktop may hold itself. ICU's data is left out: a start
# reads a few pages of its 31 MB, where it lies on the disc.
readonly START_GST_PLUGINS=(coreelements playback typefindfunctions wavparse audioconvert audioresample volume pulseaudio)
readonly START_LEFT_OUT='^lib/libicudata\.'
declare -A listed=()
physical=$(realpath "$out")
list() {
  local relative=${1#"$physical"/}
  [[ -f $out/$relative && -z ${listed[$relative]:-} ]] || return 0
  [[ $relative =~ $START_LEFT_OUT ]] && return 0
  listed[$relative]=1
}
# A file, then the libraries the loader maps for it that are not listed yet.
list_with_libraries() {
  list "$1"
  while read -r _ path; do
    list "$(realpath -m "$path")"
  done < <(resolve "$1")
}
list "$out/bin/qt.conf"
list_with_libraries "$out/bin/lumetra"
list "$out/etc/fonts/fonts.conf"
for font in "${FONTS[@]}"; do list "$out/share/fonts/$font"; done
list_with_libraries "$out/plugins/platforms/libqxcb.so"
for name in "${DLOPENED[@]}"; do list_with_libraries "$out/lib/$name"; done
# Qt reads the description of every platform plugin, and maps only the one it takes.
list "$out/plugins/platforms/libqwayland-generic.so"
list_with_libraries "$out/plugins/imageformats/libqico.so"
list_with_libraries "$out/plugins/platforminputcontexts/libcomposeplatforminputcontextplugin.so"
list "$out/lib/gstreamer-registry.bin"
for plugin in "${START_GST_PLUGINS[@]}"; do
  list_with_libraries "$out/lib/gstreamer-1.0/libgst$plugin.so"
done
list "$out/share/lumetra/startup.wav"
printf '%s\n' "${!listed[@]}" | LC_ALL=C sort -f >"$registry/start-list"
python3 "$here/cd/start-streams.py" "$out" "$registry/start-list" "$unpack" || fail "the start streams could not be made"
newest=$(objdump -T "$out/start/unpack" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n1)
if [[ $(printf '%s\n%s\n' "$newest" "$GLIBC_FLOOR" | sort -V | tail -n1) != "$GLIBC_FLOOR" ]]; then
  fail "the unpacker needs glibc $newest, newer than the floor $GLIBC_FLOOR"
fi
ldd "$out/start/unpack" | awk '$1 !~ /^(linux-vdso|libc\.so|\/lib64\/ld-linux)/ { bad = bad " " $1 } END { if (bad) { print "the unpacker needs" bad; exit 1 } }' \
  || fail "the unpacker must need nothing of the host's but glibc"

# Written last: the build takes the folder as made only when this is there.
echo "$GLIBC_FLOOR" >"$out/GLIBC"
log "$out: $(du -sh "$out" | cut -f1)"
