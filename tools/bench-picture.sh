#!/usr/bin/env bash
# Times the picture conversions natively and under Wine, beside Pillow
# opening and saving the same PCX files. Run after `make native` (and
# `make win32` for the Wine figures).
set -euo pipefail
cd "$(dirname "$0")/.."
data=$(mktemp -d /tmp/picture-bench-XXXXXX)
trap 'rm -rf "$data"' EXIT

./build/native/bench/picture_bench "$data/native"
/usr/bin/python3 tools/bench_pillow_pcx.py "$data/native"

exe=build/win32/bench/picture_bench.exe
if [ -x "$exe" ] || [ -f "$exe" ]; then
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEPREFIX=${WINEPREFIX:-/tmp/picture-bench-prefix}
  [ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
  mkdir -p "$data/wine"
  (cd "$data/wine" && wine "$OLDPWD/$exe" data)
else
  echo "(no $exe: make win32 for the Wine figures)"
fi
