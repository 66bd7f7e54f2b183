# wine_prefix.sh: sourced by the Wine checks, which name themselves in $ME
# and are called as SCRIPT NATIVE_BUILD_DIR WIN32_BUILD_DIR. Sets NATIVE, WIN
# and PYTHON, and gives:
#   wine_need FILE...  exit 77 (skipped) unless every file is built and Wine
#                      and Pillow are there
#   wine_start         a throwaway Wine prefix under $WORK (a fresh
#                      temporary folder), quiet and without a display
#                      (console programs only), removed on every exit path
#   winpath PATH       the path as Wine's Z: path
#   runwine ARGS...    wine with a time limit, CR LF line ends made LF
if [ $# -ne 2 ]; then
  echo "usage: $ME NATIVE_BUILD_DIR WIN32_BUILD_DIR" >&2
  exit 2
fi
NATIVE=$(readlink -f "$1")
WIN=$(readlink -f "$2")
PYTHON=/usr/bin/python3

wine_need() {
  local f
  for f in "$@"; do
    if [ ! -x "$f" ] && [ ! -f "$f" ]; then
      echo "$ME: $f is not built: skipped" >&2
      exit 77
    fi
  done
  if ! command -v wine >/dev/null || ! "$PYTHON" -c 'import PIL' 2>/dev/null; then
    echo "$ME: no Wine or no Pillow: skipped" >&2
    exit 77
  fi
}

cleanup() {
  if [ -d "$WINEPREFIX" ]; then
    timeout 15 wineserver -k >/dev/null 2>&1
    timeout 10 wineserver -w >/dev/null 2>&1
  fi
  rm -rf "$WORK"
}

wine_start() {
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  WORK=$(mktemp -d /tmp/zarn-wine.XXXXXX)
  export WINEPREFIX="$WORK/prefix"
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  if ! timeout 180 wineboot -i >"$WORK/wineboot.log" 2>&1; then
    echo "$ME: wineboot failed or took too long:" >&2
    tail -n 20 "$WORK/wineboot.log" >&2
    exit 2
  fi
  timeout 60 wineserver -w
}

winpath() { printf 'Z:%s' "${1//\//\\}"; }
runwine() { timeout 60 wine "$@" | tr -d '\r'; }
