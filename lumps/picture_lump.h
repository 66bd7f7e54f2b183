// picture_lump.h: one lump and its picture file, both ways: which lumps are
// pictures, the picture file of a wall or sprite lump, and the lump of a
// picture file, kept byte for byte when the picture shows what the original
// lump shows.
#ifndef ZARN_LUMPS_PICTURE_LUMP_H
#define ZARN_LUMPS_PICTURE_LUMP_H

#include <stddef.h>

#include <string>
#include <vector>

#include "formats/picture_file.h"

// PICTURE_BMP is written only (get): a 24-bit BMP, without transparency.
enum PictureFormat { PICTURE_PNG = 0, PICTURE_PCX = 1, PICTURE_BMP = 2 };

// What a lump is, as the manifest names it (empty, raw, wall, sprite).
enum LumpKind { LUMP_EMPTY = 0, LUMP_RAW = 1, LUMP_WALL = 2, LUMP_SPRITE = 3 };

enum {
  // No picture of a lump comes near these: a sprite is at most 255 rows of
  // fewer than 21846 columns.
  MAX_PICTURE_PIXELS = 1 << 23,
  MAX_PICTURE_FILE = 32 << 20
};

// A sprite's header values, as the manifest carries them.
typedef struct SpriteHeaderValues {
  int origsize;
  int leftoffset;
  int topoffset;
} SpriteHeaderValues;

// LUMP_EMPTY for size 0, LUMP_WALL for exactly 4096 bytes, LUMP_SPRITE for
// a lump that holds a sprite whole (SpriteShapeOf) of at most
// MAX_PICTURE_PIXELS pixels, LUMP_RAW for any other. The GUI viewer's own
// checks play no part: it refuses dense sprites that are sprites all the same.
LumpKind ClassifyLump(const unsigned char* lump, size_t size);

// The header values of a sprite lump (at least 10 bytes).
void ReadSpriteHeaderValues(const unsigned char* lump, SpriteHeaderValues* values);

// The picture file of a wall or sprite lump (ClassifyLump said so) in
// format, palette 768 bytes. In a BMP the pixels no post covers show the
// colour of index 0, as the viewer draws them. In PCX, index 1 is the transparent pixel:
// *index1pixels counts the pixels a sprite paints in index 1 as a colour. A
// sprite's PNG carries its offsets in a grAb chunk. Gives 1, or 0 with
// error set.
int LumpPictureFile(const unsigned char* lump, size_t size, LumpKind kind, PictureFormat format,
                    const unsigned char* palette, std::vector<unsigned char>* file,
                    long* index1pixels, std::string* error);

// Reads the picture file at path, a PNG or a PCX by its first bytes, into
// colour indices of palette. A PCX keeps its indices as they stand; for a
// sprite (kind LUMP_SPRITE) its index 1 is transparent. *format says which
// it was; mapping counts what a PNG needed. key (red, green, blue, or 0):
// the colour that is transparent in a sprite PNG that carries no
// transparency of its own (DecodePng); walls have none and take no key.
// Gives 1, or 0 with error set.
int ReadPictureFile(const char* path, LumpKind kind, const unsigned char* palette,
                    IndexedPicture* picture, PictureFormat* format, PictureMapping* mapping,
                    std::string* error, const unsigned char* key = 0);

// The lump of a picture read by ReadPictureFile for a wall (64 x 64, no
// transparent pixel) or a sprite (header values as given). When original
// (the lump's bytes at extract, 0 when there are none) shows the same
// pixels in the same colours of palette and has the same header values,
// the lump is the original's bytes and *kept is 1; else it is encoded anew
// in the layout of the PCX -> sprite conversion (posts of opaque pixels, no
// pad bytes). Gives 1, or 0 with error set.
int PictureLump(const IndexedPicture& picture, LumpKind kind, PictureFormat format,
                const SpriteHeaderValues& header, const unsigned char* palette,
                const unsigned char* original, size_t originalsize,
                std::vector<unsigned char>* lump, int* kept, std::string* error);

// When a sprite picture replaces the sprite lump original with another
// width or height and the same offsets, the words that say so (the sprite
// shifts in the game unless its offsets move with it); else "".
std::string SpriteResizedWords(const IndexedPicture& picture, const SpriteHeaderValues& header,
                               const unsigned char* original, size_t originalsize);

#endif
