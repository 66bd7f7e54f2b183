// sprite.h: the sprite lump (patch_t header, column offsets, posts) and the
// 64 x 64 wall lump, and decoding a sprite into a picture.
#ifndef ZARN_PICTURE_SPRITE_H
#define ZARN_PICTURE_SPRITE_H

#include <stddef.h>

enum {
  PATCH_HEADER_SIZE = 10,  // origsize, width, height, leftoffset, topoffset
  WALL_SIZE = 64,
  WALL_LUMP_SIZE = 4096,
  TRANSPARENT_INDEX = 1,
  POST_END = 0xFF
};

// Header fields as signed 16-bit values; 0 when the lump is too short.
int SpriteOrigsize(const unsigned char* lump, size_t lumpsize);
int SpriteWidth(const unsigned char* lump, size_t lumpsize);
int SpriteHeight(const unsigned char* lump, size_t lumpsize);
// collumnofs[x] as an unsigned 16-bit value; -1 when outside the lump.
long SpriteColumnOffset(const unsigned char* lump, size_t lumpsize, int x);

// Paints the posts of every column of the lump into picture (width x height
// bytes, already filled with the caller's background). width and height are
// the header's. Never reads outside lump[0..lumpsize) nor writes outside the
// picture: a column whose offset or posts run past the lump stops there, a
// post's pixels below the last row are dropped.
void DecodeSprite(const unsigned char* lump, size_t lumpsize, unsigned char* picture,
                  int width, int height);

// Whether a lump holds a sprite whole, the test of extract and the gallery
// (the GUI viewer keeps its own checks, which refuse dense sprites): the
// first failure found, SPRITE_WHOLE when there is none.
enum SpriteShape {
  SPRITE_WHOLE = 0,
  SPRITE_NO_SIZE,         // width or height below 1
  SPRITE_TABLE_OUTSIDE,   // the header and column offsets do not fit the lump
  SPRITE_COLUMN_OUTSIDE,  // a column offset points into the table or past the lump
  SPRITE_POST_OUTSIDE,    // a column's posts or its closing 0xFF run past the lump
  SPRITE_POST_BELOW,      // a post runs below the last row of the picture
  SPRITE_DATA_AFTER       // bytes after the last column's end, other than padding
};

// Zero bytes that may follow the columns: the conversions append one or two
// to a lump file, and some tools pad a lump to a multiple of four bytes.
enum { SPRITE_MAX_PADDING = 3 };

// The lump's SpriteShape: every column offset at or after the offset table
// and inside the lump, every post inside the lump and the picture, each
// column closed by its 0xFF, and the columns' data ending where the lump
// ends, give or take SPRITE_MAX_PADDING zero bytes.
int SpriteShapeOf(const unsigned char* lump, size_t lumpsize);

#endif
