#!/bin/sh
# run-gui.sh EXE: starts a Windows program under Wine.
# Uses $DISPLAY when it is set; otherwise starts its own Xvfb, says so, and
# leaves a screenshot of it a few seconds after the start.
# The Wine prefix lives in ~/.local/share/zarntool/wineprefix (override with
# WINEPREFIX) and is made with `wineboot -i` on first use.
set -eu

if [ $# -lt 1 ]; then
  echo "usage: $0 EXE" >&2
  exit 2
fi
exe=$1
if [ ! -f "$exe" ]; then
  echo "$0: $exe not found (run 'make win32' first)" >&2
  exit 1
fi

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${WINEPREFIX:-$HOME/.local/share/zarntool/wineprefix}"

xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT INT TERM

if [ -z "${DISPLAY:-}" ]; then
  # The first display number without a lock file.
  n=150
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  i=0
  while [ ! -e "/tmp/.X11-unix/X$n" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
  echo "No DISPLAY set: started Xvfb on $DISPLAY"
fi

if [ ! -d "$WINEPREFIX" ]; then
  echo "Making a Wine prefix in $WINEPREFIX (first use only)"
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w 2>/dev/null || true
fi

wine "$exe" >/dev/null 2>&1 &
wine_pid=$!

if [ -n "$xvfb_pid" ]; then
  sleep 5
  shot="${TMPDIR:-/tmp}/zarntool-screen.png"
  if command -v import >/dev/null 2>&1 && import -window root "$shot" 2>/dev/null; then
    echo "Screenshot of $DISPLAY: $shot"
  else
    echo "No screenshot taken (imagemagick's import is missing or failed)"
  fi
  echo "The program runs on the invisible display $DISPLAY; stop it with Ctrl+C."
fi

status=0
wait "$wine_pid" || status=$?
exit "$status"
