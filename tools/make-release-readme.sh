#!/usr/bin/env bash
# make-release-readme.sh: the release zip's README.txt from its text
# (tools/release-readme.txt), with the version and the table of commands
# that zarn's own command table gives (`zarn --help`, as zarn.exe names
# itself in the zip), in CR LF line ends for Notepad.
#   make-release-readme.sh TEMPLATE ZARN VERSION OUT
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 TEMPLATE ZARN VERSION OUT" >&2
  exit 2
fi
TEMPLATE=$1 ZARN=$2 VERSION=$3 OUT=$4
commands=$("$ZARN" --help | sed -n 's/^  zarn \(.*\)$/  zarn.exe \1/p')
[ -n "$commands" ] || { echo "$0: zarn --help gave no commands" >&2; exit 1; }
# @RULE@ underlines the line above it, as long as that line came out.
awk -v version="$VERSION" -v commands="$commands" '
  $0 == "@COMMANDS@" { print commands; next }
  $0 == "@RULE@" { rule = ""; for (i = 0; i < length(last); i++) rule = rule "="; print rule; next }
  { gsub(/@VERSION@/, version); print; last = $0 }' "$TEMPLATE" | sed 's/$/\r/' >"$OUT.tmp"
mv "$OUT.tmp" "$OUT"
