// sprite_encode.cpp: the column encoder of the PCX-to-sprite conversion.
#include "formats/sprite_encode.h"

#include "base/bytes.h"
#include "formats/sprite.h"

static void Put(unsigned char* lump, size_t capacity, size_t at, unsigned value) {
  if (lump && at < capacity) lump[at] = (unsigned char)value;
}

// A 16-bit little-endian field, each of its bytes written when it fits.
static void PutLE16(unsigned char* lump, size_t capacity, size_t at, size_t value) {
  unsigned char field[2];
  WriteLE16(field, (uint32_t)(value & 0xFFFF));
  Put(lump, capacity, at, field[0]);
  Put(lump, capacity, at + 1, field[1]);
}

// opaque 0: index 1 is the transparent pixel, as in the conversion.
static int Transparent(const unsigned char* picture, const unsigned char* opaque, size_t i) {
  return opaque ? !opaque[i] : picture[i] == TRANSPARENT_INDEX;
}

size_t EncodeSpriteColumns(const unsigned char* picture, int width, int height,
                           unsigned char* lump, size_t capacity, size_t* laststart) {
  return EncodeMaskedSpriteColumns(picture, 0, width, height, lump, capacity, laststart);
}

size_t EncodeMaskedSpriteColumns(const unsigned char* picture, const unsigned char* opaque,
                                 int width, int height, unsigned char* lump, size_t capacity,
                                 size_t* laststart) {
  size_t w = width > 0 ? (size_t)width : 0;
  size_t h = height > 0 ? (size_t)height : 0;
  size_t d = PATCH_HEADER_SIZE + 2 * w;
  *laststart = d;
  for (size_t x = 0; x < w; x++) {
    *laststart = d;
    size_t entry = PATCH_HEADER_SIZE + 2 * x;
    PutLE16(lump, capacity, entry, d);
    size_t y = 0;
    for (;;) {
      while (y < h && Transparent(picture, opaque, y * w + x)) y++;
      if (y == h) break;
      size_t start = y;
      while (y < h && !Transparent(picture, opaque, y * w + x)) y++;
      Put(lump, capacity, d++, (unsigned)start);
      Put(lump, capacity, d++, (unsigned)(y - start));
      for (size_t row = start; row < y; row++) Put(lump, capacity, d++, picture[row * w + x]);
    }
    Put(lump, capacity, d++, POST_END);
  }
  return d;
}

int SpriteSizeFits(long width, long height) {
  if (width < 1 || height < 1 || height > SPRITE_MAX_HEIGHT) return 0;
  // The table and one byte a column before the last column's start.
  return 3 * width + PATCH_HEADER_SIZE - 1 <= SPRITE_MAX_OFFSET;
}
