// fuzz_png_decode: a PNG file read with DecodePng into the game palette,
// as it is and with every chunk's checksum made right (so that mutations
// reach the codec and not only the checksum test). A picture read must be
// whole and consistent, and written with EncodePng and read again it must
// give the same picture: the same indices from an indexed file, the same
// colours from an RGBA one (the palette holds one colour twice).
#include <stdint.h>
#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/palette.h"
#include "fuzz_util.h"
#include "formats/picture_file.h"

static const long kMaxPixels = 1L << 20;

static void RepairChecksums(std::vector<unsigned char>* png) {
  std::vector<unsigned char>& b = *png;
  for (size_t at = 8; at + 12 <= b.size();) {
    size_t length = ((size_t)b[at] << 24) | ((size_t)b[at + 1] << 16) | ((size_t)b[at + 2] << 8) | b[at + 3];
    if (length > b.size() - at - 12) break;
    uLong crc = crc32(0, &b[at + 4], (uInt)(length + 4));
    for (int k = 0; k < 4; k++) b[at + 8 + length + k] = (unsigned char)(crc >> (24 - 8 * k));
    at += 12 + length;
  }
}

static void CheckRead(const unsigned char* data, size_t size) {
  IndexedPicture picture;
  PictureMapping mapping;
  Problem error;
  if (!DecodePng(data, size, kGamePaletteData, kMaxPixels, &picture, &mapping, &error)) {
    FUZZ_CHECK(HasProblem(error));
    return;
  }
  size_t count = (size_t)picture.width * (size_t)picture.height;
  FUZZ_CHECK(picture.width >= 1 && picture.height >= 1 && count <= (size_t)kMaxPixels);
  FUZZ_CHECK(picture.pixels.size() == count);
  FUZZ_CHECK(picture.opaque.empty() || picture.opaque.size() == count);
  long opaque = 0;
  for (size_t i = 0; i < count; i++) {
    int colour = picture.opaque.empty() || picture.opaque[i];
    FUZZ_CHECK(colour || picture.pixels[i] == 0);
    opaque += colour;
  }
  FUZZ_CHECK(mapping.exactpixels + mapping.nearestpixels == opaque);

  std::vector<unsigned char> png;
  FUZZ_CHECK(EncodePng(picture, kGamePaletteData, &png, &error));
  IndexedPicture back;
  PictureMapping again;
  FUZZ_CHECK(DecodePng(png.data(), png.size(), kGamePaletteData, kMaxPixels, &back, &again, &error));
  FUZZ_CHECK(back.width == picture.width && back.height == picture.height);
  FUZZ_CHECK(back.opaque == picture.opaque);
  FUZZ_CHECK(again.exactpixels == opaque && again.nearestpixels == 0);
  int indexed = png.size() > 25 && png[25] == 3;
  for (size_t i = 0; i < count; i++) {
    if (indexed) {
      FUZZ_CHECK(back.pixels[i] == picture.pixels[i]);
    } else {
      FUZZ_CHECK(memcmp(&kGamePaletteData[3 * back.pixels[i]], &kGamePaletteData[3 * picture.pixels[i]], 3) == 0);
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckRead(data, size);
  std::vector<unsigned char> repaired(data, data + size);
  RepairChecksums(&repaired);
  CheckRead(repaired.data(), repaired.size());
  return 0;
}
