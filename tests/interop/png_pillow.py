#!/usr/bin/python3
"""Makes PNG files of every kind, with Pillow where it can write the kind.
Its helpers chunk, png_bytes and interlaced_rgb need no Pillow.

  png_pillow.py make KIND RAW WIDTH HEIGHT PALETTE OUT
      RAW holds WIDTH x HEIGHT colour indices, then as many bytes of which 0
      marks a transparent pixel. PALETTE is 768 bytes of red, green, blue.
      Writes the picture to OUT as KIND:
        p           indexed, the palette in its own order, tRNS for transparency
        p-reversed  indexed, the colour table in reverse order
        p4          indexed at 4 bits a pixel (indices below 16)
        rgb, rgba   8-bit colour, without and with alpha
        l, la       8-bit grey (the red of each colour), without and with alpha
        rgb-trns, l-trns
                    8-bit colour or grey, transparency as one colour (tRNS);
                    that colour must be used by no other pixel
        i16         16-bit grey (value v written as v * 257)
        rgb16, rgba16, rgb-interlaced
                    written here byte by byte with zlib: Pillow does not
                    write them; 16-bit colours are v * 256 + 240, so only
                    the high byte gives v back; interlaced is Adam7, 8-bit RGB
  png_pillow.py fixtures PALETTE DIR
      Writes into DIR a PNG of every kind above of a 37 x 21 picture with
      transparent pixels where the kind has them, and hostile ones: cut
      short, a wrong checksum, damaged picture data, huge sizes, colour
      tables and offsets (grAb) of the wrong form.
  png_pillow.py check PNG RAW WIDTH HEIGHT PALETTE
      Pillow must read PNG as WIDTH x HEIGHT pixels of the palette's colours
      for the indices in RAW, transparent (alpha 0) where its mask says.
"""
import struct
import sys
import zlib


def read(path):
    with open(path, "rb") as f:
        return f.read()


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_bytes(width, height, colourtype, depth, rows, interlaced=False, before=b""):
    """A PNG of the given rows (each without its filter byte); before: whole
    chunks that go ahead of the picture data (PLTE, tRNS)."""
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colourtype, 0, 0, 1 if interlaced else 0)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + before +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]


def interlaced_rgb(width, height, colours):
    """Adam7 passes of 8-bit RGB; colours is a list of (r, g, b) row by row."""
    raw = b""
    for x0, y0, dx, dy in ADAM7:
        xs = range(x0, width, dx)
        if not xs:
            continue
        for y in range(y0, height, dy):
            raw += b"\0" + b"".join(bytes(colours[y * width + x]) for x in xs)
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 1)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw)) +
            chunk(b"IEND", b""))


def make(kind, raw, width, height, palette, out):
    from PIL import Image
    n = width * height
    indices, mask = raw[:n], raw[n:2 * n]
    colour = [tuple(palette[3 * i:3 * i + 3]) for i in indices]
    alpha = [255 if m else 0 for m in mask]
    if kind in ("p", "p-reversed", "p4"):
        transparent = next((i for i in range(256) if i not in set(
            indices[j] for j in range(n) if mask[j])), None)
        pixels = bytes(indices[j] if mask[j] else transparent for j in range(n))
        table = palette
        if kind == "p-reversed":
            pixels = bytes(255 - p for p in pixels)
            table = b"".join(palette[3 * i:3 * i + 3] for i in range(255, -1, -1))
            transparent = None if transparent is None else 255 - transparent
        im = Image.frombytes("P", (width, height), pixels)
        im.putpalette(table)
        options = {}
        if 0 in mask:
            options["transparency"] = transparent
        if kind == "p4":
            options["bits"] = 4
        im.save(out, "PNG", **options)
    elif kind in ("rgb", "rgba"):
        mode = kind.upper()
        data = b"".join(bytes(c) + (bytes([a]) if mode == "RGBA" else b"")
                        for c, a in zip(colour, alpha))
        Image.frombytes(mode, (width, height), data).save(out, "PNG")
    elif kind in ("rgb-trns", "l-trns"):
        grey = kind == "l-trns"
        used = set(c[0] if grey else c for c, a in zip(colour, alpha) if a)
        key = next(v for v in ([(g,) for g in range(256)] if grey else
                               [(r, 0, 0) for r in range(256)]) if (v[0] if grey else v) not in used)
        data = b"".join(bytes(c[:1] if grey else c) if a else bytes(key if not grey else key)
                        for c, a in zip(colour, alpha))
        Image.frombytes("L" if grey else "RGB", (width, height), data).save(
            out, "PNG", transparency=key[0] if grey else key)
    elif kind in ("l", "la"):
        mode = kind.upper()
        data = b"".join(bytes([c[0]]) + (bytes([a]) if mode == "LA" else b"")
                        for c, a in zip(colour, alpha))
        Image.frombytes(mode, (width, height), data).save(out, "PNG")
    elif kind == "i16":
        data = b"".join(struct.pack("<H", c[0] * 257) for c in colour)
        Image.frombytes("I;16", (width, height), data).save(out, "PNG")
    elif kind in ("rgb16", "rgba16"):
        withalpha = kind == "rgba16"
        rows = []
        for y in range(height):
            row = b""
            for x in range(width):
                c = colour[y * width + x]
                row += struct.pack(">HHH", *(v * 256 + 0xF0 for v in c))
                if withalpha:
                    row += struct.pack(">H", alpha[y * width + x] * 257)
            rows.append(row)
        with open(out, "wb") as f:
            f.write(png_bytes(width, height, 6 if withalpha else 2, 16, rows))
    elif kind == "rgb-interlaced":
        with open(out, "wb") as f:
            f.write(interlaced_rgb(width, height, colour))
    else:
        sys.exit("unknown kind " + kind)


def check(png, raw, width, height, palette):
    from PIL import Image
    n = width * height
    im = Image.open(png)
    if im.size != (width, height):
        return "size %r" % (im.size,)
    rgba = im.convert("RGBA").tobytes()
    for j in range(n):
        got = rgba[4 * j:4 * j + 4]
        if raw[n + j] == 0:
            if got[3] != 0:
                return "pixel %d should be transparent" % j
        elif got != palette[3 * raw[j]:3 * raw[j] + 3] + b"\xff":
            return "pixel %d is %r" % (j, got)
    return None


KINDS = ["p", "p-reversed", "p4", "rgb", "rgba", "l", "la", "rgb-trns", "l-trns", "i16", "rgb16",
         "rgba16", "rgb-interlaced"]


def fixtures(palette, folder):
    import os
    import random
    rnd = random.Random(7)
    width, height = 37, 21
    n = width * height
    for kind in KINDS:
        colours = 16 if kind == "p4" else 200
        indices = bytes(rnd.randrange(colours) for _ in range(n))
        holes = kind in ("p", "p-reversed", "rgba", "la", "rgba16", "rgb-trns", "l-trns")
        mask = bytes(0 if holes and rnd.randrange(4) == 0 else 1 for _ in range(n))
        make(kind, indices + mask, width, height, palette, os.path.join(folder, kind + ".png"))
    good = read(os.path.join(folder, "rgba.png"))
    idat = good.index(b"IDAT") - 4
    hostile = {
        "cut-header": good[:20],
        "cut-data": good[:idat + 30],
        "no-end": good[:-12],
        "bad-crc": good[:idat + 20] + bytes([good[idat + 20] ^ 0x40]) + good[idat + 21:],
    }
    length = struct.unpack(">I", good[idat:idat + 4])[0]
    junk = b"\x78\x9c" + b"\xff" * (length - 2)
    hostile["bad-data"] = good[:idat] + chunk(b"IDAT", junk) + good[idat + 12 + length:]
    for name, (w, h) in (("wide", (70000, 1)), ("huge", (65535, 65535))):
        ihdr = struct.pack(">II", w, h) + good[24:29]
        hostile[name] = good[:8] + chunk(b"IHDR", ihdr) + good[33:]
    # Odd but readable: indices beyond a short colour table (opaque black),
    # a colour table in a grey picture and transparency in an RGBA one
    # (both ignored).
    hostile["short-table"] = png_bytes(6, 2, 3, 8, [bytes([0, 1, 2, 3, 200, 255])] * 2,
                                       before=chunk(b"PLTE", palette[:12]))
    hostile["grey-plte"] = png_bytes(4, 1, 0, 8, [bytes([0, 90, 180, 255])],
                                     before=chunk(b"PLTE", palette[:12]))
    hostile["rgba-trns"] = png_bytes(2, 1, 6, 8, [bytes([1, 2, 3, 255, 4, 5, 6, 0])],
                                     before=chunk(b"tRNS", b"\x00\x01\x00\x02\x00\x03"))
    # Chunks zarn reads itself, of the wrong form, refused by the checks
    # both codecs share: a colour table of no entry, of 257, or not of
    # whole entries; offsets (grAb) not of 8 bytes, or given twice with
    # different values. Given twice alike, they are read.
    row = [bytes([0, 1, 2, 3])]
    for name, table in (("no-table", b""), ("long-table", palette + palette[:3]),
                        ("odd-table", palette[:5])):
        hostile[name] = png_bytes(4, 1, 3, 8, row, before=chunk(b"PLTE", table))
    plte = chunk(b"PLTE", palette[:12])
    offsets = struct.pack(">ii", 3, -4)
    hostile["grab-short"] = png_bytes(4, 1, 3, 8, row, before=plte + chunk(b"grAb", offsets[:6]))
    hostile["grab-twice"] = png_bytes(4, 1, 3, 8, row, before=plte + chunk(b"grAb", offsets) +
                                      chunk(b"grAb", struct.pack(">ii", 3, 4)))
    hostile["grab-again"] = png_bytes(4, 1, 3, 8, row, before=plte + chunk(b"grAb", offsets) +
                                      chunk(b"grAb", offsets))
    for name, data in hostile.items():
        with open(os.path.join(folder, "hostile-" + name + ".png"), "wb") as f:
            f.write(data)


def main():
    args = sys.argv[1:]
    if len(args) == 7 and args[0] == "make":
        make(args[1], read(args[2]), int(args[3]), int(args[4]), read(args[5]), args[6])
        return 0
    if len(args) == 3 and args[0] == "fixtures":
        fixtures(read(args[1]), args[2])
        return 0
    if len(args) == 6 and args[0] == "check":
        why = check(args[1], read(args[2]), int(args[3]), int(args[4]), read(args[5]))
        if why:
            print("png_pillow.py: " + why, file=sys.stderr)
            return 1
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
