#!/usr/bin/env python3
"""Makes the binary toolbar resource (type 241) that windres cannot write.

    toolbar.py OUTPUT WIDTHxHEIGHT ID [ID ...]

One command id per button, 0 for a separator. The record is little-endian:
version 1, button width, button height, button count, then the ids.
"""
import struct
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: toolbar.py OUTPUT WIDTHxHEIGHT ID [ID ...]")
    output, size = sys.argv[1], sys.argv[2]
    width, height = (int(v) for v in size.lower().split("x"))
    ids = [int(v) for v in sys.argv[3:]]
    if any(i < 0 or i > 0xFFFF for i in ids):
        sys.exit("toolbar ids must fit in 16 bits")
    with open(output, "wb") as out:
        out.write(struct.pack("<HHHH", 1, width, height, len(ids)))
        out.write(struct.pack("<%dH" % len(ids), *ids))


if __name__ == "__main__":
    main()
