// bench_wads.h: the WAD of 3,000 lumps that the archive benchmarks time,
// from a fixed seed: 850 sprites, 230 walls, the rest raw lumps and
// markers, about 27 MB, as a game's WAD holds them.
#ifndef ZARN_TESTS_BENCH_BENCH_WADS_H
#define ZARN_TESTS_BENCH_BENCH_WADS_H

#include <stdio.h>
#include <string.h>

#include "formats/sprite_encode.h"
#include "tests/common/wad_builder.h"

inline unsigned BenchNext() {
  static unsigned g_seed = 12345;
  g_seed = g_seed * 1103515245u + 12345u;
  return g_seed >> 16;
}

// A sprite as a game's would be: smooth shading, a transparent border
// around a blob, 32 to 128 rows, 24 to 120 columns.
inline Bytes BenchSprite() {
  int width = 24 + (int)(BenchNext() % 97), height = 32 + (int)(BenchNext() % 97);
  Bytes pixels((size_t)width * height);
  Bytes opaque(pixels.size());
  unsigned base = BenchNext() % 200;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      int dx = 2 * x - width, dy = 2 * y - height;
      size_t i = (size_t)y * width + x;
      opaque[i] = dx * dx * height * height + dy * dy * width * width <= width * width * height * height;
      pixels[i] = (unsigned char)(base + (x + y) / 8 + (BenchNext() % 3));
    }
  }
  size_t last = 0;
  size_t size = EncodeMaskedSpriteColumns(pixels.data(), opaque.data(), width, height, 0, 0, &last);
  Bytes lump(size);
  Bytes header = SpriteHeader(128, width, height, width / 2, height);
  memcpy(lump.data(), header.data(), header.size());
  EncodeMaskedSpriteColumns(pixels.data(), opaque.data(), width, height, lump.data(), size, &last);
  return lump;
}

// The 3,000 lumps, into wad; counts[4]: sprites, walls, raws, markers.
inline void MixedBenchLumps(WadWriter* wad, int counts[4]) {
  int sprites = 0, walls = 0, raws = 0, markers = 0;
  const int total = 3000;
  for (int i = 0; i < total; i++) {
    Bytes lump;
    char name[16];
    if (i % 100 == 0) {
      snprintf(name, sizeof(name), "M_%d", i / 100);
      markers++;
    } else if (walls < 230 && i % 13 == 5) {
      lump.resize(4096);
      for (size_t k = 0; k < lump.size(); k++) lump[k] = (unsigned char)(k / 64 + BenchNext() % 8);
      snprintf(name, sizeof(name), "WALL%03d", walls++);
    } else if (sprites < 850 && (i % 7 < 2 || i % 11 == 3)) {
      lump = BenchSprite();
      snprintf(name, sizeof(name), "SPR%04d", sprites++);
    } else {
      // Sounds, levels, text: a size with a long tail, about 12 KB on average.
      size_t size = 1000 + BenchNext() % 10500 + (BenchNext() % 10 == 0 ? 40000 + BenchNext() % 30000 : 0);
      lump.resize(size);
      for (size_t k = 0; k < size; k++) lump[k] = (unsigned char)(128 + (int)(BenchNext() % 64) - 32);
      snprintf(name, sizeof(name), "RAW%04d", raws++);
    }
    wad->Lump(name, lump);
  }
  counts[0] = sprites;
  counts[1] = walls;
  counts[2] = raws;
  counts[3] = markers;
}

// n entries, the first depth of them sections opened one inside the
// other (A_START), the last depth their A_ENDs (none when open: never
// closed), and between them, innermost, lumps E0000000 ... of 4 bytes.
// Edited, the middle lump holds other bytes and one more stands behind
// the last: what diff then has to tell is the same at any depth. Flat,
// the markers are zero-size entries of other names (A_STARX, A_ENX): the
// same entries, nothing nested.
inline void NestedBenchLumps(WadWriter* wad, long long n, long long depth, int closed, int edited, int flat = 0) {
  long long inner = n - depth - (closed ? depth : 0);
  char name[16];
  for (long long i = 0; i < depth; i++) wad->EndLump(flat ? "A_STARX" : "A_START");
  for (long long i = 0; i < inner; i++) {
    snprintf(name, sizeof(name), "E%07lld", i % 10000000);
    unsigned char bytes[4] = {(unsigned char)i, (unsigned char)(i >> 8), (unsigned char)(i >> 16),
                              (unsigned char)(edited && i == inner / 2 ? 0xEE : i >> 24)};
    wad->Lump(name, Bytes(bytes, bytes + 4));
  }
  if (edited) wad->Lump("NEWLUMP", Bytes(4, 7));
  for (long long i = 0; closed && i < depth; i++) wad->EndLump(flat ? "A_ENX" : "A_END");
}

#endif
