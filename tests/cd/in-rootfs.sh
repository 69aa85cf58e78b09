#!/usr/bin/env bash
# Runs the disc's autorun.sh as a desktop would on another machine: inside
# a minimal root file system (make-rootfs.sh), with the disc mounted at a
# path of the test's choosing, the test's X display and sound server, and
# nothing else of this machine. Every step execs the next, so the process
# id stays the one the caller started.
#
# Set by the caller:
#   LUMETRA_ROOTFS      the root file system
#   LUMETRA_DISC_MOUNT  where the disc image is mounted here
#   LUMETRA_DISC_PATH   where the disc appears inside, e.g. "/media/user/LUMETRA"
#   LUMETRA_UID         the user it runs as (0 unless set)
#   LUMETRA_HOME        that user's home inside; LUMETRA_HOME_WRITABLE=0
#                       makes it one the user cannot write
#   DISPLAY, PULSE_SERVER (unix:PATH)
# /tmp and /root inside are fresh for each run.
set -euo pipefail

root=${LUMETRA_ROOTFS:?} mount=${LUMETRA_DISC_MOUNT:?} disc=${LUMETRA_DISC_PATH:?}
uid=${LUMETRA_UID:-0} home=${LUMETRA_HOME:-/root} writable=${LUMETRA_HOME_WRITABLE:-1}
socket=${PULSE_SERVER#unix:}

# shellcheck disable=SC2016 # expanded by the inner shell
exec unshare -m --propagation private -- bash -euo pipefail -c '
root=$1 mount=$2 disc=$3 uid=$4 home=$5 writable=$6 socket=$7
mount --rbind /dev "$root/dev"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
mount -t tmpfs -o mode=0700 tmpfs "$root/root"
mkdir -p "$root/tmp/.X11-unix" "$root/run/test-sound"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
touch "$root/run/test-sound/native"
mount --bind "$socket" "$root/run/test-sound/native"
mkdir -p "$root$disc"
mount --bind "$mount" "$root$disc"
if [[ $home != /root ]]; then
  mkdir -p "$root$home"
  mount -t tmpfs -o mode=0755 tmpfs "$root$home"
  [[ $writable == 0 ]] || chown "$uid:$uid" "$root$home"
fi
[[ $writable != 0 ]] || mount -o remount,ro "$root$home"
exec chroot --userspec="$uid:$uid" "$root" /usr/bin/env -i \
  DISPLAY="$DISPLAY" PULSE_SERVER=unix:/run/test-sound/native HOME="$home" LANG=C.UTF-8 \
  PATH=/usr/local/bin:/usr/bin:/bin \
  /bin/sh -c "cd / && exec \"\$0\"" "$disc/autorun.sh"
' in-rootfs "$root" "$mount" "$disc" "$uid" "$home" "$writable" "$socket"
