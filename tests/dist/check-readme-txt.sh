#!/usr/bin/env bash
# check-readme-txt.sh: the zip's README.txt as the people who unpack it
# read it, in a fresh unpacked folder under Wine with a throwaway prefix.
# Its lines end in CR LF; its table of commands is zarn's own; each step
# of "Try it with the sample" is done as it says: a drag onto zarn.exe is
# zarn.exe started with the full paths dragged, as Explorer starts it, a
# rename is a rename, a painting puts a red row on the picture; after each
# drag the files that its "You get" line names are there. Then each
# command line (indented four blanks, starting zarn.exe) runs there in
# order and exits 0.
#   check-readme-txt.sh ZIP NATIVE_ZARN
set -uo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 ZIP NATIVE_ZARN" >&2
  exit 2
fi
ZIP=$(readlink -f "$1")
NATIVE_ZARN=$(readlink -f "$2")
T=$(mktemp -d /tmp/zarn-readme.XXXXXX)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX="$T/prefix"
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  if [ -d "$WINEPREFIX" ]; then
    timeout 15 wineserver -k >/dev/null 2>&1
    timeout 10 wineserver -w >/dev/null 2>&1
  fi
  rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
failed=0
wrong() {
  echo "check-readme-txt: $*" >&2
  failed=1
}
winpath() { printf 'Z:%s' "${1//\//\\}"; }

(cd "$T" && cmake -E tar xf "$ZIP") || exit 2
FOLDER="$T/$(basename "$ZIP" .zip)"
README="$FOLDER/README.txt"
[ -f "$README" ] || { echo "check-readme-txt: README.txt is not in the zip" >&2; exit 1; }
# Every line ends in CR LF, for Notepad.
lines=$(wc -l <"$README")
crlf=$(grep -c $'\r$' "$README")
[ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || wrong "README.txt: $crlf of $lines lines end in CR LF"
TEXT="$T/readme"
tr -d '\r' <"$README" >"$TEXT"
# The table of commands is zarn's.
diff <("$NATIVE_ZARN" --help | sed -n 's/^  zarn \(.*\)$/  zarn.exe \1/p') \
  <(grep '^  zarn\.exe [-a-z]' "$TEXT") >&2 || wrong "README.txt: the commands are not zarn's (< zarn --help)"

if ! timeout 180 wineboot -i >"$T/wineboot.log" 2>&1; then
  echo "check-readme-txt: wineboot failed or took too long" >&2
  exit 2
fi
timeout 60 wineserver -w

# zarn.exe started with the names given, as full Windows paths.
dragged() {
  local args=() name
  for name in "$@"; do args+=("$(winpath "$FOLDER/$name")"); done
  (cd "$FOLDER" && timeout 60 wine ./zarn.exe "${args[@]}" </dev/null >"$T/out" 2>&1)
  local status=$?
  [ $status = 0 ] || wrong "dragging $* onto zarn.exe: status $status: $(tr -d '\r' <"$T/out")"
}
# The files a "You get" line names: folders end in \, files in .html or .wad.
got() {
  local name
  for name in $(grep -o '[A-Za-z0-9~._-]*\(\\\|\.html\|\.wad\)' <<<"$1"); do
    case "$name" in
      *\\) [ -d "$FOLDER/${name%\\}" ] || wrong "after the drag: no folder $name" ;;
      *) [ -f "$FOLDER/$name" ] || wrong "after the drag: no file $name" ;;
    esac
  done
}
paint() {
  /usr/bin/python3 -c '
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGBA")
for x in range(im.size[0]):
    im.putpixel((x, 1), (200, 30, 30, 255))
im.save(sys.argv[1])' "$FOLDER/${1//\\//}" || wrong "cannot paint on $1"
}

drags=0
step='^ *[0-9]+\. '
while IFS= read -r line; do
  if [[ $line =~ ${step}Drag\ (.+)\ onto\ zarn\.exe\.$ ]]; then
    dragged ${BASH_REMATCH[1]//' and '/ }
    drags=$((drags + 1))
  elif [[ $line =~ ${step}Select\ (.+)\ and\ drag\ both\ onto\ zarn\.exe\.$ ]]; then
    dragged ${BASH_REMATCH[1]//' and '/ }
    drags=$((drags + 1))
  elif [[ $line =~ ${step}Rename\ the\ folder\ ([^ ]+)\ to\ ([^ ]+)\.$ ]]; then
    mv "$FOLDER/${BASH_REMATCH[1]}" "$FOLDER/${BASH_REMATCH[2]}" || wrong "cannot rename as it says: $line"
  elif [[ $line =~ ${step}Paint\ on\ ([^ ]+)\  ]]; then
    paint "${BASH_REMATCH[1]}"
  elif [[ $line =~ ^\ +You\ get\ (.+)$ ]]; then
    got "${BASH_REMATCH[1]}"
  fi
done <"$TEXT"
[ $drags -ge 3 ] || wrong "README.txt: $drags drop steps found, 3 or more expected"

commands=0
while read -r -a args; do
  (cd "$FOLDER" && timeout 60 wine ./zarn.exe "${args[@]:1}" </dev/null >"$T/out" 2>&1)
  status=$?
  [ $status = 0 ] || wrong "${args[*]}: status $status: $(tr -d '\r' <"$T/out")"
  commands=$((commands + 1))
done < <(grep '^    zarn\.exe ' "$TEXT")
[ $commands -ge 5 ] || wrong "README.txt: $commands command lines found, 5 or more expected"

[ $failed = 0 ] && echo "check-readme-txt: README.txt's $drags drops and $commands commands ran in the unpacked zip"
exit $failed
