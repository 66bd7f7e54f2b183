// fuzz_picture_lump: any bytes as a picture file read into a wall or sprite
// lump, as build reads each picture of a manifest. Input: one byte of
// choices (bit 0: sprite, else wall; bit 1: an original lump is given), two
// bytes of the original's length and the original, then the picture file.
// A lump encoded anew must decode to exactly the picture read; a kept one
// must be the original's bytes.
#include <stdint.h>
#include <string.h>

#include "platform/palette.h"
#include "lumps/lump_picture.h"
#include "wadfolder/manifest.h"
#include "lumps/picture_lump.h"
#include "fuzz_util.h"
#include "formats/palette_file.h"
#include "formats/sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  LumpKind kind = (data[0] & 1) ? LUMP_SPRITE : LUMP_WALL;
  size_t originalsize = data[1] | (data[2] << 8);
  if (!(data[0] & 2) || originalsize > size - 3) originalsize = 0;
  std::vector<unsigned char> original(data + 3, data + 3 + originalsize);
  std::string path = FuzzRoot() + "/picture";
  FuzzWriteFile(path, data + 3 + originalsize, size - 3 - originalsize);

  const unsigned char* palette = kGamePaletteData;
  IndexedPicture picture;
  PictureMapping mapping;
  std::string error;
  PictureFormat format = PICTURE_PNG;
  if (!ReadPictureFile(path.c_str(), kind, palette, &picture, &format, &mapping, &error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(picture.pixels.size() == (size_t)picture.width * picture.height);
  FUZZ_CHECK(picture.opaque.size() == picture.pixels.size());
  SpriteHeaderValues header = {128, -3, 7};
  std::vector<unsigned char> lump;
  int kept = 0;
  if (!PictureLump(picture, kind, format, header, palette, originalsize ? original.data() : 0,
                   original.size(), &lump, &kept, &error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  if (kept) {
    FUZZ_CHECK(lump == original);
    return 0;
  }
  IndexedPicture back;
  if (kind == LUMP_WALL) {
    FUZZ_CHECK(lump.size() == WALL_LUMP_SIZE);
    WallPicture(lump.data(), &back);
  } else {
    FUZZ_CHECK(SpritePicture(lump.data(), lump.size(), &back));
  }
  FUZZ_CHECK(back.width == picture.width && back.height == picture.height);
  for (size_t i = 0; i < picture.pixels.size(); i++) {
    FUZZ_CHECK(back.opaque[i] == picture.opaque[i]);
    FUZZ_CHECK(!picture.opaque[i] || back.pixels[i] == picture.pixels[i]);
  }
  return 0;
}
