// sprite_encode.h: turning a picture into a sprite lump's column table and
// posts, with transparent index 1 left out of every post.
#ifndef ZARN_FORMATS_SPRITE_ENCODE_H
#define ZARN_FORMATS_SPRITE_ENCODE_H

#include <stddef.h>

enum {
  SPRITE_MAX_HEIGHT = 255,      // a post starting on row 255 would read as a column's end
  SPRITE_MAX_OFFSET = 0xFFFF,   // collumnofs entries are 16 bits
  PCX_SPRITE_ORIGSIZE = 128
};

// Encodes the columns of picture (width x height) from offset 2 x width + 10
// on: collumnofs[x] and then, column by column, the posts and a closing 0xFF.
// With lump 0 nothing is written and only the sizes are worked out; with a
// lump, nothing at or beyond capacity is written. Gives the lump's size (the
// offset just past the last column's 0xFF) and sets *laststart to the offset
// where the last column's data begins. The header fields before collumnofs
// are the caller's.
size_t EncodeSpriteColumns(const unsigned char* picture, int width, int height,
                           unsigned char* lump, size_t capacity, size_t* laststart);

// The same with transparency given by a mask: pixel i is left out of every
// post when opaque[i] is 0, and every index, 1 included, is a colour.
size_t EncodeMaskedSpriteColumns(const unsigned char* picture, const unsigned char* opaque,
                                 int width, int height, unsigned char* lump, size_t capacity,
                                 size_t* laststart);

// 1 when a sprite lump can describe a picture of this size at all: height
// 1 to 255 and width such that even all-transparent columns start below
// offset 65536. EncodeSpriteColumns's *laststart decides the rest.
int SpriteSizeFits(long width, long height);

#endif
