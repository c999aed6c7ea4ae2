#!/usr/bin/env python3
"""Makes a Windows bitmap (.bmp) or icon (.ico) from a small drawing source.

The source is plain text, one statement a line (a line starting with '#'
is a comment):

    size W H                 cell size in pixels
    depth 24 | 32            bits per pixel of a bitmap (32 keeps alpha)
    colour C RRGGBB          a pixel character and its colour
    colour C AARRGGBB        the same with alpha (00 = transparent)
    fill RRGGBB              the background of the cells that follow
    gradient TOP BOTTOM      a cell filled from colour TOP to BOTTOM, top down
    hgradient LEFT RIGHT     a cell filled from LEFT to RIGHT
    cell                     starts a cell drawn by the H rows that follow
    frame RRGGBB             a one-pixel frame round the current cell

Cells are laid side by side (an image strip for toolbars and image lists).
An icon (output ending in .ico) takes the first cell, 32 bits per pixel.
"""
import struct
import sys


def parse_colour(text):
    text = text.strip()
    if len(text) == 6:
        return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16), 255)
    if len(text) == 8:
        return (int(text[2:4], 16), int(text[4:6], 16), int(text[6:8], 16), int(text[0:2], 16))
    raise ValueError("colour must be RRGGBB or AARRGGBB: " + text)


def blend(a, b, t, n):
    return tuple(round(a[i] + (b[i] - a[i]) * t / max(n, 1)) for i in range(4))


def read_source(path):
    width = height = 0
    depth = 24
    palette = {}
    background = (255, 0, 255, 255)
    cells = []
    lines = [line.rstrip("\n") for line in open(path, encoding="utf-8")]
    i = 0
    while i < len(lines):
        line = lines[i].rstrip()
        i += 1
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        words = line.split()
        verb = words[0]
        if verb == "size":
            width, height = int(words[1]), int(words[2])
        elif verb == "depth":
            depth = int(words[1])
        elif verb == "colour":
            palette[words[1]] = parse_colour(words[2])
        elif verb == "fill":
            background = parse_colour(words[1])
        elif verb in ("gradient", "hgradient"):
            a, b = parse_colour(words[1]), parse_colour(words[2])
            cell = []
            for y in range(height):
                row = []
                for x in range(width):
                    if verb == "gradient":
                        row.append(blend(a, b, y, height - 1))
                    else:
                        row.append(blend(a, b, x, width - 1))
                cell.append(row)
            cells.append(cell)
        elif verb == "cell":
            cell = []
            for _ in range(height):
                row_text = lines[i] if i < len(lines) else ""
                i += 1
                row = []
                for x in range(width):
                    c = row_text[x] if x < len(row_text) else " "
                    row.append(palette.get(c, background))
                cell.append(row)
            cells.append(cell)
        elif verb == "frame":
            colour = parse_colour(words[1])
            cell = cells[-1]
            for x in range(width):
                cell[0][x] = cell[height - 1][x] = colour
            for y in range(height):
                cell[y][0] = cell[y][width - 1] = colour
        else:
            raise ValueError("%s: unknown statement '%s'" % (path, verb))
    if not cells:
        raise ValueError(path + ": no cells")
    return width, height, depth, cells


def bitmap_rows(width, height, cells):
    """Rows top down, cells side by side."""
    rows = []
    for y in range(height):
        row = []
        for cell in cells:
            row.extend(cell[y])
        rows.append(row)
    return rows


def dib(width, height, depth, rows, mask_rows=False):
    """BITMAPINFOHEADER and bottom-up pixels (plus an AND mask for icons)."""
    stride = ((width * depth + 31) // 32) * 4
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for (r, g, b, a) in row:
            if depth == 32:
                line += bytes((b, g, r, a))
            else:
                line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        pixels += line
    mask = bytearray()
    if mask_rows:
        mstride = ((width + 31) // 32) * 4
        for row in reversed(rows):
            bits = bytearray(mstride)
            for x, (_, _, _, a) in enumerate(row):
                if a == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bits
    h = height * 2 if mask_rows else height
    header = struct.pack("<IiiHHIIiiII", 40, width, h, 1, depth, 0, len(pixels) + len(mask), 2835, 2835, 0, 0)
    return header, bytes(pixels), bytes(mask)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: bitmap.py SOURCE OUTPUT.bmp|OUTPUT.ico")
    source, output = sys.argv[1], sys.argv[2]
    width, height, depth, cells = read_source(source)
    if output.lower().endswith(".ico"):
        header, pixels, mask = dib(width, height, 32, bitmap_rows(width, height, cells[:1]), mask_rows=True)
        image = header + pixels + mask
        data = struct.pack("<HHH", 0, 1, 1)
        data += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image), 6 + 16)
        data += image
    else:
        total = width * len(cells)
        header, pixels, _ = dib(total, height, depth, bitmap_rows(width, height, cells))
        data = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(pixels), 0, 0, 14 + len(header))
        data += header + pixels
    with open(output, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
