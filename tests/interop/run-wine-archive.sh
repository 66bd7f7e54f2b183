#!/usr/bin/env bash
# run-wine-archive.sh: zarn.exe under Wine against the native zarn for
# extract and build, for break and make where folders are in the way, and
# for build with links in DIR and at OUT.
#   run-wine-archive.sh NATIVE_BUILD_DIR WIN32_BUILD_DIR
# The sample WAD is extracted by both, as PNG and as PCX: the same files
# with the same bytes, except that a PNG need only show the same pixels
# (checked with Pillow), as the two builds' PNG writers may compress
# differently. Then both build the WAD from one folder in which a picture
# was edited with Pillow and a sprite's offsets in the manifest: the same
# WAD, byte for byte. Exit 0 when all agree, 1 when not, 77 (skipped) when a
# build, Wine or Pillow is missing.
set -u

ME=run-wine-archive.sh
HERE=$(dirname "$(readlink -f "$0")")
. "$HERE/wine_prefix.sh"
wine_need "$NATIVE/zarn" "$NATIVE/make_sample_wad" "$WIN/zarn.exe"
wine_start
failed=0
differ() {
  echo "run-wine-archive.sh: $*" >&2
  failed=1
}

"$NATIVE/make_sample_wad" "$WORK/sample.wad" >/dev/null || exit 2
WAD="$WORK/sample.wad"

# 1. Extract, both formats: the same tree, the same bytes, the same pixels.
for format in png pcx; do
  "$NATIVE/zarn" extract --format "$format" "$WAD" "$WORK/native-$format" >/dev/null 2>&1 ||
    differ "native extract --format $format failed"
  runwine "$WIN/zarn.exe" extract --format "$format" "$(winpath "$WAD")" \
    "$(winpath "$WORK/wine-$format")" >/dev/null 2>&1 || differ "zarn.exe extract --format $format failed"
  (cd "$WORK/native-$format" && find . -type f | sort) >"$WORK/native-$format.list"
  (cd "$WORK/wine-$format" 2>/dev/null && find . -type f | sort) >"$WORK/wine-$format.list"
  diff "$WORK/native-$format.list" "$WORK/wine-$format.list" >&2 ||
    differ "extract --format $format: other files (< native, > Wine)"
  while read -r file; do
    a="$WORK/native-$format/$file" b="$WORK/wine-$format/$file"
    [ -f "$b" ] || continue
    cmp -s "$a" "$b" && continue
    case "$file" in
      *.png)
        "$PYTHON" -c '
import sys
from PIL import Image
a, b = (Image.open(p) for p in sys.argv[1:3])
sys.exit(a.size != b.size or a.convert("RGBA").tobytes() != b.convert("RGBA").tobytes())' "$a" "$b" ||
          differ "extract: $file shows other pixels under Wine" ;;
      *) differ "extract --format $format: $file differs" ;;
    esac
  done <"$WORK/native-$format.list"
done

# 2. Build from one folder, edited: the same WAD from both.
DIR="$WORK/native-png"
"$PYTHON" -c '
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGBA")
for x in range(im.size[0]):
    im.putpixel((x, 3), (200, 30, 30, 255))
    im.putpixel((x, 9), (0, 0, 0, 0))
im.save(sys.argv[1])' "$DIR/BALLA0.png" || exit 2
sed -i 's/leftoffset=8 topoffset=48/leftoffset=-3 topoffset=50/' "$DIR/manifest.txt"
"$NATIVE/zarn" build "$DIR" "$WORK/native.wad" >"$WORK/native-build.txt" 2>&1 ||
  differ "native build failed: $(cat "$WORK/native-build.txt")"
runwine "$WIN/zarn.exe" build "$(winpath "$DIR")" "$(winpath "$WORK/wine.wad")" >"$WORK/wine-build.txt" 2>&1 ||
  differ "zarn.exe build failed: $(cat "$WORK/wine-build.txt")"
cmp -s "$WORK/native.wad" "$WORK/wine.wad" || differ "build: the WADs differ"
# The lines name OUT.wad as given; what follows must be the same.
diff <(sed 's/^.* built with/built with/' "$WORK/native-build.txt") \
  <(sed 's/^.* built with/built with/' "$WORK/wine-build.txt") >&2 ||
  differ "build: other lines (< native, > Wine)"
cmp -s "$WORK/native.wad" "$WAD" && differ "build: the edits did not reach the WAD"

# 3. Break and make with folders in the way of a lump file and of the WAD,
# and a break into the WadRes folder that the one before made: the same
# log lines and the same causes from both, backslashes read as slashes.
for side in native wine; do
  mkdir -p "$WORK/$side-break/WadRes/BRICK1.ZLF"
  cp "$WAD" "$WORK/$side-break/s.wad"
  (
    cd "$WORK/$side-break" || exit 2
    run() { if [ $side = native ]; then "$NATIVE/zarn" "$@"; else runwine "$WIN/zarn.exe" "$@"; fi; }
    run break s.wad
    rmdir WadRes/BRICK1.ZLF
    run break s.wad
    mkdir WadRes/s.wad
    run make WadRes/s.lst
  ) 2>&1 >"$WORK/$side-break.out" | tr -d '\r' >"$WORK/$side-break.err"
  cat "$WORK/$side-break.out" "$WORK/$side-break.err" | tr '\\' / >"$WORK/$side-break.txt"
done
diff "$WORK/native-break.txt" "$WORK/wine-break.txt" >&2 ||
  differ "break and make in the way of folders: other lines (< native, > Wine)"
grep -q '^zarn: WadRes/BRICK1.ZLF: cannot be created (a folder is in the way)' "$WORK/wine-break.txt" ||
  differ "break: the folder in the way of a lump file is not said"
grep -q '^15 files extracted' "$WORK/wine-break.txt" || differ "break again into WadRes: not done"
[ -d "$WORK/wine-break/WadRes/s.wad" ] || differ "make: the folder in the way of the WAD is gone"

# 4. Links, which Wine shows as the files they lead to (a dangling one as
# nothing): zarn.exe build refuses a file of DIR that is a link out of it,
# as the native build does, and packs one that leads to a file inside;
# OUT a link is replaced itself; a pipe as the WAD ends at once.
# zarn.exe with both its outputs, CR LF made LF, into FILE; its status.
winerun() {
  local file=$1
  shift
  timeout 60 wine "$WIN/zarn.exe" "$@" >"$file.raw" 2>&1
  local status=$?
  tr -d '\r' <"$file.raw" >"$file"
  return $status
}
LINKED="$WORK/linked"
cp -r "$WORK/native-pcx" "$LINKED"
echo theirs >"$WORK/outside.lmp"
rm "$LINKED/INFO.lmp"
ln -s "$WORK/outside.lmp" "$LINKED/INFO.lmp"
"$NATIVE/zarn" build "$LINKED" "$WORK/linked-native.wad" >"$WORK/linked-native.txt" 2>&1 &&
  differ "native build: a link out of DIR is packed"
winerun "$WORK/linked-wine.txt" build "$(winpath "$LINKED")" "$(winpath "$WORK/linked-wine.wad")"
[ $? = 1 ] || differ "zarn.exe build: a link out of DIR: not status 1"
diff <(sed 's/^.*manifest.txt //' "$WORK/linked-native.txt") <(sed 's/^.*manifest.txt //' "$WORK/linked-wine.txt") >&2 ||
  differ "build: a link out of DIR: other lines (< native, > Wine)"
grep -q ': INFO.lmp: not a plain file of the folder (a link out of it, a pipe or a device)$' \
  "$WORK/linked-wine.txt" || differ "zarn.exe build: a link out of DIR is not refused: $(cat "$WORK/linked-wine.txt")"
[ -e "$WORK/linked-wine.wad" ] && differ "zarn.exe build: a WAD was written with a link out of DIR"
cp "$WORK/outside.lmp" "$LINKED/inside.lmp"
rm "$LINKED/INFO.lmp"
ln -s inside.lmp "$LINKED/INFO.lmp"
echo mine >"$WORK/kept.txt"
ln -s "$WORK/kept.txt" "$WORK/linked-out.wad"
winerun "$WORK/linked-out.txt" build "$(winpath "$LINKED")" "$(winpath "$WORK/linked-out.wad")" ||
  differ "zarn.exe build: a link inside DIR is refused: $(cat "$WORK/linked-out.txt")"
[ -L "$WORK/linked-out.wad" ] && differ "zarn.exe build: OUT, a link, was not replaced"
[ "$(cat "$WORK/kept.txt")" = mine ] || differ "zarn.exe build: wrote through the link at OUT"
mkfifo "$WORK/pipe.wad"
winerun "$WORK/pipe.txt" list "$(winpath "$WORK/pipe.wad")" && differ "zarn.exe list of a pipe: status 0"
[ "$(wc -l <"$WORK/pipe.txt")" = 1 ] || differ "zarn.exe list of a pipe: not one line: $(cat "$WORK/pipe.txt")"

echo "run-wine-archive.sh: extract (PNG, PCX), build, break and make under Wine and natively:" \
  "$([ $failed = 0 ] && echo the same || echo DIFFERENT)"
exit $failed
