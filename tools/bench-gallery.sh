#!/bin/bash
# bench-gallery.sh [RUNS]: prints what zarn gallery costs for a WAD of 3,000
# lumps (about 850 sprites, 230 walls, the rest other lumps; about 27 MB):
# the time to make the page, its weight beside the bytes of the WAD's
# picture lumps, and how long headless Chromium takes from navigation to
# the page's load event (every picture decoded and laid out), the best of
# RUNS (default 3). Builds build/native when zarn is missing.
set -eu
cd "$(dirname "$0")/.."
runs=${1:-3}
[ -x build/native/zarn ] || make --no-print-directory native >/dev/null

work=$(mktemp -d /tmp/bench-gallery.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The WAD, and the bytes of its walls and sprites, from a fixed seed.
picturebytes=$(python3 - "$work/big.wad" <<'EOF'
import random, struct, sys
rng = random.Random(12)
lumps = []
def sprite():
    w, h = rng.randint(16, 96), rng.randint(16, 120)
    base = rng.randint(0, 15) * 16
    cols = []
    for x in range(w):
        c = b""
        row = rng.randint(0, 8)
        while row < h - 2:
            n = min(rng.randint(1, 40), h - row)
            # shaded like drawn artwork: a ramp of 16 colours, a few stray pixels
            c += bytes([row, n]) + bytes(
                (base + (row + k + x) // 6 % 16) & 255 if rng.random() > 0.05 else rng.randint(0, 255)
                for k in range(n))
            row += n + rng.randint(1, 12)
        cols.append(c + b"\xff")
    head = struct.pack("<5h", 128, w, h, w // 2, h)
    offs, at = [], 10 + 2 * w
    for c in cols:
        offs.append(at)
        at += len(c)
    return head + struct.pack("<%dH" % w, *offs) + b"".join(cols)
def wall():
    base = rng.randint(0, 200)
    return bytes((base + (i * 7 + i // 64 * 3) % 48) & 255 for i in range(4096))
kinds = ["sprite"] * 850 + ["wall"] * 230 + ["raw"] * 1880 + ["empty"] * 40
rng.shuffle(kinds)
pictures = 0
for i, k in enumerate(kinds):
    data = sprite() if k == "sprite" else wall() if k == "wall" else \
           b"" if k == "empty" else bytes(rng.getrandbits(8) for _ in range(rng.randint(2000, 22000)))
    if k in ("sprite", "wall"):
        pictures += len(data)
    lumps.append(("L%d" % i, data))
body, entries = b"", b""
for name, data in lumps:
    entries += struct.pack("<ii8s", 12 + len(body) if data else 0, len(data), name.encode())
    body += data
with open(sys.argv[1], "wb") as f:
    f.write(b"IWAD" + struct.pack("<ii", len(lumps), 12 + len(body)) + body + entries)
print(pictures)
EOF
)
wadbytes=$(stat -c %s "$work/big.wad")

best() { sort -n | head -n1; }
make_times=$(for _ in $(seq "$runs"); do
  s=$(date +%s.%N)
  build/native/zarn gallery "$work/big.wad" "$work/big.html"
  e=$(date +%s.%N)
  echo "$e - $s" | bc
done | best)
pagebytes=$(stat -c %s "$work/big.html")

# The load event's time since navigation, read by a probe from outside the
# page once its load event has come (tests/cli/page_probe.py): the page's
# own Content-Security-Policy lets no script of ours into it.
cat >"$work/probe.js" <<'EOF'
(function () {
  var n = performance.getEntriesByType('navigation')[0];
  return Math.round(n.loadEventEnd || n.loadEventStart) + ' ' + document.images.length + ' ' +
    Array.prototype.every.call(document.images, function (i) { return i.complete && i.naturalWidth > 0; });
})()
EOF
load_ms=$(for _ in $(seq "$runs"); do
  timeout 120 python3 tests/cli/page_probe.py "$work/big.html" "$work/probe.js" 2>/dev/null
  echo
done | grep . | sort -n | head -n1)

echo "gallery of a WAD of 3000 lumps, $wadbytes bytes ($picturebytes bytes in walls and sprites)"
printf 'make the page, native:        %.3f s\n' "$make_times"
printf 'page weight:                  %d bytes (%.2fx the picture lumps, %.2fx the WAD)\n' \
  "$pagebytes" "$(echo "$pagebytes / $picturebytes" | bc -l)" "$(echo "$pagebytes / $wadbytes" | bc -l)"
echo "Chromium, navigation to load: ${load_ms%% *} ms (pictures, all decoded: ${load_ms#* })"
