#!/usr/bin/env python3
"""An independent check of file volume images, written from the layout
alone: 128 directory entries of 64 bytes {u32 size, u32 data offset,
char name[56]} big-endian, the u16 sum of the directory's words at 8192,
the busy byte at 8194 and the files' data from 8195, packed in directory
order from offset 0 of the data area.

    check_volume.py IMAGE [--list] [--expect NAME:SIZE ...] [--busy 0|1]
                          [--built-in]

Prints what is wrong and exits 1; with --list prints "name size" lines.
--built-in also checks the built-in volume's archive (a zip that Python's
zipfile reads) and antenna-factor files (identity header, point tables
and end mark, every record summing to 0)."""

import io
import struct
import sys
import zipfile

ENTRIES, ENTRY, NAME = 128, 64, 56
DIRECTORY = ENTRIES * ENTRY
DATA = DIRECTORY + 3
FREE_OFFSET = 0x55555555


def directory(image):
    for index in range(ENTRIES):
        size, offset = struct.unpack_from(">II", image, index * ENTRY)
        name = image[index * ENTRY + 8:index * ENTRY + 8 + NAME]
        yield index, size, offset, name


def check(image, faults):
    if len(image) <= DATA:
        faults.append("image of %d bytes has no data area" % len(image))
        return []
    words = struct.unpack_from(">%dH" % (DIRECTORY // 2), image, 0)
    stored, = struct.unpack_from(">H", image, DIRECTORY)
    if sum(words) % 65536 != stored:
        faults.append("checksum 0x%04X, the directory sums to 0x%04X" % (stored, sum(words) % 65536))
    files, ended, expected = [], False, 0
    for index, size, offset, name in directory(image):
        if name[0] == 0:
            if size != 0 or offset != FREE_OFFSET or any(name):
                faults.append("entry %d is neither used nor exactly free" % index)
            ended = True
            continue
        if ended:
            faults.append("entry %d is used behind a free one" % index)
        if 0 not in name:
            faults.append("entry %d's name has no terminating zero" % index)
        if offset != expected:
            faults.append("entry %d's data offset %d, expected %d" % (index, offset, expected))
        expected += size
        files.append((name.split(b"\0")[0].decode("latin-1"), offset, size))
    if DATA + expected > len(image):
        faults.append("the files' %d bytes overrun the %d of the data area" % (expected, len(image) - DATA))
    return files


def check_antenna(name, data, faults):
    def sums_to_zero(start, length):
        record = data[start:start + length] + b"\0"
        return sum(struct.unpack_from("<%dH" % ((length + 1) // 2), record, 0)) % 65536 == 0

    if len(data) < 44 or struct.unpack_from("<HH", data, 0) != (2, 44) or not sums_to_zero(0, 44):
        faults.append("%s: no sound identity header" % name)
        return
    at, tables = 44, 0
    while at + 4 <= len(data):
        kind, length = struct.unpack_from("<HH", data, at)
        if kind == 0xFFFF:
            if at + 4 != len(data):
                faults.append("%s: %d bytes behind the end mark" % (name, len(data) - at - 4))
            if tables == 0:
                faults.append("%s: no point table" % name)
            return
        if length < 22 or at + length >= len(data) or not sums_to_zero(at, length):
            faults.append("%s: broken record at %d" % (name, at))
            return
        if kind == 18080:
            curve, start, step, count = struct.unpack_from("<HxxIIH", data, at + 8)
            if curve > 1 or step == 0 or not 2 <= count <= 30000 or length != 22 + 2 * count:
                faults.append("%s: point table at %d breaks the format" % (name, at))
            tables += 1
        at += length
    faults.append("%s: no end mark" % name)


def main(arguments):
    path, rest = arguments[0], arguments[1:]
    image = open(path, "rb").read()
    faults = []
    files = check(image, faults)
    if "--busy" in rest:
        wanted = int(rest[rest.index("--busy") + 1])
        if image[DIRECTORY + 2] != wanted:
            faults.append("busy byte %d, expected %d" % (image[DIRECTORY + 2], wanted))
    expected = [a.rsplit(":", 1) for i, a in enumerate(rest) if i > 0 and rest[i - 1] == "--expect"]
    if expected and [(n, int(s)) for n, s in expected] != [(n, s) for n, _, s in files]:
        faults.append("files %s, expected %s" % ([(n, s) for n, _, s in files], expected))
    if "--built-in" in rest and not faults:
        for name, offset, size in files:
            data = image[DATA + offset:DATA + offset + size]
            if name.endswith(".jar"):
                try:
                    archive = zipfile.ZipFile(io.BytesIO(data))
                    if archive.testzip() is not None:
                        faults.append("%s: a member fails its CRC" % name)
                except zipfile.BadZipFile as failure:
                    faults.append("%s: %s" % (name, failure))
            elif name.startswith("ant") and name.endswith(".bin"):
                check_antenna(name, data, faults)
    if "--list" in rest:
        for name, _, size in files:
            print(name, size)
    for fault in faults:
        print("fault:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
