// cli_view_test.cpp: zarn list and zarn render run as processes: the
// directory lines, repeated and zero-size names, damaged WADs, and BMPs
// that hold, pixel for pixel, what the viewer's portable rendering draws.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/palette.h"
#include "cli_process.h"
#include "commands/lump_view.h"

namespace {

std::string ListLine(int index, const std::string& name, long long size, long long filepos) {
  char line[128];
  snprintf(line, sizeof(line), "%5d  %-8s  %10lld  %10lld", index, name.c_str(), size, filepos);
  return line;
}

std::string MakeSample(const TempDir& dir) {
  std::string path = dir / "sample.wad";
  std::string cmd = std::string(ZARN_SAMPLE_GENERATOR) + " '" + path + "'";
  return system(cmd.c_str()) == 0 ? path : "";
}

// What the viewer's portable rendering makes of lump bytes: the covered
// area as RGB, empty when the viewer draws nothing.
BmpImage ViewerImage(Bytes lump) {
  BmpImage image;
  ViewLump view = {lump.empty() ? 0 : lump.data(), lump.size(), (long long)lump.size()};
  ViewPicture picture;
  memset(&picture, 0, sizeof(picture));
  if (!DecideLumpView(&view, &picture)) return image;
  ViewCoveredSize(&picture, &image.width, &image.height);
  image.rgb.assign((size_t)image.width * (size_t)image.height * 3, 0);
  RenderViewRgb(&picture, kGamePaletteData, image.rgb.data(), image.width, image.height);
  FreeViewPicture(&picture);
  return image;
}

// The screen as a model of its own: a picture pixel is a 2 x 2 square, the
// last column and row 4 wide, in the game palette's colours.
BmpImage ModelImage(const Bytes& picture, int width, int height) {
  BmpImage image;
  image.width = 2 * width + 2;
  image.height = 2 * height + 2;
  for (int y = 0; y < image.height; y++) {
    for (int x = 0; x < image.width; x++) {
      int px = std::min(x / 2, width - 1), py = std::min(y / 2, height - 1);
      const unsigned char* c = &kGamePaletteData[3 * picture[(size_t)py * (size_t)width + (size_t)px]];
      image.rgb.insert(image.rgb.end(), c, c + 3);
    }
  }
  return image;
}

TEST(ZarnList, ListsTheSampleDirectory) {
  TempDir dir;
  std::string wadpath = MakeSample(dir);
  ASSERT_FALSE(wadpath.empty());
  std::vector<DiskEntry> entries = ReadWadEntries(ReadFileBytes(wadpath));
  std::vector<std::string> expected;
  for (size_t i = 0; i < entries.size(); i++) {
    expected.push_back(ListLine((int)i, entries[i].name, entries[i].size, entries[i].filepos));
  }
  ZarnResult r = Zarn({"list", wadpath});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Lines(r.out), expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Lines(r.out)[4], "    4  brick1          4096       12300");
}

TEST(ZarnList, RepeatedAndZeroSizeNamesAndManyWads) {
  TempDir dir;
  Bytes three = {1, 2, 3};
  // Every name as the directory holds it: repeats in any case, zero sizes,
  // all eight bytes used, bytes that would break the line or that the
  // terminal would obey (shown as \xNN, the column padded after).
  WriteFileBytes(dir / "a.wad", BuildWad({{"DOOR", three}, {"Door", Bytes()}, {"DOOR", three},
                                         {"ABCDEFGH", Bytes()}, {"TAB\tX", three},
                                         {"A\x1B[2JB", three}}));
  WriteFileBytes(dir / "b.wad", BuildWad({}));
  ZarnResult r = Zarn({"list", dir / "a.wad", dir / "b.wad"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                              "WAD: " + dir.path() + "/a.wad",
                              ListLine(0, "DOOR", 3, 12), ListLine(1, "Door", 0, 0),
                              ListLine(2, "DOOR", 3, 15), ListLine(3, "ABCDEFGH", 0, 0),
                              ListLine(4, "TAB\\x09X", 3, 18), ListLine(5, "A\\x1B[2JB", 3, 21),
                              "WAD: " + dir.path() + "/b.wad"}));
}

TEST(ZarnList, DamagedAndMissingWadsFail) {
  TempDir dir;
  Bytes damaged = BuildWad({{"A", {1, 2}}});
  damaged[4] = 0xFF;  // numlumps far beyond the file
  damaged[5] = 0xFF;
  WriteFileBytes(dir / "damaged.wad", damaged);
  WriteFileBytes(dir / "good.wad", BuildWad({{"A", {1, 2}}}));
  ZarnResult r = Zarn({"list", dir / "damaged.wad", dir / "good.wad", dir / "none.wad"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ZARN WAD file is damaged!\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("zarn: no such file: " + dir.path() + "/none.wad"), std::string::npos);
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"WAD: " + dir.path() + "/good.wad",
                                                     ListLine(0, "A", 2, 12)}));
}

TEST(ZarnRender, EveryDrawnLumpOfTheSampleIsTheViewersPicture) {
  TempDir dir;
  std::string wadpath = MakeSample(dir);
  ASSERT_FALSE(wadpath.empty());
  Bytes wad = ReadFileBytes(wadpath);
  std::vector<DiskEntry> entries = ReadWadEntries(wad);
  int walls = 0, sprites = 0;
  for (size_t i = 0; i < entries.size(); i++) {
    BmpImage expected = ViewerImage(LumpBytes(wad, entries[i]));
    std::string bmp = dir / ("lump" + std::to_string(i) + ".bmp");
    ZarnResult r = Zarn({"render", wadpath, std::to_string(i), bmp});
    if (expected.width == 0) {
      EXPECT_EQ(r.status, 1) << entries[i].name;
      EXPECT_NE(r.err.find("is not drawn: "), std::string::npos) << r.err;
      EXPECT_FALSE(FileExists(bmp));
      continue;
    }
    EXPECT_EQ(r.status, 0) << entries[i].name << r.err;
    BmpImage got;
    ASSERT_TRUE(ReadBmp(bmp, &got)) << entries[i].name;
    EXPECT_EQ(got.width, expected.width) << entries[i].name;
    EXPECT_EQ(got.height, expected.height) << entries[i].name;
    EXPECT_TRUE(got.rgb == expected.rgb) << entries[i].name;
    (entries[i].size == 4096 ? walls : sprites)++;
  }
  EXPECT_EQ(walls, 4);
  EXPECT_EQ(sprites, 4);
}

TEST(ZarnRender, ByNameTakesTheFirstEntryOfThatNameInAnyCase) {
  TempDir dir;
  std::string wadpath = MakeSample(dir);
  ASSERT_FALSE(wadpath.empty());
  ASSERT_EQ(Zarn({"render", wadpath, "1", dir / "first.bmp"}).status, 0);
  ASSERT_EQ(Zarn({"render", wadpath, "4", dir / "second.bmp"}).status, 0);
  ZarnResult r = Zarn({"render", wadpath, "brick1", dir / "byname.bmp"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFileBytes(dir / "byname.bmp"), ReadFileBytes(dir / "first.bmp"));
  EXPECT_NE(ReadFileBytes(dir / "byname.bmp"), ReadFileBytes(dir / "second.bmp"));
}

// LUMP in the grammar of get, put and rm: a section path, an occurrence and
// a quoted name each draw the entry that render of its index draws.
TEST(ZarnRender, EveryFormOfLumpDrawsTheEntryItsIndexDraws) {
  TempDir dir;
  // 8 x 8, one pixel a column on the diagonal, in a colour of its own.
  auto sprite = [](unsigned char colour) {
    std::vector<Bytes> columns;
    for (int x = 0; x < 8; x++) columns.push_back({(unsigned char)x, 1, colour, 0xFF});
    return SpriteLump(128, 8, 8, 0, 0, columns);
  };
  WriteFileBytes(dir / "forms.wad",
                 BuildWad({{"BALL", sprite(10)},        // 0
                           {"S_START", Bytes()},         // 1
                           {"BALL", sprite(20)},         // 2
                           {"BALL", sprite(30)},         // 3
                           {"S_END", Bytes()},           // 4
                           {"BALL", sprite(40)},         // 5
                           {"A\x01" "B", sprite(50)}}));  // 6, a name with a control byte
  struct Case {
    const char* lump;
    int index;
  } cases[] = {
      {"S/BALL", 2}, {"s/ball#2", 3}, {"BALL#4", 5}, {"BALL#2", 2}, {"ball", 0}, {"\"A\\x01B\"", 6},
  };
  for (const Case& c : cases) {
    std::string byindex = dir / ("index" + std::to_string(c.index) + ".bmp");
    ASSERT_EQ(Zarn({"render", dir / "forms.wad", std::to_string(c.index), byindex}).status, 0);
    ZarnResult r = Zarn({"render", dir / "forms.wad", c.lump, dir / "byform.bmp"});
    EXPECT_EQ(r.status, 0) << c.lump << ": " << r.err;
    EXPECT_EQ(ReadFileBytes(dir / "byform.bmp"), ReadFileBytes(byindex)) << c.lump;
  }
  // NAME#K outside sections counts every entry of the name, as diff names
  // them (BALL at 5 is the fourth). Each picture is its own, so a wrong
  // entry could not pass for the right one.
  EXPECT_NE(ReadFileBytes(dir / "index2.bmp"), ReadFileBytes(dir / "index3.bmp"));
  ZarnResult r = Zarn({"render", dir / "forms.wad", "S/BALL#3", dir / "none.bmp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("has no lump named S/BALL#3"), std::string::npos) << r.err;
  EXPECT_FALSE(FileExists(dir / "none.bmp"));
}

TEST(ZarnRender, PixelsOfASpriteAndAWallAgainstTheScreenModel) {
  TempDir dir;
  // An 8 x 8 sprite, one pixel a column on the diagonal, offsets 26 to 54,
  // all below 64: drawn, the uncovered pixels black (index 0).
  std::vector<Bytes> columns;
  Bytes picture(64, 0);
  for (int x = 0; x < 8; x++) {
    unsigned char colour = (unsigned char)(200 + x * 7);
    columns.push_back({(unsigned char)x, 1, colour, 0xFF});
    picture[(size_t)x * 8 + (size_t)x] = colour;
  }
  Bytes sprite = SpriteLump(128, 8, 8, 0, 0, columns);
  // A wall: byte k is the pixel of column k / 64, row k % 64.
  Bytes wall(4096), wallpicture(4096);
  for (int k = 0; k < 4096; k++) {
    wall[(size_t)k] = (unsigned char)((k / 64) * 3 + k % 64);
    wallpicture[(size_t)(k % 64) * 64 + (size_t)(k / 64)] = wall[(size_t)k];
  }
  WriteFileBytes(dir / "fix.wad", BuildWad({{"DIAG", sprite}, {"WALL", wall}}));
  ASSERT_EQ(Zarn({"render", dir / "fix.wad", "DIAG", dir / "diag.bmp"}).status, 0);
  ASSERT_EQ(Zarn({"render", dir / "fix.wad", "1", dir / "wall.bmp"}).status, 0);
  BmpImage diag, wallimage;
  ASSERT_TRUE(ReadBmp(dir / "diag.bmp", &diag));
  ASSERT_TRUE(ReadBmp(dir / "wall.bmp", &wallimage));
  BmpImage want = ModelImage(picture, 8, 8);
  EXPECT_EQ(diag.width, 18);
  EXPECT_EQ(diag.height, 18);
  EXPECT_TRUE(diag.rgb == want.rgb);
  BmpImage wantwall = ModelImage(wallpicture, 64, 64);
  EXPECT_EQ(wallimage.width, 130);
  EXPECT_EQ(wallimage.height, 130);
  EXPECT_TRUE(wallimage.rgb == wantwall.rgb);
  // Byte 1 of the wall shows at column 0, rows 2 and 3.
  const unsigned char* c = &kGamePaletteData[3 * wall[1]];
  EXPECT_EQ(Bytes(&wallimage.rgb[(2 * 130 + 0) * 3], &wallimage.rgb[(2 * 130 + 0) * 3] + 3), Bytes(c, c + 3));
}

TEST(ZarnRender, WhatIsNotDrawnIsSaid) {
  TempDir dir;
  Bytes tiny;  // 4 x 4, first column right after the table at 18: not below 16
  for (unsigned v : {128u, 4u, 4u, 0u, 0u, 18u, 19u, 20u, 21u}) Put16(tiny, v);
  tiny.insert(tiny.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  Bytes wide;
  for (unsigned v : {0u, 321u, 1u, 0u, 0u}) Put16(wide, v);
  WriteFileBytes(dir / "w.wad", BuildWad({{"EMPTY", Bytes()}, {"TINY", tiny}, {"WIDE", wide},
                                         {"A\x1B[2JB", Bytes()}, {"ONE", {7}}}));
  std::string wad = dir / "w.wad";
  struct Case {
    const char* lump;
    std::string says;
  } cases[] = {
      {"EMPTY", "zarn: lump 0 (EMPTY, 0 bytes) is not drawn: the lump is empty (size 0)"},
      {"TINY", "zarn: lump 1 (TINY, 22 bytes) is not drawn: as a sprite of 4 x 4 a column offset is not below width x height"},
      {"2", "zarn: lump 2 (WIDE, 10 bytes) is not drawn: as a sprite its width 321 is greater than 320"},
      {"5", "zarn: '" + wad + "' has 5 lumps (0 to 4); there is no lump 5"},
      {"ONE", "zarn: lump 4 (ONE, 1 byte) is not drawn: as a sprite its width 0 is less than 1"},
      {"NONE", "has no lump named NONE"},
      // The terminal is shown the name's escape, never given it.
      {"A\x1B[2JB", "zarn: lump 3 (A\\x1B[2JB, 0 bytes) is not drawn: the lump is empty (size 0)"},
      {"B\x1B[2JA", "has no lump named B\\x1B[2JA"},
  };
  for (const Case& c : cases) {
    ZarnResult r = Zarn({"render", wad, c.lump, dir / "out.bmp"});
    EXPECT_EQ(r.status, 1) << c.lump;
    EXPECT_NE(r.err.find(c.says + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << c.lump;
    EXPECT_FALSE(FileExists(dir / "out.bmp"));
  }
}

}  // namespace
