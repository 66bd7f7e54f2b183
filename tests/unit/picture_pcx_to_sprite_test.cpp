// The PCX-to-sprite command through the headless shell: reading PCX files
// as the format defines them, the column encoder, and every refusal.
#include <random>

#include "commands/commands.h"
#include "menu/menu_rows.h"
#include "commands/convert.h"
#include "picture_testutil.h"

class PcxToSprite : public PictureTest {
 protected:
  void Name(const std::string& name) { input = dir / name; }
  Lines Run(const Bytes& pcx, const std::string& name = "pic.pcx") {
    Name(name);
    WriteFileBytes(input, pcx);
    HeadlessQueueFile(input.c_str());
    ConvertPcxToSprite();
    log = HeadlessLogLines();
    return log;
  }
  std::string Output() const { return input.substr(0, input.rfind('.')) + ".ZLF"; }
  Lines Opening() const { return {"Opening " + input}; }
  Lines Saved() const {
    return {"Opening " + input, "ZARN Sprite saved as '" + Output() + "'", "Conversion done", " "};
  }
  Lines With(const std::string& last) const { return {"Opening " + input, last}; }
  // The picture that the sprite written by the command decodes into, with
  // index 1 where no post covers a pixel.
  Bytes SpritePicture(int* width = 0, int* height = 0) const {
    Bytes lump = ReadFileBytes(Output());
    int w = (int)Get16(lump, 2), h = (int)Get16(lump, 4);
    if (width) *width = w;
    if (height) *height = h;
    Bytes picture((size_t)w * (size_t)h, 1);
    for (int x = 0; x < w; x++) {
      size_t at = Get16(lump, 10 + 2 * (size_t)x);
      while (lump.at(at) != 0xFF) {
        unsigned row = lump.at(at), length = lump.at(at + 1);
        for (unsigned k = 0; k < length; k++) picture.at((row + k) * (size_t)w + x) = lump.at(at + 2 + k);
        at += 2 + length;
      }
    }
    return picture;
  }
  std::string input;
  Lines log;
};

TEST_F(PcxToSprite, ThreeByTwoGivesTheTwentySevenBytes) {
  Run(SimplePcx(3, 2, {5, 1, 7, 1, 1, 9}));
  EXPECT_EQ(log, Saved());
  Bytes expected = {0x80, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                    0x14, 0x00, 0x15, 0x00, 0x00, 0x01, 0x05, 0xFF, 0xFF, 0x00, 0x02, 0x07,
                    0x09, 0xFF, 0x00};
  EXPECT_EQ(ReadFileBytes(Output()), expected);
  ASSERT_EQ(HeadlessShownHeaders().size(), 1u);
  EXPECT_EQ(HeadlessShownHeaders()[0], (Lines{"128", "3", "2", "0", "0", "16"}));
}

TEST_F(PcxToSprite, DialogEditsLandInTheHeader) {
  HeaderAnswer answer = {0, "-3", "32768", "12abc"};
  HeadlessQueueHeader(answer);
  Run(SimplePcx(3, 2, {5, 1, 7, 1, 1, 9}));
  EXPECT_EQ(log, Saved());
  Bytes lump = ReadFileBytes(Output());
  ASSERT_EQ(lump.size(), 27u);
  EXPECT_EQ(Bytes(lump.begin(), lump.begin() + 12),
            (Bytes{0xFD, 0xFF, 3, 0, 2, 0, 0x00, 0x80, 12, 0, 0x10, 0}));
}

TEST_F(PcxToSprite, ColumnShapes) {
  // All transparent: 10 + 3 x width bytes, the file one longer.
  Run(SimplePcx(5, 4, Bytes(20, 1)), "clear.pcx");
  Bytes lump = ReadFileBytes(Output());
  ASSERT_EQ(lump.size(), 10u + 3 * 5 + 1);
  for (int x = 0; x < 5; x++) {
    EXPECT_EQ(Get16(lump, 10 + 2 * x), 20u + x);
    EXPECT_EQ(lump[20 + x], 0xFF);
  }
  EXPECT_EQ(lump.back(), 0);
  // No transparent pixel: one post a column.
  HeadlessReset();
  Run(SimplePcx(1, 4, {0, 2, 0xC0, 0xFF}), "solid.pcx");
  EXPECT_EQ(ReadFileBytes(Output()), (Bytes{0x80, 0, 1, 0, 4, 0, 0, 0, 0, 0, 12, 0, 0, 4, 0, 2,
                                            0xC0, 0xFF, 0xFF, 0}));
  // Posts split by transparent rows.
  HeadlessReset();
  Run(SimplePcx(1, 6, {1, 3, 4, 1, 1, 5}), "gaps.pcx");
  EXPECT_EQ(ReadFileBytes(Output()),
            (Bytes{0x80, 0, 1, 0, 6, 0, 0, 0, 0, 0, 12, 0, 1, 2, 3, 4, 5, 1, 5, 0xFF, 0}));
}

struct PcxDecodeCase {
  const char* name;
  unsigned width, height, bytesperline;
  Bytes encoded;
  Bytes picture;
};

// (A file that ends before its last pixel: CutShortInItsHeaderOrRowsIsRefused.)
TEST_F(PcxToSprite, ReadsLinesAsTheFormatDefinesThem) {
  const PcxDecodeCase cases[] = {
      {"pad byte dropped", 3, 2, 4, {5, 6, 7, 0, 8, 9, 10, 0}, {5, 6, 7, 8, 9, 10}},
      {"index 0 at a line start kept", 2, 3, 2, {5, 6, 0, 7, 0, 0}, {5, 6, 0, 7, 0, 0}},
      {"run over last pixel and pad", 3, 2, 4, {0xC4, 5, 0, 8, 9, 0}, {5, 5, 5, 0, 8, 9}},
      {"run across lines", 2, 3, 2, {0xC3, 4, 0, 0, 0}, {4, 4, 4, 0, 0, 0}},
      {"count-0 run stores nothing", 2, 1, 2, {0xC0, 0x55, 7, 8}, {7, 8}},
      {"bytes per line below width", 3, 2, 1, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
      {"run cut at the last pixel", 2, 1, 2, {0xFF, 9}, {9, 9}},
  };
  for (const PcxDecodeCase& c : cases) {
    HeadlessReset();
    PcxHeaderFields f;
    f.xmax = c.width - 1;
    f.ymax = c.height - 1;
    f.bytesperline = c.bytesperline;
    Bytes file = PcxHeader(f);
    file.insert(file.end(), c.encoded.begin(), c.encoded.end());
    file.push_back(0x0C);
    file.insert(file.end(), kGamePaletteData, kGamePaletteData + 768);
    Run(file, "case.pcx");
    EXPECT_EQ(log, Saved()) << c.name;
    EXPECT_EQ(SpritePicture(), c.picture) << c.name;
    DeletePath(Output().c_str());
  }
}

TEST_F(PcxToSprite, WindowFieldsGiveTheSize) {
  // Xmin 10 to Xmax 19 is 10 columns; Ymin 5 to Ymax 6 is 2 rows.
  PcxHeaderFields f;
  f.xmin = 10;
  f.xmax = 19;
  f.ymin = 5;
  f.ymax = 6;
  f.bytesperline = 10;
  Bytes pixels;
  for (int i = 0; i < 20; i++) pixels.push_back((unsigned char)(i + 2));
  Run(PcxFile(f, LiteralRuns(pixels)));
  EXPECT_EQ(log, Saved());
  int w = 0, h = 0;
  EXPECT_EQ(SpritePicture(&w, &h), pixels);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 2);
}

TEST_F(PcxToSprite, RefusesWhatIsNotAnEightBitPicture) {
  struct Case {
    const char* name;
    PcxHeaderFields fields;
    const char* line;
  };
  PcxHeaderFields ok;
  ok.xmax = 1;
  ok.ymax = 1;
  ok.bytesperline = 2;
  Case cases[] = {{"manufacturer", ok, "Source is not a PCX picture!"},
                  {"4 bits", ok, "Source is not an 8-bit PCX picture!"},
                  {"3 planes", ok, "Source is not an 8-bit PCX picture!"},
                  {"xmax below xmin", ok, "Source is not an 8-bit PCX picture!"},
                  {"ymax below ymin", ok, "Source is not an 8-bit PCX picture!"}};
  cases[0].fields.manufacturer = 11;
  cases[1].fields.bitsperpixel = 4;
  cases[2].fields.planes = 3;
  cases[3].fields.xmin = 2;
  cases[4].fields.ymin = 2;
  for (const Case& c : cases) {
    HeadlessReset();
    Name("bad.pcx");
    Run(PcxFile(c.fields, LiteralRuns({1, 2, 3, 4})), "bad.pcx");
    EXPECT_EQ(log, With(c.line)) << c.name;
    EXPECT_FALSE(FileExists(Output())) << c.name;
    EXPECT_EQ(HeadlessShownHeaders().size(), 0u) << c.name;
  }
  HeadlessReset();
  Name("empty.pcx");
  Run(Bytes{}, "empty.pcx");
  EXPECT_EQ(log, With("Source is not a PCX picture!"));
}

// A PCX cut at each of its parts. Cut in its header or its rows it is no
// picture: one line and the place where it ends, no dialog, nothing
// written. Cut in its palette, which is never read, its rows are whole and
// it converts as the whole file does.
TEST_F(PcxToSprite, CutShortInItsHeaderOrRowsIsRefused) {
  // 3 x 2 in lines of 4 (one pad byte): a literal, a run of 2, the pad;
  // then a run of 3 and the pad.
  PcxHeaderFields f;
  f.xmax = 2;
  f.ymax = 1;
  f.bytesperline = 4;
  const Bytes whole = PcxFile(f, {0x05, 0xC2, 0x07, 0x00, 0xC3, 0x09, 0x00});
  const size_t rows = 128 + 7;  // where the palette's mark stands
  Run(whole, "whole.pcx");
  ASSERT_EQ(log, Saved());
  const Bytes sprite = ReadFileBytes(Output());
  struct Case {
    size_t size;
    const char* cause;  // "" where the rows are whole
  } cases[] = {
      {1, "it ends after byte 1, within its 128-byte header, before any row"},
      {40, "it ends after byte 40, within its 128-byte header, before any row"},
      {127, "it ends after byte 127, within its 128-byte header, before any row"},
      {128, "its data ends after byte 128, in row 1 of its 2 rows"},
      {130, "its data ends after byte 130, in row 1 of its 2 rows"},  // a run without its value
      {131, "its data ends after byte 131, in row 1 of its 2 rows"},  // the pad is missing
      {132, "its data ends after byte 132, in row 2 of its 2 rows"},
      {133, "its data ends after byte 133, in row 2 of its 2 rows"},  // the last run's value
      {rows, ""},                                                     // no pad after the last row
      {rows + 1, ""},
      {rows + 1 + 300, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes");
    HeadlessReset();
    Run(Bytes(whole.begin(), whole.begin() + (long)c.size), "cut.pcx");
    if (*c.cause) {
      EXPECT_EQ(log, With("Source PCX picture is cut short!"));
      EXPECT_EQ(HeadlessCauses(), Lines{input + ": " + c.cause});
      EXPECT_EQ(HeadlessShownHeaders().size(), 0u);
      EXPECT_FALSE(FileExists(Output()));
    } else {
      EXPECT_EQ(log, Saved());
      EXPECT_EQ(ReadFileBytes(Output()), sprite);
      DeletePath(Output().c_str());
    }
  }
}

TEST_F(PcxToSprite, RefusesPicturesASpriteCannotHold) {
  struct Case {
    unsigned width, height;
    unsigned char pixel;
    bool fits;
  };
  // Height 255 at most; the last column's data must begin below 65536:
  // 253 full columns of 255 rows end their table at 65532, 254 at 65792;
  // 21842 transparent columns start the last at 65535, 21843 at 65538.
  const Case cases[] = {{4, 255, 7, true},       {4, 256, 7, false},   {1, 65535, 7, false},
                        {253, 255, 7, true},     {254, 255, 7, false}, {21842, 1, 1, true},
                        {21843, 1, 1, false},    {65535, 1, 1, false}};
  for (const Case& c : cases) {
    HeadlessReset();
    PcxHeaderFields f;
    f.xmax = c.width - 1;
    f.ymax = c.height - 1;
    f.bytesperline = c.width;
    // Every line one run of at most 63 pixels after another.
    Bytes encoded;
    for (unsigned y = 0; y < c.height; y++) {
      for (unsigned left = c.width; left > 0;) {
        unsigned run = left < 63 ? left : 63;
        encoded.push_back((unsigned char)(0xC0 + run));
        encoded.push_back(c.pixel);
        left -= run;
      }
    }
    Name("big.pcx");
    Lines lines = Run(PcxFile(f, encoded), "big.pcx");
    std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
    if (c.fits) {
      EXPECT_EQ(lines, Saved()) << size;
      EXPECT_EQ(SpritePicture(), Bytes((size_t)c.width * c.height, c.pixel)) << size;
    } else {
      EXPECT_EQ(lines, With("Picture too large for a ZARN sprite!")) << size;
      EXPECT_FALSE(FileExists(Output())) << size;
      EXPECT_EQ(HeadlessShownHeaders().size(), 0u) << size;
    }
    DeletePath(Output().c_str());
  }
}

TEST_F(PcxToSprite, CancelAndNoWriteNothing) {
  Bytes pcx = SimplePcx(3, 2, {5, 1, 7, 1, 1, 9});
  HeaderAnswer cancel = {1, 0, 0, 0};
  HeadlessQueueHeader(cancel);
  Name("pic.pcx");
  Run(pcx);
  EXPECT_EQ(log, With("Conversion aborted"));
  EXPECT_FALSE(FileExists(Output()));

  HeadlessReset();
  WriteFileText(Output(), "keep me");
  HeadlessQueueOverwrite(0);
  Run(pcx);
  EXPECT_EQ(log, With("Conversion aborted"));
  EXPECT_EQ(ReadFileText(Output()), "keep me");
  EXPECT_EQ(HeadlessQuestions(),
            Lines{"File '" + Output() + "' allready exists, overwrite?      "});

  HeadlessReset();
  HeadlessQueueOverwrite(1);
  Run(pcx);
  EXPECT_EQ(log, Saved());
  EXPECT_EQ(ReadFileBytes(Output()).size(), 27u);
}

TEST_F(PcxToSprite, FailedOutputIsNotReportedAsSuccess) {
  Bytes pcx = SimplePcx(3, 2, {5, 1, 7, 1, 1, 9});
  Name("pic.pcx");
  mkdir(Output().c_str(), 0700);
  HeadlessQueueOverwrite(1);
  Run(pcx);
  EXPECT_EQ(log, (Lines{"Opening " + input, "Error SafeOpenWrite!", "File write failure!",
                             "Conversion aborted"}));

  // A lump of 51011 bytes is two pieces: the first cut short, the second
  // not written at all.
  HeadlessReset();
  Bytes pixels(200 * 250);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (unsigned char)(2 + i % 200);
  // A lump file there already, replaced after a Yes, stays byte for byte,
  // and nothing is left beside it.
  Name("large.pcx");
  Bytes old = {'o', 'l', 'd', 0, 0xFF};
  WriteFileBytes(Output(), old);
  HeadlessQueueOverwrite(1);
  FileIoFailWritesAfter(32767);
  Run(SimplePcx(200, 250, pixels), "large.pcx");
  EXPECT_EQ(log,
            (Lines{"Opening " + input, "File write failure!", "File write failure!",
                   "Conversion aborted"}));
  EXPECT_EQ(ReadFileBytes(Output()), old);
  EXPECT_FALSE(FileExists(Output() + ".zarn-part"));
}

TEST_F(PcxToSprite, AllocationFailures) {
  Bytes pcx = SimplePcx(3, 2, {5, 1, 7, 1, 1, 9});
  for (int after : {0, 1}) {
    HeadlessReset();
    PictureFailAllocsAfter(after);
    Name("pic.pcx");
    Run(pcx);
    EXPECT_EQ(log, With("PCX mem alloc error")) << after;
    EXPECT_FALSE(FileExists(Output()));
    EXPECT_EQ(HeadlessShownHeaders().size(), 0u);
  }
}

// A lump of 4095 bytes with one zero byte after it would be a file of 4096,
// which is taken for a wall: it gets two, and stays a sprite.
TEST_F(PcxToSprite, ASpriteFileIsNeverAWallsSize) {
  Bytes pixels(43 * 90, 7);
  Run(SimplePcx(43, 90, pixels), "tall.pcx");
  Bytes file = ReadFileBytes(Output());
  ASSERT_EQ(file.size(), 4097u);
  EXPECT_EQ(file[4095], 0);
  EXPECT_EQ(file[4096], 0);
  EXPECT_EQ(SpritePicture(), pixels);

  HeadlessReset();
  HeadlessQueueFile(Output().c_str());
  ConvertSpriteToPcx();
  Lines back = HeadlessLogLines();
  EXPECT_EQ(Lines(back.begin() + 5, back.begin() + 8),
            (Lines{"Sprite->width = 43 pixels", "Sprite->height = 90 pixels", "Converting....."}));

  // Every other size keeps its one zero byte.
  const size_t sizes[][2] = {{13, 14}, {4094, 4095}, {4095, 4097}, {4096, 4097}, {4097, 4098}};
  for (const auto& s : sizes) EXPECT_EQ(SpriteFileSize(s[0]), s[1]) << s[0];
}

// The output's name cannot be built from a folder part of 256 characters:
// the creation fails before anything is written.
TEST_F(PcxToSprite, AnUnbuildableOutputNameSaysSoBeforeTheAbort) {
  std::string folder = MakeFolderOf255(dir);
  input = folder + "/p";  // 257 characters, within what the dialog gives
  WriteFileBytes(input, SimplePcx(3, 2, {5, 1, 7, 1, 1, 9}));
  HeadlessQueueFile(input.c_str());
  ConvertPcxToSprite();
  EXPECT_EQ(HeadlessLogLines(), (Lines{"Opening " + input, "Error SafeOpenWrite!", "Conversion aborted"}));
  EXPECT_EQ(FolderNames(folder), Lines{"p"});
}

TEST_F(PcxToSprite, UnopenableAndUnchosenFiles) {
  // A folder exists but cannot be opened for update.
  Name("folder.pcx");
  mkdir(input.c_str(), 0700);
  HeadlessQueueFile(input.c_str());
  ConvertPcxToSprite();
  EXPECT_EQ(HeadlessLogLines(), With("Opening of PCX file failed!"));
  HeadlessReset();
  HeadlessQueueFile(0);
  ConvertPcxToSprite();
  EXPECT_EQ(HeadlessLogLines(), Lines{});
}

TEST_F(PcxToSprite, PictureToSpriteAndBackIsTheSamePicture) {
  std::mt19937 random(4);
  const unsigned width = 37, height = 23;
  Bytes pixels(width * height);
  for (unsigned char& p : pixels) {
    unsigned r = random() % 8;
    // Plenty of transparent pixels, zeros (also at line starts) and values
    // that need a count byte.
    p = (unsigned char)(r < 3 ? 1 : r < 5 ? 0 : r == 5 ? 0xC0 + random() % 64 : random() % 256);
  }
  for (unsigned y = 0; y < height; y++) pixels[y * width] = (unsigned char)(y % 2 ? 0 : 1);
  Run(SimplePcx(width, height, pixels), "start.pcx");
  EXPECT_EQ(log, Saved());
  Bytes lump = ReadFileBytes(Output());

  // The sprite back to PCX: every pixel as it was, 1 where it was
  // transparent.
  HeadlessReset();
  std::string sprite = dir / "start.ZLF";
  HeadlessQueueFile(sprite.c_str());
  ConvertSpriteToPcx();
  std::string pcxpath = dir / "start.PCX";
  DecodedPcx back = DecodeTestPcx(ReadFileBytes(pcxpath));
  EXPECT_EQ(back.width, width);
  EXPECT_EQ(back.height, height);
  EXPECT_EQ(back.pixels, pixels);

  // The tool's own PCX file read back gives the same sprite.
  HeadlessReset();
  HeadlessQueueFile(pcxpath.c_str());
  HeadlessQueueOverwrite(1);
  ConvertPcxToSprite();
  EXPECT_EQ(ReadFileBytes(sprite), lump);
}
