#!/bin/sh
# bench-viewer.sh [RUNS]: prints how long the lump viewer takes to draw a
# 64 x 64 wall and a 320 x 200 sprite under Wine, one SetPixel per screen
# pixel as the viewer draws, and the same drawing natively into an image.
# Builds what is missing. Uses $DISPLAY when set, else its own Xvfb; the
# Wine prefix is $WINEPREFIX or a throwaway one made for this run.
set -eu
cd "$(dirname "$0")/.."
runs=${1:-5}

[ -x build/win32/bench/viewer_bench.exe ] || make --no-print-directory win32 >/dev/null
[ -x build/native/bench/viewer_bench ] || make --no-print-directory native >/dev/null

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
madeprefix=
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$(mktemp -d /tmp/bench-viewer-prefix.XXXXXX)
  madeprefix=1
fi
export WINEPREFIX

xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  if [ -n "$madeprefix" ]; then
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
}
trap cleanup EXIT INT TERM

if [ -z "${DISPLAY:-}" ]; then
  n=120
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  i=0
  while [ ! -e "/tmp/.X11-unix/X$n" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w 2>/dev/null || true
fi

echo "Under Wine ($(wine --version 2>/dev/null || echo wine)), display $DISPLAY:"
wine build/win32/bench/viewer_bench.exe "$runs" 2>/dev/null | tr -d '\r'
echo "Natively:"
build/native/bench/viewer_bench "$runs"
