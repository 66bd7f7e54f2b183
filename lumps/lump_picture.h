// lump_picture.h: a wall or sprite lump as a picture with real
// transparency, for zarn's picture files and pages.
#ifndef ZARN_LUMPS_LUMP_PICTURE_H
#define ZARN_LUMPS_LUMP_PICTURE_H

#include <stddef.h>

#include "formats/picture_file.h"

// A 4096-byte wall as 64 x 64 opaque pixels, upright as the viewer draws
// it: byte k is column k / 64, row k % 64.
void WallPicture(const unsigned char* lump, IndexedPicture* picture);

// A sprite lump as its header's width x height pixels: what the posts paint
// is opaque, every other pixel transparent (index 0). The caller has
// checked the header (the viewer's sprite checks): width and height at least
// 1 and their product bounded. Gives 1, or 0 when the header is missing.
int SpritePicture(const unsigned char* lump, size_t lumpsize, IndexedPicture* picture);

#endif
