#!/usr/bin/env python3
"""make-fuzz-corpus.py: writes the small seed corpora of the fuzz targets
into tests/fuzz/corpus/<target>/, from the shapes of the unit tests'
fixtures: a few sprites, walls, WADs, PCX pictures, PNG files, lump lists,
header field texts and paths, good ones and hostile ones. Each seed stays within a few KB.
The WAD seeds come from build/native/make_fuzz_wads (make native), which
makes them with the WAD builder the tests use.
Given the sample WAD (build/sample/sample.wad, made by make build), it adds
its sprites, a PCX picture of one of them and a WAD of its sprites and
markers (its walls left out, to keep the seed small).
Run it again after changing it; the output is committed.

    tools/make-fuzz-corpus.py [build/sample/sample.wad]"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fuzz", "corpus")
MAKE_FUZZ_WADS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "native", "make_fuzz_wads")
WAD_TARGETS = ("fuzz_wad_records", "fuzz_break_wad", "fuzz_view_wad", "fuzz_gallery")
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "interop"))
from png_pillow import chunk, interlaced_rgb, png_bytes  # noqa: E402  (no Pillow needed)


def le16(v):
    return struct.pack("<H", v & 0xFFFF)


def sprite(width, height, columns):
    """A sprite lump: header, offset table, then each column's posts and 0xFF.
    columns is a list of [(start row, [pixels]), ...], one list per column."""
    header = le16(128) + le16(width) + le16(height) + le16(0) + le16(0)
    data = b""
    offsets = b""
    base = 10 + 2 * width
    for posts in columns:
        offsets += le16(base + len(data))
        for start, pixels in posts:
            data += bytes([start, len(pixels)]) + bytes(pixels)
        data += b"\xff"
    return header + offsets + data


def pcx_rle_row(row):
    out = b""
    i = 0
    while i < len(row):
        v = row[i]
        run = 1
        while i + run < len(row) and row[i + run] == v and run < 63:
            run += 1
        if run > 1 or v >= 0xC0:
            out += bytes([0xC0 + run])
        out += bytes([v])
        i += run
    return out


def pcx(width, height, pixels, pad=False, palette=True):
    """An 8-bit PCX picture: 128-byte header, RLE rows, 0x0C and a palette
    (a short grey ramp, to keep the seeds small, unless palette is False)."""
    header = bytes([10, 5, 1, 8]) + le16(0) + le16(0) + le16(width - 1) + le16(height - 1)
    header += le16(width) + le16(height) + bytes(48) + bytes([0, 1]) + le16(width)
    header += bytes(128 - len(header))
    body = b""
    for y in range(height):
        body += pcx_rle_row(pixels[y * width:(y + 1) * width])
        if pad:
            body += b"\0"
    tail = b"\x0c" + bytes(i % 256 for i in range(768)) if palette else b""
    return header + body + tail


def wad_lumps(data):
    """The (name, bytes) of every directory entry of a WAD."""
    count, table = struct.unpack("<ii", data[4:12])
    lumps = []
    for i in range(count):
        pos, size = struct.unpack("<ii", data[table + 16 * i:table + 16 * i + 8])
        name = data[table + 16 * i + 8:table + 16 * i + 16].split(b"\0")[0]
        lumps.append((name, data[pos:pos + size] if size else b""))
    return lumps


def decode_sprite(lump):
    """A sprite's picture over transparent index 1."""
    width, height = struct.unpack("<hh", lump[2:6])
    picture = [1] * (width * height)
    for x in range(width):
        pos = struct.unpack("<H", lump[10 + 2 * x:12 + 2 * x])[0]
        while lump[pos] != 0xFF:
            start, length = lump[pos], lump[pos + 1]
            for k in range(length):
                picture[(start + k) * width + x] = lump[pos + 2 + k]
            pos += 2 + length
    return width, height, picture


def add_sample(path):
    with open(path, "rb") as f:
        lumps = wad_lumps(f.read())
    for name, body in lumps:
        if len(body) == 4096:
            continue  # walls: the fixtures have one already
        if body and body[2:4] != b"\0\0" and name != b"INFO" and len(body) < 1500:
            seed = "sample-" + name.decode("ascii", "replace") + ".zlf"
            for target in ("fuzz_sprite_decode", "fuzz_sprite_to_pcx", "fuzz_view_lump"):
                write(target, seed, body)
    torch = dict(lumps).get(b"TORCHA0")
    if torch:
        width, height, picture = decode_sprite(torch)
        write("fuzz_pcx_to_sprite", "sample-torch.pcx", pcx(width, height, picture, palette=False))


def add_pngs():
    """PNG files of every colour type and depth, interlaced and not, and
    hostile ones; small, so the fuzzer starts from every branch."""
    palette = bytes((i * 5 + k * 80) % 256 for i in range(256) for k in range(3))
    plte = chunk(b"PLTE", palette)
    seeds = {
        "indexed-trns.png": png_bytes(8, 8, 3, 8, [bytes(range(y, y + 8)) for y in range(8)],
                                      before=plte + chunk(b"tRNS", b"\xff\x00\x80")),
        "indexed-4bit.png": png_bytes(5, 3, 3, 4, [b"\x01\x23\x40"] * 3,
                                      before=chunk(b"PLTE", palette[:48])),
        "grey-1bit.png": png_bytes(9, 2, 0, 1, [b"\xa5\x80", b"\x5a\x00"]),
        "grey-16-trns.png": png_bytes(3, 3, 0, 16, [b"\x12\x34\x00\x00\xff\xff"] * 3,
                                      before=chunk(b"tRNS", b"\x00\x00")),
        "grey-alpha.png": png_bytes(2, 2, 4, 8, [b"\x10\x7f\x20\x80"] * 2),
        "rgb.png": png_bytes(4, 4, 2, 8, [bytes(range(12 * y, 12 * y + 12)) for y in range(4)]),
        "rgba-16.png": png_bytes(2, 2, 6, 16, [bytes(range(16))] * 2),
        "interlaced.png": interlaced_rgb(9, 9, [(x * 20, y * 20, 99) for y in range(9) for x in range(9)]),
    }
    good = seeds["indexed-trns.png"]
    seeds["truncated.png"] = good[:len(good) - 20]
    seeds["huge.png"] = good[:8] + chunk(b"IHDR", b"\x00\x00\xff\xff\x00\x00\xff\xff\x08\x03\x00\x00\x00") + good[33:]
    seeds["bad-crc.png"] = good[:-1] + bytes([good[-1] ^ 1])
    for name, data in seeds.items():
        write("fuzz_png_decode", name, data)


def add_palettes():
    """--palette files: one palette, a lump of 14, a PCX with its palette at
    the end, the PNG seeds' indexed picture, and near misses of each."""
    palette = bytes((i * 3 + k * 85) % 256 for i in range(256) for k in range(3))
    picture = pcx(3, 2, [5, 1, 7, 1, 1, 9])
    seeds = {
        "one.pal": palette,
        "fourteen.pal": palette * 14,
        "short.pal": palette[:767],
        "picture.pcx": picture,
        "nopalette.pcx": picture[:-769],
        "indexed.png": png_bytes(2, 2, 3, 8, [b"\x00\x01", b"\x02\xff"], before=chunk(b"PLTE", palette)),
        "fewcolours.png": png_bytes(1, 1, 3, 8, [b"\x00"], before=chunk(b"PLTE", palette[:48])),
    }
    for name, data in seeds.items():
        write("fuzz_palette_file", name, data)


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    if os.path.isdir(ROOT):
        shutil.rmtree(ROOT)

    # Sprites and walls, as lump files and as lumps inside WADs.
    small = sprite(3, 2, [[(0, [5])], [], [(0, [7, 9])]]) + b"\0"
    dots = sprite(8, 8, [[(x, [16 + x])] for x in range(8)])
    twoposts = sprite(4, 12, [[(10, [1, 2, 3]), (0, [4, 5])], [(0, [])], [], [(2, [200] * 8)]])
    wall = bytes((i * 7) % 256 for i in range(4096))
    lying = le16(128) + le16(4) + le16(4) + le16(0) + le16(0) + le16(0xFFFF) * 4
    unclosed = sprite(2, 4, [[(0, [3, 3])], [(1, [4, 4, 4])]])[:-1]
    sprites = {
        "small.zlf": small,
        "dots.zlf": dots,
        "twoposts.zlf": twoposts,
        "offsets-ffff.zlf": lying,
        "unclosed.zlf": unclosed,
        "tiny.zlf": sprite(1, 1, [[(0, [42])]]),
    }
    for name, data in sprites.items():
        write("fuzz_sprite_decode", name, data)
        write("fuzz_sprite_to_pcx", name, data)
        write("fuzz_view_lump", name, data)
    write("fuzz_sprite_to_pcx", "wall.zlf", wall)
    write("fuzz_view_lump", "wall.zlf", wall)

    # WADs: a few lumps with repeated and hostile names, pictures (the wall,
    # dots and small above), an empty one, one with a lying count and one
    # with a lying entry; with the sample, its lumps but the walls.
    for target in WAD_TARGETS:
        os.makedirs(os.path.join(ROOT, target), exist_ok=True)
    subprocess.run([MAKE_FUZZ_WADS, ROOT] + sys.argv[1:2], check=True)

    # PCX pictures: a 3 x 2 one, a padded odd width, a wall-sized one, one
    # with Xmax and Ymax 65535 and one that ends right after its header.
    three = pcx(3, 2, [5, 1, 7, 1, 1, 9])
    padded = pcx(5, 3, [1, 2, 3, 4, 5] * 3, pad=True, palette=False)
    square = pcx(64, 64, [(x // 8 + y) % 256 for y in range(64) for x in range(64)], palette=False)
    huge = pcx(1, 1, [0])[:8] + le16(65535) + le16(65535) + pcx(1, 1, [0])[12:128] + b"\xc1\x05"
    headeronly = three[:128]
    for name, data in {"three.pcx": three, "padded.pcx": padded, "square.pcx": square,
                       "huge.pcx": huge, "headeronly.pcx": headeronly}.items():
        write("fuzz_pcx_to_sprite", name, data)

    # Lump lists, naming the fixture lump files that the target makes
    # (A.ZLF, B.ZLF, DOOR.ZLF, ABCDEFGH.ZLF, EMPTY.ZLF).
    lists = {
        "broken.lst": b"A.ZLF\r\nB.ZLF\r\nA.ZLX\r\n\r\n",
        "names.lst": b"DOOR.ZLF\r\nABCDEFGH.ZLF\r\nEMPTY.ZLF\r\nA.ZLF",
        "missing.lst": b"A.ZLF\r\nNOPE.ZLF\r\nB.ZLF\r\n",
        "short.lst": b"A\r\n\r\n",
        "long.lst": b"A" * 600 + b".ZLF\r\nB.ZLF\r\n",
    }
    for name, data in lists.items():
        write("fuzz_make_wad", name, data)

    # Header dialog fields: 12 header bytes, then the text typed into a field.
    headers = [small[:12], lying[:12], le16(0x8000) + le16(0xFFFF) + le16(1) + le16(0x7FFF) + le16(0x8001) + le16(65535)]
    texts = [b"0", b"12abc", b" -7", b"+5", b"32768", b"-32769", b"", b"99999999999999999999", b"\t\n 1e3"]
    for i, text in enumerate(texts):
        write("fuzz_header_fields", "field%d" % i, headers[i % len(headers)] + text)

    # Paths: a mode byte (code page, extension, subfolder), then the path.
    for i, (mode, path) in enumerate([(0, b"C:\\data\\sprite.zlf"), (8, b"C:\\ZARN\\game.wad"),
                                      (1, b"C:\\\x82\\\x5c.pcx"), (2, b"\\\\server\\share\\x.y.z"),
                                      (9, b"C:" + b"d\\" * 120 + b"f.lst")]):
        write("fuzz_paths", "path%d" % i, bytes([mode]) + path)
    add_pngs()
    add_palettes()
    add_archive_seeds(small)
    if len(sys.argv) > 1:
        add_sample(sys.argv[1])
    return 0


def png_indexed(width, height, pixels, transparent=None):
    """An 8-bit indexed PNG with a grey ramp as its colour table."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + bytes(pixels[y * width:(y + 1) * width]) for y in range(height))
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    out += chunk(b"PLTE", bytes(i // 3 % 256 for i in range(768)))
    if transparent is not None:
        out += chunk(b"tRNS", bytes([255] * transparent + [0]))
    return out + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def add_archive_seeds(sprite_lump):
    """Manifests, good and wrong, and picture files for build's reading."""
    manifests = {
        "good.txt": b"# zarn manifest 1\nW_START     empty   -\nBRICK1      wall    BRICK1.png\n"
                    b"BALLA0      sprite  BALLA0.png    origsize=128 leftoffset=16 topoffset=32\n"
                    b"INFO        raw     INFO.lmp\n\"VILE\\\\1\"   sprite  VILE%5C1.png  topoffset=-60\n",
        "crlf.txt": b"\"A B\"\traw\tsub/A.lmp\r\n\"\\x01\\xC9\" empty -\r\n\"\" wall x.pcx\r\n",
        "bad-kind.txt": b"A raw A.lmp\nB picture B.png\n",
        "bad-path.txt": b"A raw ../A.lmp\nB raw CON.lmp\nC raw C:x\n",
        "bad-value.txt": b"A sprite A.png origsize=40000 origsize=1\n",
        "open-quote.txt": b"\"ABC raw A.lmp\n",
        "settings.txt": b"# zarn manifest 2: one line per lump\n#= signature \"P\\x00WD\"\n"
                        b"#= palette pal/game.pal\n\"A\\x00B\\x00CD\" raw A.lmp\n"
                        b"S sprite S.png leftoffset = 17\n",
        "newer.txt": b"# zarn manifest 7\n#= tiles 8\n",
    }
    for name, data in manifests.items():
        write("fuzz_manifest", name, data)
    # pictures.sum in both versions, a key colour in a manifest.
    write("fuzz_manifest", "key.txt", b"# zarn manifest 3\n#= key 255,0,255\nA sprite A.png\n")
    sums = {
        "v1.sum": b"# zarn digests 1: the picture files and originals as extract wrote them\n"
                  b"palette 0123456789abcdef\n0000000000000001 0000000000000002 S/BALLA0.png\n",
        "v2.sum": b"# zarn digests 2: the picture files and originals as extract wrote them\n"
                  b"palette 0123456789abcdef\n"
                  b"0000000000000001 0000000000000002 0000000000000803 00000000000a1b2c 1290 "
                  b"1767225600123456789 1767225600123456789 S/BALLA0.png\n"
                  b"0000000000000003 0000000000000004 - - - - - W/A B.png\n",
    }
    for name, data in sums.items():
        write("fuzz_picture_sums", name, data)
    # A choices byte (bit 0 sprite, bit 1 with an original), the original's
    # length and bytes, then the picture file.
    wall = pcx(64, 64, [(x * 7 + y) % 256 for y in range(64) for x in range(64)])
    ring = png_indexed(8, 8, [(x + y) % 5 for y in range(8) for x in range(8)], transparent=3)
    pictures = {
        "wall.pcx": bytes([0, 0, 0]) + wall,
        "sprite.pcx": bytes([1, 0, 0]) + pcx(6, 5, [1, 2, 3, 1, 4, 5] * 5),
        "sprite.png": bytes([1, 0, 0]) + ring,
        "kept.png": bytes([3]) + le16(len(sprite_lump)) + sprite_lump + ring,
        "tall.pcx": bytes([1, 0, 0]) + pcx(1, 256, [9] * 256),
        "cut.png": bytes([1, 0, 0]) + ring[:45],
    }
    for name, data in pictures.items():
        write("fuzz_picture_lump", name, data)


if __name__ == "__main__":
    sys.exit(main())
