// fuzz_view_lump: any bytes as one lump, decided by the viewer as DrawLump
// decides it, then drawn and rendered. Checks: exactly 4096 bytes is a wall
// laid out column by column; a sprite is drawn only when it passes every
// check and then shows what DecodeSprite paints over index 0; anything else
// draws nothing and says why; the drawing stays inside its area.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fuzz_util.h"
#include "fuzz_view_util.h"
#include "formats/sprite.h"
#include "commands/lump_view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The lump in a buffer of its own exact size.
  unsigned char* bytes = (unsigned char*)malloc(size ? size : 1);
  if (size) memcpy(bytes, data, size);
  ViewLump lump = {size ? bytes : 0, size, (long long)size};
  ViewPicture picture;
  int drawn = DecideLumpView(&lump, &picture);
  FUZZ_CHECK(drawn == (picture.result == VIEW_WALL || picture.result == VIEW_SPRITE));
  FUZZ_CHECK(drawn == (picture.pixels != 0));

  int width = SpriteWidth(bytes, size), height = SpriteHeight(bytes, size);
  if (size == 0) {
    FUZZ_CHECK(picture.result == VIEW_EMPTY_LUMP);
  } else if (size == WALL_LUMP_SIZE) {
    FUZZ_CHECK(picture.result == VIEW_WALL && picture.width == 64 && picture.height == 64);
    for (size_t k = 0; k < WALL_LUMP_SIZE; k++) {
      FUZZ_CHECK(picture.pixels[(k % 64) * 64 + k / 64] == bytes[k]);
    }
  } else if (width > 320) {
    FUZZ_CHECK(picture.result == VIEW_TOO_WIDE);
  } else if (height > 200) {
    FUZZ_CHECK(picture.result == VIEW_TOO_HIGH);
  } else if (width < 1) {
    FUZZ_CHECK(picture.result == VIEW_TOO_NARROW);
  } else {
    bool inside = true;
    for (int x = 0; x < width; x++) {
      long offset = SpriteColumnOffset(bytes, size, x);
      inside = inside && offset >= 0 && offset < (long)width * height;
    }
    if (!inside) {
      FUZZ_CHECK(picture.result == VIEW_COLUMN_OUTSIDE);
    } else {
      FUZZ_CHECK(picture.result == VIEW_SPRITE && picture.width == width && picture.height == height);
      std::vector<unsigned char> expected((size_t)width * height, 0);
      DecodeSprite(bytes, size, expected.data(), width, height);
      FUZZ_CHECK(memcmp(expected.data(), picture.pixels, expected.size()) == 0);
    }
  }
  if (drawn) FuzzCheckDrawing(&picture);
  FreeViewPicture(&picture);
  free(bytes);
  return 0;
}
