#!/bin/bash
# run-bench.sh: runs the benchmarks of the WAD commands, the picture
# conversions and the lump viewer one after another (never side by side, so
# they do not slow each other down) and prints one table: each figure beside
# its reference on the same machine and the ratio of the two. The full
# output of each benchmark is kept in build/bench-results/.
#   WAD:      break and make of a 256 MiB WAD beside a copy of the same bytes
#             (break also beside a copy of the lump files it wrote, make
#             also beside cat of its lump files in list order)
#   pictures: each conversion per sprite beside Pillow opening and saving
#             the same PCX picture
#   viewer:   drawing under Wine beside the same drawing natively
#   archive:  zarn extract and build of a 3,000-lump WAD beside cp, and
#             extract of 5,000 to 20,000 lumps of one name beside as many
#             names of their own
#   gallery:  the page of a 3,000-lump WAD: its weight beside the WAD's
#             picture lumps, Chromium's load time beside the goal of 2 s
#   writes:   put, make and extract, flushed before their outputs are
#             moved into place, beside cp, cat and cp -r followed by sync
#   text diff: zarn diff of a 20 MB text lump changed in a few lines, in
#             every line, and of 5,000,000 equal lines: time and peak memory
#   bounds:   peak memory and time of list, gallery, extract and build on a
#             million entries (and of diff, diff --patch, merge, get, put
#             and rm on them), a lump of 1.5 GiB (extract and build on 64
#             and 256 MiB) and 20,000 lumps of one name, natively and under
#             Wine, beside the goal of 64 MiB; extract to PNG of the 3,000
#             lumps beside cp -r of its folder, build beside cat of its files
# Needs build/native and build/win32 (make build); the Wine figures are left
# out when build/win32 has no benchmark programs.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
out=build/bench-results
mkdir -p "$out"

run() {  # name script args...
  local name=$1
  shift
  if [ ! -x "$1" ]; then
    echo "run-bench: $1 is missing; its figures are left out" >&2
    : >"$out/$name.txt"
    return
  fi
  echo "run-bench: $name ..." >&2
  "$@" >"$out/$name.txt" 2>&1 || echo "run-bench: $name failed, see $out/$name.txt" >&2
  tr -d '\r' <"$out/$name.txt" >"$out/$name.tmp" && mv "$out/$name.tmp" "$out/$name.txt"
}

# --report prints the table again from the outputs kept by the last run.
if [ "${1:-}" != "--report" ]; then
  run wad tools/bench-wad.sh
  run picture tools/bench-picture.sh
  run viewer tools/bench-viewer.sh
  archivework=$(mktemp -d /tmp/zarn-archive-bench-XXXXXX)
  run archive build/native/bench/archive_bench build/native/zarn "$archivework"
  rm -rf "$archivework"
  run gallery tools/bench-gallery.sh
  run bounds tools/bench-bounds.sh
  run writes tools/bench-writes.sh
  run text-diff tools/bench-text-diff.sh
fi

rows=$out/rows.txt
: >"$rows"
row() { printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" >>"$rows"; }

# WAD: "== native ..." or "== Wine ..." opens a section; each result line
# reads "<label> N lumps M MiB | copy A s ... | break B s (...) | make C s ...
# | peak ... | cat of its lump files D s ...".
awk -F'|' '
  /^== native/ { where = "native" } /^== Wine/ { where = "Wine" }
  / lumps .* MiB \| copy / {
    match($1, /[0-9.]+ MiB/); mib = substr($1, RSTART, RLENGTH)
    match($1, /[0-9]+ lumps/); lumps = substr($1, RSTART, RLENGTH)
    split($2, c, " "); split($3, b, " "); split($4, m, " ")
    printf "break WAD of %s in %s, %s\t%s s\tcopy %s s\t%.2fx\n", mib, lumps, where, b[2], c[2], b[2] / c[2]
    # The same bytes copied into the same number of files, file by file.
    printf "break WAD of %s in %s, %s\t%s s\tcopy of its lump files %s s\t%.2fx\n", mib, lumps, where, b[2], c[6], b[2] / c[6]
    printf "make WAD of %s in %s, %s\t%s s\tcopy %s s\t%.2fx\n", mib, lumps, where, m[2], c[2], m[2] / c[2]
    # The same lump files read in list order into one file, as cat does.
    if (NF >= 6) { split($6, k, " ")
      printf "make WAD of %s in %s, %s\t%s s\tcat of its lump files %s s\t%.2fx\n", mib, lumps, where, m[2], k[6], m[2] / k[6] }
  }
  /^peak memory: / { match($0, /[0-9]+ KiB at the end/); split(substr($0, RSTART), p, " ")
    printf "peak memory of break and make, %s\t%.1f MiB\tgoal 64 MiB\t%.2fx\n", where, p[1] / 1024, p[1] / 1024 / 64 }
' "$out/wad.txt" >>"$rows"

# Pictures: "picture_bench: ... native build" or "... Windows build" opens a
# section; Pillow's "open + save PCX" figure is the reference of both.
awk '
  /^picture_bench:/ { where = ($0 ~ /Windows/) ? "Wine" : "native" }
  /sprite -> PCX .* us per sprite/ { topcx[where] = $(NF - 3) }
  /PCX -> sprite .* us per sprite/ { tosprite[where] = $(NF - 3) }
  /open \+ save PCX .* us per picture/ { pillow = $(NF - 3) }
  END {
    n = split("native Wine", ws, " ")
    for (i = 1; i <= n; i++) {
      w = ws[i]
      if (w in topcx && pillow > 0)
        printf "sprite -> PCX, 64 x 128, %s\t%s us\tPillow %s us\t%.2fx\n", w, topcx[w], pillow, topcx[w] / pillow
      if (w in tosprite && pillow > 0)
        printf "PCX -> sprite, 64 x 128, %s\t%s us\tPillow %s us\t%.2fx\n", w, tosprite[w], pillow, tosprite[w] / pillow
    }
  }
' "$out/picture.txt" >>"$rows"

# Viewer: "Under Wine" and "Natively:" open the sections; each line reads
# "<what> N pixel calls  best B ms  median M ms ...".
awk '
  /^Under Wine/ { where = "Wine" } /^Natively:/ { where = "native" }
  / pixel calls .*best / {
    label = $0; sub(/ +[0-9]+ pixel calls.*/, "", label)
    for (i = 1; i <= NF; i++) if ($i == "best") best[where, label] = $(i + 1)
    if (!(label in seen)) { seen[label] = 1; order[++n] = label }
  }
  END {
    for (i = 1; i <= n; i++) {
      l = order[i]
      if ((("Wine", l) in best) && (("native", l) in best) && best["native", l] > 0)
        printf "draw %s under Wine\t%s ms\tnatively %s ms\t%.0fx\n", l, best["Wine", l], best["native", l], best["Wine", l] / best["native", l]
    }
  }
' "$out/viewer.txt" >>"$rows"

# Extract and build: "WAD: ..." then "<what> S s   peak memory M MiB" per run.
awk '
  /^WAD: / { split($0, w, ", "); size = w[2]; sub(/:.*/, "", size) }
  /^cp / { cp = $2 }
  /^cmp / { cmp = $2 }
  /^cp\+mv / { cpmv = $2 }
  / s   peak memory / {
    if ($1 == "cp" || $1 == "cmp" || $1 == "cp+mv") next
    label = $0; sub(/ +[0-9.]+ s   peak.*/, "", label)
    for (i = 1; i <= NF; i++) if ($i == "s") secs = $(i - 1)
    mib = $(NF - 1)
    # diff beside cmp of two identical copies, the rest beside cp.
    if ($1 == "diff") {
      printf "zarn %s, WADs of %s, native\t%s s\tcmp %s s\t%.2fx\n", label, size, secs, cmp, secs / cmp
      if (mib > modpeak) modpeak = mib
    } else if ($1 == "get" || $1 == "put" || $1 == "rm") {
      printf "zarn %s, WAD of %s, native\t%s s\tcp %s s\t%.2fx\n", label, size, secs, cp, secs / cp
      # Replacing the WAD in place, beside the same done with cp and mv.
      if ($1 != "get" && cpmv > 0)
        printf "zarn %s, WAD of %s, native\t%s s\tcp and mv onto it %s s\t%.2fx\n", label, size, secs, cpmv, secs / cpmv
      if (mib > modpeak) modpeak = mib
    } else {
      printf "zarn %s, WAD of %s, native\t%s s\tcp %s s\t%.0fx\n", label, size, secs, cp, secs / cp
      if (mib > peak) peak = mib
    }
  }
  END {
    if (peak) printf "peak memory of zarn extract and build\t%s MiB\tgoal 64 MiB\t%.2fx\n", peak, peak / 64
    if (modpeak) printf "peak memory of zarn diff, get, put and rm\t%s MiB\tWAD %s\t-\n", modpeak, size
  }
' "$out/archive.txt" >>"$rows"
# "extract of N lumps named A: S s, peak memory M MiB | N names of their own: T s, ...":
# lumps that share one name beside as many with names of their own.
awk -F'[:|,]' '
  /^extract of [0-9]+ lumps named A:/ {
    n = $1; sub(/^extract of /, "", n); sub(/ lumps.*/, "", n)
    split($2, a, " "); split($3, m, " "); split($5, b, " ")
    printf "zarn extract of %s lumps named A, native\t%s s (%s MiB)\t%s names of their own %s s\t%.2fx\n", n, a[1], m[3], n, b[1], a[1] / b[1]
  }
' "$out/archive.txt" >>"$rows"
# "diff of N entries nested D deep: S s, peak memory M MiB | flat: T s, ...":
# sections nested deep beside the same entries flat.
awk -F'[:|,]' '
  /^diff of [0-9]+ entries nested [0-9]+ deep:/ {
    head = $1; sub(/^diff of /, "", head); split(head, h, " ")
    split($2, a, " "); split($3, m, " "); split($5, b, " ")
    printf "zarn diff of %s entries nested %s deep, native\t%s s (%s MiB)\tflat %s s\t%.2fx\n", h[1], h[4], a[1], m[3], b[1], a[1] / b[1]
  }
' "$out/archive.txt" >>"$rows"
# Gallery: "page weight: N bytes (R x the picture lumps ...", "... load: M ms".
awk '
  /in walls and sprites/ { match($0, /\(([0-9]+) bytes in/); pics = substr($0, RSTART + 1, RLENGTH - 10) }
  /^make the page/ { make = $(NF - 1) }
  /^page weight:/ { weight = $3 }
  /navigation to load:/ { load = $5 }
  END {
    if (make != "") printf "gallery page of 3000 lumps made, native\t%s s\t-\t-\n", make
    if (weight != "" && pics > 0)
      printf "gallery page weight\t%.1f MiB\tpicture lumps %.1f MiB\t%.2fx\n", weight / 1048576, pics / 1048576, weight / pics
    if (load != "") printf "gallery load in Chromium\t%s ms\tgoal 2000 ms\t%.2fx\n", load, load / 2000
  }
' "$out/gallery.txt" >>"$rows"

# Bounds: "run: WHAT | WHERE | S s | M MiB | status N", "copy: WHAT | native | S s".
awk -F' [|] ' '
  /^copy: cp -r/ { cp = $3 + 0 } /^copy: cat of that/ { cat = $3 + 0 }
  /^copy: cat and sync/ { catsync = $3 + 0 }
  /^run: / {
    what = $1; sub(/^run: /, "", what); n++
    w[n] = what; where[n] = $2; secs[n] = $3 + 0; mib[n] = $4 + 0; status[n] = $5
  }
  END {
    for (i = 1; i <= n; i++) {
      label = "zarn " w[i] ", " where[i]
      if (status[i] != "status 0" && status[i] !~ /, as expected$/) { printf "%s\tfailed (%s)\t-\t-\n", label, status[i]; continue }
      if (w[i] ~ /^extract png, 3,000/ && cp > 0)
        printf "%s\t%.3f s\tcp -r of its folder %.3f s\t%.2fx\n", label, secs[i], cp, secs[i] / cp
      else if (w[i] ~ /^build, 3,000 lumps, the folder untouched/ && catsync > 0)
        printf "%s\t%.3f s\tcat + sync of the files it reads %.3f s\t%.2fx\n", label, secs[i], catsync, secs[i] / catsync
      else if (w[i] ~ /^build, 3,000/ && cat > 0)
        printf "%s\t%.3f s\tcat of its files %.3f s\t%.2fx\n", label, secs[i], cat, secs[i] / cat
      else
        printf "%s\t%.1f MiB, %.2f s\tgoal 64 MiB\t%.2fx\n", label, mib[i], secs[i], mib[i] / 64
    }
  }
' "$out/bounds.txt" >>"$rows"

# Writes: "writes: WHAT | S s | REFERENCE | R s".
awk -F' [|] ' '
  /^writes: / {
    what = $1; sub(/^writes: /, "", what)
    printf "zarn %s, flushed, native\t%s\t%s %s\t%.2fx\n", what, $2, $3, $4, ($4 + 0 > 0 ? ($2 + 0) / ($4 + 0) : 0)
  }
' "$out/writes.txt" >>"$rows"
# Text diff: "run: WHAT | S s | M MiB | cat C s".
awk -F' [|] ' '
  /^run: / { what = $1; sub(/^run: /, "", what)
    printf "zarn %s, native\t%.2f s, %.1f MiB\tcat of both WADs %.2f s\t%.0fx\n", what, $2 + 0, $3 + 0, substr($4, 5) + 0, ($2 + 0) / (substr($4, 5) + 0.005) }
' "$out/text-diff.txt" >>"$rows"

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
echo
echo "Measured $(date -u +%Y-%m-%d) on $(nproc) cores of ${cpu:-an unknown CPU}, $(uname -sr)$(command -v wine >/dev/null && echo ", $(wine --version 2>/dev/null)")"
echo
{
  printf 'Figure\tMeasured\tReference\tRatio\n'
  cat "$rows"
} | awk -F'\t' '
  { for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i) } ; rows = NR }
  END {
    for (r = 1; r <= rows; r++) {
      line = "|"
      for (i = 1; i <= 4; i++) line = line sprintf(" %-" w[i] "s |", cell[r, i])
      print line
      if (r == 1) { line = "|"; for (i = 1; i <= 4; i++) { d = ""; for (k = 0; k < w[i] + 2; k++) d = d "-"; line = line d "|" } print line }
    }
  }'
if [ ! -s "$rows" ]; then
  echo "run-bench: no figures were read; see $out/" >&2
  exit 1
fi
