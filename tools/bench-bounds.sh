#!/bin/bash
# bench-bounds.sh: what the archive commands cost on the inputs that could
# make them grow, natively and for zarn.exe under Wine: time and peak
# memory (the largest resident size of the run, from /usr/bin/time) of
#   list, gallery, extract and build of a WAD of a million zero-size entries
#     (16 MiB of directory), and diff, diff --patch, merge, get, put and rm
#     on it (diff against a copy, and against a copy with one entry
#     changed, one removed and a section added: 5 differences);
#   list and gallery of a WAD of one raw lump of 1.5 GiB, a hole in the file,
#     and extract and build of one of 64 MiB and one of 256 MiB (the same
#     memory for both: extract and build copy a raw lump in blocks);
#   extract and build of 20,000 lumps that are all named A;
# and, on the WAD of 3,000 lumps that archive_bench times, extract to PNG
# beside cp -r of the folder it writes, and build beside cat of that folder's
# files into one file; and build of the folder untouched, its pictures
# stamped in pictures.sum, beside cat of the files it must read (all but
# the pictures) into one file followed by sync of that file (the best of
# RUNS, default 3).
#   tools/bench-bounds.sh [RUNS]     (ZARN, ZARNEXE: other programs to time)
# Each result is one line:
#   run: WHAT | WHERE | S s | M MiB | status N   (", as expected" behind a
#                                                 status other than 0 that
#                                                 is the right one: diff's 1)
#   copy: WHAT | native | S s             (cp -r and cat, the references)
# Needs build/native (zarn, bench/make_bench_wads); the Wine lines are left
# out when build/win32/zarn.exe is missing. Under Wine the peak memory is
# that of the Windows process with Wine's own share (the line "wine
# --version" gives what Wine alone costs).
set -u
cd "$(dirname "$0")/.."
runs=${1:-3}
zarn=${ZARN:-build/native/zarn}
zarnexe=${ZARNEXE:-build/win32/zarn.exe}
gen=build/native/bench/make_bench_wads
for need in "$zarn" "$gen" /usr/bin/time; do
  [ -x "$need" ] || { echo "bench-bounds: $need is missing (make native)" >&2; exit 1; }
done
work=$(mktemp -d /tmp/zarn-bounds-bench-XXXXXX)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
ownprefix=
if [ -z "${WINEPREFIX:-}" ]; then
  ownprefix=$work/prefix
  export WINEPREFIX=$ownprefix
fi
cleanup() {
  [ -n "$ownprefix" ] && [ -d "$ownprefix" ] && wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

winpath() { printf 'Z:%s' "${1//\//\\}"; }

# once WHERE OUT CMD...: runs CMD once (a zarn.exe command under Wine when
# WHERE is Wine, its paths given in Windows form by the caller), its output
# to OUT; sets secs, mib and status.
once() {
  local where=$1 out=$2
  shift 2
  local prefix=()
  [ "$where" = Wine ] && prefix=(wine)
  /usr/bin/time -f '%e %M' -o "$work/time" "${prefix[@]}" "$@" >"$out" 2>"$work/stderr"
  status=$?
  read -r secs kib <"$work/time" 2>/dev/null || { secs=0; kib=0; }
  # /usr/bin/time writes "Command exited with non-zero status N" first.
  if ! [[ $secs =~ ^[0-9.]+$ ]]; then read -r secs kib < <(tail -n1 "$work/time"); fi
  mib=$(echo "scale=1; $kib / 1024" | bc)
}

# measure WHAT WHERE CLEAN CMD...: the best time of $n runs (RUNS for the
# figures of speed, 1 for the large inputs) and the largest peak; CLEAN (a
# path, or "") is removed before each run. want=N before it: the status
# that is the right result (0 when not given).
n=1
measure() {
  local what=$1 where=$2 clean=$3
  shift 3
  local best= peak=0 last=0
  for _ in $(seq "$n"); do
    [ -n "$clean" ] && rm -rf "$clean"
    # A file, not /dev/null: Wine writes the NUL device a line at a time.
    once "$where" "$work/stdout" "$@"
    last=$status
    if [ -z "$best" ] || [ "$(echo "$secs < $best" | bc)" = 1 ]; then best=$secs; fi
    if [ "$(echo "$mib > $peak" | bc)" = 1 ]; then peak=$mib; fi
  done
  local expected=
  [ "$last" != 0 ] && [ "$last" = "${want:-0}" ] && expected=", as expected"
  echo "run: $what | $where | $best s | $peak MiB | status $last$expected"
  if [ "$last" != "${want:-0}" ]; then sed 's/^/  says: /' "$work/stderr" | head -n 3; fi
}

# best CMD...: the best wall-clock seconds of RUNS of a shell command.
best_of() {
  local best=
  for _ in $(seq "$runs"); do
    eval "$2"
    local s e
    s=$(date +%s.%N)
    eval "$1"
    e=$(date +%s.%N)
    local t
    t=$(echo "$e - $s" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  printf '%.3f' "$best"
}

echo "bench-bounds: making the WADs ..." >&2
"$gen" entries "$work/million.wad" 1000000 >/dev/null
# The million entries again, and edited: one lump given bytes, one
# removed, one put into a new section.
cp "$work/million.wad" "$work/million-copy.wad"
cp "$work/million.wad" "$work/million-edited.wad"
printf 'new' >"$work/new.lmp"
{ "$zarn" put "$work/million-edited.wad" E0500000 "$work/new.lmp" &&
  "$zarn" rm "$work/million-edited.wad" E0000001 &&
  "$zarn" put "$work/million-edited.wad" S/NEW "$work/new.lmp"; } >/dev/null ||
  echo "bench-bounds: the edited WAD of a million entries cannot be made" >&2
"$gen" sparse "$work/huge.wad" 1536 >/dev/null
"$gen" sparse "$work/lump64.wad" 64 >/dev/null
"$gen" sparse "$work/lump256.wad" 256 >/dev/null
"$gen" samename "$work/same.wad" 20000 >/dev/null
"$gen" mixed "$work/mixed.wad" >/dev/null

wheres=(native)
if [ -f "$zarnexe" ] && command -v wine >/dev/null; then
  [ -n "$ownprefix" ] && wineboot -i >/dev/null 2>&1
  # One wineserver for every run, so that none pays for starting it.
  wineserver -p 2>/dev/null
  wheres+=(Wine)
fi

for where in "${wheres[@]}"; do
  if [ "$where" = Wine ]; then
    z=$zarnexe
    p() { winpath "$1"; }
    measure "zarn.exe --version (Wine alone)" Wine "" "$z" --version
  else
    z=$zarn
    p() { printf '%s' "$1"; }
  fi
  w=$work/$where
  mkdir -p "$w"
  echo "bench-bounds: $where ..." >&2
  measure "list, 1,000,000 entries" "$where" "" "$z" list "$(p "$work/million.wad")"
  measure "gallery, 1,000,000 entries" "$where" "$w/million.html" "$z" gallery "$(p "$work/million.wad")" "$(p "$w/million.html")"
  measure "extract, 1,000,000 entries" "$where" "$w/million" "$z" extract "$(p "$work/million.wad")" "$(p "$w/million")"
  measure "build, 1,000,000 entries" "$where" "$w/million-back.wad" "$z" build "$(p "$w/million")" "$(p "$w/million-back.wad")"
  rm -rf "$w/million" "$w/million.html" "$w/million-back.wad"
  m=$work/million.wad
  measure "diff -q, 1,000,000 entries against a copy" "$where" "" "$z" diff -q "$(p "$m")" "$(p "$work/million-copy.wad")"
  want=1 measure "diff, 1,000,000 entries, 5 differences" "$where" "" "$z" diff "$(p "$m")" "$(p "$work/million-edited.wad")"
  want=1 measure "diff --patch, 1,000,000 entries, 5 differences" "$where" "$w/patch.wad" "$z" diff --patch "$(p "$w/patch.wad")" "$(p "$m")" "$(p "$work/million-edited.wad")"
  measure "merge, 1,000,000 entries and that patch" "$where" "$w/merged.wad" "$z" merge "$(p "$m")" "$(p "$w/patch.wad")" "$(p "$w/merged.wad")"
  measure "get, the last of 1,000,000 entries" "$where" "$w/got.lmp" "$z" get "$(p "$m")" E0999999 "$(p "$w/got.lmp")"
  cp "$m" "$w/edited.wad"
  measure "put, one of 1,000,000 entries" "$where" "" "$z" put "$(p "$w/edited.wad")" E0999999 "$(p "$work/new.lmp")"
  measure "rm, one of 1,000,000 entries" "$where" "" "$z" rm "$(p "$w/edited.wad")" E0999998
  rm -f "$w/patch.wad" "$w/merged.wad" "$w/got.lmp" "$w/edited.wad"
  measure "list, one lump of 1.5 GiB" "$where" "" "$z" list "$(p "$work/huge.wad")"
  measure "gallery, one lump of 1.5 GiB" "$where" "$w/huge.html" "$z" gallery "$(p "$work/huge.wad")" "$(p "$w/huge.html")"
  for size in 64 256; do
    measure "extract, one lump of $size MiB" "$where" "$w/lump$size" "$z" extract "$(p "$work/lump$size.wad")" "$(p "$w/lump$size")"
    measure "build, one lump of $size MiB" "$where" "$w/lump$size-back.wad" "$z" build "$(p "$w/lump$size")" "$(p "$w/lump$size-back.wad")"
    rm -rf "$w/lump$size" "$w/lump$size-back.wad"
  done
  measure "extract, 20,000 lumps named A" "$where" "$w/same" "$z" extract "$(p "$work/same.wad")" "$(p "$w/same")"
  measure "build, 20,000 lumps named A" "$where" "$w/same-back.wad" "$z" build "$(p "$w/same")" "$(p "$w/same-back.wad")"
  rm -rf "$w/same" "$w/same-back.wad"

  # The 3,000 lumps: extract to PNG beside cp -r of the folder it writes,
  # build beside cat of that folder's files, each the best of RUNS.
  n=$runs
  measure "extract png, 3,000 lumps" "$where" "$w/mixed" "$z" extract --format png "$(p "$work/mixed.wad")" "$(p "$w/mixed")"
  measure "build, 3,000 lumps" "$where" "$w/mixed-back.wad" "$z" build "$(p "$w/mixed")" "$(p "$w/mixed-back.wad")"
  if ! cmp -s "$work/mixed.wad" "$w/mixed-back.wad" 2>/dev/null; then
    [ -f "$w/mixed-back.wad" ] && echo "bench-bounds: the built WAD differs from the WAD extracted" >&2
  fi
  # The folder untouched: one build stamps the pictures anew in a second
  # after the one they were written in (a picture stamped in the sum's own
  # second is read all the same), then builds that read no picture, beside
  # cat of the files they must read (all but the pictures) into one file
  # and sync of that file, each the best of RUNS.
  sleep 1
  once "$where" "$work/stdout" "$z" build "$(p "$w/mixed")" "$(p "$w/mixed-back.wad")"
  measure "build, 3,000 lumps, the folder untouched" "$where" "$w/mixed-back.wad" "$z" build "$(p "$w/mixed")" "$(p "$w/mixed-back.wad")"
  cmp -s "$work/mixed.wad" "$w/mixed-back.wad" 2>/dev/null ||
    echo "bench-bounds: the WAD built from the untouched folder differs from the WAD extracted" >&2
  n=1
  if [ "$where" = native ]; then
    read_s=$(best_of "find '$w/mixed' -type f ! -name '*.png' -print0 | sort -z | xargs -0 cat >'$w/read.out' && sync '$w/read.out'" "rm -f '$w/read.out'")
    echo "copy: cat and sync of the files an untouched build reads | native | $read_s s"
    cp_s=$(best_of "cp -r '$w/mixed' '$w/copy'" "rm -rf '$w/copy'")
    cat_s=$(best_of "find '$w/mixed' -type f -print0 | sort -z | xargs -0 cat >'$w/cat.out'" "rm -f '$w/cat.out'")
    echo "copy: cp -r of the folder extract wrote | native | $cp_s s"
    echo "copy: cat of that folder's files | native | $cat_s s"
  fi
  rm -rf "$w"
done
