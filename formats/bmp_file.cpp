// bmp_file.cpp: the 24-bit BMP writer (see bmp_file.h).
#include "formats/bmp_file.h"

#include <string.h>

#include "base/bytes.h"

// Builds the whole BMP in memory: the sizes are worked out and checked first, then one buffer
// takes the 54 header bytes and the pixel rows.
enum { BMP_FILE_HEADER = 14, BMP_INFO_HEADER = 40 };

int EncodeBmp(int width, int height, const unsigned char* rgb, std::vector<unsigned char>* out) {
  if (width < 0 || height < 0) return 0;
  // Width 5 gives 15 bytes, rounded up to 16. In 64 bits neither this nor datasize can wrap for
  // any int width and height.
  unsigned long long rowsize = ((unsigned long long)width * 3 + 3) / 4 * 4;
  unsigned long long datasize = rowsize * (unsigned long long)height;
  const size_t headersize = BMP_FILE_HEADER + BMP_INFO_HEADER;
  if (headersize + datasize > 0xFFFFFFFFULL) return 0;
  // The zero fill supplies the row padding and the header fields not set below.
  out->assign(headersize + (size_t)datasize, 0);
  unsigned char* header = out->data();
  header[0] = 'B';
  header[1] = 'M';
  WriteLE32(header + 2, (unsigned long)(headersize + datasize));
  WriteLE32(header + 10, (unsigned long)headersize);
  WriteLE32(header + 14, BMP_INFO_HEADER);
  WriteLE32(header + 18, (unsigned long)width);
  WriteLE32(header + 22, (unsigned long)height);
  WriteLE16(header + 26, 1);   // planes
  WriteLE16(header + 28, 24);  // bits per pixel
  WriteLE32(header + 34, (unsigned long)datasize);
  WriteLE32(header + 38, 2835);  // 72 dots per inch, as pixels per metre
  WriteLE32(header + 42, 2835);
  for (int y = 0; y < height; y++) {
    const unsigned char* from = rgb + (size_t)y * (size_t)width * 3;
    // With height 3, source row 0 lands in file row 2.
    unsigned char* row = header + headersize + (size_t)(height - 1 - y) * (size_t)rowsize;
    for (int x = 0; x < width; x++) {
      row[3 * x] = from[3 * x + 2];
      row[3 * x + 1] = from[3 * x + 1];
      row[3 * x + 2] = from[3 * x];
    }
  }
  return 1;
}
