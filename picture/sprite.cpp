// sprite.cpp: reading sprite headers and decoding posts into a picture.
#include "picture/sprite.h"

// Reads sprites stored column by column: small accessors check each header field and column offset
// against the lump's size, and the two larger functions build on them. DecodeSprite is lenient and
// paints whatever lies inside both lump and picture, while SpriteShapeOf walks the same posts
// strictly and gives the first fault it meets. Nothing is kept between calls, so either can run
// without the other.
static int Field16(const unsigned char* lump, size_t lumpsize, size_t at) {
  if (lumpsize < at + 2) return 0;
  return (short)(unsigned short)(lump[at] | (lump[at + 1] << 8));
}

int SpriteOrigsize(const unsigned char* lump, size_t lumpsize) { return Field16(lump, lumpsize, 0); }
int SpriteWidth(const unsigned char* lump, size_t lumpsize) { return Field16(lump, lumpsize, 2); }
int SpriteHeight(const unsigned char* lump, size_t lumpsize) { return Field16(lump, lumpsize, 4); }

long SpriteColumnOffset(const unsigned char* lump, size_t lumpsize, int x) {
  if (x < 0) return -1;
  // Two bytes per column follow the 10-byte header: column 3 is read at 16 and needs a lump of at
  // least 18 bytes.
  size_t at = PATCH_HEADER_SIZE + 2 * (size_t)x;
  if (lumpsize < at + 2) return -1;
  return (long)(lump[at] | (lump[at + 1] << 8));
}

void DecodeSprite(const unsigned char* lump, size_t lumpsize, unsigned char* picture,
                  int width, int height) {
  if (width < 1 || height < 1) return;
  for (int x = 0; x < width; x++) {
    long offset = SpriteColumnOffset(lump, lumpsize, x);
    if (offset < 0) return;  // the offset table itself ends here
    size_t pos = (size_t)offset;
    // Each pass takes one post; a column ends at 0xFF or at the lump's end.
    while (pos < lumpsize && lump[pos] != POST_END) {
      if (pos + 1 >= lumpsize) break;
      size_t row = lump[pos];
      size_t length = lump[pos + 1];
      pos += 2;
      for (size_t k = 0; k < length && pos < lumpsize; k++, pos++) {
        // Rows below the picture are skipped but their bytes still consumed, so the next post is
        // found in its place: in 64 rows, a post of 10 at row 60 paints 60 to 63.
        if (row + k < (size_t)height) picture[(row + k) * (size_t)width + (size_t)x] = lump[pos];
      }
    }
  }
}

int SpriteShapeOf(const unsigned char* lump, size_t lumpsize) {
  int width = SpriteWidth(lump, lumpsize);
  int height = SpriteHeight(lump, lumpsize);
  // Tested before the size, because the fields of a short lump read as 0 and would otherwise give
  // SPRITE_NO_SIZE.
  if (lumpsize < PATCH_HEADER_SIZE) return SPRITE_TABLE_OUTSIDE;
  if (width < 1 || height < 1) return SPRITE_NO_SIZE;
  size_t table = PATCH_HEADER_SIZE + 2 * (size_t)width;
  if (table > lumpsize) return SPRITE_TABLE_OUTSIDE;
  size_t end = table;  // just past the furthest column's 0xFF
  for (int x = 0; x < width; x++) {
    size_t at = (size_t)SpriteColumnOffset(lump, lumpsize, x);
    if (at < table || at >= lumpsize) return SPRITE_COLUMN_OUTSIDE;
    while (lump[at] != POST_END) {
      // at is below lumpsize here, so the subtraction cannot wrap, and passing this test keeps the
      // next one from wrapping too.
      if (lumpsize - at < 2) return SPRITE_POST_OUTSIDE;
      size_t start = lump[at], length = lump[at + 1];
      if (length > lumpsize - at - 2) return SPRITE_POST_OUTSIDE;
      if (start + length > (size_t)height) return SPRITE_POST_BELOW;
      at += 2 + length;
      if (at >= lumpsize) return SPRITE_POST_OUTSIDE;
    }
    // Columns may share posts or be stored in any order, so the furthest end counts, not the last
    // column's.
    if (at + 1 > end) end = at + 1;
  }
  if (lumpsize - end > SPRITE_MAX_PADDING) return SPRITE_DATA_AFTER;
  for (size_t i = end; i < lumpsize; i++) {
    if (lump[i] != 0) return SPRITE_DATA_AFTER;
  }
  return SPRITE_WHOLE;
}
