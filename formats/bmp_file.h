// bmp_file.h: a picture as a 24-bit BMP file, the one BMP zarn writes
// (render's drawing, get's picture of a lump).
#ifndef ZARN_FORMATS_BMP_FILE_H
#define ZARN_FORMATS_BMP_FILE_H

#include <vector>

// Encodes width x height red, green, blue triplets (row by row from the
// top) as a 24-bit BMP into out: rows from the bottom, blue-green-red, each
// row padded to a multiple of 4 bytes, 72 dots per inch. Gives 1, or 0 when
// the picture is too large for the file's 32-bit sizes.
int EncodeBmp(int width, int height, const unsigned char* rgb, std::vector<unsigned char>* out);

#endif
