#!/bin/bash
# bench-text-diff.sh: prints what zarn diff costs on a text lump of about
# 20 MB (700,000 lines) against the same lump changed: with 350 lines
# changed (700 removed and added, within the 1,000 that are listed), with
# every line changed (past the limit: only counted), and on 5,000,000
# two-byte lines of one letter with a few inserted (the walk's worst
# case, many equal lines). Each run's time and peak memory, beside cat of
# the same two WADs (the bytes it must read). Builds build/native when zarn is missing.
set -eu
cd "$(dirname "$0")/.."
[ -x build/native/zarn ] || make --no-print-directory native >/dev/null
z=build/native/zarn

work=$(mktemp -d /tmp/bench-text-diff.XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import random, struct, sys
def wad(path, lump):
    with open(path, "wb") as f:
        f.write(b"PWAD" + struct.pack("<ii", 1, 12 + len(lump)) + lump +
                struct.pack("<ii8s", 12, len(lump), b"DECORATE"))
rng = random.Random(25)
lines = ["actor Thing%d { health %d }" % (i, rng.randint(1, 999)) for i in range(700000)]
base = "\n".join(lines).encode() + b"\n"
some = list(lines)
for i in range(0, len(some), 2000):
    some[i] += " // changed"
every = [l + " // changed" for l in lines]
wad(sys.argv[1] + "/base.wad", base)
wad(sys.argv[1] + "/some.wad", "\n".join(some).encode() + b"\n")
wad(sys.argv[1] + "/every.wad", "\n".join(every).encode() + b"\n")
wad(sys.argv[1] + "/same-a.wad", b"a\n" * 5000000)
wad(sys.argv[1] + "/same-b.wad", b"b\n" + b"a\n" * 2500000 + b"c\n" * 300 + b"a\n" * 2499500)
PY

# run: WHAT | S s | M MiB | cat C s
measure() {  # what a b
  local what=$1 a=$2 b=$3
  /usr/bin/time -o "$work/time" -f '%e %M' "$z" diff "$a" "$b" >/dev/null 2>&1 || true
  /usr/bin/time -o "$work/cattime" -f '%e' cat "$a" "$b" >/dev/null
  set -- $(tail -1 "$work/time")
  printf 'run: %s | %s s | %.1f MiB | cat %s s\n' "$what" "$1" "$(echo "$2 / 1024" | bc -l)" "$(tail -1 "$work/cattime")"
}
echo "text lump of $(stat -c %s "$work/base.wad") bytes"
measure "diff of a 20 MB text lump, 350 lines changed" "$work/base.wad" "$work/some.wad"
measure "diff of a 20 MB text lump, every line changed" "$work/base.wad" "$work/every.wad"
measure "diff of 5,000,000 equal lines, 301 added and 500 removed" "$work/same-a.wad" "$work/same-b.wad"
