// cli_palette_test.cpp: zarn sprite2pcx and zarn render with --palette, and
// zarn render writing PNG, run as processes on the sample WAD. The PNGs
// are read back with libpng's own simplified reader, not with zarn's code.
#include <png.h>

#include <gtest/gtest.h>

#include "platform/palette.h"
#include "archive_fixture.h"
#include "cli_process.h"

namespace {

// Each test builds a WAD in a temporary folder of its own, runs zarn on it through Zarn(), and
// checks the exit status and, as the test needs, the messages and the files left behind. The
// palettes are made so that the output shows which one was used: InvertedPalette differs from the
// game palette in every byte, and Palettes fills each palette with one value of its own. The
// palette is then read from the last 768 bytes of a PCX, or judged from the pixels of a rendered
// picture. MakeSample must succeed first, and break must run before the sprite lump files exist.
std::string MakeSample(const TempDir& dir) {
  std::string path = dir / "sample.wad";
  std::string cmd = std::string(ZARN_SAMPLE_GENERATOR) + " '" + path + "'";
  // An empty path stands for a generator that failed; the callers assert on it, so no test goes on
  // without its WAD.
  return system(cmd.c_str()) == 0 ? path : "";
}

// The game palette with every colour inverted.
Bytes InvertedPalette() {
  Bytes p(kGamePaletteData, kGamePaletteData + 768);
  // A byte 40 becomes 215. No byte stays as it was, since 255 - c never equals c for a whole
  // number.
  for (unsigned char& c : p) c = (unsigned char)(255 - c);
  return p;
}

// An 8-bit RGB picture read from a PNG file; 0 x 0 when it is none.
BmpImage ReadPngRgb(const std::string& path, int* colourtype) {
  BmpImage image;
  // The colour type is taken from the raw file because libpng is asked below for RGB whatever the
  // file holds. It is byte 25: 8 bytes of signature, 4 of chunk length, 4 of chunk name, 4 of
  // width, 4 of height and 1 of bit depth come before it.
  Bytes file = ReadFileBytes(path);
  *colourtype = file.size() > 25 ? file[25] : -1;
  png_image png;
  // The simplified reader needs the structure zeroed and its version set before the first call.
  memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) return image;
  // The format must be set before PNG_IMAGE_SIZE, which works out the buffer from it: at 3 bytes a
  // pixel a 10 x 4 picture needs 120. The row stride of 0 passed below means rows without padding,
  // as BmpImage holds them.
  png.format = PNG_FORMAT_RGB;
  Bytes rgb(PNG_IMAGE_SIZE(png));
  // The image is filled in only after the pixels are decoded, so a failure at this stage leaves it
  // 0 x 0 as well.
  if (png_image_finish_read(&png, 0, rgb.data(), 0, 0)) {
    image.width = (int)png.width;
    image.height = (int)png.height;
    image.rgb = rgb;
  }
  png_image_free(&png);
  return image;
}

}  // namespace

TEST(ZarnPalette, Sprite2pcxWritesTheChosenPalette) {
  TempDir dir;
  std::string wadpath = MakeSample(dir);
  ASSERT_FALSE(wadpath.empty());
  ASSERT_EQ(Zarn({"break", wadpath}).status, 0);
  std::string lump = dir / "WadRes/BALLA0.ZLF";
  Bytes inverted = InvertedPalette();
  WriteFileBytes(dir / "inverted.pal", inverted);

  ZarnResult r = Zarn({"sprite2pcx", "--palette", dir / "inverted.pal", lump});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  Bytes pcx = ReadFileBytes(dir / "WadRes/BALLA0.PCX");
  // A PCX with 256 colours ends in a marker byte and 768 bytes of palette, 769 in all. The
  // assertion also keeps end() - 768 inside the file.
  ASSERT_GT(pcx.size(), 769u);
  EXPECT_EQ(Bytes(pcx.end() - 768, pcx.end()), inverted);

  // That PCX is a palette file in its turn; --palette=FILE works as well.
  std::string first = dir / "first.pcx";
  // Moving the PCX away means the next run can pass only by writing a new one. The last run finds
  // BALLA0.PCX in place and so passes --yes.
  ASSERT_EQ(rename((dir / "WadRes/BALLA0.PCX").c_str(), first.c_str()), 0);
  r = Zarn({"sprite2pcx", "--palette=" + first, lump});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/BALLA0.PCX"), ReadFileBytes(first));

  // Without the option: the game palette.
  r = Zarn({"sprite2pcx", "--yes", lump});
  ASSERT_EQ(r.status, 0) << r.err;
  pcx = ReadFileBytes(dir / "WadRes/BALLA0.PCX");
  EXPECT_EQ(Bytes(pcx.end() - 768, pcx.end()), Bytes(kGamePaletteData, kGamePaletteData + 768));
}

TEST(ZarnPalette, BadPaletteFilesAndMisuseAreRefused) {
  TempDir dir;
  std::string wadpath = MakeSample(dir);
  ASSERT_FALSE(wadpath.empty());
  ASSERT_EQ(Zarn({"break", wadpath}).status, 0);
  std::string lump = dir / "WadRes/BALLA0.ZLF";
  WriteFileText(dir / "short.pal", "hello");
  // Status 1 is for a palette file that cannot be used, 2 for a command line that is wrong in
  // itself. short.pal holds 5 bytes, the number its message names.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"sprite2pcx", "--palette", dir / "short.pal", lump}, 1,
       "zarn: " + dir / "short.pal" +
           ": not a palette: 5 bytes, neither a multiple of 768 bytes of red, green and blue nor a PCX "
           "or PNG picture with 256 colours\n"},
      {{"render", "--palette", dir / "none.pal", wadpath, "BRICK1", dir / "x.png"}, 1,
       "zarn: cannot read the palette file " + dir / "none.pal" + ": no such file or folder\n"},
      {{"sprite2pcx", lump, "--palette"}, 2, "zarn: a value is missing after --palette\n"},
      {{"pcx2sprite", "--palette", dir / "short.pal", lump}, 2, "zarn: unknown option --palette\n"},
  };
  for (const auto& c : cases) {
    ZarnResult r = Zarn(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    // Only the start of standard error is compared, up to the length of the expected text, so
    // further lines may follow.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
  }
  EXPECT_FALSE(FileExists(dir / "WadRes/BALLA0.PCX"));
  EXPECT_FALSE(FileExists(dir / "x.png"));
}

TEST(ZarnRender, PngHoldsTheBmpsPixelsInEitherPalette) {
  TempDir dir;
  std::string wadpath = MakeSample(dir);
  ASSERT_FALSE(wadpath.empty());
  WriteFileBytes(dir / "inverted.pal", InvertedPalette());
  for (const char* lump : {"BRICK1", "BALLA0", "TORCHA0"}) {
    // Index 0 is the picture in the game palette, 1 the one in the inverted palette. They are
    // declared out here because they are compared after the inner loop.
    BmpImage bmp[2], png[2];
    for (int inverted = 0; inverted < 2; inverted++) {
      std::vector<std::string> args = {"render"};
      if (inverted) args.insert(args.end(), {"--palette", dir / "inverted.pal"});
      std::string base = dir / (std::string(lump) + (inverted ? "-inverted" : ""));
      // The extension is all that differs between the two calls, so it picks the format; .PNG in
      // capitals shows that its case does not matter.
      for (const char* ext : {".bmp", ".PNG"}) {
        std::vector<std::string> call = args;
        call.insert(call.end(), {wadpath, lump, base + ext});
        ZarnResult r = Zarn(call);
        ASSERT_EQ(r.status, 0) << lump << ext << r.err;
        EXPECT_EQ(r.out, "");
      }
      ASSERT_TRUE(ReadBmp(base + ".bmp", &bmp[inverted])) << lump;
      int colourtype = 0;
      png[inverted] = ReadPngRgb(base + ".PNG", &colourtype);
      // Colour type 2 is plain RGB. A PNG with a colour table would have 3 and could still give
      // the same pixels through ReadPngRgb.
      EXPECT_EQ(colourtype, 2) << lump;
      EXPECT_EQ(png[inverted].width, bmp[inverted].width) << lump;
      EXPECT_EQ(png[inverted].height, bmp[inverted].height) << lump;
      EXPECT_TRUE(png[inverted].rgb == bmp[inverted].rgb) << lump;
    }
    // Drawn in the inverted palette, every covered pixel is inverted; the
    // black that no post covers stays black.
    ASSERT_EQ(bmp[0].rgb.size(), bmp[1].rgb.size());
    size_t inverted = 0;
    for (size_t i = 0; i < bmp[0].rgb.size(); i += 3) {
      // A pixel counts as uncovered only when it is black in both pictures. A covered black one
      // turns to 255 in the inverted palette, so no pixel is both black and flipped.
      bool black = bmp[1].rgb[i] == 0 && bmp[1].rgb[i + 1] == 0 && bmp[1].rgb[i + 2] == 0 &&
                   bmp[0].rgb[i] == 0 && bmp[0].rgb[i + 1] == 0 && bmp[0].rgb[i + 2] == 0;
      bool flipped = bmp[1].rgb[i] == 255 - bmp[0].rgb[i] &&
                     bmp[1].rgb[i + 1] == 255 - bmp[0].rgb[i + 1] &&
                     bmp[1].rgb[i + 2] == 255 - bmp[0].rgb[i + 2];
      EXPECT_TRUE(black || flipped) << lump << " pixel " << i / 3;
      inverted += flipped;
    }
    // Without this a picture that is black throughout would pass. At 64 x 64 rgb holds 12288
    // bytes, so more than 1024 pixels would have to be flipped.
    EXPECT_GT(inverted, bmp[0].rgb.size() / 3 / 4) << lump;
  }
}

namespace {

// Palette k of several: every colour k.
Bytes Palettes(int count) {
  Bytes all;
  // k starts at 1, as the numbers after the ':' in the options do. Palettes(2) is 768 ones and
  // then 768 twos, so one byte of the output tells which palette was taken.
  for (int k = 1; k <= count; k++) all.insert(all.end(), 768, (unsigned char)k);
  return all;
}

Bytes PcxPaletteOf(const std::string& path) {
  Bytes pcx = ReadFileBytes(path);
  return pcx.size() > 768 ? Bytes(pcx.end() - 768, pcx.end()) : Bytes();
}

}  // namespace

TEST(ZarnPalette, TheKthPaletteOfALumpOrAFile) {
  TempDir dir;
  std::string wad = dir / "game.wad";
  WriteFileBytes(wad, BuildWad(std::vector<TestLump>{{"PLAYPAL", Palettes(3)}, {"DOOR", Pattern(4096, 3)}}));
  WriteFileBytes(dir / "pals.pal", Palettes(3));
  // The full name wins over the number: --palette odd.pal:2 must open this file and take its first
  // palette, not look for palette 2 of odd.pal.
  WriteFileBytes(dir / "odd.pal:2", Palettes(2));  // a file whose own name ends so
  struct Case {
    std::vector<std::string> option;
    int palette;      // the palette of Palettes() taken
    std::string said;  // the palette line on standard error
  } cases[] = {
      {{"--palette-lump", "PLAYPAL:2"}, 2, "palette 2 of the 3 palettes of lump PLAYPAL of " + wad},
      {{"--palette-lump", "playpal"}, 1, "the first of 3 palettes of lump PLAYPAL of " + wad},
      {{"--palette", dir / "pals.pal:3"}, 3, "palette 3 of the 3 palettes of " + dir / "pals.pal"},
      {{"--palette=" + dir / "pals.pal:1"}, 1, "the first of 3 palettes of " + dir / "pals.pal"},
      {{"--palette", dir / "odd.pal:2"}, 1, "the first of 2 palettes of " + dir / "odd.pal:2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    std::vector<std::string> args = {"get"};
    args.insert(args.end(), c.option.begin(), c.option.end());
    args.insert(args.end(), {wad, "DOOR", dir / "door.pcx"});
    ZarnResult r = Zarn(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "zarn: palette: " + c.said + "\n");
    EXPECT_EQ(PcxPaletteOf(dir / "door.pcx"), Bytes(768, (unsigned char)c.palette));
  }
  // Made without a palette option, this PCX serves below as a file that holds exactly one palette.
  ASSERT_EQ(Zarn({"get", wad, "DOOR", dir / "one.pcx"}).status, 0);
  struct Bad {
    std::vector<std::string> option;
    std::string err;
  } bad[] = {
      {{"--palette-lump", "PLAYPAL:4"},
       "zarn: get: " + wad + ": lump PLAYPAL: it holds 3 palettes; there is no palette 4 (they are counted from 1)"},
      {{"--palette", dir / "pals.pal:0"},
       "zarn: get: " + dir / "pals.pal" + ": it holds 3 palettes; there is no palette 0 (they are counted from 1)"},
      {{"--palette", dir / "one.pcx:2"},
       "zarn: get: " + dir / "one.pcx" + ": it holds one palette; there is no palette 2 (they are counted from 1)"},
      {{"--palette", dir / "none.pal:2"},
       "zarn: get: cannot read the palette file " + dir / "none.pal" + ": no such file or folder"},
  };
  for (const Bad& b : bad) {
    std::vector<std::string> args = {"get"};
    args.insert(args.end(), b.option.begin(), b.option.end());
    args.insert(args.end(), {wad, "DOOR", dir / "bad.pcx"});
    ZarnResult r = Zarn(args);
    EXPECT_EQ(r.status, 1) << b.err;
    EXPECT_EQ(r.err, b.err + "\n");
    EXPECT_FALSE(FileExists(dir / "bad.pcx"));
  }
}

TEST(ZarnPalette, AWadWithItsOwnPaletteLumpIsHintedOnceWhenTheBuiltInOneIsUsed) {
  TempDir dir;
  std::string wad = dir / "game.wad";
  // The largest lump of whole palettes whose name holds PAL, in any case.
  WriteFileBytes(wad, BuildWad(std::vector<TestLump>{{"colorpal", Palettes(1)},
                                                      {"PALNOTE", Pattern(1000, 1)},
                                                      {"PLAYPAL", Palettes(14)},
                                                      {"DOOR", Pattern(4096, 3)}}));
  WriteFileBytes(dir / "plain.wad", BuildWad(std::vector<TestLump>{{"DOOR", Pattern(4096, 3)}}));
  // PLAYPAL has 14 x 768 = 10752 bytes and is the one to name. colorpal is a whole palette but
  // smaller, and PALNOTE with its 1000 bytes is not a multiple of 768.
  const std::string hint = "zarn: hint: " + wad +
                           " holds lump PLAYPAL of 14 palettes; the built-in palette is used, "
                           "--palette-lump PLAYPAL would use it\n";
  // The order of the rows matters: the gallery row with --palette takes palette.pal from folder y,
  // which the extract row before it writes.
  struct Case {
    std::vector<std::string> args;
    bool hinted;
  } cases[] = {
      {{"extract", wad, dir / "x"}, true},
      {{"gallery", wad, dir / "g.html"}, true},
      {{"diff", dir / "plain.wad", wad}, true},
      {{"diff", "-q", dir / "plain.wad", wad}, false},
      {{"diff", wad, dir / "plain.wad"}, false},  // --palette-lump takes B's lump
      {{"extract", "--palette-lump", "PLAYPAL", wad, dir / "y"}, false},
      {{"gallery", "--palette", dir / "y/palette.pal", wad, dir / "h.html"}, false},
      {{"extract", dir / "plain.wad", dir / "z"}, false},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    ZarnResult r = Zarn(c.args);
    // diff exits with 1 when the WADs differ, so that is no failure here; 2 would mean a wrong
    // command line.
    EXPECT_LT(r.status, 2) << r.err;
    size_t at = r.err.find(hint);
    EXPECT_EQ(at != std::string::npos, c.hinted) << r.err;
    if (at != std::string::npos) {
      EXPECT_EQ(r.err.find(hint, at + 1), std::string::npos) << "said once";
    }
  }
}
