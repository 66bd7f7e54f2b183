#!/usr/bin/env bash
# run-wine-archive.sh: zarn.exe under Wine against the native zarn for
# extract and build, for break and make where folders are in the way, and
# for build with links in DIR and at OUT, and for diff, merge, get, put
# and rm.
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

# 1. Extract, both formats: the same tree (the sections' folders, their
# mirror under originals/), the same bytes, the same pixels.
for format in png pcx; do
  "$NATIVE/zarn" extract --format "$format" "$WAD" "$WORK/native-$format" >/dev/null 2>&1 ||
    differ "native extract --format $format failed"
  runwine "$WIN/zarn.exe" extract --format "$format" "$(winpath "$WAD")" \
    "$(winpath "$WORK/wine-$format")" >/dev/null 2>&1 || differ "zarn.exe extract --format $format failed"
  (cd "$WORK/native-$format" && find . -type f | sort) >"$WORK/native-$format.list"
  (cd "$WORK/wine-$format" 2>/dev/null && find . -type f | sort) >"$WORK/wine-$format.list"
  diff "$WORK/native-$format.list" "$WORK/wine-$format.list" >&2 ||
    differ "extract --format $format: other files (< native, > Wine)"
  for file in "S/BALLA0.$format" "W/brick1~2.$format" originals/S/BALLA0.lmp originals/W/BRICK1.lmp; do
    grep -qxF "./$file" "$WORK/wine-$format.list" || differ "zarn.exe extract --format $format: no $file"
  done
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
      */originals/pictures.sum)
        # The stamps are each file system's own; the digests and files agree.
        diff <(awk '{print $1, $2, $NF}' "$a") <(awk '{print $1, $2, $NF}' "$b") >/dev/null ||
          differ "extract --format $format: the digests of $file differ" ;;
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
im.save(sys.argv[1])' "$DIR/S/BALLA0.png" || exit 2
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
# The same in subfolders: a file of S/ that is a link out of DIR, and a
# subfolder that is a link out of DIR, refused; a subfolder that is a link
# inside DIR followed; a path through .. refused before anything is read.
SUB="$WORK/sub"
cp -r "$WORK/native-pcx" "$SUB"
rm "$SUB/S/RINGA0.pcx"
ln -s "$WORK/outside.lmp" "$SUB/S/RINGA0.pcx"
winerun "$WORK/sub-file.txt" build "$(winpath "$SUB")" "$(winpath "$WORK/sub-file.wad")"
[ $? = 1 ] || differ "zarn.exe build: a link out of DIR in a subfolder: not status 1"
grep -q ': S/RINGA0.pcx: not a plain file of the folder (a link out of it, a pipe or a device)$' \
  "$WORK/sub-file.txt" || differ "zarn.exe build: a link out of DIR in a subfolder: $(cat "$WORK/sub-file.txt")"
rm "$SUB/S/RINGA0.pcx"
cp "$WORK/native-pcx/S/RINGA0.pcx" "$SUB/S/RINGA0.pcx"
mkdir "$WORK/elsewhere"
mv "$SUB/S" "$WORK/elsewhere/S"
ln -s "$WORK/elsewhere/S" "$SUB/S"
winerun "$WORK/sub-folder.txt" build "$(winpath "$SUB")" "$(winpath "$WORK/sub-folder.wad")"
[ $? = 1 ] || differ "zarn.exe build: a subfolder that is a link out of DIR: not status 1"
grep -q ': S/BALLA0.pcx: not a plain file of the folder (a link out of it, a pipe or a device)$' \
  "$WORK/sub-folder.txt" || differ "zarn.exe build: a subfolder link out of DIR: $(cat "$WORK/sub-folder.txt")"
[ -e "$WORK/sub-folder.wad" ] && differ "zarn.exe build: a WAD was written through a subfolder link out of DIR"
rm "$SUB/S"
mv "$WORK/elsewhere/S" "$SUB/S.real"
ln -s S.real "$SUB/S"
winerun "$WORK/sub-inside.txt" build "$(winpath "$SUB")" "$(winpath "$WORK/sub-inside.wad")" ||
  differ "zarn.exe build: a subfolder link inside DIR is refused: $(cat "$WORK/sub-inside.txt")"
cmp -s "$WORK/sub-inside.wad" "$WAD" || differ "zarn.exe build through a subfolder link inside DIR: not the WAD"
sed -i 's|  S/BALLA0.pcx | S/../../outside.lmp |' "$SUB/manifest.txt"
winerun "$WORK/sub-dots.txt" build "$(winpath "$SUB")" "$(winpath "$WORK/sub-dots.wad")"
[ $? = 1 ] || differ "zarn.exe build: a path through ..: not status 1"
grep -q "'S/../../outside.lmp' is no file name inside the folder" "$WORK/sub-dots.txt" ||
  differ "zarn.exe build: a path through .. is not refused: $(cat "$WORK/sub-dots.txt")"
mkfifo "$WORK/pipe.wad"
winerun "$WORK/pipe.txt" list "$(winpath "$WORK/pipe.wad")" && differ "zarn.exe list of a pipe: status 0"
[ "$(wc -l <"$WORK/pipe.txt")" = 1 ] || differ "zarn.exe list of a pipe: not one line: $(cat "$WORK/pipe.txt")"

# 5. The commands for mods: an edited copy of the sample made lump by lump,
# its patch merged onto the sample, one lump out: the same WADs, the same
# lines and the same exit statuses from both (zarn.exe replaces the WAD it
# read, which Windows allows only once it is closed).
for side in native wine; do
  mkdir -p "$WORK/$side-mods"
  cp "$WAD" "$WORK/$side-mods/a.wad"
  cp "$WAD" "$WORK/$side-mods/b.wad"
  printf 'new words\n' >"$WORK/$side-mods/info.txt"
  (
    set -o pipefail
    cd "$WORK/$side-mods" || exit 2
    run() { if [ $side = native ]; then "$NATIVE/zarn" "$@"; else runwine "$WIN/zarn.exe" "$@"; fi; }
    run put b.wad INFO info.txt
    run get a.wad S/BALLA0 ball.png
    run put b.wad S/NEWA0 ball.png
    run rm b.wad TORCHA0
    run diff --patch p.wad a.wad b.wad
    echo "diff: status $?"
    run merge a.wad p.wad m.wad
    run diff m.wad b.wad
    echo "diff: status $?"
    run get m.wad INFO -
  ) >"$WORK/$side-mods.out" 2>"$WORK/$side-mods.err"
  tr -d '\r' <"$WORK/$side-mods.err" >"$WORK/$side-mods.err.lf"
done
diff "$WORK/native-mods.out" "$WORK/wine-mods.out" >&2 ||
  differ "diff, merge, get, put, rm: other lines (< native, > Wine)"
diff "$WORK/native-mods.err.lf" "$WORK/wine-mods.err.lf" >&2 ||
  differ "diff, merge, get, put, rm: other causes (< native, > Wine)"
for wad in b.wad p.wad m.wad; do
  cmp -s "$WORK/native-mods/$wad" "$WORK/wine-mods/$wad" || differ "mods: $wad differs"
done
grep -q '^diff: status 1$' "$WORK/wine-mods.out" || differ "diff: not status 1 under Wine"

# 6. A device name as an output (nul.wad, aux.bmp): Windows takes it for
# the device whatever its extension, so zarn.exe refuses it at once, as
# the native build refuses a device at OUT, and writes nothing at all.
DEVICES="$WORK/devices"
mkdir "$DEVICES"
(
  cd "$DEVICES" || exit 2
  winerun "$WORK/nul-build.txt" build "$(winpath "$LINKED")" nul.wad
  echo "status $?" >>"$WORK/nul-build.txt"
  winerun "$WORK/nul-gallery.txt" gallery "$(winpath "$WAD")" NUL.html
  echo "status $?" >>"$WORK/nul-gallery.txt"
  winerun "$WORK/nul-render.txt" render "$(winpath "$WAD")" BRICK1 aux.bmp
  echo "status $?" >>"$WORK/nul-render.txt"
)
[ "$(cat "$WORK/nul-build.txt")" = "zarn: build: nul.wad is a device or a pipe, not a file; it is not replaced
status 1" ] || differ "zarn.exe build to nul.wad: $(cat "$WORK/nul-build.txt")"
[ "$(cat "$WORK/nul-gallery.txt")" = "zarn: cannot write 'NUL.html': a device or a pipe is in the way
status 1" ] || differ "zarn.exe gallery to NUL.html: $(cat "$WORK/nul-gallery.txt")"
[ "$(cat "$WORK/nul-render.txt")" = "zarn: cannot write 'aux.bmp': a device or a pipe is in the way
status 1" ] || differ "zarn.exe render to aux.bmp: $(cat "$WORK/nul-render.txt")"
[ -z "$(ls -A "$DEVICES")" ] || differ "a device name as an output: files were written: $(ls -A "$DEVICES")"

# 7. Names Windows reads otherwise. CONIN$ and conout$ are the console's
# devices: extract escapes them, and a folder file of such a name is refused
# by build, with the same line from both. Under Wine, ABCDEFG%20.lmp is also
# ABCD~JHD.LMP by its short name, so lump ABCD~JHD, made after it, finds its
# name in use and takes the next ~N; the WAD built back is the same.
"$PYTHON" -c '
import struct, sys
names = [b"CONIN$", b"conout$", b"ABCDEFG ", b"ABCD~JHD", b"X"]
data, directory = b"", b""
for i, name in enumerate(names):
    lump = bytes([i + 1]) * (3 + i)
    directory += struct.pack("<ii8s", 12 + len(data), len(lump), name)
    data += lump
open(sys.argv[1], "wb").write(b"PWAD" + struct.pack("<ii", len(names), 12 + len(data)) + data + directory)
' "$WORK/names.wad" || exit 2
"$NATIVE/zarn" extract "$WORK/names.wad" "$WORK/names-native" >/dev/null 2>&1 || differ "native extract of Windows names failed"
runwine "$WIN/zarn.exe" extract "$(winpath "$WORK/names.wad")" "$(winpath "$WORK/names-wine")" \
  >"$WORK/names-wine.txt" 2>&1 || differ "zarn.exe extract of Windows names failed: $(cat "$WORK/names-wine.txt")"
for file in '%43ONIN$.lmp' '%63onout$.lmp' 'ABCDEFG%20.lmp' 'ABCD~JHD~2.lmp'; do
  [ -f "$WORK/names-wine/$file" ] || differ "zarn.exe extract of Windows names: no $file"
done
grep -q '^ABCD~JHD  *raw  *ABCD~JHD~2.lmp$' "$WORK/names-wine/manifest.txt" ||
  differ "zarn.exe extract: the manifest does not name ABCD~JHD~2.lmp"
"$NATIVE/zarn" build "$WORK/names-native" "$WORK/names-native.wad" >/dev/null 2>&1 ||
  differ "native build of Windows names failed"
runwine "$WIN/zarn.exe" build "$(winpath "$WORK/names-wine")" "$(winpath "$WORK/names-wine.wad")" \
  >/dev/null 2>&1 || differ "zarn.exe build of Windows names failed"
cmp -s "$WORK/names-native.wad" "$WORK/names-wine.wad" || differ "build of Windows names: the WADs differ"
mv "$WORK/names-native/X.lmp" "$WORK/names-native/CONIN\$.lmp"
sed -i 's/  X\.lmp$/  CONIN$.lmp/' "$WORK/names-native/manifest.txt"
(cd "$WORK" && "$NATIVE/zarn" build names-native device.wad) 2>&1 | tr -d '\r' >"$WORK/device-native.txt"
(cd "$WORK" && runwine "$WIN/zarn.exe" build names-native device.wad) 2>&1 | tr -d '\r' | tr '\\' / \
  >"$WORK/device-wine.txt"
grep -q "line [0-9]*: 'CONIN\\\$.lmp' is no file name inside the folder" "$WORK/device-native.txt" ||
  differ "build: a folder file CONIN\$.lmp is not refused: $(cat "$WORK/device-native.txt")"
diff "$WORK/device-native.txt" "$WORK/device-wine.txt" >&2 ||
  differ "build of a folder file CONIN\$.lmp: other lines (< native, > Wine)"
[ -e "$WORK/device.wad" ] && differ "build of a folder file CONIN\$.lmp wrote a WAD"

echo "run-wine-archive.sh: extract (PNG, PCX) into section folders, build, break and make, links (in subfolders too), device names, Windows names, diff, merge, get, put and rm under Wine and natively:" \
  "$([ $failed = 0 ] && echo the same || echo DIFFERENT)"
exit $failed
