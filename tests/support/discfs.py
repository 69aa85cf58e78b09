#!/usr/bin/python3
"""A read-only file system that behaves like a CD drive, for the tests.

It serves the files of a backing folder at a mount point. The file
`.rules` of the backing folder (JSON, read at every opening of a file,
never served)
names how a file misbehaves:

    {"03.mp3": {"delay": 4.0}, "scratched.mp3": {"eio_after": 40000}}

- delay: the first read of each opening answers only after that many
  seconds, as a drive that has spun down does;
- eio_after: every read that reaches past that byte fails with EIO, as a
  scratch does; with eio_until, only reads that reach into the bytes from
  eio_after up to eio_until fail (a scratch in the middle);
- rate and seek: the file is read as a drive reads it, one read at a time,
  at `rate` bytes a second; a read that starts a little further on than
  the last one ended waits while the disc turns there (the gap at the same
  rate), and one anywhere else first waits `seek` seconds, as does a gap
  that would take longer ({"rate": 3600000, "seek": 0.08} is a 24x CD
  drive);
- log: each read is appended to that file as "OFFSET SIZE" (bytes).

Every read opens the backing file by its name again, so a file removed
from the backing folder while it is open fails its next read with EIO, as
a disc taken out of the drive does.

Usage: discfs.py [--cached] BACKING MOUNTPOINT  (runs in the foreground
until it is ended by a signal; unmount with fusermount -u MOUNTPOINT).
Nothing is cached by the kernel, since tests replace files between their
cases, unless --cached: then the kernel keeps what was read and reads
ahead, as it does for a real drive (a disc image read through it).
"""

import errno
import json
import os
import stat
import sys
import threading
import time

import fusepy

RULES = ".rules"


class Disc(fusepy.Operations):
    def __init__(self, backing):
        self.backing = os.path.realpath(backing)
        self.lock = threading.Lock()
        self.handles = {}
        self.next_handle = 1
        # The drive's head: one read at a time, and where the last one ended.
        self.drive = threading.Lock()
        self.head = None

    def _path(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def _rules(self, name):
        try:
            with open(os.path.join(self.backing, RULES), encoding="utf-8") as f:
                return json.load(f).get(name, {})
        except (OSError, ValueError):
            return {}

    def getattr(self, path, fh=None):
        if path == "/" + RULES:
            raise fusepy.FuseOSError(errno.ENOENT)
        try:
            st = os.lstat(self._path(path))
        except OSError as e:
            raise fusepy.FuseOSError(e.errno)
        attrs = {key: getattr(st, key) for key in (
            "st_mode", "st_nlink", "st_size", "st_uid", "st_gid",
            "st_atime", "st_mtime", "st_ctime")}
        # A disc is read-only.
        attrs["st_mode"] &= ~(stat.S_IWUSR | stat.S_IWGRP | stat.S_IWOTH)
        return attrs

    def readdir(self, path, fh):
        try:
            names = os.listdir(self._path(path))
        except OSError as e:
            raise fusepy.FuseOSError(e.errno)
        return [".", ".."] + [n for n in names if not (path == "/" and n == RULES)]

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise fusepy.FuseOSError(errno.EROFS)
        full = self._path(path)
        if not os.path.isfile(full):
            raise fusepy.FuseOSError(errno.ENOENT)
        with self.lock:
            handle = self.next_handle
            self.next_handle += 1
            self.handles[handle] = {"rules": self._rules(path.lstrip("/")), "read": False}
        return handle

    def release(self, path, fh):
        with self.lock:
            self.handles.pop(fh, None)
        return 0

    def read(self, path, size, offset, fh):
        with self.lock:
            handle = self.handles.get(fh, {"rules": {}, "read": True})
            first = not handle["read"]
            handle["read"] = True
        rules = handle["rules"]
        if first and rules.get("delay"):
            time.sleep(float(rules["delay"]))
        bad = rules.get("eio_after")
        good_again = rules.get("eio_until")
        if bad is not None and offset + size > int(bad) and (
                good_again is None or offset < int(good_again)):
            raise fusepy.FuseOSError(errno.EIO)
        if rules.get("log"):
            with open(rules["log"], "a", encoding="utf-8") as log:
                log.write(f"{offset} {size}\n")
        if rules.get("rate"):
            with self.drive:
                self._spin(offset, size, float(rules["rate"]), float(rules.get("seek", 0)))
        try:
            with open(self._path(path), "rb") as f:
                f.seek(offset)
                return f.read(size)
        except OSError:
            raise fusepy.FuseOSError(errno.EIO)

    def _spin(self, offset, size, rate, seek):
        """Takes as long as the drive takes to read there; holds the drive."""
        wait = size / rate
        if self.head is None or offset < self.head:
            wait += seek
        else:
            wait += min(seek, (offset - self.head) / rate)
        self.head = offset + size
        time.sleep(wait)


def main():
    arguments = sys.argv[1:]
    cached = arguments[:1] == ["--cached"]
    if cached:
        arguments = arguments[1:]
    if len(arguments) != 2:
        sys.exit(__doc__)
    fusepy.FUSE(Disc(arguments[0]), arguments[1], foreground=True, ro=True,
                direct_io=not cached, nothreads=False, attr_timeout=0,
                entry_timeout=0, negative_timeout=0)


if __name__ == "__main__":
    main()
