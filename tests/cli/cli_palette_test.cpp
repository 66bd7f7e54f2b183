// cli_palette_test.cpp: zarn sprite2pcx and zarn render with --palette, and
// zarn render writing PNG, run as processes on the sample WAD. The PNGs
// are read back with libpng's own simplified reader, not with zarn's code.
#include <png.h>

#include <gtest/gtest.h>

#include "platform/palette.h"
#include "cli_process.h"

namespace {

std::string MakeSample(const TempDir& dir) {
  std::string path = dir / "sample.wad";
  std::string cmd = std::string(ZARN_SAMPLE_GENERATOR) + " '" + path + "'";
  return system(cmd.c_str()) == 0 ? path : "";
}

// The game palette with every colour inverted.
Bytes InvertedPalette() {
  Bytes p(kGamePaletteData, kGamePaletteData + 768);
  for (unsigned char& c : p) c = (unsigned char)(255 - c);
  return p;
}

// An 8-bit RGB picture read from a PNG file; 0 x 0 when it is none.
BmpImage ReadPngRgb(const std::string& path, int* colourtype) {
  BmpImage image;
  Bytes file = ReadFileBytes(path);
  *colourtype = file.size() > 25 ? file[25] : -1;
  png_image png;
  memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) return image;
  png.format = PNG_FORMAT_RGB;
  Bytes rgb(PNG_IMAGE_SIZE(png));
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
  ASSERT_GT(pcx.size(), 769u);
  EXPECT_EQ(Bytes(pcx.end() - 768, pcx.end()), inverted);

  // That PCX is a palette file in its turn; --palette=FILE works as well.
  std::string first = dir / "first.pcx";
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
    BmpImage bmp[2], png[2];
    for (int inverted = 0; inverted < 2; inverted++) {
      std::vector<std::string> args = {"render"};
      if (inverted) args.insert(args.end(), {"--palette", dir / "inverted.pal"});
      std::string base = dir / (std::string(lump) + (inverted ? "-inverted" : ""));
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
      bool black = bmp[1].rgb[i] == 0 && bmp[1].rgb[i + 1] == 0 && bmp[1].rgb[i + 2] == 0 &&
                   bmp[0].rgb[i] == 0 && bmp[0].rgb[i + 1] == 0 && bmp[0].rgb[i + 2] == 0;
      bool flipped = bmp[1].rgb[i] == 255 - bmp[0].rgb[i] &&
                     bmp[1].rgb[i + 1] == 255 - bmp[0].rgb[i + 1] &&
                     bmp[1].rgb[i + 2] == 255 - bmp[0].rgb[i + 2];
      EXPECT_TRUE(black || flipped) << lump << " pixel " << i / 3;
      inverted += flipped;
    }
    EXPECT_GT(inverted, bmp[0].rgb.size() / 3 / 4) << lump;
  }
}
