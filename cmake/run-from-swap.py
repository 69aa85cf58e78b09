#!/usr/bin/env python3
"""Marks a Windows program to be run from the page file when it is started
from removable media (IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP in its file
header), which the GNU linker has no option for.

    run-from-swap.py PROGRAM.exe
"""
import struct
import sys

REMOVABLE_RUN_FROM_SWAP = 0x0400


def pe_checksum(image, checksum_at):
    """The image's checksum as Windows computes it: 16-bit words added with
    their carries folded in, the checksum field left out, plus the length."""
    total = 0
    data = image + b'\0' * (len(image) % 2)
    for at in range(0, len(data), 2):
        if checksum_at <= at < checksum_at + 4:
            continue
        total += data[at] | data[at + 1] << 8
        total = (total & 0xFFFF) + (total >> 16)
    total = (total & 0xFFFF) + (total >> 16)
    return (total + len(image)) & 0xFFFFFFFF


def main(path):
    with open(path, 'rb') as program:
        image = bytearray(program.read())
    if image[:2] != b'MZ' or len(image) < 0x40:
        sys.exit(f'{path}: not a Windows program')
    header = struct.unpack_from('<I', image, 0x3C)[0]
    if image[header:header + 4] != b'PE\0\0':
        sys.exit(f'{path}: no PE header')
    # The file header follows the signature; its characteristics are its
    # last field, 18 bytes in. The optional header's checksum, 64 bytes
    # into it, is made again where the linker wrote one.
    at = header + 4 + 18
    checksum_at = header + 4 + 20 + 64
    flags = struct.unpack_from('<H', image, at)[0]
    struct.pack_into('<H', image, at, flags | REMOVABLE_RUN_FROM_SWAP)
    if struct.unpack_from('<I', image, checksum_at)[0] != 0:
        struct.pack_into('<I', image, checksum_at, pe_checksum(bytes(image), checksum_at))
    with open(path, 'r+b') as program:
        program.write(image)


if __name__ == '__main__':
    main(sys.argv[1])
