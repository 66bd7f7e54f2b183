#!/usr/bin/env bash
# run-wine-drops.sh: zarn.exe under Wine given paths alone, as Explorer
# starts it for a drop: one WAD, one build folder and two WADs write their
# outputs beside the inputs, each said on a line with its full path, and
# the page made is opened through the system's association for .html (a
# recorder registered in the throwaway prefix says what it was given).
# Outputs that stand are kept when no console can say yes; two same WADs
# write no patch. The window stays: started as Explorer starts it (Wine's
# own console window, `wine start`), zarn.exe asks there before it
# replaces the page, and ends with "Press Enter to close this window." and
# waits for Enter, both typed by a console reader;
# from a Unix terminal, alone or through cmd, it never waits. And LUMP
# written the Windows way: get W.wad S\NAME is get W.wad S/NAME.
#   run-wine-drops.sh NATIVE_BUILD_DIR WIN32_BUILD_DIR
# Exit 0 when all holds, 1 when not, 77 (skipped) when a build, Wine,
# Pillow or Xvfb is missing.
set -u

ME=run-wine-drops.sh
HERE=$(dirname "$(readlink -f "$0")")
. "$HERE/wine_prefix.sh"
wine_need "$NATIVE/zarn" "$NATIVE/make_sample_wad" "$WIN/zarn.exe" "$WIN/open_recorder.exe" \
  "$WIN/console_probe.exe"
if ! command -v Xvfb >/dev/null || ! command -v script >/dev/null; then
  echo "$ME: no Xvfb or no script: skipped" >&2
  exit 77
fi
wine_start
XVFB_PID=
trap 'cleanup; [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null' EXIT
failed=0
wrong() {
  echo "$ME: $*" >&2
  failed=1
}
ZW="$WIN/zarn.exe"

# The recorder opens .html files. Windows reads a user's association from
# HKCU\Software\Classes; Wine 8 reads the machine's classes (HKCR) only, so
# both are set.
mkdir -p "$WORK/rec"
cp "$WIN/open_recorder.exe" "$WORK/rec/"
OPENED="$WORK/rec/opened.txt"
for root in 'HKCU\Software\Classes' 'HKCR'; do
  timeout 60 wine reg add "$root\\.html" /ve /d ZarnTest.Page /f >/dev/null 2>&1
  timeout 60 wine reg add "$root\\ZarnTest.Page\\shell\\open\\command" /ve \
    /d "\"$(winpath "$WORK/rec/open_recorder.exe")\" \"%1\"" /f >/dev/null 2>&1
done
timeout 60 wineserver -w

# Waits (bounded) until the recorder was given path.
opened() {
  local i
  for i in $(seq 1 300); do
    grep -qxF "$1" "$OPENED" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Runs zarn.exe on the paths with standard input not a console; its
# standard output in $WORK/out.txt, standard error in $WORK/err.txt.
drop() {
  timeout 60 wine "$ZW" "$@" </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt"
  status=$?
  tr -d '\r' <"$WORK/out.txt" >"$WORK/out" && tr -d '\r' <"$WORK/err.txt" >"$WORK/err"
}
expect_lines() {
  printf '%s\n' "$@" >"$WORK/want"
  diff "$WORK/want" "$WORK/out" >&2 || wrong "$what: other lines (< wanted, > zarn.exe)"
  [ "$status" = 0 ] || wrong "$what: status $status: $(cat "$WORK/err")"
}

D="$WORK/d"
mkdir -p "$D"
"$NATIVE/make_sample_wad" "$D/sample.wad" >/dev/null || exit 2
W=$(winpath "$D")

# 1. One WAD: extracted into sample\ and shown on sample.html, opened.
what="one WAD"
drop "$W\\sample.wad"
expect_lines "15 lumps extracted into $W\\sample: 4 walls, 4 sprites, 1 raw, 6 empty" \
  "page: $W\\sample.html" "opened $W\\sample.html with the program for .html files"
[ -f "$D/sample/manifest.txt" ] && [ -f "$D/sample/S/BALLA0.png" ] || wrong "$what: no folder sample/"
opened "$W\\sample.html" || wrong "$what: the recorder was not given the page: $(cat "$OPENED" 2>/dev/null)"
"$NATIVE/zarn" gallery "$D/sample.wad" "$WORK/native.html" >/dev/null 2>&1
cmp -s "$D/sample.html" "$WORK/native.html" || wrong "$what: the page is not the gallery's"

# 2. Again, with no console to say yes: a new folder, the page kept.
what="one WAD again"
echo "an older page" >"$D/sample.html"
drop "$W\\sample.wad"
expect_lines "15 lumps extracted into $W\\sample~2: 4 walls, 4 sprites, 1 raw, 6 empty" \
  "kept $W\\sample.html: it is not replaced" "opened $W\\sample.html with the program for .html files"
grep -qxF "$W\\sample.html exists. Replace it? [y/n] n (standard input is not a terminal)" "$WORK/err" ||
  wrong "$what: the question and its answer are not said: $(cat "$WORK/err")"
[ "$(cat "$D/sample.html")" = "an older page" ] || wrong "$what: the page was replaced"

# 3. A build folder: its WAD beside it, the very bytes extracted; one that
# stands is kept.
what="a folder"
drop "$W\\sample~2"
expect_lines "$W\\sample~2.wad built with 15 lumps: 4 walls, 4 sprites, 1 raw, 6 empty" \
  "8 pictures as extracted, 0 encoded anew"
cmp -s "$D/sample~2.wad" "$D/sample.wad" || wrong "$what: the WAD built is not the one extracted"
what="a folder whose WAD stands"
cp "$D/sample.wad" "$WORK/kept.wad"
drop "$W\\sample\\"
expect_lines "kept $W\\sample.wad: it is not replaced"
cmp -s "$D/sample.wad" "$WORK/kept.wad" || wrong "$what: the WAD was replaced"

# 4. Two WADs: the older is the base (both are IWADs); the page and the
# patch, diff's own, beside the other.
what="two WADs"
cp "$D/sample.wad" "$D/mod.wad"
echo "a changed text" >"$WORK/info.txt"
"$NATIVE/zarn" put "$D/mod.wad" INFO "$WORK/info.txt" >/dev/null || exit 2
touch -d '2020-01-01 00:00' "$D/sample.wad"
drop "$W\\mod.wad" "$W\\sample.wad"
expect_lines "base: $W\\sample.wad (the older of the two)" \
  "0 added, 0 removed, 1 changed, 0 moved; 15 entries in $W\\sample.wad, 15 in $W\\mod.wad" \
  "changes: $W\\mod-changes.html" "patch: $W\\mod-patch.wad (1 entry)" \
  "opened $W\\mod-changes.html with the program for .html files"
opened "$W\\mod-changes.html" || wrong "$what: the recorder was not given the page"
"$NATIVE/zarn" diff -q --patch "$WORK/native-patch.wad" "$D/sample.wad" "$D/mod.wad"
cmp -s "$D/mod-patch.wad" "$WORK/native-patch.wad" || wrong "$what: the patch is not diff's"

# 5. Two same WADs: the page, and no patch.
what="two same WADs"
cp "$D/sample.wad" "$D/same.wad"
touch -d '2020-01-01 00:00' "$D/same.wad"
drop "$W\\sample.wad" "$W\\same.wad"
expect_lines "base: $W\\sample.wad (the first given: the two are alike in signature and in age)" \
  "no differences: 15 entries in $W\\sample.wad, 15 in $W\\same.wad" "changes: $W\\same-changes.html" \
  "no patch: the two WADs hold the same entries" \
  "opened $W\\same-changes.html with the program for .html files"
[ ! -e "$D/same-patch.wad" ] || wrong "$what: a patch was written"

# 6. What cannot be dropped: one line, status 1.
what="a text file"
echo "not a WAD" >"$D/notes.txt"
drop "$W\\notes.txt"
[ "$status" = 1 ] && [ "$(wc -l <"$WORK/err")" = 1 ] && grep -q "^zarn: give a command" "$WORK/err" ||
  wrong "$what: status $status, $(cat "$WORK/err")"

# 7. LUMP the Windows way.
what="get S\\NAME"
timeout 60 wine "$ZW" get "$W\\sample.wad" 'S\BALLA0' "$W\\back.lmp" >/dev/null 2>&1 ||
  wrong "$what failed"
timeout 60 wine "$ZW" get "$W\\sample.wad" 'S/BALLA0' "$W\\fore.lmp" >/dev/null 2>&1
cmp -s "$D/back.lmp" "$D/fore.lmp" || wrong "$what: not the lump S/NAME gives"

# 8. From a Unix terminal, alone and through cmd: no wait (a wait would
# run into the time limit, as no one types).
# Wine draws the terminal a character at a time, blanks as cursor moves:
# the screen's text is what is left without the escapes and the blanks.
for how in "wine $ZW" "wine cmd /c '$(winpath "$ZW")'"; do
  what="from a Unix terminal: $how"
  timeout 60 script -qec "$how" /dev/null </dev/null >"$WORK/tty.txt" 2>&1
  status=$?
  sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$WORK/tty.txt" | tr -d ' \r\n' >"$WORK/tty"
  [ "$status" = 2 ] || wrong "$what: status $status (2, the usage, expected)"
  grep -q "usage:zarnCOMMAND" "$WORK/tty" || wrong "$what: no usage text: $(head -c 200 "$WORK/tty")"
  ! grep -q "PressEnter" "$WORK/tty" || wrong "$what: it asked for Enter"
done

# 9. As Explorer starts it: a console of its own, in a window. Xvfb gives
# Wine a screen for the window.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 100); do
  [ -s "$WORK/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$WORK/display" | tr -d '[:space:]')"
# The prefix's desktop started without a screen: it starts again with one.
timeout 15 wineserver -k >/dev/null 2>&1
timeout 10 wineserver -w >/dev/null 2>&1
mkdir -p "$D/own"
cp "$D/sample.wad" "$D/own/"
echo "an older page" >"$D/own/sample.html"
what="its own console"
timeout 120 wine start /wait /unix "$ZW" "$W\\own\\sample.wad" </dev/null >/dev/null 2>&1 &
START_PID=$!
# Once the folder is made, zarn.exe is past its start, alone on its
# console; then the reader attaches, answers the question with y, and
# after the page was opened waits for the last line and types Enter.
for _ in $(seq 1 300); do
  [ -f "$D/own/sample/manifest.txt" ] && break
  sleep 0.1
done
timeout 90 wine "$WIN/console_probe.exe" zarn.exe "sample.html exists. Replace it? [y/n]" "y
" </dev/null >"$WORK/question.txt" 2>&1 || wrong "$what: $(cat "$WORK/question.txt")"
opened "$W\\own\\sample.html" || wrong "$what: the page was not opened"
timeout 90 wine "$WIN/console_probe.exe" zarn.exe "Press Enter to close this window." </dev/null \
  >"$WORK/screen.txt" 2>&1 || wrong "$what: $(cat "$WORK/screen.txt")"
wait "$START_PID"
status=$?
[ "$status" = 0 ] || wrong "$what: status $status after Enter"
tr -d '\r' <"$WORK/screen.txt" | grep -qxF "page: $W\\own\\sample.html" ||
  wrong "$what: the window did not show the page's line: $(cat "$WORK/screen.txt")"
cmp -s "$D/own/sample.html" "$WORK/native.html" || wrong "$what: the y typed did not replace the page"

if [ $failed = 0 ]; then
  echo "$ME: drops of one WAD, a folder and two WADs, the page opened, the window kept until Enter"
fi
exit $failed
