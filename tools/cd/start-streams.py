#!/usr/bin/env python3
"""The start set of the disc's player folder, packed for a slow drive.

    start-streams.py PLAYER_DIR START_LIST UNPACK

START_LIST names the files a start reads (paths under PLAYER_DIR, one a
line). They go into compressed streams in PLAYER_DIR/start/, which the
disc's unpacker (UNPACK, copied to start/unpack) reads into a memory folder
before the player starts (tools/cd/autorun.sh):

  main.tar.xz     every file that any start needs
  SONAME.tar.xz   each library that a start needs only where the host lacks
                  it: the common libraries a desktop holds, and what only
                  their disc copies need
  MANIFEST.xz     the streams, each library's needs, what the folder's files
                  need of the libraries a host may hold (symbol versions, or
                  symbols where a library has none), what the disc's copies
                  of the libraries those need provide, and the files left on
                  the disc

PLAYER_DIR/STARTSET then lists what autorun.sh and the unpacker read, in the
order they read it; tools/make-cd.sh lays those files out first on the disc,
one after another. Needs readelf, tar and xz.
"""
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# The common libraries that the host may hold itself. None of them draws
# text or pixels: the text stack (fontconfig, FreeType, HarfBuzz,
# Graphite), the image codecs (libpng, libjpeg), xcb-image's pixel
# conversions and GL stay the disc's, so that the window is the same
# pixels everywhere. The libraries that only their disc copies need go with
# them, and may be the host's too. Each group in the order its streams lie
# on the disc: those that even a minimal system holds last, so that where
# it leaves them unread, no gap is passed over.
HOSTABLE = [
    r"libX11\.so\.6|libX11-xcb\.so\.1|libXau\.so\.6|libXdmcp\.so\.6|libXcursor\.so\.1|libXfixes\.so\.3"
    r"|libXrender\.so\.1|libICE\.so\.6|libSM\.so\.6"
    r"|libxcb(-(randr|render|shape|shm|sync|xfixes|xkb|icccm|keysyms|util))?\.so\.[0-9]+",
    r"lib(glib|gobject|gio|gmodule)-2\.0\.so\.0",
    r"libpulse\.so\.0",
    r"libdbus-1\.so\.3",
    r"libexpat\.so\.1",
    r"libstdc\+\+\.so\.6|libgcc_s\.so\.1",
    r"libz\.so\.1",
    r"libsystemd\.so\.0",
]
# What a minimal Debian holds (its package manager's and util-linux's
# libraries): their streams lie last, whichever library needs them.
MINIMAL = re.compile(r"lib(stdc\+\+|gcc_s|z|systemd|lz4|gcrypt|gpg-error|cap|uuid|mount|blkid|selinux|pcre2-8|lzma|zstd)\.so\.[0-9.]+")
# Loaded with dlopen by the first, so not among its needs.
DLOPENED = {"libX11.so.6": ["libXcursor.so.1"]}
GLIBC = re.compile(r"^(ld-linux.*|lib(c|m|dl|pthread|rt|resolv|util|anl|mvec|BrokenLocale)\.so.*|libnss_.*)$")


def readelf(*arguments):
    return subprocess.run(["readelf", "-W", *arguments], check=True, capture_output=True, text=True).stdout


def is_elf(path):
    with open(path, "rb") as file:
        return file.read(4) == b"\x7fELF"


def needs_of(path):
    return [n for n in re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", readelf("-d", path)) if not GLIBC.match(n)]


def symbols_of(path):
    """The defined and the undefined dynamic symbols, without versions."""
    defined, undefined = set(), set()
    for line in readelf("--dyn-syms", path).splitlines():
        fields = line.split()
        if len(fields) < 8 or not fields[0].rstrip(":").isdigit():
            continue
        name = fields[7].split("@")[0]
        (undefined if fields[6] == "UND" else defined).add(name)
    return defined, undefined


def version_definitions(path):
    text = readelf("-V", path)
    section = text.split("Version definition section", 1)
    if len(section) < 2:
        return set()
    section = section[1].split("Version needs section", 1)[0]
    return {name for flags, name in re.findall(r"Flags: (\S+)\s+Index: \d+\s+Cnt: \d+\s+Name: (\S+)", section)
            if flags != "BASE"}


def version_needs(path):
    """{soname: {version}} that a file needs."""
    needs, current = {}, None
    text = readelf("-V", path)
    if "Version needs section" not in text:
        return needs
    for line in text.split("Version needs section", 1)[1].splitlines():
        file = re.search(r"File: (\S+)", line)
        name = re.search(r"Name: (\S+)", line)
        if file:
            current = needs.setdefault(file.group(1), set())
        elif name and current is not None:
            current.add(name.group(1))
    return needs


def group_of(soname):
    for index, pattern in enumerate(HOSTABLE):
        if re.fullmatch(pattern, soname):
            return index
    return None


def disc_entries(folder, in_set, relative=""):
    """The paths left on the disc: a folder with no file of the set in it as one."""
    entries = []
    for name in sorted(os.listdir(os.path.join(folder, relative) if relative else folder)):
        path = f"{relative}/{name}" if relative else name
        full = os.path.join(folder, path)
        if path in ("start", "STARTSET", "GLIBC"):
            continue
        if os.path.isdir(full) and not os.path.islink(full):
            if any(p.startswith(path + "/") for p in in_set):
                entries += disc_entries(folder, in_set, path)
            else:
                entries.append(path)
        elif path not in in_set:
            entries.append(path)
    return entries


# The main stream in blocks of this size, which the unpacker decodes a
# block a thread: each block costs about 60 KB of the stream (what the ones
# before it hold is not in its dictionary), and a start from the page cache
# waits for the largest.
MAIN_BLOCK = 8 << 20


def pack(folder, files, out, block=None):
    """A ustar archive of the files, each folder before what it holds, in xz at its best: with
    the x86 code filter, which takes a tenth off the libraries; in one block, or in blocks of
    `block` bytes that name their sizes, each with a dictionary of its size."""
    members, seen = [], set()
    for path in files:
        parts = path.split("/")
        for depth in range(1, len(parts)):
            parent = "/".join(parts[:depth])
            if parent not in seen:
                seen.add(parent)
                members.append(parent)
        members.append(path)
    tar = subprocess.Popen(["tar", "-C", folder, "--format=ustar", "--owner=0", "--group=0", "--numeric-owner",
                            "--no-recursion", "-cf", "-", "--", *members], stdout=subprocess.PIPE)
    with open(out, "wb") as sink:
        blocks = [f"--lzma2=preset=9e,dict={block}", "-T2", f"--block-size={block}"] if block else ["--lzma2=preset=9e", "-T1"]
        xz = subprocess.run(["xz", "--x86", *blocks, "--check=crc64", "-c"], stdin=tar.stdout, stdout=sink)
    tar.stdout.close()
    if tar.wait() != 0 or xz.returncode != 0:
        sys.exit(f"start-streams: could not pack {out}")


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: start-streams.py PLAYER_DIR START_LIST UNPACK")
    folder, start_list, unpack = sys.argv[1:]
    with open(start_list) as file:
        in_set = [line.strip() for line in file if line.strip()]
    in_set_names = set(in_set)
    libraries = {p.split("/")[-1]: p for p in in_set if re.fullmatch(r"lib/[^/]+\.so[.0-9]*", p)}
    elf_files = []
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            relative = os.path.relpath(path, folder)
            if not relative.startswith("start/") and not os.path.islink(path) and is_elf(path):
                elf_files.append(relative)

    with ThreadPoolExecutor(max_workers=8) as pool:
        needs = dict(zip(elf_files, pool.map(lambda p: needs_of(os.path.join(folder, p)), elf_files)))
        symbols = dict(zip(elf_files, pool.map(lambda p: symbols_of(os.path.join(folder, p)), elf_files)))
        versions_needed = dict(zip(elf_files, pool.map(lambda p: version_needs(os.path.join(folder, p)), elf_files)))
    for soname, loaded in DLOPENED.items():
        if soname in libraries:
            needs[libraries[soname]] = needs[libraries[soname]] + [n for n in loaded if n in libraries]

    # What every start needs: the files of the set that are no libraries,
    # and what they need through libraries that no host is asked for.
    library_paths = set(libraries.values())
    roots = [p for p in in_set if p not in library_paths]
    always, pending = set(roots), [n for p in roots if p in needs for n in needs[p]]
    root_needs = sorted({n for p in roots if p in needs for n in needs[p] if n in libraries})
    while pending:
        soname = pending.pop()
        if soname not in libraries or group_of(soname) is not None or libraries[soname] in always:
            continue
        always.add(libraries[soname])
        pending += needs.get(libraries[soname], [])
    conditional = sorted((s for s, p in libraries.items() if p not in always),
                         key=lambda s: (group_of(s) if group_of(s) is not None else len(HOSTABLE), s))
    # A library only its parents need lies after its last parent.
    ordered = [s for s in conditional if group_of(s) is not None]
    for _ in range(len(conditional)):
        for soname in conditional:
            parents = [i for i, s in enumerate(ordered) if soname in needs.get(libraries[s], [])]
            if soname not in ordered and parents:
                ordered.insert(parents[-1] + 1, soname)
    ordered += [s for s in conditional if s not in ordered]
    ordered = [s for s in ordered if not MINIMAL.fullmatch(s)] + [s for s in ordered if MINIMAL.fullmatch(s)]

    start = os.path.join(folder, "start")
    os.makedirs(start, exist_ok=True)
    jobs = [([p for p in in_set if p in always], os.path.join(start, "main.tar.xz"), MAIN_BLOCK)]
    jobs += [([libraries[s]], os.path.join(start, s + ".tar.xz"), None) for s in ordered]
    with ThreadPoolExecutor(max_workers=6) as pool:
        list(pool.map(lambda job: pack(folder, *job), jobs))

    hostable = [s for s in libraries if libraries[s] not in always]
    # The libraries whose disc copies a host's copy of a common library may take.
    taken_by_hostable = {n for s in hostable for n in needs.get(libraries[s], []) if n in libraries}
    lines = ["# The disc's start: written by tools/cd/start-streams.py, read by start/unpack.",
             "stream main.tar.xz"]
    for soname in sorted(libraries, key=lambda s: (libraries[s] not in always, ordered.index(s) if s in ordered else 0, s)):
        path = libraries[soname]
        stream = "main.tar.xz" if path in always else soname + ".tar.xz"
        lines.append(f"lib {soname} {stream} {int(path not in always)}")
    lines += [f"needs - {n}" for n in root_needs]
    for soname, path in sorted(libraries.items()):
        lines += [f"needs {soname} {n}" for n in sorted(set(needs.get(path, []))) if n in libraries]
    for soname in sorted(hostable):
        path = os.path.join(folder, libraries[soname])
        defined = version_definitions(path)
        if defined:
            wanted = set().union(*(v.get(soname, set()) for v in versions_needed.values()))
            lines += [f"version {soname} {v}" for v in sorted(wanted)]
        else:
            own = symbols[libraries[soname]][0]
            wanted = set().union(*(symbols[p][1] for p in elf_files if soname in needs.get(p, [])
                                   or soname in DLOPENED.get(p.split("/")[-1], [])))
            lines += [f"symbol {soname} {s}" for s in sorted(wanted & own)]
    for soname in sorted(taken_by_hostable):
        path = os.path.join(folder, libraries[soname])
        defined = version_definitions(path)
        if defined:
            lines += [f"provides-version {soname} {v}" for v in sorted(defined)]
        else:
            lines += [f"provides {soname} {s}" for s in sorted(symbols[libraries[soname]][0])]
    lines += [f"disc {p}" for p in disc_entries(folder, in_set_names)]
    with open(os.path.join(start, "MANIFEST.xz"), "wb") as file:
        subprocess.run(["xz", "-9e", "-c"], input=("\n".join(lines) + "\n").encode(), stdout=file, check=True)
    subprocess.run(["install", "-m", "0755", unpack, os.path.join(start, "unpack")], check=True)
    subprocess.run(["strip", os.path.join(start, "unpack")], check=True)

    # What a start from the disc reads, in the order it reads it on a
    # desktop that holds the common libraries: ICU's data, which the player
    # maps from the disc as it starts, right after what every start needs,
    # so that the drive goes on reading there; then the streams of the
    # libraries a host may hold, which such a desktop passes by.
    icu_data = sorted(p for p in os.listdir(os.path.join(folder, "lib"))
                      if p.startswith("libicudata.so") and not os.path.islink(os.path.join(folder, "lib", p)))
    with open(os.path.join(folder, "STARTSET"), "w") as file:
        file.write("GLIBC\nstart/unpack\nstart/MANIFEST.xz\nstart/main.tar.xz\n")
        file.writelines(f"lib/{p}\n" for p in icu_data)
        file.writelines(f"start/{s}.tar.xz\n" for s in ordered)
    always_bytes = os.path.getsize(jobs[0][1])
    print(f"[player] the start set: {len(in_set)} files in {len(jobs)} streams; "
          f"{always_bytes / 1e6:.1f} MB always, {sum(os.path.getsize(j[1]) for j in jobs[1:]) / 1e6:.1f} MB "
          f"where the host lacks the libraries")


if __name__ == "__main__":
    main()
