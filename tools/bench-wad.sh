#!/bin/sh
# Times breaking and making a large WAD natively and under Wine, beside a
# plain copy of the same bytes, and prints both tables.
#   tools/bench-wad.sh [MiB] [lumps]      (defaults 256 and 20000)
# Needs build/native/bench/wad_bench (make native) and
# build/win32/bench/wad_bench.exe (make win32). Under Wine it uses its own
# throwaway prefix unless WINEPREFIX is set.
set -eu
cd "$(dirname "$0")/.."
MIB=${1:-256}
LUMPS=${2:-20000}
NATIVE=build/native/bench/wad_bench
WIN=build/win32/bench/wad_bench.exe
WORK=$(mktemp -d /tmp/zarn-wad-bench-XXXXXX)
OWNPREFIX=
if [ -z "${WINEPREFIX:-}" ]; then
  OWNPREFIX=$WORK/prefix
  export WINEPREFIX=$OWNPREFIX
fi
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'rm -rf "$WORK"' EXIT

echo "== native: $MIB MiB, $LUMPS lumps"
"$NATIVE" "$WORK/native" "$MIB" "$LUMPS"

if [ -x "$WIN" ] || [ -f "$WIN" ]; then
  [ -n "$OWNPREFIX" ] && wineboot -i >/dev/null 2>&1
  mkdir -p "$WORK/wine"
  echo "== Wine: $MIB MiB, $LUMPS lumps"
  wine "$WIN" "Z:$(echo "$WORK/wine" | tr / '\\')" "$MIB" "$LUMPS"
  [ -n "$OWNPREFIX" ] && wineserver -k 2>/dev/null || true
else
  echo "== Wine: $WIN not built (make win32)"
fi
