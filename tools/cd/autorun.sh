#!/bin/sh
# Desktops offer to run this when the Lumetra CD is inserted (the
# freedesktop convention for the autostart of removable media). It starts
# the player that the disc carries, from a memory folder that holds the
# files of the disc's player/ folder that a start reads, and links the rest,
# with the disc's Lumetra/ beside it, where the player finds the tracks
# (../Lumetra/). Nothing is installed and nothing is written on the disc; the font cache goes to the user's cache
# folder, or to a private folder under /tmp where home cannot be written. Where the
# disc's player cannot run here, it says why (and starts an installed
# player instead when there is one).
# Few programs run before the player, and no subshell: each costs
# milliseconds of the start.
case $0 in
    */*) cd -P -- "${0%/*}" || exit 1 ;;
    *) cd -P . || exit 1 ;;
esac
disc=$PWD
player=$disc/player

# Tells the person at the desktop, whatever this machine has to show it,
# and on the terminal.
tell() {
    printf '%s\n' "$1" >&2
    if command -v notify-send >/dev/null 2>&1; then
        notify-send --icon=media-optical Lumetra "$1" 2>/dev/null && return
    fi
    if command -v zenity >/dev/null 2>&1; then
        zenity --error --title=Lumetra --no-markup --text="$1" 2>/dev/null && return
    fi
    if command -v kdialog >/dev/null 2>&1; then
        kdialog --title Lumetra --error "$1" 2>/dev/null && return
    fi
    if command -v xmessage >/dev/null 2>&1; then
        xmessage -center -title Lumetra "$1" 2>/dev/null
    fi
}

# The installed player, where the disc's cannot run.
installed_or() {
    if command -v lumetra >/dev/null 2>&1; then
        cd -- "$player" && exec lumetra
    fi
    tell "$1"
    exit 1
}

# Whether version $1 is older than version $2 (MAJOR.MINOR).
older() {
    major=${1%%.*} minor=${1#*.} floor_major=${2%%.*} floor_minor=${2#*.}
    minor=${minor%%.*} floor_minor=${floor_minor%%.*}
    [ "$major" -lt "$floor_major" ] || { [ "$major" -eq "$floor_major" ] && [ "$minor" -lt "$floor_minor" ]; }
}

# The options (field 6) or the file system type (field "type") of the
# mount that holds the folder $1 (a physical path), as /proc/self/mountinfo
# gives them; its mount points escape blanks, tabs, newlines and
# backslashes in octal, and the type follows the optional fields' "-".
mount_field() {
    awk -v path="$1" -v field="$2" '
        function unescape(s) {
            gsub(/\\040/, " ", s); gsub(/\\011/, "\t", s); gsub(/\\012/, "\n", s); gsub(/\\134/, "\\", s)
            return s
        }
        {
            point = unescape($5)
            if ((point == "/" || path == point || index(path, point "/") == 1) && length(point) >= longest) {
                longest = length(point)
                if (field == "type") {
                    for (i = 7; i < NF; i++) if ($i == "-") { value = $(i + 1); break }
                } else {
                    value = $field
                }
            }
        }
        END { print value }' /proc/self/mountinfo 2>/dev/null
}

# Whether the folder $1 can be written, made if missing.
writable() {
    [ -d "$1" ] || mkdir -p -- "$1" 2>/dev/null || return 1
    [ -w "$1" ]
}

# Sets cache to the user's cache folder, or to a private one under /tmp:
# ours alone (not a link, not another user's), or a fresh one when that
# name is taken; fails when there is none.
cache_folder() {
    case ${XDG_CACHE_HOME:-} in
        /*) cache=$XDG_CACHE_HOME ;;
        *) cache=${HOME:+$HOME/.cache} ;;
    esac
    if [ -n "$cache" ] && writable "$cache"; then
        return
    fi
    cache=${TMPDIR:-/tmp}/lumetra-cache-$(id -u)
    mkdir -m 0700 -- "$cache" 2>/dev/null
    if [ -d "$cache" ] && [ ! -L "$cache" ] && [ -O "$cache" ] && chmod 0700 -- "$cache" && writable "$cache"; then
        return
    fi
    cache=$(mktemp -d "${TMPDIR:-/tmp}/lumetra-cache.XXXXXX" 2>/dev/null)
}

read -r floor 2>/dev/null <"$player/GLIBC" || floor=2.36
glibc=$(getconf GNU_LIBC_VERSION 2>/dev/null) && glibc=${glibc#glibc }
if [ -z "$glibc" ] || older "$glibc" "$floor"; then
    installed_or "Програвач Lumetra з диска потребує бібліотеки GNU C (glibc) версії $floor або новішої; у цій системі ${glibc:-її немає}. Оновіть систему або слухайте файли з теки Lumetra будь-яким програвачем MP3.
The Lumetra player on this disc needs the GNU C library (glibc) $floor or newer; this system has ${glibc:-none}. Update the system, or play the files in the Lumetra folder with any MP3 player."
fi

# A file that cannot be executed on the disc: a disc mounted noexec, or
# one without the player.
if [ ! -x "$player/bin/lumetra" ]; then
    case ,$(mount_field "$player" 6), in
        *,noexec,*)
            installed_or "Диск змонтовано з параметром noexec, тому програвач Lumetra з нього не запускається. Змонтуйте диск наново без noexec (наприклад, «udisksctl unmount» і «udisksctl mount» або через файловий менеджер) і запустіть autorun.sh ще раз.
The disc is mounted noexec, so the Lumetra player on it cannot run. Mount the disc again without noexec (for example with udisksctl unmount and udisksctl mount, or from the file manager) and run autorun.sh again." ;;
    esac
    installed_or "На цьому диску немає програвача Lumetra.
This disc carries no Lumetra player."
fi

# Shows, where the desktop has a way to, that the player is starting from
# the disc, and prints how the unpacker's watcher takes the notice away
# once the window is up (tools/cd/unpack/watch.h). Where the desktop itself
# shows the start (startup notification), the player's window ends that
# one, and nothing more is shown.
starting_notice() {
    [ -z "${DESKTOP_STARTUP_ID:-}" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || return 0
    text="Програвач Lumetra запускається з диска…
The Lumetra player is starting from the disc…"
    # gdbus only on a session bus that is there: without one it would start one.
    if command -v gdbus >/dev/null 2>&1 &&
        { [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; }; then
        id=$(gdbus call --session --timeout=2 --dest=org.freedesktop.Notifications \
            --object-path=/org/freedesktop/Notifications --method=org.freedesktop.Notifications.Notify \
            Lumetra 0 media-optical Lumetra "$text" '[]' '{}' 60000 2>/dev/null) && {
            id=${id#*uint32 }
            printf 'gdbus:%s' "${id%%,*}"
            return 0
        }
    fi
    if command -v notify-send >/dev/null 2>&1; then
        notify-send --icon=media-optical --expire-time=10000 Lumetra "$text" 2>/dev/null && return 0
    fi
    if command -v zenity >/dev/null 2>&1; then
        zenity --notification --window-icon=media-optical --text="$text" >/dev/null 2>&1 &
        printf 'pid:%s' $!
    elif command -v kdialog >/dev/null 2>&1; then
        kdialog --title Lumetra --passivepopup "$text" 60 >/dev/null 2>&1 &
        printf 'pid:%s' $!
    fi
}

# Nothing of the host's Qt or GStreamer: their plugins and libraries stay
# out, and the plugin registry and font cache are the disc player's own.
unset LD_LIBRARY_PATH QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH \
    GST_PLUGIN_PATH GST_PLUGIN_PATH_1_0 GST_PLUGIN_SYSTEM_PATH GST_PLUGIN_SCANNER GST_REGISTRY \
    FONTCONFIG_PATH FONTCONFIG_SYSROOT
# fontconfig's cache and the covers of the media controls; without any
# cache folder, fontconfig reads the fonts at every start.
if cache_folder; then
    export XDG_CACHE_HOME="$cache"
fi

# From a disc, the files a start reads come in compressed streams
# (player/start/), which the disc's unpacker reads, each in one pass, into
# a memory folder of the user's own where the player then starts; the
# rest of the folder is linked to the disc, and its Lumetra/ beside it. A
# 24x drive reads far fewer bytes so, and in one sweep, where the
# program's own start would have it seek between its libraries hundreds of
# times. The libraries that this host holds itself, good for the player,
# are not read at all. The folder goes once the player has ended. Elsewhere
# than on a disc or a compressed image of one (a copy on a hard disk), and
# where no memory folder can be made, the player starts in place.
run_in=$player
if [ -x "$player/start/unpack" ]; then
    case $(mount_field "$player" type) in
        iso9660 | udf | squashfs | fuse.*)
            notice=$(starting_notice)
            # The unpacker and its manifest lie one after the other on the
            # disc: one read of both, where the program's start would fault
            # its pages in out of order.
            cat -- "$player/start/unpack" "$player/start/MANIFEST.xz" >/dev/null 2>&1
            if folder=$("$player/start/unpack" "$disc" $$ ${notice:+"$notice"}); then
                run_in=$folder
            else
                case $notice in pid:*) kill "${notice#pid:}" 2>/dev/null ;; esac
            fi ;;
    esac
fi
cd -- "$run_in" || exit 1
# The plugins are named relative to player/, the player's current
# directory: a list of absolute paths would split at a ':' in the mount
# path. Their registry comes with them and is only read.
export GST_PLUGIN_SYSTEM_PATH_1_0=lib/gstreamer-1.0
export GST_PLUGIN_SCANNER_1_0="$run_in/libexec/gst-plugin-scanner"
export GST_REGISTRY_1_0="$run_in/lib/gstreamer-registry.bin" GST_REGISTRY_UPDATE=no
export FONTCONFIG_FILE="$run_in/etc/fonts/fonts.conf"
exec ./bin/lumetra
