// picture_testutil.h: fixtures for the picture conversion tests: PCX files
// built byte by byte, sprite lumps built by hand, and a test base that puts
// the headless shell and the failure hooks back after every test.
#ifndef ZARN_TESTS_PICTURE_TESTUTIL_H
#define ZARN_TESTS_PICTURE_TESTUTIL_H

#include <string.h>

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/palette.h"
#include "platform/shell.h"
#include "formats/picture_alloc.h"
#include "testutil.h"

typedef std::vector<std::string> Lines;

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override { Restore(); }
  void TearDown() override { Restore(); }
  static void Restore() {
    HeadlessReset();
    FileIoFailWritesAfter(-1);
    PictureFailAllocsAfter(-1);
  }
  TempDir dir;
};

// A PCX header of 128 bytes; the fields the readers look at are arguments.
struct PcxHeaderFields {
  unsigned xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  unsigned bytesperline = 0;
  int bitsperpixel = 8;
  int planes = 1;
  int manufacturer = 10;
};

inline Bytes PcxHeader(const PcxHeaderFields& f) {
  Bytes h(128, 0);
  h[0] = (unsigned char)f.manufacturer;
  h[1] = 5;
  h[2] = 1;
  h[3] = (unsigned char)f.bitsperpixel;
  auto put = [&h](size_t at, unsigned v) {
    h[at] = (unsigned char)(v & 0xFF);
    h[at + 1] = (unsigned char)(v >> 8);
  };
  put(4, f.xmin);
  put(6, f.ymin);
  put(8, f.xmax);
  put(10, f.ymax);
  h[65] = (unsigned char)f.planes;
  put(66, f.bytesperline);
  return h;
}

// A whole PCX file: header, the encoded bytes as given, then the palette.
inline Bytes PcxFile(const PcxHeaderFields& f, const Bytes& encoded) {
  Bytes file = PcxHeader(f);
  file.insert(file.end(), encoded.begin(), encoded.end());
  file.push_back(0x0C);
  file.insert(file.end(), kGamePaletteData, kGamePaletteData + 768);
  return file;
}

// The plainest encoding of a picture: every pixel as a run of one, so the
// tests do not lean on the writer's own run rule.
inline Bytes LiteralRuns(const Bytes& pixels) {
  Bytes out;
  for (unsigned char p : pixels) {
    out.push_back(0xC1);
    out.push_back(p);
  }
  return out;
}

// A PCX file of width x height pixels with bytes per line equal to width.
inline Bytes SimplePcx(unsigned width, unsigned height, const Bytes& pixels) {
  PcxHeaderFields f;
  f.xmax = width - 1;
  f.ymax = height - 1;
  f.bytesperline = width;
  return PcxFile(f, LiteralRuns(pixels));
}

// The pixels of a PCX file the tests know how to read: header fields and a
// straight run-length decoding of lines of bytes-per-line bytes.
struct DecodedPcx {
  unsigned width = 0, height = 0, bytesperline = 0;
  Bytes pixels;
  Bytes palette;
  size_t encodedsize = 0;
};

inline DecodedPcx DecodeTestPcx(const Bytes& file) {
  DecodedPcx d;
  if (file.size() < 128 + 769) return d;
  d.width = Get16(file, 8) - Get16(file, 4) + 1;
  d.height = Get16(file, 10) - Get16(file, 6) + 1;
  d.bytesperline = Get16(file, 66);
  size_t end = file.size() - 769;
  d.encodedsize = end - 128;
  Bytes stream;
  for (size_t i = 128; i < end;) {
    unsigned char c = file[i++];
    if (c >= 0xC0) {
      unsigned char v = i < end ? file[i++] : 0;
      stream.insert(stream.end(), c & 63, v);
    } else {
      stream.push_back(c);
    }
  }
  for (unsigned y = 0; y < d.height; y++) {
    for (unsigned x = 0; x < d.width; x++) {
      size_t at = (size_t)y * d.bytesperline + x;
      d.pixels.push_back(at < stream.size() ? stream[at] : 0);
    }
  }
  d.palette.assign(file.end() - 768, file.end());
  return d;
}

#endif
