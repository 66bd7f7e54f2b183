#!/usr/bin/env bash
# check-install.sh: `make install PREFIX=<fresh folder>` gives a zarn that
# runs from there and a manual page that man renders, holding what
# `zarn --help` and each command's help say.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
PREFIX=$(mktemp -d /tmp/zarn-install.XXXXXX)
trap 'rm -rf "$PREFIX"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

make -C "$ROOT" --no-print-directory install PREFIX="$PREFIX" >/dev/null
ZARN="$PREFIX/bin/zarn"
MANPAGE="$PREFIX/share/man/man1/zarn.1"
[ -x "$ZARN" ] || fail "no zarn in $PREFIX/bin"
[ -f "$MANPAGE" ] || fail "no zarn.1 in $PREFIX/share/man/man1"

version=$(cat "$ROOT/VERSION")
[ "$("$ZARN" --version)" = "zarn $version" ] || fail "zarn --version does not say $version"
# The installed zarn does its work: a WAD of one empty lump is listed.
printf 'IWAD\001\000\000\000\014\000\000\000\000\000\000\000\000\000\000\000MARK\000\000\000\000' \
  >"$PREFIX/one.wad"
[ "$("$ZARN" list "$PREFIX/one.wad")" = "    0  MARK               0           0" ] ||
  fail "the installed zarn does not list a WAD"

# Rendered as plain text, blanks folded: every line of the usage and of each
# command's help stands in the page.
flat() { tr -s ' \n\t' '   ' | sed 's/^ //; s/ $//'; }
# The page is clean roff: groff warns of nothing, nor man while it renders.
lint=$(groff -ww -z -man "$MANPAGE" 2>&1) || fail "groff cannot read zarn.1: $lint"
[ -z "$lint" ] || fail "groff warns of zarn.1: $lint"
lint=$(LC_ALL=C MANWIDTH=100 man -l "$MANPAGE" 2>&1 >/dev/null) || true
[ -z "$lint" ] || fail "man -l warns of zarn.1: $lint"
page=$(LC_ALL=C MANWIDTH=100 man -l "$MANPAGE" 2>/dev/null | flat)
[ -n "$page" ] || fail "man -l renders nothing"
grep -q "zarn $version" <<<"$page" || fail "the page does not show version $version"
check_text() {
  while IFS= read -r line; do
    line=$(flat <<<"$line")
    [ -z "$line" ] && continue
    case "$line" in usage:*|Run*) continue ;; esac
    grep -qF -- "$line" <<<"$page" || fail "the manual page lacks \"$line\" ($1)"
  done
}
"$ZARN" --help | grep -v '^Commands:' | check_text "zarn --help"
commands=$("$ZARN" --help | sed -n 's/^  zarn \([a-z0-9]*\) .*/\1/p')
[ "$(wc -w <<<"$commands")" -ge 7 ] || fail "zarn --help names too few commands: $commands"
for c in $commands; do
  "$ZARN" "$c" --help | check_text "zarn $c --help"
done

# A staged install, as packagers make one: everything under DESTDIR, the
# PREFIX inside it, nothing outside.
STAGE=$(mktemp -d /tmp/zarn-stage.XXXXXX)
trap 'rm -rf "$PREFIX" "$STAGE"' EXIT
make -C "$ROOT" --no-print-directory install PREFIX=/opt/zarn-staged DESTDIR="$STAGE" >/dev/null
[ ! -e /opt/zarn-staged ] || fail "make install with DESTDIR wrote into /opt/zarn-staged itself"
staged=$(cd "$STAGE" && find . -type f | sort | tr '\n' ' ')
[ "$staged" = "./opt/zarn-staged/bin/zarn ./opt/zarn-staged/share/man/man1/zarn.1 " ] ||
  fail "the staged install holds: $staged"
echo "check-install: zarn $version and zarn.1 installed and working under $PREFIX, and staged under DESTDIR"
