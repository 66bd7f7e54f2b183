#!/usr/bin/env bash
# run-e2e.sh: runs the end-to-end tests against the real zarntool.exe.
#   run-e2e.sh ZARN_E2E_EXE ZARNTOOL_EXE [gtest flags...]
# Each run gets its own X server (Xvfb picks a free display), a fresh
# throwaway Wine prefix and a scratch folder for fixtures under /tmp, which
# the tests reach as Z:\tmp\...; all three go away on every exit path.
# Exit status: GoogleTest's, or 124 when the run hit its time limit.
# Environment: ZARN_E2E_TIMEOUT (seconds for the tests, default 600),
# ZARN_E2E_KEEP=1 keeps the scratch folder for a look afterwards,
# ZARN_E2E_SCRATCH=DIR takes the caller's folder as the scratch folder
# (the caller's to remove; the unpacked release is tested that way).
set -u

if [ $# -lt 2 ]; then
  echo "usage: $0 ZARN_E2E_EXE ZARNTOOL_EXE [gtest flags...]" >&2
  exit 2
fi
E2E_EXE=$(readlink -f "$1")
TOOL_EXE=$(readlink -f "$2")
shift 2
for f in "$E2E_EXE" "$TOOL_EXE"; do
  if [ ! -f "$f" ]; then
    echo "run-e2e.sh: $f is not built" >&2
    exit 2
  fi
done

TEST_SECONDS=${ZARN_E2E_TIMEOUT:-600}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# One code page for every run: texts cross between the tool's ANSI calls
# and the driver's wide reads through it.
export LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY

WORK=$(mktemp -d /tmp/zarn-e2e.XXXXXX)
export WINEPREFIX="$WORK/prefix"
SCRATCH="${ZARN_E2E_SCRATCH:-$WORK/scratch}"
mkdir -p "$SCRATCH"
XVFB_PID=
TESTS_PID=

cleanup() {
  if [ -n "$TESTS_PID" ]; then
    kill "$TESTS_PID" 2>/dev/null
    wait "$TESTS_PID" 2>/dev/null
  fi
  # Bounded: a wineserver that does not go within seconds is killed.
  if [ -d "$WINEPREFIX" ]; then
    timeout 15 wineserver -k >/dev/null 2>&1
    timeout 10 wineserver -w >/dev/null 2>&1
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  if [ "${ZARN_E2E_KEEP:-0}" = 1 ]; then
    echo "run-e2e.sh: scratch folder kept: $SCRATCH" >&2
    rm -rf "$WINEPREFIX"
  else
    rm -rf "$WORK"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Xvfb writes the display number it chose to the descriptor given.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 100); do
  [ -s "$WORK/display" ] && break
  kill -0 "$XVFB_PID" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$WORK/display" ]; then
  echo "run-e2e.sh: Xvfb did not start:" >&2
  cat "$WORK/xvfb.log" >&2
  exit 2
fi
export DISPLAY=":$(head -n1 "$WORK/display" | tr -d '[:space:]')"

if ! timeout 180 wineboot -i >"$WORK/wineboot.log" 2>&1; then
  echo "run-e2e.sh: wineboot failed or took too long:" >&2
  tail -n 20 "$WORK/wineboot.log" >&2
  exit 2
fi
timeout 60 wineserver -w
# There is no window manager on the Xvfb screen: with Wine's windows
# unmanaged, a closing program does not wait two seconds for a window
# manager to withdraw its window.
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
timeout 60 wineserver -w

# Windows form of a Unix path: Z: is the Unix root.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# In the background and waited for, so that a signal to this script is
# handled at once and not only after the tests end.
timeout -k 10 "$TEST_SECONDS" wine "$E2E_EXE" "$@" \
  "--zarntool=$(winpath "$TOOL_EXE")" "--scratch=$(winpath "$SCRATCH")" &
TESTS_PID=$!
wait "$TESTS_PID"
status=$?
TESTS_PID=
if [ $status -eq 124 ]; then
  echo "run-e2e.sh: the tests did not finish within $TEST_SECONDS s" >&2
fi
exit $status
