// sprite.cpp: reading sprite headers and decoding posts into a picture.
#include "formats/sprite.h"

#include "base/bytes.h"

// Reads the little-endian header and column table of a sprite lump and unpacks its columns of
// posts into a picture stored row by row; wall lumps are turned from columns to rows too. Painting
// and the shape check both step through a column with NextSpritePost, which moves a position held
// by the caller, so they agree on where posts and columns end. Painting draws whatever a damaged
// lump still holds, while the check stops at the first failure.
static int Field16(const unsigned char* lump, size_t lumpsize, size_t at) {
  if (lumpsize < at + 2) return 0;
  return ReadLE16(lump + at);
}

int SpriteOrigsize(const unsigned char* lump, size_t lumpsize) { return Field16(lump, lumpsize, 0); }
int SpriteWidth(const unsigned char* lump, size_t lumpsize) { return Field16(lump, lumpsize, 2); }
int SpriteHeight(const unsigned char* lump, size_t lumpsize) { return Field16(lump, lumpsize, 4); }

long SpriteColumnOffset(const unsigned char* lump, size_t lumpsize, int x) {
  if (x < 0) return -1;
  size_t at = PATCH_HEADER_SIZE + 2 * (size_t)x;
  if (lumpsize < at + 2) return -1;
  return (long)ReadLEU16(lump + at);
}

void WallToRows(const unsigned char* lump, size_t have, unsigned char* picture) {
  if (have > (size_t)WALL_LUMP_SIZE) have = WALL_LUMP_SIZE;
  for (size_t k = 0; k < have; k++) {
    // Byte 131 is x 2, y 3, and lands at picture[3 * 64 + 2] = picture[194].
    size_t x = k / WALL_SIZE, y = k % WALL_SIZE;  // k is WallByteAt(x, y)
    picture[y * WALL_SIZE + x] = lump[k];
  }
}

SpritePostStep NextSpritePost(const unsigned char* lump, size_t lumpsize, size_t* at,
                              SpritePost* post) {
  if (*at >= lumpsize) return SPRITE_POSTS_CUT;
  if (lump[*at] == POST_END) return SPRITE_COLUMN_END;
  if (*at + 1 >= lumpsize) return SPRITE_POSTS_CUT;
  post->row = lump[*at];
  post->length = lump[*at + 1];
  post->pixels = lump + *at + 2;
  size_t room = lumpsize - *at - 2;
  // A post cut short by the lump's end still counts as a post, with have below length. *at then
  // equals lumpsize, so the next call gives SPRITE_POSTS_CUT.
  post->have = post->length < room ? post->length : room;
  *at += 2 + post->have;
  return SPRITE_POST;
}

void DecodeSprite(const unsigned char* lump, size_t lumpsize, unsigned char* picture,
                  int width, int height) {
  if (width < 1 || height < 1) return;
  for (int x = 0; x < width; x++) {
    long offset = SpriteColumnOffset(lump, lumpsize, x);
    if (offset < 0) return;  // the offset table itself ends here
    size_t pos = (size_t)offset;
    // Each pass takes one post; a column ends at 0xFF or at the lump's end.
    SpritePost post;
    while (NextSpritePost(lump, lumpsize, &pos, &post) == SPRITE_POST) {
      for (size_t k = 0; k < post.have; k++) {
        size_t row = post.row + k;
        if (row < (size_t)height) picture[row * (size_t)width + (size_t)x] = post.pixels[k];
      }
    }
  }
}

int SpriteShapeOf(const unsigned char* lump, size_t lumpsize) {
  int width = SpriteWidth(lump, lumpsize);
  int height = SpriteHeight(lump, lumpsize);
  if (lumpsize < PATCH_HEADER_SIZE) return SPRITE_TABLE_OUTSIDE;
  if (width < 1 || height < 1) return SPRITE_NO_SIZE;
  size_t table = PATCH_HEADER_SIZE + 2 * (size_t)width;
  if (table > lumpsize) return SPRITE_TABLE_OUTSIDE;
  size_t end = table;  // just past the furthest column's 0xFF
  for (int x = 0; x < width; x++) {
    // The table is known to fit by now, so the -1 of SpriteColumnOffset cannot turn into a huge
    // size_t here.
    size_t at = (size_t)SpriteColumnOffset(lump, lumpsize, x);
    if (at < table || at >= lumpsize) return SPRITE_COLUMN_OUTSIDE;
    SpritePost post;
    SpritePostStep step;
    while ((step = NextSpritePost(lump, lumpsize, &at, &post)) == SPRITE_POST) {
      if (post.have < post.length) return SPRITE_POST_OUTSIDE;
      if (post.row + post.length > (size_t)height) return SPRITE_POST_BELOW;
    }
    if (step == SPRITE_POSTS_CUT) return SPRITE_POST_OUTSIDE;
    // at rests on the column's 0xFF. Columns may lie in any order or share data, so the furthest
    // end is kept, not the last one.
    if (at + 1 > end) end = at + 1;
  }
  if (lumpsize - end > SPRITE_MAX_PADDING) return SPRITE_DATA_AFTER;
  for (size_t i = end; i < lumpsize; i++) {
    if (lump[i] != 0) return SPRITE_DATA_AFTER;
  }
  return SPRITE_WHOLE;
}
