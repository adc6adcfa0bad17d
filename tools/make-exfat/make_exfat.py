#!/usr/bin/env python3
"""Writes an empty exFAT file system into an image file, for tests on a file system without swaps, hard
links, symbolic links or permissions (mounted with exfat-fuse through a loop device).

Usage: make_exfat.py IMAGE [MEGABYTES]

One FAT, 4 KiB clusters, an allocation bitmap, an up-case table of the ASCII letters and an empty root
folder, in the layout exFAT has; the image is MEGABYTES (16) long.
"""
import struct
import sys

SECTOR = 512
SPC_SHIFT = 3  # 4 KiB clusters
CLUSTER = SECTOR << SPC_SHIFT


def boot_checksum(sectors):
    total = 0
    for i, byte in enumerate(b"".join(sectors)):
        if i in (106, 107, 112):
            continue
        total = (((total << 31) | (total >> 1)) + byte) & 0xFFFFFFFF
    return total


def table_checksum(data):
    total = 0
    for byte in data:
        total = (((total << 31) | (total >> 1)) + byte) & 0xFFFFFFFF
    return total


def main():
    path = sys.argv[1]
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 16
    volume_sectors = megabytes * 1024 * 1024 // SECTOR
    fat_offset = 128
    heap_offset = 1024  # sectors
    cluster_count = (volume_sectors - heap_offset) >> SPC_SHIFT
    fat_length = (cluster_count + 2) * 4 // SECTOR + 1
    assert fat_offset + fat_length <= heap_offset
    upcase = b"".join(struct.pack("<H", c - 32 if 0x61 <= c <= 0x7A else c) for c in range(128))
    bitmap_cluster, upcase_cluster, root_cluster = 2, 3, 4

    main_sector = bytearray(SECTOR)
    main_sector[0:3] = b"\xEB\x76\x90"
    main_sector[3:11] = b"EXFAT   "
    struct.pack_into("<QQIIIIIIHHBBBBB", main_sector, 64, 0, volume_sectors, fat_offset, fat_length,
                     heap_offset, cluster_count, root_cluster, 0x1234ABCD, 0x0100, 0, 9, SPC_SHIFT, 1,
                     0x80, 0)
    main_sector[510:512] = b"\x55\xAA"
    extended = bytearray(SECTOR)
    extended[508:512] = b"\x00\x00\x55\xAA"
    region = [bytes(main_sector)] + [bytes(extended)] * 8 + [bytes(SECTOR)] * 2
    checksum = struct.pack("<I", boot_checksum(region)) * (SECTOR // 4)
    region.append(checksum)

    image = bytearray(volume_sectors * SECTOR)
    boot = b"".join(region)
    image[0:len(boot)] = boot
    image[len(boot):2 * len(boot)] = boot  # the backup boot region

    fat = fat_offset * SECTOR
    entries = [0xFFFFFFF8, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF]
    for i, entry in enumerate(entries):
        struct.pack_into("<I", image, fat + 4 * i, entry)

    def cluster(n):
        return heap_offset * SECTOR + (n - 2) * CLUSTER

    bitmap = bytearray((cluster_count + 7) // 8)
    bitmap[0] = 0b111  # clusters 2, 3 and 4
    image[cluster(bitmap_cluster):cluster(bitmap_cluster) + len(bitmap)] = bitmap
    image[cluster(upcase_cluster):cluster(upcase_cluster) + len(upcase)] = upcase

    root = cluster(root_cluster)
    label = bytearray(32)
    label[0] = 0x83
    label[1] = 1
    label[2:4] = "Q".encode("utf-16-le")
    bitmap_entry = bytearray(32)
    bitmap_entry[0] = 0x81
    struct.pack_into("<IQ", bitmap_entry, 20, bitmap_cluster, len(bitmap))
    upcase_entry = bytearray(32)
    upcase_entry[0] = 0x82
    struct.pack_into("<I", upcase_entry, 4, table_checksum(upcase))
    struct.pack_into("<IQ", upcase_entry, 20, upcase_cluster, len(upcase))
    image[root:root + 96] = label + bitmap_entry + upcase_entry

    with open(path, "wb") as f:
        f.write(image)


if __name__ == "__main__":
    main()
