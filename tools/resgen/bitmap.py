#!/usr/bin/env python3
"""Makes a Windows bitmap (.bmp) or icon (.ico) from a small drawing source.

The source is plain text, one statement a line (a line starting with '#'
is a comment):

    size W H                 cell size in pixels; a later size statement
                             starts another drawing of the same art
    depth 24 | 32            bits per pixel of a bitmap (32 keeps alpha)
    colour C RRGGBB          a pixel character and its colour
    colour C AARRGGBB        the same with alpha (00 = transparent)
    fill RRGGBB              the background of the cells that follow
    gradient TOP BOTTOM      a cell filled from colour TOP to BOTTOM, top down
    hgradient LEFT RIGHT     a cell filled from LEFT to RIGHT
    cell                     starts a cell drawn by the H rows that follow
    frame RRGGBB             a one-pixel frame round the current cell

Cells are laid side by side (an image strip for toolbars and image lists).
A source may hold the art drawn at several sizes, one drawing after each
size statement (the colours carry over). An icon (output ending in .ico)
takes the first cell of every drawing, 32 bits per pixel, one directory
entry each. A bitmap takes the drawing whose cells are SIZE pixels high
(the third argument), or the first one.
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
    """The drawings as (width, height, cells) in source order, and the depth."""
    width = height = 0
    depth = 24
    palette = {}
    background = (255, 0, 255, 255)
    drawings = []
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
            if cells:
                drawings.append((width, height, cells))
                cells = []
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
        raise ValueError(path + ": a size with no cells")
    drawings.append((width, height, cells))
    sizes = [(w, h) for (w, h, _) in drawings]
    if len(set(sizes)) != len(sizes):
        raise ValueError(path + ": a size drawn twice")
    counts = set(len(c) for (_, _, c) in drawings)
    if len(counts) != 1:
        raise ValueError(path + ": the drawings have different numbers of cells")
    return drawings, depth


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


def icon_file(drawings):
    """An .ico: a directory entry and an image per drawing, in source order."""
    images = []
    for (width, height, cells) in drawings:
        header, pixels, mask = dib(width, height, 32, bitmap_rows(width, height, cells[:1]), mask_rows=True)
        images.append((width, height, header + pixels + mask))
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (width, height, image) in images:
        data += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for (_, _, image) in images:
        data += image
    return data


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: bitmap.py SOURCE OUTPUT.ico | bitmap.py SOURCE OUTPUT.bmp [SIZE]")
    source, output = sys.argv[1], sys.argv[2]
    drawings, depth = read_source(source)
    if output.lower().endswith(".ico"):
        if len(sys.argv) == 4:
            sys.exit("an icon holds every size of its source")
        data = icon_file(drawings)
    else:
        if len(sys.argv) == 4:
            chosen = [d for d in drawings if d[1] == int(sys.argv[3])]
            if not chosen:
                sys.exit("%s: no drawing %s pixels high" % (source, sys.argv[3]))
            width, height, cells = chosen[0]
        else:
            width, height, cells = drawings[0]
        total = width * len(cells)
        header, pixels, _ = dib(total, height, depth, bitmap_rows(width, height, cells))
        data = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(pixels), 0, 0, 14 + len(header))
        data += header + pixels
    with open(output, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
