#!/usr/bin/python3
"""Checks the tool's PCX files against Pillow, and makes PCX files with it.

  pcx_pillow.py check PCX RAW WIDTH HEIGHT PALETTE
      Pillow must open PCX as a palette picture of WIDTH x HEIGHT whose
      palette is the 768 bytes of PALETTE and whose pixel indices are the
      bytes of RAW (row by row from the top). Exit 0 when all hold.
  pcx_pillow.py make RAW WIDTH HEIGHT PALETTE OUT
      Pillow writes the picture in RAW with palette PALETTE to OUT as PCX.
"""
import sys

from PIL import Image


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check(pcx, raw, width, height, palette):
    im = Image.open(pcx)
    if im.format != "PCX":
        return "format %s" % im.format
    if im.size != (width, height):
        return "size %r, expected %r" % (im.size, (width, height))
    if im.mode != "P":
        return "mode %s" % im.mode
    got = bytes(im.getpalette()[:768])
    if got != read(palette):
        return "palette differs"
    pixels = bytes(im.getdata())
    expected = read(raw)
    if pixels != expected:
        first = next(i for i in range(len(expected)) if i >= len(pixels) or pixels[i] != expected[i])
        return "pixel %d (x %d, y %d) differs" % (first, first % width, first // width)
    return None


def make(raw, width, height, palette, out):
    im = Image.frombytes("P", (width, height), read(raw))
    im.putpalette(read(palette))
    im.save(out, "PCX")


def main(argv):
    if len(argv) == 7 and argv[1] == "check":
        problem = check(argv[2], argv[3], int(argv[4]), int(argv[5]), argv[6])
        if problem:
            print("%s: %s" % (argv[2], problem))
            return 1
        return 0
    if len(argv) == 7 and argv[1] == "make":
        make(argv[2], int(argv[3]), int(argv[4]), argv[5], argv[6])
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
