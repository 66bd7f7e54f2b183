// palette_file.cpp: palettes chosen with --palette. A PCX or a file of
// palettes is recognised by its first bytes, its size and its last 769, so
// a large picture is never read whole; a PNG is read whole for its colour
// table, as a picture of a lump is.
#include "formats/palette_file.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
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
// "the first of 14 palettes of ", "palette 3 of the 14 palettes of ".
std::string PaletteOfWords(unsigned long long count, int which) {
  if (count == 1) return "the palette of ";
  if (which == 1) return "the first of " + std::to_string(count) + " palettes of ";
  return "palette " + std::to_string(which) + " of the " + std::to_string(count) + " palettes of ";
}

std::string NoSuchPalette(unsigned long long count, int which) {
  return std::string(count == 1 ? "it holds one palette" : "it holds " + std::to_string(count) + " palettes") +
         "; there is no palette " + std::to_string(which) + " (they are counted from 1)";
}

// picked: the 768 bytes of palette which of a file of palettes, when the
// file holds that many bytes (0 otherwise).
int PaletteFromParts(const unsigned char* head, size_t headsize, const unsigned char* tail,
                     unsigned long long total, const unsigned char* picked,
                     unsigned char palette[768], Problem* problem, std::string* what,
                     int which) {
  int pcx = headsize >= 4 && head[0] == 10;
  int pcxpalette = pcx && head[3] == 8 && total >= kPcxHeaderSize + kPaletteSize + 1 &&
                   tail[0] == 0x0C;
  if (total > 0 && total % kPaletteSize == 0 && (total == kPaletteSize || !pcxpalette)) {
    // Games keep several palettes in one lump; the first is the one shown.
    unsigned long long count = total / kPaletteSize;
    if (which < 1 || (unsigned long long)which > count || !picked) {
      return Fail(problem, NoSuchPalette(count, which));
    }
    memcpy(palette, picked, kPaletteSize);
    *what = PaletteOfWords(count, which);
    return 1;
  }

  if (!pcx) {
    char text[200];
    snprintf(text, sizeof(text),
             "not a palette: %llu %s, neither a multiple of 768 bytes of red, green and blue "
             "nor a PCX or PNG picture with 256 colours",
             total, total == 1 ? "byte" : "bytes");
    return Fail(problem, text);
  }
  if (!pcxpalette) {
    return Fail(problem, "a PCX picture without a 256-colour palette at its end");
  }
  if (which != 1) return Fail(problem, NoSuchPalette(1, which));
  memcpy(palette, tail + 1, kPaletteSize);
  *what = "the palette of ";
  return 1;
}

int IsPng(const unsigned char* head, size_t headsize) {
  return headsize >= sizeof(kPngSignature) && memcmp(head, kPngSignature, sizeof(kPngSignature)) == 0;
}

int PaletteFromPng(const unsigned char* data, size_t size, unsigned char palette[768],
                   Problem* problem, std::string* what, int which) {
  if (which != 1) return Fail(problem, NoSuchPalette(1, which));
  int count = 0;
  if (!PngColourTable(data, size, palette, &count, problem)) return 0;
  if (count != 256) {
    return Fail(problem, count == 0 ? std::string("a PNG picture without a colour table")
                                    : "a PNG picture whose colour table has " +
                                          CountWords(count, "colour", "colours") + ", not 256");
  }
  *what = "the colour table of ";
  return 1;
}

}  // namespace

int ParsePaletteFile(const unsigned char* data, size_t size, unsigned char palette[768],
                     Problem* problem, std::string* what, int which) {
  std::string ignored;
  if (!what) what = &ignored;
  if (IsPng(data, size)) return PaletteFromPng(data, size, palette, problem, what, which);
  const unsigned char* tail = size >= kPaletteSize + 1 ? data + size - kPaletteSize - 1 : data;
  const unsigned char* picked =
      which >= 1 && (unsigned long long)which * kPaletteSize <= size ? data + (size_t)(which - 1) * kPaletteSize : 0;
  return PaletteFromParts(data, size, tail, size, picked, palette, problem, what, which);
}

int SplitPaletteNumber(const std::string& text, std::string* name, int* which) {
  size_t colon = text.rfind(':');
  *name = text;
  *which = 1;
  if (colon == std::string::npos || colon + 1 == text.size() || text.size() - colon > 10 ||
      text.find_first_not_of("0123456789", colon + 1) != std::string::npos) {
    return 0;
  }
  *name = text.substr(0, colon);
  *which = atoi(text.c_str() + colon + 1);
  return 1;
}

// The palette of the file open as fd, total bytes long.
static int ReadPaletteFrom(int fd, long long total, const char* path, unsigned char palette[768],
                           Problem* problem, std::string* what, int which) {
  unsigned char head[kPaletteSize];
  unsigned char tail[kPaletteSize + 1];
  unsigned char picked[kPaletteSize];
  std::string words;
  size_t headsize = (size_t)(total < (long long)kPaletteSize ? total : (long long)kPaletteSize);
  int readhead = LowSeek(fd, 0) == 0 && LowRead(fd, head, (unsigned)headsize) == (int)headsize;
  // The palette taken of a file of several, read where it lies.
  long long at = (long long)kPaletteSize * (which - 1);
  int haspicked = which >= 1 && at + (long long)kPaletteSize <= total;
  if (haspicked && which == 1) memcpy(picked, head, kPaletteSize);
  if (haspicked && which > 1) {
    readhead = readhead && LowSeek(fd, at) == at && LowRead(fd, picked, kPaletteSize) == (int)kPaletteSize;
  }
  int readtail = total < (long long)sizeof(tail) ||
                 (LowSeek(fd, total - (long long)sizeof(tail)) >= 0 &&
                  LowRead(fd, tail, sizeof(tail)) == (int)sizeof(tail));
  std::vector<unsigned char> whole;
  int png = readhead && IsPng(head, headsize) && total <= kMaxPngPalette;
  if (png) {
    whole.resize((size_t)total);
    readhead = LowSeek(fd, 0) == 0 && LowRead(fd, whole.data(), (unsigned)total) == (int)total;
  }
  if (!readhead || !readtail) return Fail(problem, std::string("cannot read the palette file ") + path);
  if (png ? !PaletteFromPng(whole.data(), whole.size(), palette, problem, &words, which)
          : !PaletteFromParts(head, headsize, tail, (unsigned long long)total,
                              haspicked ? picked : 0, palette, problem, &words, which)) {
    return FailAbout(problem, path);
  }
  if (what) *what = words + path;
  return 1;
}

int LoadPaletteFile(const char* path, unsigned char palette[768], Problem* problem,
                    std::string* what, int which) {
  int fd = LowOpenRead(path);
  long long total = fd >= 0 ? LowSize(fd) : -1;
  int ok = 0;
  if (total < 0) {
    FailErrno(problem, std::string("cannot read the palette file ") + path, errno);
  } else {
    ok = ReadPaletteFrom(fd, total, path, palette, problem, what, which);
  }
  if (fd >= 0) LowClose(fd);
  return ok;
}

