// PNG files of zarn: pictures written and read back, PNGs of every kind
// written by Pillow (or by its helper where Pillow cannot), hostile files,
// and palette files.
#include <zlib.h>

#include <random>

#include "platform/palette.h"
#include "formats/palette_file.h"
#include "formats/picture_file.h"
#include "formats/picture_file_parts.h"
#include "testutil.h"

#include <gtest/gtest.h>

namespace {

// This is 4194304 pixels, a number that the 65535 x 65535 case below expects word for word in its
// error text, so the two must change together.
const long kMaxPixels = 4L << 20;

// 256 colours, all different, none grey.
Bytes DistinctPalette() {
  // Red alone counts 0 to 255, so no two entries are equal. Red and green would need i = 255 - i
  // to match, which no whole number gives, so no entry is grey. Entry 10, for one, is 10, 245, 70.
  Bytes p(768);
  for (int i = 0; i < 256; i++) {
    p[3 * i] = (unsigned char)i;
    p[3 * i + 1] = (unsigned char)(255 - i);
    p[3 * i + 2] = (unsigned char)((i * 7) & 0xFF);
  }
  return p;
}

// Grey entries: index i is i, i, i.
Bytes GreyPalette() {
  Bytes p(768);
  for (int i = 0; i < 768; i++) p[i] = (unsigned char)(i / 3);
  return p;
}

// A picture of random indices below colours, about one pixel in `holes`
// transparent, the first always (0: none transparent).
IndexedPicture Picture(int width, int height, int colours, int holes, unsigned seed) {
  // A fixed seed and a plain remainder, with no library distribution, give the same picture on
  // every run.
  std::mt19937 random(seed);
  IndexedPicture p;
  p.width = width;
  p.height = height;
  p.pixels.resize((size_t)width * height);
  for (unsigned char& c : p.pixels) c = (unsigned char)(random() % colours);
  // Without holes the mask stays empty, which stands for a picture that is opaque throughout. With
  // holes set to 4, a pixel is transparent when the random number divides by 4.
  if (holes) {
    p.opaque.resize(p.pixels.size());
    for (unsigned char& o : p.opaque) o = random() % holes != 0;
    p.opaque[0] = 0;
  }
  // With 256 colours, every one of them is used.
  for (size_t k = 0; colours == 256 && k < 256 && k + 1 < p.pixels.size(); k++) {
    // Writing starts at pixel 1 so that pixel 0 stays transparent. All 256 indices fit only from
    // 257 pixels on; a 4 x 1 picture gets just 0, 1 and 2, in its pixels 1 to 3.
    p.pixels[k + 1] = (unsigned char)k;
    // The pixel is made opaque because an index found only under a hole would not count as used.
    // The RGBA case rests on this: no entry may be left free to stand for transparency.
    if (holes) p.opaque[k + 1] = 1;
  }
  return p;
}

// Indices where opaque, 0 where transparent: what decoding gives.
Bytes Seen(const IndexedPicture& p) {
  Bytes seen = p.pixels;
  for (size_t i = 0; i < seen.size(); i++) {
    // A hole may carry a random index that the file does not keep, so tests compare the decoded
    // pixels with this copy and not with the source picture.
    if (!p.opaque.empty() && !p.opaque[i]) seen[i] = 0;
  }
  return seen;
}

// Counts the pixels that carry a colour, the number the decoder must report as matched when every
// colour is in the palette.
long Opaque(const IndexedPicture& p) {
  long n = 0;
  for (size_t i = 0; i < p.pixels.size(); i++) n += p.opaque.empty() || p.opaque[i];
  return n;
}

// The chunks of a PNG by name, in order.
std::vector<std::string> ChunkNames(const Bytes& png) {
  std::vector<std::string> names;
  // The walk starts after the 8 signature bytes. A chunk is 4 bytes of length, 4 of name, its data
  // and 4 of checksum, so it takes 12 bytes more than its length, and fewer than 12 bytes left end
  // the walk.
  for (size_t at = 8; at + 12 <= png.size();) {
    // The cast keeps a first byte of 128 or more from being shifted into the sign bit of an int.
    size_t length = ((size_t)png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    names.push_back(std::string(png.begin() + at + 4, png.begin() + at + 8));
    at += 12 + length;
  }
  return names;
}

// Recomputes the checksum of the chunk that starts at chunkat, after a test has edited it. The
// length field must already be right and the four checksum bytes must exist, since they are
// overwritten in place.
void SetCrc(Bytes& png, size_t chunkat) {
  size_t length = ((size_t)png[chunkat] << 24) | (png[chunkat + 1] << 16) |
                  (png[chunkat + 2] << 8) | png[chunkat + 3];
  // A PNG checksum covers the name and the data but not the length, hence the start at byte 4 and
  // the 4 extra bytes.
  uLong crc = crc32(0, &png[chunkat + 4], (uInt)(length + 4));
  for (int k = 0; k < 4; k++) png[chunkat + 8 + length + k] = (unsigned char)(crc >> (24 - 8 * k));
}

// The palette's size is not passed on, so it must hold all 768 bytes of 256 colours.
int Decode(const Bytes& png, const Bytes& palette, IndexedPicture* out, PictureMapping* mapping,
           Problem* error, long maxpixels = kMaxPixels) {
  return DecodePng(png.data(), png.size(), palette.data(), maxpixels, out, mapping, error);
}

}  // namespace

struct RoundTripCase {
  // The field chunks lists the expected chunk names in order, with a space between them; an empty
  // text leaves the order unchecked.
  const char* what;
  int width, height, colours, holes;
  int colourtype;  // what the file must be: 3 indexed, 6 RGBA
  const char* chunks;
};

// Encodes each picture, checks the form the encoder chose, then decodes it with the same palette.
// Holes make the difference: with 250 colours an entry is free to be the transparent one and the
// file stays indexed, while with all 256 in use it must become RGBA.
TEST(PngFile, WritesAndReadsBackEveryPicture) {
  const RoundTripCase cases[] = {
      {"opaque", 37, 23, 200, 0, 3, "IHDR PLTE IDAT IEND"},
      {"one pixel", 1, 1, 1, 0, 3, "IHDR PLTE IDAT IEND"},
      {"holes", 64, 128, 250, 5, 3, "IHDR PLTE tRNS IDAT IEND"},
      {"one row, all 256 colours, opaque", 1000, 1, 256, 0, 3, "IHDR PLTE IDAT IEND"},
      {"all 256 colours and holes", 40, 30, 256, 7, 6, "IHDR IDAT IEND"},
      {"large, several IDAT", 320, 200, 256, 0, 3, ""},
  };
  Bytes palette = DistinctPalette();
  unsigned seed = 1;
  for (const RoundTripCase& c : cases) {
    IndexedPicture p = Picture(c.width, c.height, c.colours, c.holes, seed++);
    Bytes png;
    Problem error;
    ASSERT_EQ(EncodePng(p, palette.data(), &png, &error), 1) << c.what << ": " << ProblemText(error);
    // The signature and the header chunk take 8 + 25 = 33 bytes, so the read of byte 25 below is
    // in range.
    ASSERT_GT(png.size(), 33u);
    // The colour type is byte 25: 8 of signature, 8 of chunk length and name, 4 of width, 4 of
    // height and 1 of bit depth come before it.
    EXPECT_EQ(png[25], c.colourtype) << c.what;
    std::string names;
    for (const std::string& n : ChunkNames(png)) names += (names.empty() ? "" : " ") + n;
    // The large picture leaves this out because the number of its IDAT chunks depends on how well
    // it compresses.
    if (c.chunks[0]) {
      EXPECT_EQ(names, c.chunks) << c.what;
    }

    IndexedPicture back;
    PictureMapping mapping;
    ASSERT_EQ(Decode(png, palette, &back, &mapping, &error), 1) << c.what << ": " << ProblemText(error);
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_EQ(back.pixels, Seen(p)) << c.what;
    // An opaque picture must come back with an empty mask, not with one filled with ones.
    EXPECT_EQ(back.opaque, p.opaque) << c.what;
    EXPECT_EQ(mapping.exactpixels, Opaque(p)) << c.what;
    EXPECT_EQ(mapping.nearestpixels, 0) << c.what;
  }
}

// The Windows build writes its PNGs with zlib itself; they must be libpng's
// bytes, across the sizes where the zlib window and the chunking change.
TEST(PngFile, TheWindowsWriterWritesLibpngsBytes) {
  Bytes palette = DistinctPalette();
  // Uses the fields as Picture does: holes of 0 is opaque, and 256 colours with holes leads to
  // RGBA.
  const struct {
    int width, height, colours, holes;
  } sizes[] = {{1, 1, 1, 0},     {3, 2, 4, 2},     {15, 15, 3, 0},  {16, 15, 9, 3},
               {100, 2, 256, 0}, {63, 4, 2, 0},    {200, 40, 6, 4}, {255, 63, 80, 0},
               {127, 128, 7, 0}, {128, 128, 256, 0}, {130, 130, 40, 9}, {64, 64, 256, 5},
               {320, 200, 256, 0}, {1000, 70, 12, 0}, {37, 23, 256, 2}};
  unsigned seed = 100;
  for (const auto& s : sizes) {
    IndexedPicture p = Picture(s.width, s.height, s.colours, s.holes, seed++);
    Bytes fromlibpng, fromzlib;
    Problem error;
    ASSERT_EQ(EncodePng(p, palette.data(), &fromlibpng, &error), 1);
    // The zlib way has two steps: the plan fills the layout, then the writer turns it into bytes.
    // The result must equal the output of EncodePng byte for byte, not merely decode alike.
    PngLayout layout;
    ASSERT_EQ(PlanPngLayout(p, palette.data(), PNG_WHOLE_TABLE, &layout, &error), 1);
    ASSERT_EQ(WritePngWithZlib(layout, palette.data(), &fromzlib, &error), 1);
    EXPECT_EQ(fromzlib, fromlibpng) << s.width << " x " << s.height << ", " << fromlibpng.size()
                                    << " bytes";
    // The page's short colour table, the same way.
    ASSERT_EQ(EncodePngShortTable(p, palette.data(), &fromlibpng, &error), 1);
    // The layout is planned afresh for the short table, as the one from the whole table describes
    // another file.
    ASSERT_EQ(PlanPngLayout(p, palette.data(), PNG_SHORT_TABLE, &layout, &error), 1);
    ASSERT_EQ(WritePngWithZlib(layout, palette.data(), &fromzlib, &error), 1);
    EXPECT_EQ(fromzlib, fromlibpng) << s.width << " x " << s.height << ", short table";
  }
  // RGB pictures, as zarn render writes them; noise of 11828 x 3 deflates
  // to exactly 13 IDAT chunks' worth with this zlib, and libpng writes no
  // empty chunk after them.
  for (int width : {130, 11828}) {
    int height = width == 130 ? 130 : 3;
    Bytes rgb((size_t)width * height * 3);
    // The seed comes from the width, so the noise is fixed. Another seed or size could deflate to
    // another length and miss the exact chunk boundary that this case is for.
    std::mt19937 random((unsigned)width);
    for (size_t i = 0; i < rgb.size(); i++) {
      // The small picture repeats runs of seven equal bytes, 0, 40, 80, 120 and 160, and so
      // compresses well; the wide one is noise that hardly compresses at all.
      rgb[i] = width == 130 ? (unsigned char)(i / 7 % 5 * 40) : (unsigned char)random();
    }
    Bytes fromlibpng, fromzlib;
    Problem error;
    ASSERT_EQ(EncodePngRgb(width, height, rgb.data(), &fromlibpng, &error), 1);
    PngLayout layout;
    ASSERT_EQ(PlanRgbPngLayout(width, height, rgb.data(), &layout, &error), 1);
    // An RGB picture has no colour table, so no palette is given.
    ASSERT_EQ(WritePngWithZlib(layout, 0, &fromzlib, &error), 1);
    EXPECT_EQ(fromzlib, fromlibpng) << width << " x " << height;
  }
}

TEST(PngFile, RgbPicturesKeepTheirColours) {
  // Palette colours in RGB: decoding maps each back to its entry.
  Bytes palette = DistinctPalette();
  IndexedPicture p = Picture(19, 9, 256, 0, 21);
  Bytes rgb;
  // Copies the three bytes of each pixel's entry, so index 2 becomes bytes 6, 7 and 8 of the
  // palette.
  for (unsigned char c : p.pixels) rgb.insert(rgb.end(), &palette[3 * c], &palette[3 * c] + 3);
  Bytes png;
  Problem error;
  ASSERT_EQ(EncodePngRgb(19, 9, rgb.data(), &png, &error), 1);
  // Colour type 2 is RGB without alpha.
  EXPECT_EQ(png[25], 2);
  IndexedPicture back;
  PictureMapping mapping;
  ASSERT_EQ(Decode(png, palette, &back, &mapping, &error), 1) << ProblemText(error);
  EXPECT_EQ(back.pixels, p.pixels);
  EXPECT_EQ(mapping.exactpixels, 19 * 9);
  // A width of zero is refused.
  EXPECT_EQ(EncodePngRgb(0, 9, rgb.data(), &png, &error), 0);
}

// The length field of chunk number n (0 is IHDR) and where its data starts.
size_t ChunkLength(const Bytes& png, int n, size_t* dataat) {
  // For n = 1 the first round reads the header chunk at 8, of length 13, and moves on by 25 to 33;
  // the second reads the chunk there and puts its data at 41. If the file has fewer chunks, the
  // last one's values are returned, so callers check the chunk names first.
  size_t at = 8, length = 0;
  for (int k = 0; k <= n && at + 12 <= png.size(); k++) {
    length = ((size_t)png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    *dataat = at + 8;
    at += 12 + length;
  }
  return length;
}

TEST(PngFile, ColourTableIsThePaletteWholeOrUpToTheHighestEntryUsed) {
  // Transparency takes the lowest unused entry. A picture to edit carries
  // all 256 entries; a page's picture every entry up to the highest used or
  // the transparent one, and no more.
  const struct {
    // In the gap case 0 and 9 are used, so 1 is the lowest free entry and becomes transparent, and
    // the table runs to 9, which makes 10 entries. With every pixel transparent nothing is used,
    // so entry 0 is the transparent one and the only one.
    const char* what;
    std::vector<int> pixels;  // -1 transparent
    size_t colours;           // entries in PLTE
    // The list ends at the transparent entry, because PNG takes entries beyond the end of tRNS as
    // opaque.
    Bytes alpha;              // tRNS, empty for none
  } cases[] = {
      {"0 to 4 used, 5 transparent", {0, 1, 2, 3, 4, -1}, 6, {255, 255, 255, 255, 255, 0}},
      {"a gap: 1 transparent", {0, 9, -1, 9}, 10, {255, 0}},
      {"opaque, one colour", {7, 7}, 8, {}},
      {"all transparent", {-1, -1}, 1, {0}},
      {"index 255 opaque", {255, 0}, 256, {}},
  };
  for (const auto& c : cases) {
    IndexedPicture p;
    p.width = (int)c.pixels.size();
    p.height = 1;
    for (int v : c.pixels) {
      // A hole gets index 0, which must not count as used; otherwise the all transparent case
      // would need a second entry.
      p.pixels.push_back((unsigned char)(v < 0 ? 0 : v));
      // The mask is filled even when every pixel is opaque, so the encoder must look at its
      // values, not just at whether it is empty, to leave out tRNS.
      p.opaque.push_back(v >= 0);
    }
    Bytes png;
    Problem error;
    size_t at = 0;
    ASSERT_EQ(EncodePng(p, kGamePaletteData, &png, &error), 1) << c.what << ": " << ProblemText(error);
    ASSERT_EQ(ChunkNames(png)[1], "PLTE") << c.what;
    // The whole table has 256 x 3 bytes however few colours the picture uses.
    ASSERT_EQ(ChunkLength(png, 1, &at), 768u) << c.what;
    EXPECT_EQ(Bytes(png.begin() + at, png.begin() + at + 768),
              Bytes(kGamePaletteData, kGamePaletteData + 768)) << c.what;
    ASSERT_EQ(EncodePngShortTable(p, kGamePaletteData, &png, &error), 1) << c.what << ": " << ProblemText(error);
    std::vector<std::string> names = ChunkNames(png);
    ASSERT_EQ(names[1], "PLTE") << c.what;
    ASSERT_EQ(ChunkLength(png, 1, &at), 3 * c.colours) << c.what;
    EXPECT_EQ(Bytes(png.begin() + at, png.begin() + at + 3 * c.colours),
              Bytes(kGamePaletteData, kGamePaletteData + 3 * c.colours)) << c.what;
    if (c.alpha.empty()) {
      EXPECT_EQ(names[2], "IDAT") << c.what;
    } else {
      ASSERT_EQ(names[2], "tRNS") << c.what;
      ASSERT_EQ(ChunkLength(png, 2, &at), c.alpha.size()) << c.what;
      EXPECT_EQ(Bytes(png.begin() + at, png.begin() + at + c.alpha.size()), c.alpha) << c.what;
    }
    // The game palette's own colours, duplicates included, keep their index.
    IndexedPicture back;
    PictureMapping mapping;
    ASSERT_EQ(Decode(png, Bytes(kGamePaletteData, kGamePaletteData + 768), &back, &mapping, &error), 1)
        << c.what << ": " << ProblemText(error);
    EXPECT_EQ(back.pixels, Seen(p)) << c.what;
  }
}

TEST(PngFile, RefusesPicturesItCannotWrite) {
  IndexedPicture p = Picture(4, 4, 10, 0, 1);
  // Each picture breaks one rule: no width, 15 pixels where 4 x 4 needs 16, and a side above 65535
  // whose pixel count does match.
  const struct {
    int width, height;
    size_t pixels;
  } bad[] = {{0, 4, 0}, {4, 4, 15}, {70000, 1, 70000}};
  for (const auto& b : bad) {
    IndexedPicture q = p;
    q.width = b.width;
    q.height = b.height;
    q.pixels.assign(b.pixels, 0);
    Bytes png;
    Problem error;
    EXPECT_EQ(EncodePng(q, kGamePaletteData, &png, &error), 0) << b.width << " x " << b.height;
    EXPECT_TRUE(HasProblem(error));
  }
}

// PNG files of every kind, made by Pillow from a picture: each decodes to
// exactly the picture, every colour an exact palette colour.
class PillowPng : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a machine without Pillow reports these
    // tests as skipped, not failed.
    if (system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Pillow";
  }
  Bytes Make(const std::string& kind, const IndexedPicture& p, const Bytes& palette) {
    // The helper script gets one raw file: all the indices, then one mask byte for each pixel. An
    // empty mask is written out as ones, so the file is always twice the pixel count.
    Bytes raw = p.pixels;
    Bytes mask = p.opaque.empty() ? Bytes(p.pixels.size(), 1) : p.opaque;
    raw.insert(raw.end(), mask.begin(), mask.end());
    WriteFileBytes(dir / "in.raw", raw);
    WriteFileBytes(dir / "palette.pal", palette);
    std::string out = dir / (kind + ".png");
    std::string cmd = "/usr/bin/python3 '" + std::string(ZARN_SOURCE_DIR) +
                      "/tests/interop/png_pillow.py' make " + kind + " '" + dir / "in.raw" + "' " +
                      std::to_string(p.width) + " " + std::to_string(p.height) + " '" +
                      dir / "palette.pal" + "' '" + out + "'";
    // An ASSERT cannot be used in a function that returns a value. After a failed command the file
    // is still read, and the decoding in the caller then fails too.
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    return ReadFileBytes(out);
  }
  TempDir dir;
};

TEST_F(PillowPng, EveryKindDecodesToThePicture) {
  const struct {
    const char* kind;
    // A greyscale file can match only entries whose red, green and blue are equal, so those kinds
    // need the grey palette for exact matches.
    int grey;    // uses the grey palette
    int holes;   // has transparent pixels
    int colours;
  } kinds[] = {
      {"p", 0, 4, 250},      {"p-reversed", 0, 4, 250}, {"p4", 0, 0, 16},
      {"rgb", 0, 0, 256},    {"rgba", 0, 3, 256},       {"l", 1, 0, 256},
      {"la", 1, 3, 256},     {"i16", 1, 0, 256},        {"rgb16", 0, 0, 256},
      {"rgba16", 0, 3, 256}, {"rgb-interlaced", 0, 0, 256},
  };
  unsigned seed = 11;
  for (const auto& k : kinds) {
    Bytes palette = k.grey ? GreyPalette() : DistinctPalette();
    // 37 x 21: interlace passes of every width, rows not a multiple of 8.
    IndexedPicture p = Picture(37, 21, k.colours, k.holes, seed++);
    Bytes png = Make(k.kind, p, palette);
    IndexedPicture back;
    PictureMapping mapping;
    Problem error;
    ASSERT_EQ(Decode(png, palette, &back, &mapping, &error), 1) << k.kind << ": " << ProblemText(error);
    EXPECT_EQ(back.pixels, Seen(p)) << k.kind;
    EXPECT_EQ(back.opaque, p.opaque) << k.kind;
    EXPECT_EQ(mapping.exactpixels, Opaque(p)) << k.kind;
    EXPECT_EQ(mapping.nearestpixels, 0) << k.kind;
  }
}

TEST_F(PillowPng, WhatItWritesPillowReads) {
  Bytes palette = DistinctPalette();
  IndexedPicture p = Picture(29, 17, 256, 4, 5);
  for (int colours : {200, 256}) {  // indexed with tRNS, then RGBA
    // With 200 colours an entry is free for the holes; with 256, all of them used among the 493
    // pixels, none is, which forces RGBA.
    p = Picture(29, 17, colours, 4, (unsigned)colours);
    Bytes png;
    Problem error;
    ASSERT_EQ(EncodePng(p, palette.data(), &png, &error), 1);
    WriteFileBytes(dir / "ours.png", png);
    Bytes raw = p.pixels;
    raw.insert(raw.end(), p.opaque.begin(), p.opaque.end());
    WriteFileBytes(dir / "ours.raw", raw);
    WriteFileBytes(dir / "palette.pal", palette);
    std::string cmd = "/usr/bin/python3 '" + std::string(ZARN_SOURCE_DIR) +
                      "/tests/interop/png_pillow.py' check '" + dir / "ours.png" + "' '" +
                      dir / "ours.raw" + "' 29 17 '" + dir / "palette.pal" + "'";
    // The script's exit status is the verdict: zero means that Pillow read what the raw file
    // holds.
    EXPECT_EQ(system(cmd.c_str()), 0) << colours << " colours";
  }
}

TEST_F(PillowPng, ColoursNotInThePaletteGoToTheNearest) {
  // Pillow's RGB picture of palette colours, some moved off their colour.
  Bytes palette = DistinctPalette();
  IndexedPicture p = Picture(16, 16, 256, 0, 3);
  Bytes shifted = palette;
  // Flipping the lowest bit keeps the byte in range: entry 2 goes from 2, 253, 14 to 2, 253, 15.
  // Red is unique to each entry and does not change, so a moved colour never equals another entry
  // and stays nearest to its own.
  for (int i = 0; i < 256; i += 2) shifted[3 * i + 2] ^= 1;  // blue off by one
  Bytes png = Make("rgb", p, shifted);
  IndexedPicture back;
  PictureMapping mapping;
  Problem error;
  ASSERT_EQ(Decode(png, palette, &back, &mapping, &error), 1) << ProblemText(error);
  EXPECT_EQ(back.pixels, p.pixels);
  long moved = 0;
  // Only even entries were moved, so the pixels with an even index are the ones that need the
  // nearest colour.
  for (unsigned char c : p.pixels) moved += c % 2 == 0;
  EXPECT_EQ(mapping.nearestpixels, moved);
  EXPECT_EQ(mapping.exactpixels, 256 - moved);

  // An indexed file whose table is not the palette maps by colour, then
  // to the nearest; alpha below 128 is transparent, 128 a colour.
  IndexedPicture q = Picture(16, 16, 200, 0, 4);
  Bytes reordered = Make("p-reversed", q, shifted);
  ASSERT_EQ(Decode(reordered, palette, &back, &mapping, &error), 1) << ProblemText(error);
  EXPECT_EQ(back.pixels, q.pixels);
  EXPECT_GT(mapping.nearestpixels, 0);
}

TEST(PngFile, AlphaBelowHalfIsTransparent) {
  // An RGBA file written with libpng's help: alpha 0, 127, 128, 255.
  Bytes palette = DistinctPalette();
  IndexedPicture p = Picture(4, 1, 256, 0, 9);
  Bytes png;
  Problem error;
  ASSERT_EQ(EncodePng(p, palette.data(), &png, &error), 1);
  // Rewrite the picture data as RGBA with the four alphas.
  Bytes raw;
  // Each PNG row starts with a filter byte, and 0 means unfiltered. The picture has one row, so
  // one such byte is enough.
  raw.push_back(0);
  const unsigned char alphas[4] = {0, 127, 128, 255};
  for (int x = 0; x < 4; x++) {
    raw.insert(raw.end(), palette.begin() + 3 * p.pixels[x], palette.begin() + 3 * p.pixels[x] + 3);
    raw.push_back(alphas[x]);
  }
  // The bound gives room for the worst case; compress then sets the real size, and the buffer is
  // cut to it.
  uLongf zsize = compressBound((uLong)raw.size());
  Bytes z(zsize);
  ASSERT_EQ(compress(z.data(), &zsize, raw.data(), (uLong)raw.size()), Z_OK);
  z.resize(zsize);
  // Keeps the signature and the header chunk with its 4 x 1 size; only the bit depth and the
  // colour type are changed, and the checksum is made to fit.
  Bytes rgba(png.begin(), png.begin() + 33);
  rgba[24] = 8;
  rgba[25] = 6;
  SetCrc(rgba, 8);
  // The length is written in its last byte alone, which holds only below 256. The raw data is 1 +
  // 4 x 4 = 17 bytes, so its compressed form fits easily.
  Bytes idat = {0, 0, 0, (unsigned char)z.size(), 'I', 'D', 'A', 'T'};
  idat.insert(idat.end(), z.begin(), z.end());
  // Makes room for the checksum, which SetCrc fills in but does not append.
  idat.insert(idat.end(), 4, 0);
  SetCrc(idat, 0);
  rgba.insert(rgba.end(), idat.begin(), idat.end());
  // The last 12 bytes are the IEND chunk, which has no data.
  rgba.insert(rgba.end(), png.end() - 12, png.end());
  IndexedPicture back;
  PictureMapping mapping;
  ASSERT_EQ(Decode(rgba, palette, &back, &mapping, &error), 1) << ProblemText(error);
  EXPECT_EQ(back.opaque, (Bytes{0, 0, 1, 1}));
  // Only the two opaque pixels are compared by index; the other two count as transparent.
  EXPECT_EQ(back.pixels[2], p.pixels[2]);
  EXPECT_EQ(back.pixels[3], p.pixels[3]);
}

TEST(PngFile, HostileFilesGetOneClearError) {
  Bytes palette = DistinctPalette();
  IndexedPicture p = Picture(64, 64, 256, 0, 2);
  Bytes good;
  Problem error;
  ASSERT_EQ(EncodePng(p, palette.data(), &good, &error), 1);
  // That is 813. It holds because this picture is opaque: there is no tRNS chunk between the
  // colour table and the picture data.
  const size_t idat = 8 + 25 + 12 + 768;  // after IHDR and PLTE

  struct Hostile {
    const char* what;
    Bytes file;
    const char* error;
    long maxpixels;
  };
  std::vector<Hostile> cases;
  cases.push_back({"empty", Bytes(), "not a PNG file", kMaxPixels});
  cases.push_back({"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
                   "not a PNG file", kMaxPixels});
  // The cuts fall after the signature, inside the header, after the header, inside the head of the
  // IDAT chunk, one byte before the end of the last IDAT checksum, and one byte before the end of
  // the file.
  for (size_t cut : {(size_t)8, (size_t)20, (size_t)33, idat + 5, good.size() - 13, good.size() - 1}) {
    cases.push_back({"truncated", Bytes(good.begin(), good.begin() + cut),
                     "the PNG file is cut short", kMaxPixels});
  }
  Bytes badcrc = good;
  // Flips one bit of the picture data and leaves the checksum as it was, so the two disagree.
  badcrc[idat + 20] ^= 0x40;
  cases.push_back({"bad CRC", badcrc, "the PNG file is damaged: the checksum of its IDAT chunk is wrong",
                   kMaxPixels});
  Bytes badzlib = good;
  // The chunk's data starts at idat + 8, so its two-byte zlib header stays and the deflate data
  // after it is spoiled. The checksum is then made right, which leaves decompression as the step
  // that must fail.
  for (int i = 0; i < 16; i++) badzlib[idat + 10 + i] = 0xFF;
  SetCrc(badzlib, idat);
  cases.push_back({"bad picture data", badzlib,
                   "the PNG file is damaged: its picture data cannot be read", kMaxPixels});
  Bytes huge = good;
  huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x11, huge[19] = 0x70;  // 70000 wide
  SetCrc(huge, 8);
  cases.push_back({"70000 wide", huge,
                   "the PNG picture is 70000 x 64 pixels: wider or taller than 65535", kMaxPixels});
  Bytes big = good;
  // Both sides are at the largest size allowed, so it is the product, over 4000 million pixels,
  // that must be refused. It does not fit a signed 32-bit number.
  big[18] = 0xFF, big[19] = 0xFF, big[22] = 0xFF, big[23] = 0xFF;  // 65535 x 65535
  SetCrc(big, 8);
  cases.push_back({"65535 x 65535", big,
                   "the PNG picture is 65535 x 65535 pixels, more than the 4194304 allowed",
                   kMaxPixels});
  // The file itself is good: its 4096 pixels are one more than this caller allows.
  cases.push_back({"over the caller's limit", good,
                   "the PNG picture is 64 x 64 pixels, more than the 4095 allowed", 4095});
  // Joins the header directly to the picture data. Each chunk keeps its own valid checksum, so
  // only the missing table is wrong.
  Bytes nopalette(good.begin(), good.begin() + 33);
  nopalette.insert(nopalette.end(), good.begin() + idat, good.end());
  cases.push_back({"no colour table", nopalette, "the PNG file is damaged: it has no colour table",
                   kMaxPixels});
  Bytes depth = good;
  depth[24] = 16;  // indexed at 16 bits
  SetCrc(depth, 8);
  cases.push_back({"bad depth", depth, "the PNG file is damaged: its header is not one of a PNG picture",
                   kMaxPixels});

  for (const Hostile& h : cases) {
    IndexedPicture back;
    PictureMapping mapping;
    Problem why;
    EXPECT_EQ(DecodePng(h.file.data(), h.file.size(), palette.data(), h.maxpixels, &back, &mapping,
                        &why),
              0)
        << h.what;
    EXPECT_EQ(ProblemText(why), h.error) << h.what;
  }
}

TEST(PaletteFile, TakesRawPalettesAndPcxPalettes) {
  Bytes raw = DistinctPalette();
  unsigned char palette[768];
  Problem error;
  ASSERT_EQ(ParsePaletteFile(raw.data(), raw.size(), palette, &error), 1);
  EXPECT_EQ(Bytes(palette, palette + 768), raw);

  // A 128-byte header, 50 bytes of picture data, the marker 0x0C and 768 colour bytes make 947,
  // which is no multiple of 768, so the file cannot pass as a raw palette.
  Bytes pcx(128 + 50, 0);
  pcx[0] = 10;
  pcx[3] = 8;
  pcx.push_back(0x0C);
  // The colours go in backwards so that they differ from what the raw palette left in the output
  // array; a parse that wrote nothing would be noticed.
  pcx.insert(pcx.end(), raw.rbegin(), raw.rend());
  ASSERT_EQ(ParsePaletteFile(pcx.data(), pcx.size(), palette, &error), 1) << ProblemText(error);
  EXPECT_EQ(Bytes(palette, palette + 768), Bytes(raw.rbegin(), raw.rend()));

  TempDir dir;
  WriteFileBytes(dir / "p.pcx", pcx);
  // Cleared because the array already holds the expected colours from the parse above.
  memset(palette, 0, sizeof(palette));
  ASSERT_EQ(LoadPaletteFile((dir / "p.pcx").c_str(), palette, &error), 1) << ProblemText(error);
  EXPECT_EQ(Bytes(palette, palette + 768), Bytes(raw.rbegin(), raw.rend()));
  EXPECT_EQ(Bytes(kGamePaletteData, kGamePaletteData + 768),
            Bytes(kGamePaletteData, kGamePaletteData + 768));
}

TEST(PaletteFile, RefusesAnythingElse) {
  // These are 907 zero bytes, so the place of the marker, 769 bytes before the end, holds 0 and
  // not 0x0C.
  Bytes pcxnomarker(128 + 769 + 10, 0);
  pcxnomarker[0] = 10;
  pcxnomarker[3] = 8;
  Bytes pcx4bit = pcxnomarker;
  pcx4bit[3] = 4;
  // Puts the marker in place at byte 138, which leaves the 4-bit depth as the reason to refuse.
  pcx4bit[pcx4bit.size() - 769] = 0x0C;
  const struct {
    // The empty file needs its own case because 0 is a multiple of 768 and must still be refused.
    const char* what;
    Bytes data;
    const char* error;
  } cases[] = {
      {"767 bytes", Bytes(767, 0),
       "not a palette: 767 bytes, neither a multiple of 768 bytes of red, green and blue nor a PCX or PNG picture with 256 colours"},
      {"empty", Bytes(),
       "not a palette: 0 bytes, neither a multiple of 768 bytes of red, green and blue nor a PCX or PNG picture with 256 colours"},
      {"PCX without 0x0C", pcxnomarker, "a PCX picture without a 256-colour palette at its end"},
      {"4-bit PCX", pcx4bit, "a PCX picture without a 256-colour palette at its end"},
      {"short PCX", Bytes{10, 5, 1, 8, 0}, "a PCX picture without a 256-colour palette at its end"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    unsigned char palette[768];
    Problem error;
    EXPECT_EQ(ParsePaletteFile(c.data.data(), c.data.size(), palette, &error), 0) << c.what;
    EXPECT_EQ(ProblemText(error), c.error) << c.what;
    // The same bytes go through a file, where the error must be the same text with the path in
    // front.
    WriteFileBytes(dir / "x", c.data);
    EXPECT_EQ(LoadPaletteFile((dir / "x").c_str(), palette, &error), 0) << c.what;
    EXPECT_EQ(ProblemText(error), dir / "x" + ": " + c.error) << c.what;
  }
  unsigned char palette[768];
  Problem error;
  // A file that cannot be read gets a message of its own, not the one for bytes that are no
  // palette.
  EXPECT_EQ(LoadPaletteFile((dir / "missing.pal").c_str(), palette, &error), 0);
  EXPECT_EQ(ProblemText(error), "cannot read the palette file " + dir / "missing.pal" + ": no such file or folder");
}
