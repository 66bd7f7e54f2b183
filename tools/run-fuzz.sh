#!/bin/bash
# run-fuzz.sh BUILD_DIR SECONDS: runs every fuzz target built in
# BUILD_DIR/fuzzers for SECONDS each, several at once (at most nproc, or
# FUZZ_JOBS), each on a copy of its seed corpus in a temporary folder so the
# repository is never written to. Prints one line per target and fails when
# any target reports a crash, a hang, a leak, a memory blow-up or a
# sanitizer finding; the inputs that showed them are kept in
# BUILD_DIR/fuzz-findings/<target>/.
set -u

build=${1:-build/fuzz}
seconds=${2:-60}
here=$(cd "$(dirname "$0")/.." && pwd)
corpora=$here/tests/fuzz/corpus

targets=()
for bin in "$build"/fuzzers/fuzz_*; do
  [ -f "$bin" ] && [ -x "$bin" ] && targets+=("$bin")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-fuzz: no fuzz targets in $build/fuzzers (make fuzz-build)" >&2
  exit 1
fi

jobs=${FUZZ_JOBS:-$(nproc)}
[ "$jobs" -gt ${#targets[@]} ] && jobs=${#targets[@]}
[ "$jobs" -lt 1 ] && jobs=1

work=$(mktemp -d "${TMPDIR:-/tmp}/zarn-run-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT

# One target: fuzz, then leave "ok" or "FAIL" with its figures in $work/<name>/result.
run_one() {
  local bin=$1 name
  name=$(basename "$bin")
  local dir=$work/$name
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  if [ -d "$corpora/$name" ]; then cp -r "$corpora/$name/." "$dir/corpus/"; fi
  local seeds
  seeds=$(find "$dir/corpus" -type f | wc -l)
  # The outer timeout only guards against a fuzzer that cannot stop itself.
  TMPDIR=$dir/tmp timeout -k 10 $((seconds + 120)) "$bin" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/log" 2>&1
  local rc=$?
  local runs cov
  runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$dir/log" | tail -1)
  cov=$(grep -E '^#[0-9]+' "$dir/log" | tail -1 | sed -n 's/.* cov: \([0-9]*\) ft: \([0-9]*\) corp: \([0-9]*\).*/cov \1, ft \2, corpus \3/p')
  local found
  found=$(find "$dir/artifacts" -type f | wc -l)
  if [ $rc -ne 0 ] || [ "$found" -ne 0 ]; then
    mkdir -p "$build/fuzz-findings/$name"
    cp "$dir"/artifacts/* "$build/fuzz-findings/$name/" 2>/dev/null
    cp "$dir/log" "$build/fuzz-findings/$name/log.txt"
    printf 'FAIL %-28s %4ss  exit %s, %s input(s) kept in %s\n' "$name" "$seconds" "$rc" "$found" \
      "$build/fuzz-findings/$name" >"$dir/result"
    grep -E 'ERROR|SUMMARY|fuzz check failed|runtime error' "$dir/log" | head -5 | sed 's/^/     /' >>"$dir/result"
  else
    printf 'ok   %-28s %4ss  %s runs from %s seeds, %s\n' "$name" "$seconds" "${runs:-?}" "$seeds" \
      "${cov:-no coverage line}" >"$dir/result"
  fi
}

echo "run-fuzz: ${#targets[@]} target(s), ${seconds}s each, $jobs at a time"
running=0
for bin in "${targets[@]}"; do
  run_one "$bin" &
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
passed=0
failed=0
for bin in "${targets[@]}"; do
  name=$(basename "$bin")
  if [ -f "$work/$name/result" ] && ! grep -q '^FAIL' "$work/$name/result"; then
    cat "$work/$name/result"
    passed=$((passed + 1))
  else
    if [ -f "$work/$name/result" ]; then cat "$work/$name/result"; else echo "FAIL $name: no result"; fi
    failed=$((failed + 1))
    status=1
  fi
done
echo "fuzz: $passed passed, $failed failed"
exit $status
