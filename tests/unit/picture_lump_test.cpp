// Which lumps extract takes as pictures: a wall by its size, a sprite when
// its header, column offsets and every post lie inside the lump and the
// picture and its columns end where the lump does; and what a failed write
// leaves.
#include <gtest/gtest.h>

#include "platform/palette.h"
#include "wadfolder/wadfolder.h"
#include "lumps/lump_picture.h"
#include "formats/wad_directory.h"
#include "formats/palette_file.h"
#include "commands/lump_view.h"
#include "wadtest.h"

// An 8 x 8 sprite whose columns all start at 26, right behind the table,
// with these bytes there.
static Bytes Sprite8x8(const Bytes& column) {
  Bytes lump = {128, 0, 8, 0, 8, 0, 0, 0, 0, 0};
  for (int x = 0; x < 8; x++) {
    lump.push_back(26);
    lump.push_back(0);
  }
  lump.insert(lump.end(), column.begin(), column.end());
  return lump;
}

// An opaque sprite of width x height as build encodes it, a checkerboard of
// two colours: the GUI viewer draws neither of the two sizes used below, a
// column offset being not below width x height.
static Bytes OpaqueSpriteOf(const IndexedPicture& picture) {
  SpriteHeaderValues header = {128, 0, 0};
  std::vector<unsigned char> lump;
  int kept = 0;
  std::string error;
  EXPECT_TRUE(PictureLump(picture, LUMP_SPRITE, PICTURE_PNG, header, kGamePaletteData, 0, 0,
                          &lump, &kept, &error))
      << error;
  return Bytes(lump.begin(), lump.end());
}

static Bytes OpaqueSprite(int width, int height) {
  IndexedPicture picture;
  picture.width = width;
  picture.height = height;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) picture.pixels.push_back((x + y) % 2 ? 40 : 200);
  }
  picture.opaque.assign(picture.pixels.size(), 1);
  return OpaqueSpriteOf(picture);
}

static Bytes Appended(Bytes lump, const Bytes& tail) {
  lump.insert(lump.end(), tail.begin(), tail.end());
  return lump;
}

TEST(PictureLump, ExtractTakesWallsAndSpritesWhosePostsLieInside) {
  // A 1 x 1 sprite whose column starts at 12, right behind its table.
  const Bytes one = {0, 0, 1, 0, 3, 0, 0, 0, 0, 0, 12, 0, 0, 1, 7, 0xFF};
  struct Case {
    const char* what;
    Bytes lump;
    int kind;
  } cases[] = {
      {"nothing", {}, LUMP_EMPTY},
      {"4096 bytes, whatever they hold", Bytes(4096, 'x'), LUMP_WALL},
      {"a post over the whole height", Sprite8x8({0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF}), LUMP_SPRITE},
      {"two posts, bottom first", Sprite8x8({6, 2, 9, 9, 0, 1, 9, 0xFF}), LUMP_SPRITE},
      {"a post of length 0", Sprite8x8({3, 0, 0xFF}), LUMP_SPRITE},
      {"a post below the last row", Sprite8x8({7, 2, 9, 9, 0xFF}), LUMP_RAW},
      {"a post past the lump", Sprite8x8({0, 8, 1, 2, 3}), LUMP_RAW},
      {"no closing 0xFF", Sprite8x8({0, 1, 5}), LUMP_RAW},
      {"a start row and no length", Sprite8x8({0}), LUMP_RAW},
      {"4095 bytes of text", Bytes(4095, 'x'), LUMP_RAW},
      {"a header alone", Bytes(10, 0), LUMP_RAW},
      {"a 16 x 16 opaque checkerboard", OpaqueSprite(16, 16), LUMP_SPRITE},
      {"a 23 x 23 opaque sprite", OpaqueSprite(23, 23), LUMP_SPRITE},
      {"321 columns, wider than the viewer draws", OpaqueSprite(321, 2), LUMP_SPRITE},
      {"a 1 x 1 sprite", one, LUMP_SPRITE},
      {"and the conversion's zero bytes behind it", Appended(one, {0, 0}), LUMP_SPRITE},
      {"and three zero bytes of padding", Appended(one, {0, 0, 0}), LUMP_SPRITE},
      {"and four zero bytes", Appended(one, {0, 0, 0, 0}), LUMP_RAW},
      {"and data left after its column", Appended(one, {0, 9}), LUMP_RAW},
      {"a record table that reads as 1 x 1", Appended(one, Pattern(11352, 5)), LUMP_RAW},
      {"a column offset into the table", {0, 0, 1, 0, 3, 0, 0, 0, 0, 0, 11, 0, 0xFF}, LUMP_RAW},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyLump(c.lump.empty() ? 0 : c.lump.data(), c.lump.size()), c.kind) << c.what;
  }
  // The GUI viewer keeps its own checks: it draws neither dense sprite.
  for (int size : {16, 23}) {
    Bytes dense = OpaqueSprite(size, size);
    ViewLump view = {dense.data(), dense.size(), (long long)dense.size()};
    ViewPicture decided;
    EXPECT_EQ(DecideLumpView(&view, &decided), 0);
    EXPECT_EQ(decided.result, VIEW_COLUMN_OUTSIDE) << size;
    FreeViewPicture(&decided);
  }
  // Column offsets of 0 point into the header.
  Bytes wide = {128, 0, 0x41, 0x01, 1, 0, 0, 0, 0, 0};
  for (int x = 0; x < 321; x++) {
    wide.push_back(0);
    wide.push_back(0);
  }
  EXPECT_EQ(ClassifyLump(wide.data(), wide.size()), LUMP_RAW);
}

// The largest sprites build makes, and one row or one column more: 255
// rows, and columns of 255 opaque rows (258 bytes each, behind the 10-byte
// header and 2 bytes of table a column) while the last starts below 65536:
// column 253 starts at 65532, a 254th would at 65792.
TEST(PictureLump, BuildMakesSpritesUpTo255RowsAndSixteenBitColumnOffsets) {
  struct Case {
    int width, height;
    const char* refusal;  // 0: built
  } cases[] = {
      {1, 255, 0},
      {1, 256, "a sprite is at most 255 rows high, this picture has 256"},
      {253, 255, 0},
      {254, 255, "too wide for a sprite's 16-bit column offsets (254 columns)"},
  };
  for (const Case& c : cases) {
    IndexedPicture picture;
    picture.width = c.width;
    picture.height = c.height;
    Bytes pattern = Pattern((size_t)c.width * c.height, 3);
    picture.pixels.assign(pattern.begin(), pattern.end());
    picture.opaque.assign(pattern.size(), 1);
    SpriteHeaderValues header = {128, -3, 7};
    std::vector<unsigned char> lump;
    int kept = 1;
    std::string error;
    int built = PictureLump(picture, LUMP_SPRITE, PICTURE_PNG, header, kGamePaletteData, 0, 0,
                            &lump, &kept, &error);
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    if (c.refusal) {
      EXPECT_FALSE(built);
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(built) << error;
    EXPECT_FALSE(kept);
    IndexedPicture back;
    ASSERT_TRUE(SpritePicture(lump.data(), lump.size(), &back));
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_EQ(back.pixels, picture.pixels);
    EXPECT_EQ(back.opaque, picture.opaque);
    EXPECT_EQ((short)ReadLE16(lump.data() + 6), -3);
  }
}

// A disk that fills up part-way: extract takes back every file and the
// folder it made, build leaves the earlier WAD and no temporary file.
TEST(PictureLump, WritesThatFailPartWayLeaveNothingBehind) {
  TempDir dir;
  std::vector<TestLump> lumps = {{"BRICK1", Pattern(4096, 1)}, {"INFO", Pattern(900, 2)},
                                 {"S_START", {}}, {"BIG", Pattern(200000, 3)}};
  WriteFileBytes(dir / "a.wad", BuildWad(lumps));
  ArchiveReport report;
  ASSERT_TRUE(ExtractWad((dir / "a.wad").c_str(), (dir / "whole").c_str(), PICTURE_PCX,
                         kGamePaletteData, &report));
  for (long long budget : {0LL, 700LL, 5000LL, 150000LL}) {
    FileIoFailWritesAfter(budget);
    EXPECT_FALSE(ExtractWad((dir / "a.wad").c_str(), (dir / "x").c_str(), PICTURE_PCX,
                            kGamePaletteData, &report)) << budget;
    FileIoFailWritesAfter(-1);
    EXPECT_FALSE(FileExists(dir / "x")) << budget;
    EXPECT_NE(report.error.cause.find("cannot "), std::string::npos) << report.error.cause;

    WriteFileText(dir / "out.wad", "earlier");
    FileIoFailWritesAfter(budget);
    EXPECT_FALSE(BuildWad((dir / "whole").c_str(), (dir / "out.wad").c_str(), 0, 0, &report));
    FileIoFailWritesAfter(-1);
    EXPECT_EQ(ReadFileText(dir / "out.wad"), "earlier");
    EXPECT_FALSE(FileExists(dir / "out.wad.zarn-part"));
    EXPECT_EQ(report.error.cause.find("cannot write"), 0u) << report.error.cause;
  }
  ASSERT_TRUE(BuildWad((dir / "whole").c_str(), (dir / "out.wad").c_str(), 0, 0, &report));
  EXPECT_TRUE(ReadFileBytes(dir / "out.wad") == BuildWad(lumps));
}

// Which pictures lose an index, and how build gives it back. The game
// palette has black twice (0 and 100): a picture read by its colours (a
// colour table in another order, or RGBA, which a sprite of all 256
// entries and a hole is written as) gives black its lowest index, 0. Build
// then takes the original's index back wherever the picture still shows
// the original's colour, so only an edit changes the lump.
TEST(PictureLump, AnIndexLostToItsColourComesBackFromTheOriginal) {
  ASSERT_EQ(memcmp(kGamePaletteData, kGamePaletteData + 300, 3), 0);  // black at 0 and 100
  // 16 x 16: every index once, 100 at (4, 6).
  IndexedPicture all;
  all.width = all.height = 16;
  for (int i = 0; i < 256; i++) all.pixels.push_back((unsigned char)i);
  all.opaque.assign(256, 1);
  IndexedPicture holed = all;  // a 17th row: a hole, then index 1
  holed.height = 17;
  holed.pixels.insert(holed.pixels.end(), 16, 1);
  holed.opaque.insert(holed.opaque.end(), 16, 1);
  holed.pixels[256] = 0;
  holed.opaque[256] = 0;
  Bytes reversedtable;
  for (int i = 255; i >= 0; i--) reversedtable.insert(reversedtable.end(), kGamePaletteData + 3 * i, kGamePaletteData + 3 * i + 3);
  IndexedPicture reversed = all;
  for (unsigned char& p : reversed.pixels) p = (unsigned char)(255 - p);
  struct Case {
    const char* what;
    IndexedPicture picture;
    const unsigned char* table;  // the PNG's colour table
    int decoded;                 // what pixel (4, 6) decodes to
  } cases[] = {
      {"an indexed PNG in the palette", all, kGamePaletteData, 100},
      {"an indexed PNG, its table reversed", reversed, reversedtable.data(), 0},
      {"all 256 entries and a hole: RGBA", holed, kGamePaletteData, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> png;
    Problem problem;
    ASSERT_TRUE(EncodePng(c.picture, c.table, &png, &problem)) << ProblemText(problem);
    IndexedPicture read;
    PictureMapping mapping;
    ASSERT_TRUE(DecodePng(png.data(), png.size(), kGamePaletteData, 1 << 20, &read, &mapping, &problem));
    std::string error;
    if (read.opaque.empty()) read.opaque.assign(read.pixels.size(), 1);
    EXPECT_EQ(read.pixels[6 * 16 + 4], c.decoded);
    EXPECT_EQ(mapping.nearestpixels, 0);
    // The sprite of the picture as it was, and the picture edited at one
    // pixel: the lump changes there alone.
    const IndexedPicture& was = c.picture.pixels == reversed.pixels ? all : c.picture;
    Bytes original = OpaqueSpriteOf(was);
    read.pixels[15 * 16 + 15] = 7;
    IndexedPicture edited = was;
    edited.pixels[15 * 16 + 15] = 7;
    std::vector<unsigned char> lump;
    int kept = 1;
    SpriteHeaderValues header = {128, 0, 0};
    ASSERT_TRUE(PictureLump(read, LUMP_SPRITE, PICTURE_PNG, header, kGamePaletteData,
                            original.data(), original.size(), &lump, &kept, &error));
    EXPECT_EQ(kept, 0);
    EXPECT_TRUE(Bytes(lump.begin(), lump.end()) == OpaqueSpriteOf(edited));
  }
}
