// make_bench_wads: the WADs the benchmarks of the archive commands run on,
// made with the tests' WAD builder from a fixed seed, so every run measures
// the same bytes.
//   make_bench_wads entries PATH N    N zero-size entries (16 bytes each)
//   make_bench_wads sparse PATH MIB   one raw lump of MIB MiB of zeros, a
//                                     hole in the file: no disk, no time
//   make_bench_wads samename PATH N   N lumps of 16 bytes, all named A
//   make_bench_wads nested PATH N D [open]
//                                     N zero-size entries, the first D
//                                     sections opened one inside the
//                                     other (A_START), the last D their
//                                     A_ENDs (none with open: never closed),
//                                     lumps E... of 4 bytes between, innermost
//   make_bench_wads mixed PATH        3,000 lumps and about 27 MB: 850
//                                     sprites, 230 walls, the rest raw lumps
//                                     and markers, as a game's WAD holds
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "tests/bench/bench_wads.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: make_bench_wads entries|nested|sparse|samename|mixed PATH [N [D [open]]]\n");
    return 2;
  }
  std::string kind = argv[1];
  long long n = argc > 3 ? atoll(argv[3]) : 0;
  WadWriter wad(argv[2]);
  if (kind == "entries") {
    char name[16];
    for (long long i = 0; i < n; i++) {
      snprintf(name, sizeof(name), "E%07lld", i % 10000000);
      wad.EndLump(name);
    }
  } else if (kind == "nested") {
    long long depth = argc > 4 ? atoll(argv[4]) : 0;
    int closed = !(argc > 5 && std::string(argv[5]) == "open");
    if (depth < 0 || n - depth - (closed ? depth : 0) < 0) {
      fprintf(stderr, "make_bench_wads: %lld entries cannot hold %lld sections\n", n, depth);
      return 2;
    }
    NestedBenchLumps(&wad, n, depth, closed, 0);
  } else if (kind == "sparse") {
    wad.Zeros(n * 1024 * 1024);
    wad.EndLump("BIGLUMP");
  } else if (kind == "samename") {
    Bytes lump(16);
    for (long long i = 0; i < n; i++) {
      for (size_t k = 0; k < lump.size(); k++) lump[k] = (unsigned char)(i >> (k % 4 * 8));
      wad.Lump("A", lump);
    }
  } else if (kind == "mixed") {
    int counts[4];
    MixedBenchLumps(&wad, counts);
    printf("3000 lumps: %d sprites, %d walls, %d raw, %d markers\n", counts[0], counts[1], counts[2], counts[3]);
  } else {
    fprintf(stderr, "make_bench_wads: no such kind: %s\n", argv[1]);
    return 2;
  }
  if (!wad.Finish()) {
    fprintf(stderr, "make_bench_wads: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
