// palette_file.cpp: palettes chosen with --palette. A PCX is recognised by
// its first bytes and its last 769, so a large picture is never read whole.
#include "picture/palette_file.h"

#include <stdio.h>
#include <string.h>

#include "app/fileio.h"

namespace {

const size_t kPaletteSize = 768;
const size_t kPcxHeaderSize = 128;

// head: the first bytes of the file (at least 4 when the file has them),
// tail: its last 769 bytes when it has that many; total: its size.
int PaletteFromParts(const unsigned char* head, size_t headsize, const unsigned char* tail,
                     unsigned long long total, unsigned char palette[768], std::string* error) {
  if (total == kPaletteSize) {
    memcpy(palette, head, kPaletteSize);
    return 1;
  }
  int pcx = headsize >= 4 && head[0] == 10;
  if (!pcx) {
    char text[200];
    snprintf(text, sizeof(text),
             "not a palette: %llu bytes, neither 768 bytes of red, green and blue nor a PCX "
             "picture",
             total);
    *error = text;
    return 0;
  }
  if (head[3] != 8 || total < kPcxHeaderSize + kPaletteSize + 1 || tail[0] != 0x0C) {
    *error = "a PCX picture without a 256-colour palette at its end";
    return 0;
  }
  memcpy(palette, tail + 1, kPaletteSize);
  return 1;
}

}  // namespace

int ParsePaletteFile(const unsigned char* data, size_t size, unsigned char palette[768],
                     std::string* error) {
  const unsigned char* tail = size >= kPaletteSize + 1 ? data + size - kPaletteSize - 1 : data;
  return PaletteFromParts(data, size, tail, size, palette, error);
}

int LoadPaletteFile(const char* path, unsigned char palette[768], std::string* error) {
  unsigned char head[kPaletteSize];
  unsigned char tail[kPaletteSize + 1];
  int ok = 0;
  int fd = LowOpenRead(path);
  long long total = fd >= 0 ? LowSize(fd) : -1;
  if (total < 0) {
    *error = std::string("cannot read the palette file ") + path;
    goto done;
  }
  {
    size_t headsize = (size_t)(total < (long long)kPaletteSize ? total : (long long)kPaletteSize);
    int readhead = LowSeek(fd, 0) == 0 && LowRead(fd, head, (unsigned)headsize) == (int)headsize;
    int readtail = total < (long long)sizeof(tail) ||
                   (LowSeek(fd, total - (long long)sizeof(tail)) >= 0 &&
                    LowRead(fd, tail, sizeof(tail)) == (int)sizeof(tail));
    if (!readhead || !readtail) {
      *error = std::string("cannot read the palette file ") + path;
      goto done;
    }
    if (!PaletteFromParts(head, headsize, tail, (unsigned long long)total, palette, error)) {
      *error = std::string(path) + ": " + *error;
      goto done;
    }
    ok = 1;
  }
done:
  if (fd >= 0) LowClose(fd);
  return ok;
}

