#!/usr/bin/env python3
"""Writes resources/palette.pal: the 768-byte game palette.

256 (red, green, blue) entries, every component a multiple of 4 from 0 to
252. Fixed entries: 0 black, 1 white (252), 2 (192, 184, 160), a grey ramp
from entry 16 (248) down to entry 36 (12), 255 (152, 0, 136). The rest are
colour ramps; one of them runs through all 64 possible component values.
"""
import sys


def q(v):
    """Nearest multiple of 4 within 0..252."""
    v = int(round(v / 4.0)) * 4
    return max(0, min(252, v))


def ramp(start, end, count):
    return [tuple(q(s + (e - s) * i / (count - 1)) for s, e in zip(start, end))
            for i in range(count)]


def build():
    pal = [(0, 0, 0)] * 256
    pal[0] = (0, 0, 0)
    pal[1] = (252, 252, 252)
    pal[2] = (192, 184, 160)
    for i, c in enumerate(ramp((252, 220, 140), (120, 60, 20), 13)):
        pal[3 + i] = c                       # 3..15: skin and sand
    for i in range(21):                      # 16..36: grey ramp
        g = q(248 - i * (248 - 12) / 20.0)
        pal[16 + i] = (g, g, g)
    for i in range(64):                      # 37..100: every value once
        pal[37 + i] = (252 - 4 * i, q((252 - 4 * i) * 0.25), 0)
    blocks = [
        ((188, 252, 188), (0, 40, 0), 32),   # 101..132 greens
        ((252, 196, 140), (56, 28, 8), 32),  # 133..164 browns
        ((220, 220, 252), (0, 0, 60), 32),   # 165..196 blues
        ((252, 252, 160), (120, 60, 0), 24), # 197..220 yellows and oranges
        ((252, 160, 160), (80, 0, 0), 20),   # 221..240 reds
        ((252, 160, 252), (60, 0, 60), 14),  # 241..254 purples
    ]
    at = 101
    for start, end, count in blocks:
        for c in ramp(start, end, count):
            pal[at] = c
            at += 1
    assert at == 255, at
    pal[255] = (152, 0, 136)
    return pal


def check(pal):
    values = {v for e in pal for v in e}
    assert all(v % 4 == 0 and 0 <= v <= 252 for v in values)
    assert values == set(range(0, 256, 4)), sorted(set(range(0, 256, 4)) - values)
    assert pal[16] == (248, 248, 248) and pal[36] == (12, 12, 12)
    assert pal[1] == (252, 252, 252) and pal[255] == (152, 0, 136)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/palette.pal"
    pal = build()
    check(pal)
    with open(out, "wb") as f:
        f.write(bytes(v for e in pal for v in e))


if __name__ == "__main__":
    main()
