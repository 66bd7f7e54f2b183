// Which lumps extract takes as pictures: a wall by its size, a sprite when
// the viewer draws it and every post lies inside the lump and the picture;
// and what a failed write leaves.
#include <gtest/gtest.h>

#include "app/palette.h"
#include "archive/archive.h"
#include "archive/lump_picture.h"
#include "wad/wad_format.h"
#include "picture/palette_file.h"
#include "wadtest.h"

// An 8 x 8 sprite whose columns all start at 26, right behind the table
// (below 8 x 8, as the viewer's check asks), with these bytes there.
static Bytes Sprite8x8(const Bytes& column) {
  Bytes lump = {128, 0, 8, 0, 8, 0, 0, 0, 0, 0};
  for (int x = 0; x < 8; x++) {
    lump.push_back(26);
    lump.push_back(0);
  }
  lump.insert(lump.end(), column.begin(), column.end());
  return lump;
}

TEST(PictureLump, ExtractTakesWallsAndSpritesWhosePostsLieInside) {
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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyLump(c.lump.empty() ? 0 : c.lump.data(), c.lump.size()), c.kind) << c.what;
  }
  // The viewer's checks come first: 321 columns are too many to draw.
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
    EXPECT_NE(report.error.message.find("cannot "), std::string::npos) << report.error.message;

    WriteFileText(dir / "out.wad", "earlier");
    FileIoFailWritesAfter(budget);
    EXPECT_FALSE(BuildWad((dir / "whole").c_str(), (dir / "out.wad").c_str(), 0, &report));
    FileIoFailWritesAfter(-1);
    EXPECT_EQ(ReadFileText(dir / "out.wad"), "earlier");
    EXPECT_FALSE(FileExists(dir / "out.wad.zarn-part"));
    EXPECT_EQ(report.error.message.find("cannot write"), 0u) << report.error.message;
  }
  ASSERT_TRUE(BuildWad((dir / "whole").c_str(), (dir / "out.wad").c_str(), 0, &report));
  EXPECT_TRUE(ReadFileBytes(dir / "out.wad") == BuildWad(lumps));
}
