// palette_file.cpp: palettes chosen with --palette. A PCX or a file of
// palettes is recognised by its first bytes, its size and its last 769, so
// a large picture is never read whole; a PNG is read whole for its colour
// table, as a picture of a lump is.
#include "formats/palette_file.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "platform/fileio.h"
#include "platform/text.h"
#include "formats/picture_file.h"

namespace {

const size_t kPaletteSize = 768;
const size_t kPcxHeaderSize = 128;
const long long kMaxPngPalette = 32 << 20;

// head: the first bytes of the file (at least 4 when the file has them),
// tail: its last 769 bytes when it has that many; total: its size.
int PaletteFromParts(const unsigned char* head, size_t headsize, const unsigned char* tail,
                     unsigned long long total, unsigned char palette[768], std::string* error,
                     std::string* what) {
  int pcx = headsize >= 4 && head[0] == 10;
  int pcxpalette = pcx && head[3] == 8 && total >= kPcxHeaderSize + kPaletteSize + 1 &&
                   tail[0] == 0x0C;
  if (total > 0 && total % kPaletteSize == 0 && (total == kPaletteSize || !pcxpalette)) {
    // Games keep several palettes in one lump; the first is the one shown.
    memcpy(palette, head, kPaletteSize);
    *what = total == kPaletteSize ? "the palette of "
                                  : "the first of " + std::to_string(total / kPaletteSize) +
                                        " palettes of ";
    return 1;
  }
  if (!pcx) {
    char text[200];
    snprintf(text, sizeof(text),
             "not a palette: %llu %s, neither a multiple of 768 bytes of red, green and blue "
             "nor a PCX or PNG picture with 256 colours",
             total, total == 1 ? "byte" : "bytes");
    *error = text;
    return 0;
  }
  if (!pcxpalette) {
    *error = "a PCX picture without a 256-colour palette at its end";
    return 0;
  }
  memcpy(palette, tail + 1, kPaletteSize);
  *what = "the palette of ";
  return 1;
}

int IsPng(const unsigned char* head, size_t headsize) {
  return headsize >= sizeof(kPngSignature) && memcmp(head, kPngSignature, sizeof(kPngSignature)) == 0;
}

int PaletteFromPng(const unsigned char* data, size_t size, unsigned char palette[768],
                   std::string* error, std::string* what) {
  int count = 0;
  if (!PngColourTable(data, size, palette, &count, error)) return 0;
  if (count != 256) {
    *error = count == 0 ? std::string("a PNG picture without a colour table")
                        : "a PNG picture whose colour table has " +
                              CountWords(count, "colour", "colours") + ", not 256";
    return 0;
  }
  *what = "the colour table of ";
  return 1;
}

}  // namespace

int ParsePaletteFile(const unsigned char* data, size_t size, unsigned char palette[768],
                     std::string* error, std::string* what) {
  std::string ignored;
  if (!what) what = &ignored;
  if (IsPng(data, size)) return PaletteFromPng(data, size, palette, error, what);
  const unsigned char* tail = size >= kPaletteSize + 1 ? data + size - kPaletteSize - 1 : data;
  return PaletteFromParts(data, size, tail, size, palette, error, what);
}

// The palette of the file open as fd, total bytes long.
static int ReadPaletteFrom(int fd, long long total, const char* path, unsigned char palette[768],
                           std::string* error, std::string* what) {
  unsigned char head[kPaletteSize];
  unsigned char tail[kPaletteSize + 1];
  std::string words;
  size_t headsize = (size_t)(total < (long long)kPaletteSize ? total : (long long)kPaletteSize);
  int readhead = LowSeek(fd, 0) == 0 && LowRead(fd, head, (unsigned)headsize) == (int)headsize;
  int readtail = total < (long long)sizeof(tail) ||
                 (LowSeek(fd, total - (long long)sizeof(tail)) >= 0 &&
                  LowRead(fd, tail, sizeof(tail)) == (int)sizeof(tail));
  std::vector<unsigned char> whole;
  int png = readhead && IsPng(head, headsize) && total <= kMaxPngPalette;
  if (png) {
    whole.resize((size_t)total);
    readhead = LowSeek(fd, 0) == 0 && LowRead(fd, whole.data(), (unsigned)total) == (int)total;
  }
  if (!readhead || !readtail) {
    *error = std::string("cannot read the palette file ") + path;
    return 0;
  }
  if (png ? !PaletteFromPng(whole.data(), whole.size(), palette, error, &words)
          : !PaletteFromParts(head, headsize, tail, (unsigned long long)total, palette, error,
                              &words)) {
    *error = std::string(path) + ": " + *error;
    return 0;
  }
  if (what) *what = words + path;
  return 1;
}

int LoadPaletteFile(const char* path, unsigned char palette[768], std::string* error,
                    std::string* what) {
  int fd = LowOpenRead(path);
  long long total = fd >= 0 ? LowSize(fd) : -1;
  int ok = 0;
  if (total < 0) {
    *error = std::string("cannot read the palette file ") + path + ": " + FileErrorText(errno);
  } else {
    ok = ReadPaletteFrom(fd, total, path, palette, error, what);
  }
  if (fd >= 0) LowClose(fd);
  return ok;
}

