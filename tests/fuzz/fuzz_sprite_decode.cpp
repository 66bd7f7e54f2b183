// fuzz_sprite_decode: any bytes as a sprite lump, decoded with DecodeSprite
// into a picture of exactly the header's size, as the conversion to PCX and
// the viewer do. The sanitizers catch a read past the lump or a write past
// the picture; the target also checks that decoding never depends on the
// picture's background, so it paints only and never reads the picture.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fuzz_util.h"
#include "formats/sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The lump in a buffer of its own exact size, so a read one byte past it
  // is a finding.
  unsigned char* lump = (unsigned char*)malloc(size ? size : 1);
  if (size) memcpy(lump, data, size);
  int width = SpriteWidth(lump, size);
  int height = SpriteHeight(lump, size);
  // The conversion's own limit on the picture size keeps each run fast.
  long long pixels = (long long)width * height;
  if (width >= 1 && height >= 1 && pixels < 120000) {
    unsigned char* a = (unsigned char*)malloc((size_t)pixels);
    unsigned char* b = (unsigned char*)malloc((size_t)pixels);
    memset(a, 1, (size_t)pixels);
    memset(b, 0, (size_t)pixels);
    DecodeSprite(lump, size, a, width, height);
    DecodeSprite(lump, size, b, width, height);
    // A pixel that differs was painted in one run and not the other.
    for (long long i = 0; i < pixels; i++) {
      FUZZ_CHECK(a[i] == b[i] || (a[i] == 1 && b[i] == 0));
    }
    free(a);
    free(b);
  } else if (width < 1 || height < 1) {
    // Without a row or a column there is no pixel to paint.
    unsigned char guard = 0x5A;
    DecodeSprite(lump, size, &guard, width, height);
    FUZZ_CHECK(guard == 0x5A);
  }
  free(lump);
  return 0;
}
