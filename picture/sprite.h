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

#endif
