// lump_picture.cpp: walls and sprites as pictures (see lump_picture.h).
#include "lumps/lump_picture.h"

#include "formats/sprite.h"

void WallPicture(const unsigned char* lump, IndexedPicture* picture) {
  picture->width = WALL_SIZE;
  picture->height = WALL_SIZE;
  picture->pixels.assign(WALL_LUMP_SIZE, 0);
  picture->opaque.assign(WALL_LUMP_SIZE, 1);
  WallToRows(lump, WALL_LUMP_SIZE, picture->pixels.data());
}

int SpritePicture(const unsigned char* lump, size_t lumpsize, IndexedPicture* picture) {
  int width = SpriteWidth(lump, lumpsize);
  int height = SpriteHeight(lump, lumpsize);
  if (lumpsize < PATCH_HEADER_SIZE || width < 1 || height < 1) return 0;
  size_t count = (size_t)width * (size_t)height;
  // Decoded over two backgrounds: a pixel that a post paints has the post's
  // index over both, a pixel that no post paints keeps each background.
  std::vector<unsigned char> over255(count, 255);
  picture->width = width;
  picture->height = height;
  picture->pixels.assign(count, 0);
  DecodeSprite(lump, lumpsize, picture->pixels.data(), width, height);
  DecodeSprite(lump, lumpsize, over255.data(), width, height);
  picture->opaque.assign(count, 1);
  for (size_t i = 0; i < count; i++) {
    if (picture->pixels[i] != over255[i]) {
      picture->opaque[i] = 0;
      picture->pixels[i] = 0;
    }
  }
  return 1;
}
