// cli_roundtrip_test.cpp: the whole road from the command line. Break the
// sample WAD, convert every sprite lump to PCX and back (keeping its header
// through the header options), make the WAD again, and find every lump the
// same or, for the converted sprites, decoding to the same picture.
#include <gtest/gtest.h>

#include "cli_process.h"
#include "formats/sprite.h"
#include "commands/lump_view.h"

namespace {

bool IsSprite(Bytes lump) {
  if (lump.size() == WALL_LUMP_SIZE) return false;
  ViewLump view = {lump.empty() ? 0 : lump.data(), lump.size(), (long long)lump.size()};
  ViewPicture picture;
  memset(&picture, 0, sizeof(picture));
  int drawn = DecideLumpView(&view, &picture);
  FreeViewPicture(&picture);
  return drawn && picture.result == VIEW_SPRITE;
}

Bytes Decoded(const Bytes& lump) {
  int w = SpriteWidth(lump.data(), lump.size()), h = SpriteHeight(lump.data(), lump.size());
  Bytes picture((size_t)w * (size_t)h, TRANSPARENT_INDEX);
  DecodeSprite(lump.data(), lump.size(), picture.data(), w, h);
  return picture;
}

std::string Field(const Bytes& lump, size_t at) {
  return std::to_string((int16_t)Get16(lump, at));
}

TEST(ZarnRoundTrip, BreakConvertEverySpriteAndMakeAgain) {
  TempDir dir;
  std::string wadpath = dir / "sample.wad";
  ASSERT_EQ(system((std::string(ZARN_SAMPLE_GENERATOR) + " '" + wadpath + "'").c_str()), 0);
  Bytes wad = ReadFileBytes(wadpath);
  std::vector<DiskEntry> before = ReadWadEntries(wad);

  ASSERT_EQ(Zarn({"break", wadpath}).status, 0);
  std::string res = dir / "WadRes";
  std::vector<std::string> files = Lines(ReadFileText(res + "/sample.lst"));
  ASSERT_EQ(files.size(), before.size() + 1);
  int converted = 0;
  for (size_t i = 0; i < before.size(); i++) {
    std::string file = files[i].substr(0, files[i].size() - 1);  // the CR
    Bytes lump = ReadFileBytes(res + "/" + file);
    if (!IsSprite(lump)) continue;
    // A ".ZLX" file would come back as ".ZLF": convert it in a folder of
    // its own and put the result back under its name.
    std::string work = dir / ("work" + std::to_string(i));
    ASSERT_EQ(system(("mkdir '" + work + "'").c_str()), 0);
    std::string base = file.substr(0, file.size() - 4);
    WriteFileBytes(work + "/" + base + ".ZLF", lump);
    ZarnResult topcx = Zarn({"sprite2pcx", work + "/" + base + ".ZLF"});
    ASSERT_EQ(topcx.status, 0) << file << topcx.out;
    ZarnResult back = Zarn({"pcx2sprite", "--yes", "--origsize", Field(lump, 0), "--leftoffset",
                            Field(lump, 6), "--topoffset", Field(lump, 8),
                            work + "/" + base + ".PCX"});
    ASSERT_EQ(back.status, 0) << file << back.out;
    WriteFileBytes(res + "/" + file, ReadFileBytes(work + "/" + base + ".ZLF"));
    converted++;
  }
  EXPECT_EQ(converted, 4);

  ZarnResult made = Zarn({"make", res + "/sample.lst"});
  ASSERT_EQ(made.status, 0) << made.out;
  Bytes remade = ReadFileBytes(res + "/sample.wad");
  std::vector<DiskEntry> after = ReadWadEntries(remade);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); i++) {
    EXPECT_EQ(after[i].name, before[i].name);
    Bytes was = LumpBytes(wad, before[i]), now = LumpBytes(remade, after[i]);
    if (!IsSprite(was)) {
      EXPECT_EQ(now, was) << before[i].name;
      continue;
    }
    ASSERT_GE(now.size(), 10u);
    EXPECT_EQ(Bytes(now.begin(), now.begin() + 10), Bytes(was.begin(), was.begin() + 10))
        << before[i].name << ": the header kept through the options";
    EXPECT_EQ(Decoded(now), Decoded(was)) << before[i].name;
    EXPECT_EQ(now.size(), was.size() + 1) << "the converted lump file ends with one zero byte";
  }
}

}  // namespace
