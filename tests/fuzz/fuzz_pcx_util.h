// fuzz_pcx_util.h: reading back a PCX file as the writer lays it out, so the
// targets can compare what a conversion wrote with what it should have.
#ifndef ZARN_TESTS_FUZZ_FUZZ_PCX_UTIL_H
#define ZARN_TESTS_FUZZ_FUZZ_PCX_UTIL_H

#include <stddef.h>

#include <vector>

// Decodes a whole PCX file as written for a width x height picture: 128
// header bytes, each row encoded on its own in width bytes, then 0x0C and
// 768 palette bytes, nothing else. Gives false when the file is not exactly
// that.
inline bool FuzzReadWrittenPcx(const std::vector<unsigned char>& file, int width, int height,
                               std::vector<unsigned char>* picture) {
  if (file.size() < 128 + 769) return false;
  unsigned w = file[8] | (file[9] << 8), h = file[10] | (file[11] << 8);
  if (file[0] != 10 || file[1] != 5 || file[2] != 1 || file[3] != 8) return false;
  if (w != (unsigned)((width - 1) & 0xFFFF) || h != (unsigned)((height - 1) & 0xFFFF)) return false;
  if ((file[66] | (file[67] << 8)) != (width & 0xFFFF) || file[65] != 1) return false;
  picture->assign((size_t)width * height, 0);
  size_t pos = 128, end = file.size() - 769;
  for (int y = 0; y < height; y++) {
    int x = 0;
    while (x < width) {
      if (pos >= end) return false;
      unsigned char c = file[pos++];
      int count = 1;
      if (c >= 0xC0) {
        count = c & 63;
        if (count == 0 || pos >= end) return false;
        c = file[pos++];
      }
      if (x + count > width) return false;  // a run never crosses a row end
      for (int k = 0; k < count; k++) (*picture)[(size_t)y * width + x++] = c;
    }
  }
  return pos == end && file[end] == 0x0C;
}

#endif
