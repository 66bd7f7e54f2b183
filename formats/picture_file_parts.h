// picture_file_parts.h: what the two PNG codecs share, so that they give
// the same files and the same pixels: the checks made on a PNG's bytes
// before any codec sees them, the layout an IndexedPicture is written in,
// and the fitting of decoded colours to the palette. Portable; only the
// codecs (picture_file_libpng.cpp, picture_file_wic.cpp) include it.
#ifndef ZARN_FORMATS_PICTURE_FILE_PARTS_H
#define ZARN_FORMATS_PICTURE_FILE_PARTS_H

#include <stddef.h>

#include <string>
#include <vector>

#include "formats/picture_file.h"

// What the IHDR chunk of a PNG says.
typedef struct PngHeader {
  unsigned long width;
  unsigned long height;
  int bitdepth;
  int colourtype;  // 0 grey, 2 RGB, 3 indexed, 4 grey + alpha, 6 RGBA
  int interlaced;
} PngHeader;

// Walks the chunks of a PNG file: the signature, IHDR first and valid,
// every chunk whole with a right checksum, a colour table where an indexed
// picture needs one and of 1 to 256 entries wherever it stands, the
// offsets (grAb) of 8 bytes and never given twice with different values,
// some picture data, IEND. Refuses pictures wider or
// taller than 65535 or of more than maxpixels pixels. All of it before a
// codec allocates anything. Gives 1 with header filled, or 0 with the problem stored.
int CheckPngBytes(const unsigned char* data, size_t size, long maxpixels, PngHeader* header,
                  Problem* problem);

// How EncodePng writes a picture.
typedef struct PngLayout {
  int width;
  int height;
  int colourtype;        // 3: indexed, 2: RGB, 6: RGBA, all of 8 bits
  int pixelbytes;        // 1, 3 or 4
  int transparentindex;  // indexed: the fully transparent entry, or -1
  int colours;           // indexed: entries in the colour table, 1 to 256
  std::vector<unsigned char> rows;  // height rows of width x pixelbytes
} PngLayout;

// How much of the palette an indexed file carries as its colour table.
enum PngColourTable {
  PNG_WHOLE_TABLE = 0,  // all 256 entries: the picture is edited in it
  PNG_SHORT_TABLE = 1   // up to the highest entry used or the transparent one
};

// Checks picture and chooses its layout: indexed with the palette as its
// colour table (whole or short, as table says); transparent pixels take
// the lowest entry no colour pixel uses; with all 256 entries in use and
// some pixel transparent, RGBA (a transparent pixel 0, 0, 0, 0). Gives 1,
// or 0 with the problem stored.
int PlanPngLayout(const IndexedPicture& picture, const unsigned char palette[768], int table,
                  PngLayout* layout, Problem* problem);

// The layout of an RGB picture (EncodePngRgb). Gives 1, or 0 with the problem stored.
int PlanRgbPngLayout(int width, int height, const unsigned char* rgb, PngLayout* layout,
                     Problem* problem);

// How both codecs compress: zlib at level 1 (pictures of palette indices
// compress about as well as at the default 6, in half the time) with its
// default memory level and strategy, no row filters, IDAT chunks of 8192
// bytes.
enum { PNG_ZLIB_LEVEL = 1, PNG_ZLIB_MEMLEVEL = 8, PNG_IDAT_SIZE = 8192 };

// Writes layout as a PNG with zlib, byte for byte what libpng writes with
// the settings of picture_file_libpng.cpp: signature, IHDR, the palette as
// PLTE (and tRNS) for an indexed layout, the IDAT chunks, IEND. The Windows build writes its
// PNGs so, its platform encoder offering no such control.
int WritePngWithZlib(const PngLayout& layout, const unsigned char palette[768],
                     std::vector<unsigned char>* out, Problem* problem);

// Every 8-bit sample of the decoded file: an index with the file's colour
// table, or red, green, blue, alpha.
typedef struct DecodedPng {
  int width;
  int height;
  int indexed;                      // 1: pixels are indices into table
  unsigned char table[256 * 4];     // indexed: red, green, blue, alpha
  std::vector<unsigned char> data;  // width x height indices, or x 4 RGBA
} DecodedPng;

// The codec of the build, one of picture_file_libpng.cpp and
// picture_file_wic.cpp. CodecReadPng reads the pixels of a file that
// CheckPngBytes accepted (header is what it found) into decoded, whose
// width and height are set; CodecWritePng writes layout as a file (palette
// 0 for RGB). Each gives 1, or 0 when the codec failed.
int CodecReadPng(const unsigned char* data, size_t size, const PngHeader& header,
                 DecodedPng* decoded);
int CodecWritePng(const PngLayout& layout, const unsigned char* palette,
                  std::vector<unsigned char>* out);

// Fills table with the colour table of an indexed file: entries beyond
// count are opaque black, alpha from tRNS (count of them) else opaque.
void SetPngTable(DecodedPng* decoded, const unsigned char* rgb, int count,
                 const unsigned char* alpha, int alphacount);

// Fits decoded to palette (the rules of DecodePng) into picture; key: a
// colour (red, green, blue) whose pixels are transparent, or 0.
void FitToPalette(const DecodedPng& decoded, const unsigned char palette[768],
                  const unsigned char* key, IndexedPicture* picture, PictureMapping* mapping);

#endif
