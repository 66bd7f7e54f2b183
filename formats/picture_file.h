// picture_file.h: picture files of zarn (PNG) as colour indices of a
// palette. One interface, one implementation per platform library, chosen
// by the build: libpng natively (picture_file_libpng.cpp), the Windows
// Imaging Component in the Windows build (picture_file_wic.cpp). The GUI
// program links neither. Both work on byte buffers; the callers read and
// write the files.
#ifndef ZARN_FORMATS_PICTURE_FILE_H
#define ZARN_FORMATS_PICTURE_FILE_H

#include <stddef.h>

#include <string>
#include <vector>

#include "platform/problem.h"

// The eight bytes every PNG file begins with.
inline constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// A picture in colour indices: width x height bytes row by row from the
// top, and per pixel opaque[i] 1 (a colour) or 0 (transparent). An empty
// opaque vector means every pixel is a colour.
typedef struct IndexedPicture {
  int width;
  int height;
  std::vector<unsigned char> pixels;
  std::vector<unsigned char> opaque;
  // A sprite's leftoffset and topoffset as a PNG carries them, in a grAb
  // chunk before its picture data (two signed 32-bit big-endian numbers, x
  // then y), as other sprite editors write them; hasoffsets 0: none.
  int hasoffsets = 0;
  long leftoffset = 0;
  long topoffset = 0;
} IndexedPicture;

// What decoding had to do to fit a picture to the palette.
typedef struct PictureMapping {
  long exactpixels;    // pixels whose colour is a palette entry
  long nearestpixels;  // pixels mapped to the nearest palette colour
} PictureMapping;

// Encodes picture as a PNG into out (with its grAb chunk when
// picture.hasoffsets): 8-bit indexed with palette (256 red,
// green, blue triplets) as its colour table; when some pixel is
// transparent, one palette entry that the picture does not use becomes
// fully transparent and those pixels take it; when the picture uses all
// 256 entries and has transparent pixels, 8-bit RGBA. Gives 1, or 0 with
// the problem stored (platform/problem.h).
int EncodePng(const IndexedPicture& picture, const unsigned char palette[768],
              std::vector<unsigned char>* out, Problem* problem);

// As EncodePng, with the colour table cut after the highest entry the
// picture uses (or its transparent entry), for pictures that are only
// looked at, such as a page's: 768 bytes of colours would outweigh a small
// sprite's pixels. A picture to be edited keeps the whole palette, so that a
// paint program offers every colour.
int EncodePngShortTable(const IndexedPicture& picture, const unsigned char palette[768],
                        std::vector<unsigned char>* out, Problem* problem);

// Encodes width x height red, green, blue triplets (row by row from the
// top) as an 8-bit RGB PNG, for pictures that are not in one palette, such
// as a drawing with its black background. Gives 1, or 0 with the problem stored.
int EncodePngRgb(int width, int height, const unsigned char* rgb, std::vector<unsigned char>* out,
                 Problem* problem);

// The colour table of a PNG file: *count entries of red, green, blue into
// rgb (at most 256), none for a picture without one. Gives 1, or 0 with
// the problem stored when the file is no PNG or is damaged.
int PngColourTable(const unsigned char* data, size_t size, unsigned char rgb[768], int* count,
                   Problem* problem);

// Decodes any PNG (indexed, grey, RGB, with or without alpha, any bit
// depth, interlaced or not) into indices of palette: an indexed pixel keeps
// its index when the file's colour table entry equals the palette's entry,
// else it maps by exact colour, else to the nearest colour; alpha below 128
// is transparent. Transparent pixels have index 0, and picture->opaque is
// left empty when every pixel is a colour. A grAb chunk (8 bytes) sets
// picture->hasoffsets and the two offsets. Pictures of more than maxpixels pixels, or wider or
// taller than 65535, are refused before anything is allocated for them.
// key (red, green, blue, or 0): in a file that carries no transparency of
// its own (no alpha channel, no colour table entry below half alpha, no
// tRNS colour), the pixels of exactly that colour are transparent, as
// paint programs that save without alpha mark them.
// Gives 1, or 0 with the problem stored (truncated, damaged, too large).
int DecodePng(const unsigned char* data, size_t size, const unsigned char palette[768],
              long maxpixels, IndexedPicture* picture, PictureMapping* mapping,
              Problem* problem, const unsigned char* key = 0);

#endif
