// sprite.h: the sprite lump (patch_t header, column offsets, posts) and the
// 64 x 64 wall lump, and decoding a sprite into a picture.
#ifndef ZARN_FORMATS_SPRITE_H
#define ZARN_FORMATS_SPRITE_H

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

// A wall lump is its picture column by column from the left, each column
// from the top: the byte of pixel (x, y), 0 <= x, y < 64.
inline size_t WallByteAt(int x, int y) { return (size_t)x * WALL_SIZE + (size_t)y; }

// The first `have` bytes of a wall lump (at most 4096) into picture, 64 x 64
// bytes row by row from the top; pixels past them are left as they are.
void WallToRows(const unsigned char* lump, size_t have, unsigned char* picture);

// One post of a sprite column: its first row, its length as the lump says
// it, and its pixels, of which `have` lie inside the lump.
typedef struct SpritePost {
  size_t row;
  size_t length;
  const unsigned char* pixels;
  size_t have;
} SpritePost;

enum SpritePostStep {
  SPRITE_POST = 0,        // a post read; *at is past its pixels (or at the lump's end)
  SPRITE_COLUMN_END = 1,  // the 0xFF that closes the column
  SPRITE_POSTS_CUT = 2    // the lump ends before the column's end or a post's two header bytes
};

// The walk along one column's posts, from the column's offset on: reads
// what lies at *at. Never reads outside lump[0..lumpsize).
SpritePostStep NextSpritePost(const unsigned char* lump, size_t lumpsize, size_t* at,
                              SpritePost* post);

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
