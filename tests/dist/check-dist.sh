#!/usr/bin/env bash
# check-dist.sh: the release zip unpacked into a fresh folder, as a user
# would: it holds the two programs, the sample WAD, README.txt, and the
# README and docs/ (every page and picture a link of theirs names), and the
# end-to-end harness (tests/e2e/run-e2e.sh, Wine in its own X display) runs
# the DistE2e scenarios there: zarn.exe breaks the sample WAD and makes
# its gallery (the native zarn's page, byte for byte), and zarntool.exe
# starts and shows "Please select a task". Then check-readme-txt.sh does
# what README.txt says, in another fresh folder.
#   check-dist.sh ZIP ZARN_E2E_EXE
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 ZIP ZARN_E2E_EXE" >&2
  exit 2
fi
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
ZIP=$(readlink -f "$1")
E2E=$(readlink -f "$2")
UNPACKED=$(mktemp -d /tmp/zarn-dist.XXXXXX)
trap 'rm -rf "$UNPACKED"' EXIT
fail() { echo "check-dist: $*" >&2; exit 1; }

(cd "$UNPACKED" && cmake -E tar xf "$ZIP")
name=$(basename "$ZIP" .zip)
FOLDER="$UNPACKED/$name"
for f in zarntool.exe zarn.exe sample.wad README.txt README.md; do
  [ -f "$FOLDER/$f" ] || fail "$f is not in $(basename "$ZIP")"
done
for page in "$ROOT"/docs/*.md "$ROOT"/docs/*.png; do
  cmp -s "$FOLDER/docs/$(basename "$page")" "$page" ||
    fail "docs/$(basename "$page") in the zip is not the project's"
done
# Every relative link of the README and the pages, ](path) or ](path#part),
# names a file of the unpacked folder.
for page in "$FOLDER/README.md" "$FOLDER"/docs/*.md; do
  dir=$(dirname "$page")
  while read -r link; do
    [ -z "$link" ] || [ -e "$dir/$link" ] ||
      fail "${page#"$FOLDER"/} links to $link, which is not in the zip"
  done < <(grep -o '](\([^)#: ]*\)[)#]' "$page" | sed 's/^](//; s/.$//')
done

ZARN_E2E_SCRATCH="$FOLDER" "$ROOT/tests/e2e/run-e2e.sh" "$E2E" "$FOLDER/zarntool.exe" \
  --gtest_filter='DistE2e.*'
# zarn.exe's page of the sample is the native zarn's, byte for byte.
"$ROOT/build/native/zarn" gallery "$FOLDER/sample.wad" "$UNPACKED/native.html"
cmp "$FOLDER/sample.html" "$UNPACKED/native.html" ||
  fail "zarn.exe under Wine and the native zarn make different pages of the sample"
# README.txt, as the people who unpack the zip read it, in a fresh copy.
"$ROOT/tests/dist/check-readme-txt.sh" "$ZIP" "$ROOT/build/native/zarn" ||
  fail "README.txt's steps and commands do not work in the unpacked zip"
echo "check-dist: $(basename "$ZIP") unpacked and run"
