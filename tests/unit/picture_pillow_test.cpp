// The tool's PCX files against Pillow, PCX software written elsewhere: what
// the tool writes must open there with the right size, palette and pixels,
// and what Pillow writes (odd widths padded to even lines) must convert into
// the right sprite. Skipped only where /usr/bin/python3 has no Pillow.
#include <random>

#include "commands/commands.h"
#include "menu/menu_rows.h"
#include "formats/pcx.h"
#include "picture_testutil.h"

static const char kPython[] = "/usr/bin/python3";
static const std::string kScript = std::string(ZARN_SOURCE_DIR) + "/tests/interop/pcx_pillow.py";

class Pillow : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    std::string probe = std::string(kPython) + " -c 'import PIL' >/dev/null 2>&1";
    if (system(probe.c_str()) != 0) GTEST_SKIP() << "no Pillow for " << kPython;
    palette = dir / "game.pal";
    WriteFileBytes(palette, Bytes(kGamePaletteData, kGamePaletteData + 768));
  }
  int Script(const std::string& args) {
    std::string cmd = std::string(kPython) + " '" + kScript + "' " + args;
    return system(cmd.c_str());
  }
  // 0 when Pillow reads pcx as width x height with the game palette and
  // exactly these pixel indices.
  int Check(const std::string& pcx, const Bytes& pixels, unsigned width, unsigned height) {
    std::string raw = pcx + ".raw";
    WriteFileBytes(raw, pixels);
    return Script("check '" + pcx + "' '" + raw + "' " + std::to_string(width) + " " +
                  std::to_string(height) + " '" + palette + "'");
  }
  std::string palette;
};

// Pictures that exercise the run rule: index 1, zeros at line starts,
// values of 0xC0 and above, long runs.
static Bytes TestPicture(unsigned width, unsigned height, unsigned seed) {
  std::mt19937 random(seed);
  Bytes pixels((size_t)width * height);
  for (size_t i = 0; i < pixels.size(); i++) {
    unsigned r = random() % 10;
    if (r < 3 && i > 0) {
      pixels[i] = pixels[i - 1];
    } else {
      pixels[i] = (unsigned char)(r < 5 ? 1 : r == 5 ? 0 : r == 6 ? 0xC0 + random() % 64 : random() % 256);
    }
  }
  for (unsigned y = 0; y < height; y += 2) pixels[(size_t)y * width] = 0;
  if (pixels.size() >= 200) std::fill(pixels.begin() + 50, pixels.begin() + 180, 0xE7);
  return pixels;
}

struct PillowSize {
  unsigned width, height;
};
static const PillowSize kSizes[] = {{1, 1}, {3, 2}, {2, 3}, {37, 23}, {64, 128}, {255, 7}, {7, 255}};

TEST_F(Pillow, OpensEveryPcxTheWriterMakes) {
  unsigned seed = 1;
  for (const PillowSize& s : kSizes) {
    Bytes pixels = TestPicture(s.width, s.height, seed++);
    std::string path = dir / ("w" + std::to_string(s.width) + "x" + std::to_string(s.height) + ".pcx");
    ASSERT_EQ(WritePcx(path.c_str(), pixels.data(), (int)s.width, (int)s.height, GamePalette()), 1);
    EXPECT_EQ(Check(path, pixels, s.width, s.height), 0) << s.width << " x " << s.height;
  }
}

TEST_F(Pillow, OpensTheCommandsPcxOfASpriteAndAWall) {
  // A sprite: column x has one post from row x % 4 of length 3.
  std::vector<Bytes> columns;
  Bytes expected(9 * 6, 1);
  for (unsigned x = 0; x < 9; x++) {
    unsigned start = x % 4;
    columns.push_back({(unsigned char)start, 3, (unsigned char)(0xC0 + x), 0, (unsigned char)x, 0xFF});
    expected[start * 9 + x] = (unsigned char)(0xC0 + x);
    expected[(start + 1) * 9 + x] = 0;
    expected[(start + 2) * 9 + x] = (unsigned char)x;
  }
  std::string sprite = dir / "sprite.zlf";
  WriteFileBytes(sprite, SpriteLump(0, 9, 6, 0, 0, columns));
  HeadlessQueueFile(sprite.c_str());
  ConvertSpriteToPcx();
  EXPECT_EQ(Check(dir / "sprite.PCX", expected, 9, 6), 0);

  Bytes wall = TestPicture(64, 64, 99);
  std::string wallpath = dir / "wall.zlf";
  WriteFileBytes(wallpath, wall);
  HeadlessQueueFile(wallpath.c_str());
  ConvertSpriteToPcx();
  EXPECT_EQ(Check(dir / "wall.PCX", wall, 64, 64), 0);
}

TEST_F(Pillow, PillowsPcxBecomesTheRightSprite) {
  unsigned seed = 50;
  for (const PillowSize& s : kSizes) {
    Bytes pixels = TestPicture(s.width, s.height, seed++);
    std::string name = "p" + std::to_string(s.width) + "x" + std::to_string(s.height);
    std::string raw = dir / (name + ".raw");
    std::string pcx = dir / (name + ".pcx");
    WriteFileBytes(raw, pixels);
    ASSERT_EQ(Script("make '" + raw + "' " + std::to_string(s.width) + " " +
                     std::to_string(s.height) + " '" + palette + "' '" + pcx + "'"),
              0);
    Bytes file = ReadFileBytes(pcx);
    // Pillow pads odd widths to an even line, so these files test the pad.
    ASSERT_GE(file.size(), 128u);
    EXPECT_EQ(Get16(file, 66), s.width + s.width % 2) << name;

    HeadlessReset();
    HeadlessQueueFile(pcx.c_str());
    ConvertPcxToSprite();
    std::string zlf = dir / (name + ".ZLF");
    EXPECT_EQ(HeadlessLogLines(), (Lines{"Opening " + pcx, "ZARN Sprite saved as '" + zlf + "'",
                                         "Conversion done", " "}));
    // Back to a picture through the sprite-to-PCX command and Pillow's eyes.
    HeadlessReset();
    HeadlessQueueFile(zlf.c_str());
    HeadlessQueueOverwrite(1);
    ConvertSpriteToPcx();
    EXPECT_EQ(Check(dir / (name + ".PCX"), pixels, s.width, s.height), 0) << name;
  }
}
