#!/bin/bash
# bench-writes.sh: what it costs that every output is flushed to the disk
# before it is moved into place. Each figure is the best of RUNS (default
# 3), beside the same bytes written by the plain tools and flushed as
# zarn flushes them:
#   put of a lump into a WAD of MIB MiB (default 256) beside cp of the WAD
#     followed by sync of the copy alone;
#   make of that WAD from the lump files break wrote beside cat of those
#     files in list order into one file followed by sync of that file;
#   extract of the 3,000-lump WAD beside cp -r of the folder it wrote
#     followed by sync -f (one flush of the file system).
# Before each timing, sync, so that no earlier run's writes are counted.
# Prints "writes: WHAT | S s | REFERENCE | R s" lines.
#   tools/bench-writes.sh [MIB] [RUNS]
set -eu
cd "$(dirname "$0")/.."
MIB=${1:-256}
RUNS=${2:-3}
ZARN=$(pwd)/build/native/zarn
MAKEWADS=$(pwd)/build/native/bench/make_bench_wads
[ -x "$ZARN" ] && [ -x "$MAKEWADS" ] || { echo "bench-writes: build/native is not built (make native)" >&2; exit 2; }
WORK=$(mktemp -d /tmp/zarn-writes-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# The best of RUNS of the command, each after the setup and a sync.
best_of() {  # command setup
  local best= i start end secs
  for i in $(seq "$RUNS"); do
    eval "$2"
    sync
    start=$(date +%s.%N)
    eval "$1" >/dev/null 2>&1
    end=$(date +%s.%N)
    secs=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$secs < $best" | bc)" = 1 ]; then best=$secs; fi
  done
  printf '%.3f' "$best"
}

# A WAD of MIB MiB of bytes that are really there (no hole): the 3,000
# lumps and one large raw lump.
"$MAKEWADS" mixed mixed.wad >/dev/null
head -c "$((MIB << 20))" /dev/urandom >big.lmp
cp mixed.wad big.wad
"$ZARN" put big.wad BIGLUMP big.lmp >/dev/null
printf 'new lump' >new.lmp
size=$(( $(stat -c %s big.wad) >> 20 ))

put_s=$(best_of "'$ZARN' put work.wad NEWLUMP new.lmp" "cp big.wad work.wad")
cp_s=$(best_of "cp big.wad copy.wad && sync copy.wad" "rm -f copy.wad")
echo "writes: put, WAD of $size MiB | $put_s s | cp of the WAD and sync of the copy | $cp_s s"

mkdir -p broken
cp big.wad broken/big.wad
(cd broken && "$ZARN" break big.wad >/dev/null)
list=broken/WadRes/big.lst
make_s=$(best_of "'$ZARN' make $list" "rm -f broken/WadRes/big.wad")
cat_s=$(best_of "(cd broken/WadRes && tr -d '\\r' <big.lst | xargs cat >'$WORK/cat.out') && sync cat.out" "rm -f cat.out")
echo "writes: make, WAD of $size MiB | $make_s s | cat of its lump files and sync of that file | $cat_s s"
rm -rf broken cat.out big.wad work.wad copy.wad big.lmp

extract_s=$(best_of "'$ZARN' extract mixed.wad out" "rm -rf out")
cpr_s=$(best_of "cp -r out copy && sync -f copy" "rm -rf copy")
echo "writes: extract, 3,000 lumps | $extract_s s | cp -r of its folder and sync -f | $cpr_s s"
