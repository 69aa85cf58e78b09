#!/bin/sh
# Desktops offer to run this when the Lumetra CD is inserted (the
# freedesktop convention for the autostart of removable media). It starts
# the installed player in the disc's player/ folder, from where the player
# finds the tracks in ../Lumetra/. Without the player installed it says so.
disc=$(cd -- "$(dirname -- "$0")" && pwd) || exit 1

if command -v lumetra >/dev/null 2>&1; then
    cd -- "$disc/player" || exit 1
    exec lumetra
fi

title='Lumetra'
message='Програвач Lumetra не встановлено. Встановіть пакет lumetra, щоб слухати цей диск.
The Lumetra player is not installed: install the lumetra package to play this disc.'
printf '%s\n' "$message" >&2
if command -v notify-send >/dev/null 2>&1; then
    notify-send --icon=media-optical "$title" "$message" 2>/dev/null
fi
exit 1
