#!/usr/bin/env bash
# run-wine-writers.sh: zarn.exe runs that meet on one output under Wine.
# A put stopped while it holds the WAD's temporary file (ZARN_TEST_PAUSE)
# makes a second put refuse at once, naming the file, and then lands its
# own change; a put killed at its commit leaves its temporary file, which
# the next run removes, saying so, and goes on; extract, stopped holding
# its temporary folder, makes a second extract refuse, and stopped between
# its lock's going and its move, makes a second extract leave it alone.
#   run-wine-writers.sh NATIVE_BUILD_DIR WIN32_BUILD_DIR
# Exit 0 when all hold, 1 when not, 77 (skipped) when a build or Wine is
# missing.
set -u

ME=run-wine-writers.sh
HERE=$(dirname "$(readlink -f "$0")")
. "$HERE/wine_prefix.sh"
wine_need "$NATIVE/zarn" "$NATIVE/make_sample_wad" "$WIN/zarn.exe"
wine_start
failed=0
fault() {
  echo "$ME: $*" >&2
  failed=1
}

"$NATIVE/make_sample_wad" "$WORK/w.wad" >/dev/null || exit 2
printf 'lump' >"$WORK/a.lmp"
WAD=$(winpath "$WORK/w.wad")
LMP=$(winpath "$WORK/a.lmp")

# Starts zarn.exe ARGS... in the background, stopped at STAGE until the
# gate file exists; sets $paused to its process id once it stands there.
start_paused() {
  local stage=$1 tag=$2
  shift 2
  rm -f "$WORK/gate" "$WORK/gate.reached"
  # Started by exec, so that its process id is the program's own.
  ZARN_TEST_PAUSE="$stage:$(winpath "$WORK/gate")" exec_wine "$WIN/zarn.exe" "$@" \
    >"$WORK/$tag.out" 2>"$WORK/$tag.err" &
  paused=$!
  local waited
  for waited in $(seq 600); do
    [ -f "$WORK/gate.reached" ] && return 0
    sleep 0.1
  done
  fault "$tag never reached its $stage stage"
  return 1
}

exec_wine() { exec wine "$@"; }
# What zarn.exe said on standard error alone, CR LF line ends made LF.
said() { timeout 60 wine "$@" 2>&1 >/dev/null | tr -d '\r'; }

has_lump() { "$NATIVE/zarn" list "$WORK/w.wad" | awk '{print $2}' | grep -qx "$1"; }

# 1. B starts while A holds the temporary file.
if start_paused held a put "$WAD" NEWA "$LMP"; then
  err=$(said "$WIN/zarn.exe" put "$WAD" NEWB "$LMP")
  [ "$err" = "zarn: put: $WAD.zarn-part: another run is writing it" ] ||
    fault "put beside a held temporary file said: $err"
  touch "$WORK/gate"
  wait "$paused" || fault "the paused put failed: $(cat "$WORK/a.err")"
  has_lump NEWA || fault "the paused put's change is not in the WAD"
  has_lump NEWB && fault "the refused put's change is in the WAD"
fi

# 2. A killed at its commit; B clears the leftover and goes on.
if start_paused commit k rm "$WAD" NEWA; then
  kill -9 "$paused"
  wait "$paused" 2>/dev/null
  timeout 15 wineserver -w
  [ -f "$WORK/w.wad.zarn-part" ] || fault "the killed rm left no temporary file"
  err=$(said "$WIN/zarn.exe" put "$WAD" NEWC "$LMP")
  [ "$err" = "zarn: $WAD.zarn-part: the leftover of a run that was stopped; removed" ] ||
    fault "put after a killed run said: $err"
  has_lump NEWC || fault "the put after the killed run did not land"
  has_lump NEWA || fault "the killed rm took place"
  [ -e "$WORK/w.wad.zarn-part" ] && fault "a temporary file is left"
fi

# 3. Two extracts into one folder.
OUT=$(winpath "$WORK/out")
if start_paused commit e extract "$WAD" "$OUT"; then
  err=$(said "$WIN/zarn.exe" extract "$WAD" "$OUT")
  [ "$err" = "zarn: extract: $OUT.zarn-part: another run is writing it" ] ||
    fault "extract beside a held folder said: $err"
  touch "$WORK/gate"
  wait "$paused" || fault "the paused extract failed: $(cat "$WORK/e.err")"
  [ -f "$WORK/out/manifest.txt" ] || fault "the extract's folder is not whole"
  [ -e "$WORK/out/.zarn-lock" ] && fault "the extract's lock file is left in its folder"
  [ -e "$WORK/out.zarn-part" ] && fault "the extract's temporary folder is left"
fi

# 4. An extract whose lock has gone as it is about to take its name: a
# second extract meets a folder that no run holds and leaves it alone, and
# the first lands whole.
OUT2=$(winpath "$WORK/out2")
if start_paused unlocked u extract "$WAD" "$OUT2"; then
  err=$(said "$WIN/zarn.exe" extract "$WAD" "$OUT2")
  [ "$err" = "zarn: extract: $OUT2.zarn-part: a folder that no run holds is in the way; it is left as it is" ] ||
    fault "extract beside a folder about to be moved said: $err"
  touch "$WORK/gate"
  wait "$paused" || fault "the extract met between its lock and its move failed: $(cat "$WORK/u.err")"
  [ -f "$WORK/out2/manifest.txt" ] || fault "the extract met between its lock and its move is not whole"
  [ -e "$WORK/out2/.zarn-lock" ] && fault "the extract's lock file is left in its folder"
  [ -e "$WORK/out2.zarn-part" ] && fault "the extract's temporary folder is left"
fi

exit $failed
