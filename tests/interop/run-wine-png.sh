#!/usr/bin/env bash
# run-wine-png.sh: holds the Windows build's PNG codec to the native one.
#   run-wine-png.sh NATIVE_BUILD_DIR WIN32_BUILD_DIR
# PNGs of every kind and hostile ones (made by png_pillow.py) are read and
# written again by png_probe natively and by png_probe.exe under Wine; the
# lines must be the same, digests of the pixels and of the files written
# included. Then zarn render writes PNGs and zarn sprite2pcx PCXs, with
# and without --palette, natively and with zarn.exe: the same bytes.
# A throwaway Wine prefix, no display (console programs only), removed on
# every exit path. Exit 0 when all agree, 1 when not, 77 (skipped) when a
# build, Wine or Pillow is missing.
set -u

if [ $# -ne 2 ]; then
  echo "usage: $0 NATIVE_BUILD_DIR WIN32_BUILD_DIR" >&2
  exit 2
fi
NATIVE=$(readlink -f "$1")
WIN=$(readlink -f "$2")
HERE=$(dirname "$(readlink -f "$0")")
PYTHON=/usr/bin/python3
for f in "$NATIVE/png_probe" "$NATIVE/zarn" "$NATIVE/make_sample_wad" "$WIN/png_probe.exe" \
         "$WIN/zarn.exe"; do
  if [ ! -x "$f" ] && [ ! -f "$f" ]; then
    echo "run-wine-png.sh: $f is not built: skipped" >&2
    exit 77
  fi
done
if ! command -v wine >/dev/null || ! "$PYTHON" -c 'import PIL' 2>/dev/null; then
  echo "run-wine-png.sh: no Wine or no Pillow: skipped" >&2
  exit 77
fi

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
WORK=$(mktemp -d /tmp/zarn-wine-png.XXXXXX)
export WINEPREFIX="$WORK/prefix"
cleanup() {
  if [ -d "$WINEPREFIX" ]; then
    timeout 15 wineserver -k >/dev/null 2>&1
    timeout 10 wineserver -w >/dev/null 2>&1
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if ! timeout 180 wineboot -i >"$WORK/wineboot.log" 2>&1; then
  echo "run-wine-png.sh: wineboot failed or took too long:" >&2
  tail -n 20 "$WORK/wineboot.log" >&2
  exit 2
fi
timeout 60 wineserver -w

winpath() { printf 'Z:%s' "${1//\//\\}"; }
runwine() { timeout 60 wine "$@" | tr -d '\r'; }
failed=0

# 1. Decoding and encoding: the probe's lines.
mkdir -p "$WORK/png"
"$PYTHON" "$HERE/png_pillow.py" fixtures "$HERE/../../resources/palette.pal" "$WORK/png" || exit 2
files=("$WORK"/png/*.png "$HERE"/../fuzz/corpus/fuzz_png_decode/*.png)
winfiles=()
for f in "${files[@]}"; do winfiles+=("$(winpath "$f")"); done
PAL="$HERE/../../resources/palette.pal"
"$NATIVE/png_probe" "$PAL" "${files[@]}" >"$WORK/native.txt"
runwine "$WIN/png_probe.exe" "$(winpath "$PAL")" "${winfiles[@]}" >"$WORK/wine.txt"
if ! diff "$WORK/native.txt" "$WORK/wine.txt" >&2 || [ ! -s "$WORK/native.txt" ]; then
  echo "run-wine-png.sh: the codecs disagree (< native, > Wine)" >&2
  failed=1
fi

# 2. zarn's own files: render to PNG, sprite2pcx, each with the game
# palette and with an inverted one given as a 768-byte file.
"$NATIVE/make_sample_wad" "$WORK/sample.wad" >/dev/null || exit 2
"$PYTHON" -c 'import sys; d=open(sys.argv[1],"rb").read(); open(sys.argv[2],"wb").write(bytes(255-c for c in d))' \
  "$PAL" "$WORK/inverted.pal"
mkdir -p "$WORK/native" "$WORK/wine"
compared=0
for palette in "" "$WORK/inverted.pal"; do
  option=()
  winoption=()
  tag=game
  if [ -n "$palette" ]; then
    option=(--palette "$palette")
    winoption=(--palette "$(winpath "$palette")")
    tag=inverted
  fi
  for lump in BRICK1 BALLA0 RINGA0 TORCHA0; do
    "$NATIVE/zarn" render "${option[@]}" "$WORK/sample.wad" "$lump" "$WORK/native/$lump-$tag.png"
    runwine "$WIN/zarn.exe" render "${winoption[@]}" "$(winpath "$WORK/sample.wad")" "$lump" \
      "$(winpath "$WORK/wine/$lump-$tag.png")"
    compared=$((compared + 1))
  done
done
"$NATIVE/zarn" break "$WORK/sample.wad" >/dev/null
cp "$WORK/WadRes/BALLA0.ZLF" "$WORK/native/BALLA0.ZLF"
cp "$WORK/WadRes/BALLA0.ZLF" "$WORK/wine/BALLA0.ZLF"
"$NATIVE/zarn" sprite2pcx --palette "$WORK/inverted.pal" "$WORK/native/BALLA0.ZLF" >/dev/null 2>&1
runwine "$WIN/zarn.exe" sprite2pcx --palette "$(winpath "$WORK/inverted.pal")" \
  "$(winpath "$WORK/wine/BALLA0.ZLF")" >/dev/null 2>&1
compared=$((compared + 1))
for f in "$WORK"/native/*.png "$WORK"/native/*.PCX; do
  name=$(basename "$f")
  if ! cmp -s "$f" "$WORK/wine/$name"; then
    echo "run-wine-png.sh: $name differs between zarn and zarn.exe" >&2
    failed=1
  fi
done
made=$(ls "$WORK"/wine/*.png "$WORK"/wine/*.PCX 2>/dev/null | wc -l)
if [ "$made" -ne "$compared" ]; then
  echo "run-wine-png.sh: zarn.exe wrote $made of $compared files" >&2
  failed=1
fi

echo "run-wine-png.sh: $(wc -l <"$WORK/native.txt") PNGs read and written, $compared files of zarn compared:" \
  "$([ $failed = 0 ] && echo the same || echo DIFFERENT)"
exit $failed
