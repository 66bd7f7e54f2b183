// Which lumps extract takes as pictures: a wall by its size, a sprite when
// the viewer draws it and every post lies inside the lump and the picture;
// and what a failed write leaves.
#include <gtest/gtest.h>

#include "archive/archive.h"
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

// A disk that fills up part-way: extract takes back every file and the
// folder it made, build leaves the earlier WAD and no temporary file.
TEST(PictureLump, WritesThatFailPartWayLeaveNothingBehind) {
  TempDir dir;
  std::vector<TestLump> lumps = {{"BRICK1", Pattern(4096, 1)}, {"INFO", Pattern(900, 2)},
                                 {"S_START", {}}, {"BIG", Pattern(200000, 3)}};
  WriteFileBytes(dir / "a.wad", BuildWad(lumps));
  ArchiveReport report;
  ASSERT_TRUE(ExtractWad((dir / "a.wad").c_str(), (dir / "whole").c_str(), PICTURE_PCX,
                         BuiltinPalette(), &report));
  for (long long budget : {0LL, 700LL, 5000LL, 150000LL}) {
    FileIoFailWritesAfter(budget);
    EXPECT_FALSE(ExtractWad((dir / "a.wad").c_str(), (dir / "x").c_str(), PICTURE_PCX,
                            BuiltinPalette(), &report)) << budget;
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
