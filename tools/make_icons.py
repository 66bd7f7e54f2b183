#!/usr/bin/env python3
"""Draws the program's two icon files, byte by byte, without any imaging library.

    python3 tools/make_icons.py [outdir]     (default: resources/)

zarntool.ico (icon group 107, the program icon):
    32x32 and 16x16 in 16 colours; 48x48, 32x32 and 16x16 in 24-bit colour.
small.ico (icon group 108, the class small icon):
    16x16 in 16 colours twice; 48x48, 32x32 and 16x16 in 24-bit colour.

The picture is a blue tile with a yellow "Z" and a red-and-green block of
pixels in its lower right corner, standing for the sprites the tool converts.
The small icon is the same tile drawn without the border so it reads at 16
pixels. Output is deterministic; the .ico files are committed.
"""
import os
import struct
import sys

# The 16 colours of the standard 4-bit icon palette, in index order.
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

BORDER = (0, 0, 0)
TILE = (0, 0, 128)
LETTER = (255, 255, 0)
BLOCK_A = (255, 0, 0)
BLOCK_B = (0, 255, 0)


def pixel(x, y, size, bordered):
    """Colour of pixel (x, y), top row first, or None where transparent."""
    # Work in units of 1/size so every size shows the same picture.
    u = (x + 0.5) / size
    v = (y + 0.5) / size
    margin = 1.0 / 16
    if u < margin or v < margin or u > 1 - margin or v > 1 - margin:
        return None
    edge = 1.5 / size if size > 16 else 0.0
    if bordered and (u < margin + edge or v < margin + edge
                     or u > 1 - margin - edge or v > 1 - margin - edge):
        return BORDER
    # The letter: top and bottom bars joined by a diagonal.
    left, right, top, bottom = 0.20, 0.80, 0.18, 0.82
    bar = 0.14
    if left <= u <= right and (top <= v <= top + bar or bottom - bar <= v <= bottom):
        return LETTER
    if top + bar < v < bottom - bar:
        # The diagonal runs from the top bar's right end to the bottom bar's left end.
        t = (v - (top + bar)) / ((bottom - bar) - (top + bar))
        centre = (right - 0.08) + t * ((left + 0.08) - (right - 0.08))
        if abs(u - centre) <= 0.10:
            return LETTER
    # A 2 x 2 checker of sprite pixels in the lower right corner.
    if 0.66 <= u <= 0.86 and 0.58 <= v <= 0.68:
        cell = int((u - 0.66) / 0.10) + int((v - 0.58) / 0.05)
        return BLOCK_A if cell % 2 == 0 else BLOCK_B
    return TILE


def nearest16(rgb):
    best, bestd = 0, None
    for i, (r, g, b) in enumerate(VGA16):
        d = (r - rgb[0]) ** 2 + (g - rgb[1]) ** 2 + (b - rgb[2]) ** 2
        if bestd is None or d < bestd:
            best, bestd = i, d
    return best


def row_stride(bits_per_row):
    return ((bits_per_row + 31) // 32) * 4


def and_mask(size, rows):
    """1-bit mask, bottom row first: 1 where the icon is transparent."""
    stride = row_stride(size)
    out = bytearray()
    for y in reversed(range(size)):
        line = bytearray(stride)
        for x in range(size):
            if rows[y][x] is None:
                line[x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def bitmap_header(size, bits, image_bytes, colours):
    # The height counts the colour bitmap and the mask together.
    return struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0,
                       image_bytes, 0, 0, colours, 0)


def image_4bit(size, bordered):
    rows = [[pixel(x, y, size, bordered) for x in range(size)] for y in range(size)]
    stride = row_stride(size * 4)
    xor = bytearray()
    for y in reversed(range(size)):
        line = bytearray(stride)
        for x in range(size):
            index = 0 if rows[y][x] is None else nearest16(rows[y][x])
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        xor += line
    mask = and_mask(size, rows)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in VGA16)
    body = palette + bytes(xor) + mask
    return bitmap_header(size, 4, len(xor) + len(mask), 16) + body, 16, 4


def image_24bit(size, bordered):
    rows = [[pixel(x, y, size, bordered) for x in range(size)] for y in range(size)]
    stride = row_stride(size * 24)
    xor = bytearray()
    for y in reversed(range(size)):
        line = bytearray(stride)
        for x in range(size):
            r, g, b = rows[y][x] if rows[y][x] is not None else (0, 0, 0)
            line[3 * x:3 * x + 3] = bytes((b, g, r))
        xor += line
    mask = and_mask(size, rows)
    return bitmap_header(size, 24, len(xor) + len(mask), 0) + bytes(xor) + mask, 0, 24


def ico_file(images):
    """images: list of (size, (data, colourcount, bits))."""
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, (data, colours, bits) in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1,
                           bits, len(data), offset)
        offset += len(data)
    for _, (data, _, _) in images:
        out += data
    return bytes(out)


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources")
    program = ico_file([
        (32, image_4bit(32, True)),
        (16, image_4bit(16, True)),
        (48, image_24bit(48, True)),
        (32, image_24bit(32, True)),
        (16, image_24bit(16, True)),
    ])
    small = ico_file([
        (16, image_4bit(16, False)),
        (16, image_4bit(16, False)),
        (48, image_24bit(48, False)),
        (32, image_24bit(32, False)),
        (16, image_24bit(16, False)),
    ])
    for name, data in (("zarntool.ico", program), ("small.ico", small)):
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
