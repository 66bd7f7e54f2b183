#!/bin/bash
# test-under-load.sh [REPEATS] [--make-test] [--no-browser] [--no-window]:
# the tests that wait on a browser (ZarnGallery.*, headless Chromium) or on
# a window (the end-to-end tests of zarntool.exe under Wine and Xvfb), each
# run REPEATS times (default 10) in one go with --gtest_repeat, while
# stress-ng keeps every core busy; with --make-test, one whole `make test`
# after them under the same load. --no-browser or --no-window leaves that
# suite out. Needs build/native and build/win32 (make build). Prints one
# line a suite and exits 1 when any run failed; the full output is kept in
# build/load-results/.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
repeats=10
maketest=0
browser=1
window=1
for arg in "$@"; do
  case "$arg" in
    --make-test) maketest=1 ;;
    --no-browser) browser=0 ;;
    --no-window) window=0 ;;
    *[!0-9]* | "") echo "usage: $0 [REPEATS] [--make-test] [--no-browser] [--no-window]" >&2; exit 2 ;;
    *) repeats=$arg ;;
  esac
done
command -v stress-ng >/dev/null || { echo "test-under-load: stress-ng is missing (tools/install-deps.sh)" >&2; exit 2; }
out=build/load-results
mkdir -p "$out"

stress-ng --cpu "$(nproc)" --quiet &
stress=$!
trap 'kill "$stress" 2>/dev/null; wait "$stress" 2>/dev/null' EXIT
echo "test-under-load: stress-ng --cpu $(nproc) (pid $stress), $repeats repeats each"

failed=0
report() {  # name status logfile
  local runs
  runs=$(grep -c '^\[==========\] .* ran\.' "$3")
  if [ "$2" -eq 0 ]; then
    echo "test-under-load: $1: $runs runs, every test passed"
  else
    echo "test-under-load: $1: FAILED (status $2, $runs runs finished), see $3"
    # Each failed test once per run that it failed in.
    grep -E '^\[  FAILED  \] [A-Za-z_/]+\.[A-Za-z_/]+ \(' "$3" | sed 's/ (.*//' | sort | uniq -c
    failed=1
  fi
}

if [ $browser = 1 ]; then
  ./build/native/tests/cli/zarn_cli_tests --gtest_filter='ZarnGallery.*' --gtest_repeat="$repeats" \
    >"$out/browser.txt" 2>&1
  report "browser tests (ZarnGallery.*)" $? "$out/browser.txt"
fi

if [ $window = 1 ]; then
  # The whole repeat runs inside one Wine session, so its bound grows with it.
  ZARN_E2E_TIMEOUT=$((repeats * 600)) ./tests/e2e/run-e2e.sh build/win32/zarn_e2e.exe \
    build/win32/zarntool.exe --gtest_filter=-DistE2e.* --gtest_repeat="$repeats" >"$out/window.txt" 2>&1
  report "window tests (zarntool.exe under Wine)" $? "$out/window.txt"
fi

if [ $maketest = 1 ]; then
  make test JOBS="${JOBS:-6}" >"$out/make-test.txt" 2>&1
  status=$?
  if [ $status -eq 0 ]; then
    echo "test-under-load: make test passed"
  else
    echo "test-under-load: make test FAILED (status $status), see $out/make-test.txt"
    failed=1
  fi
fi
exit $failed
