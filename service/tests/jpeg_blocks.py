"""Small baseline JPEGs made of flat 8 x 8 blocks, for tests that need real
JPEG bytes without an encoder: each block's colour is its DC coefficient
alone, every AC coefficient is zero. Quantisation is 1 throughout."""

import struct

# One Huffman table per class: the twelve DC size categories with 4-bit
# codes, and an AC table holding only the end of block.
_DC_BITS = [0, 0, 0, 12] + [0] * 12
_AC_BITS = [1] + [0] * 15


def _segment(marker, body):
    return struct.pack(">BBH", 0xFF, marker, len(body) + 2) + body


class _Bits:
    def __init__(self):
        self.out = bytearray()
        self.value = 0
        self.count = 0

    def put(self, value, count):
        for i in range(count - 1, -1, -1):
            self.value = (self.value << 1) | ((value >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.value)
                if self.value == 0xFF:
                    self.out.append(0)
                self.value = self.count = 0

    def flush(self):
        while self.count:
            self.put(1, 1)
        return bytes(self.out)


def _ycc(rgb):
    r, g, b = rgb
    return (0.299 * r + 0.587 * g + 0.114 * b,
            128 - 0.168736 * r - 0.331264 * g + 0.5 * b,
            128 + 0.5 * r - 0.418688 * g - 0.081312 * b)


def jpeg(width, height, colour_at):
    """A width x height JPEG; colour_at(column, row) gives the (r, g, b) of
    the 8 x 8 block at that block position."""
    header = b"\xff\xd8"
    header += _segment(0xDB, bytes([0]) + bytes([1] * 64))
    header += _segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0]))
    header += _segment(0xC4, bytes([0x00]) + bytes(_DC_BITS) + bytes(range(12)))
    header += _segment(0xC4, bytes([0x10]) + bytes(_AC_BITS) + bytes([0]))
    header += _segment(0xDA, bytes([3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0]))
    bits = _Bits()
    previous = [0, 0, 0]
    for row in range((height + 7) // 8):
        for column in range((width + 7) // 8):
            for c, level in enumerate(_ycc(colour_at(column, row))):
                dc = int(round(8 * (min(max(level, 0), 255) - 128)))
                diff, previous[c] = dc - previous[c], dc
                size = abs(diff).bit_length()
                bits.put(size, 4)
                if size:
                    bits.put(diff if diff > 0 else diff + (1 << size) - 1, size)
                bits.put(0, 1)  # end of block
    return header + bits.flush() + b"\xff\xd9"
