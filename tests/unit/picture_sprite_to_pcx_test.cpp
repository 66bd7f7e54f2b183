// The sprite-to-PCX command through the headless shell, and the sprite
// decoding it relies on.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "commands/commands.h"
#include "menu/menu_rows.h"
#include "commands/convert.h"
#include "formats/sprite.h"
#include "picture_testutil.h"

class SpriteToPcx : public PictureTest {
 protected:
  // Runs the command on a lump file holding lump; gives the log lines.
  Lines Run(const Bytes& lump, const std::string& name = "ghost.zlf") {
    Name(name);
    WriteFileBytes(input, lump);
    HeadlessQueueFile(input.c_str());
    ConvertSpriteToPcx();
    return HeadlessLogLines();
  }
  // Names the input before a test builds the lines it expects.
  void Name(const std::string& name) { input = dir / name; }
  std::string Output() const { return input.substr(0, input.rfind('.')) + ".PCX"; }
  Lines ReadLines(long size) const {
    return {"Opening " + input, "FileLength = " + std::to_string(size) + " bytes",
            "Bytes read = " + std::to_string(size) + " bytes", "Zarn sprite read succesfully in",
            " "};
  }
  Lines SpriteLines(long size, int width, int height) const {
    Lines l = ReadLines(size);
    l.push_back("Sprite->width = " + std::to_string(width) + " pixels");
    l.push_back("Sprite->height = " + std::to_string(height) + " pixels");
    return l;
  }
  Lines Saved(Lines l) const {
    l.push_back("PCX saved as '" + Output() + "'");
    l.push_back("Conversion done");
    l.push_back(" ");
    return l;
  }
  std::string input;
};

// A 3 x 4 sprite: column 0 a post at rows 1-2, column 1 empty, column 2 two
// posts given bottom first.
static Bytes SmallSprite() {
  return SpriteLump(7, 3, 4, -2, 5,
                    {{1, 2, 0x20, 0x21, 0xFF}, {0xFF}, {3, 1, 0x40, 0, 1, 0x30, 0xFF}});
}

TEST_F(SpriteToPcx, ConvertsASpriteWithTransparentIndexOne) {
  Bytes lump = SmallSprite();
  Name("ghost.zlf");
  Lines lines = SpriteLines((long)lump.size(), 3, 4);
  lines.push_back("Converting.....");
  EXPECT_EQ(Run(lump), Saved(lines));
  DecodedPcx pcx = DecodeTestPcx(ReadFileBytes(Output()));
  EXPECT_EQ(pcx.width, 3u);
  EXPECT_EQ(pcx.height, 4u);
  EXPECT_EQ(pcx.bytesperline, 3u);
  Bytes expected = {1, 1, 0x30, 0x20, 1, 1, 0x21, 1, 1, 1, 1, 0x40};
  EXPECT_EQ(pcx.pixels, expected);
  EXPECT_EQ(pcx.palette, Bytes(kGamePaletteData, kGamePaletteData + 768));
  // The dialog saw the header's six values; the buffers are gone.
  ASSERT_EQ(HeadlessShownHeaders().size(), 1u);
  EXPECT_EQ(HeadlessShownHeaders()[0], (Lines{"7", "3", "4", "-2", "5", "16"}));
  EXPECT_EQ(SpriteConversionHoldsBuffers(), 0);
}

// A sprite that paints colour index 1 converts as it always has; that the
// PCX shows those pixels as transparent is a notice, not a cause: the run
// did not fail.
TEST_F(SpriteToPcx, PixelsOfIndexOneAreANoticeNotAFailure) {
  Bytes lump = SpriteLump(7, 2, 2, 0, 0, {{0, 2, 0x01, 0x05, 0xFF}, {0, 1, 0x01, 0xFF}});
  Name("one.zlf");
  Lines lines = SpriteLines((long)lump.size(), 2, 2);
  lines.push_back("Converting.....");
  EXPECT_EQ(Run(lump, "one.zlf"), Saved(lines));
  EXPECT_EQ(HeadlessCauses(), Lines{});
  EXPECT_EQ(HeadlessNotices(),
            Lines{input + ": 2 pixels have colour index 1, which the PCX picture shows as "
                          "transparent (pcx2sprite leaves them out of the sprite)"});
}

TEST_F(SpriteToPcx, HeaderEditsDoNotReachThePicture) {
  Bytes lump = SmallSprite();
  Run(lump, "a.zlf");
  Bytes plain = ReadFileBytes(Output());
  HeadlessReset();
  HeaderAnswer answer = {0, "99", "-40", "1000"};
  HeadlessQueueHeader(answer);
  HeadlessQueueOverwrite(1);
  Run(lump, "a.zlf");
  EXPECT_EQ(ReadFileBytes(Output()), plain);
}

TEST_F(SpriteToPcx, WallsAreTakenBySizeAlone) {
  // The same leading bytes form a plausible 2 x 2 sprite header.
  for (size_t size : {4095u, 4096u, 4097u}) {
    HeadlessReset();
    Bytes lump = SpriteLump(0, 2, 2, 0, 0, {{0, 2, 5, 6, 0xFF}, {0xFF}});
    while (lump.size() < size) lump.push_back((unsigned char)(lump.size() % 251));
    std::string name = "w" + std::to_string(size) + ".zlf";
    Lines lines = Run(lump, name);
    DecodedPcx pcx = DecodeTestPcx(ReadFileBytes(Output()));
    if (size == 4096) {
      Lines expected = ReadLines(4096);
      expected.push_back("Warning: Wall type assumed");
      EXPECT_EQ(lines, Saved(expected));
      EXPECT_EQ(pcx.width, 64u);
      EXPECT_EQ(pcx.height, 64u);
      // Byte i is column i mod 64 of row i div 64, unchanged, 1 included.
      EXPECT_EQ(pcx.pixels, lump);
    } else {
      Lines expected = SpriteLines((long)size, 2, 2);
      expected.push_back("Converting.....");
      EXPECT_EQ(lines, Saved(expected)) << size;
      EXPECT_EQ(pcx.pixels, (Bytes{5, 1, 6, 1})) << size;
    }
  }
}

// A wall has no header: the dialog shows its first 12 bytes as one, and the
// values typed there, every field the dialog stores, change no pixel.
TEST_F(SpriteToPcx, WallTopRowAndDialogEditsChangeNoPixel) {
  Bytes wall(4096, 1);
  for (int i = 0; i < 64; i++) wall[i] = (unsigned char)i;
  const HeaderAnswer answers[] = {{0, "770", 0, 0}, {0, "-1", "32767", "12abc"}, {0, 0, 0, 0}};
  Name("ghost.zlf");
  for (const HeaderAnswer& answer : answers) {
    HeadlessReset();
    DeletePath(Output().c_str());
    HeadlessQueueHeader(answer);
    Run(wall);
    ASSERT_EQ(HeadlessShownHeaders().size(), 1u);
    EXPECT_EQ(HeadlessShownHeaders()[0], (Lines{"256", "770", "1284", "1798", "2312", "2826"}));
    DecodedPcx pcx = DecodeTestPcx(ReadFileBytes(Output()));
    EXPECT_EQ(pcx.pixels, wall) << (answer.origsize ? answer.origsize : "unchanged");
  }
}

TEST_F(SpriteToPcx, SizeLimit) {
  // 300 x 399 is converted, 300 x 400 (120000 pixels) refused after the
  // width and height lines; columns all empty.
  std::vector<Bytes> columns(300, Bytes{0xFF});
  Bytes small = SpriteLump(0, 300, 399, 0, 0, columns);
  Name("small.zlf");
  Lines lines = SpriteLines((long)small.size(), 300, 399);
  lines.push_back("Converting.....");
  EXPECT_EQ(Run(small, "small.zlf"), Saved(lines));
  DecodedPcx pcx = DecodeTestPcx(ReadFileBytes(Output()));
  EXPECT_EQ(pcx.pixels, Bytes(300 * 399, 1));

  HeadlessReset();
  Bytes large = SpriteLump(0, 300, 400, 0, 0, columns);
  Name("large.zlf");
  lines = SpriteLines((long)large.size(), 300, 400);
  lines.push_back("Error in Sprite header size");
  EXPECT_EQ(Run(large, "large.zlf"), lines);
  EXPECT_FALSE(FileExists(Output()));
}

TEST_F(SpriteToPcx, WidthOrHeightBelowOneIsRefused) {
  struct Case {
    int width, height;
  };
  // 0xFFFF reads as -1; two negative sizes would give a positive product.
  const Case cases[] = {{0, 5}, {5, 0}, {-1, 5}, {5, -1}, {-300, -300}};
  for (const Case& c : cases) {
    HeadlessReset();
    Bytes lump = SpriteLump(0, 0, 0, 0, 0, {});
    lump[2] = (unsigned char)(c.width & 0xFF);
    lump[3] = (unsigned char)((c.width >> 8) & 0xFF);
    lump[4] = (unsigned char)(c.height & 0xFF);
    lump[5] = (unsigned char)((c.height >> 8) & 0xFF);
    lump.insert(lump.end(), 20, 0xFF);
    Name("bad.zlf");
    Lines lines = SpriteLines((long)lump.size(), c.width, c.height);
    lines.push_back("Error in Sprite header size");
    EXPECT_EQ(Run(lump, "bad.zlf"), lines) << c.width << " x " << c.height;
    EXPECT_FALSE(FileExists(Output()));
  }
}

TEST_F(SpriteToPcx, CancelAndNoWriteNothing) {
  Bytes lump = SmallSprite();
  HeaderAnswer cancel = {1, 0, 0, 0};
  HeadlessQueueHeader(cancel);
  Name("ghost.zlf");
  Lines lines = ReadLines((long)lump.size());
  lines.push_back("Conversion aborted");
  EXPECT_EQ(Run(lump), lines);
  EXPECT_FALSE(FileExists(Output()));

  HeadlessReset();
  WriteFileText(Output(), "keep me");
  HeadlessQueueOverwrite(0);
  lines = SpriteLines((long)lump.size(), 3, 4);
  lines.push_back("Converting.....");
  lines.push_back("Conversion aborted");
  EXPECT_EQ(Run(lump), lines);
  EXPECT_EQ(ReadFileText(Output()), "keep me");
  EXPECT_EQ(HeadlessQuestions(),
            Lines{"File '" + Output() + "' allready exists, overwrite?      "});

  HeadlessReset();
  HeadlessQueueOverwrite(1);
  Run(lump);
  EXPECT_EQ(ReadFileBytes(Output()).size(), 128u + 12 + 769);
}

TEST_F(SpriteToPcx, FailedOutputIsNotReportedAsSuccess) {
  Bytes lump = SmallSprite();
  // The output name is taken by a folder: it exists, the user says Yes, and
  // it cannot be created.
  input = dir / "ghost.zlf";
  mkdir(Output().c_str(), 0700);
  HeadlessQueueOverwrite(1);
  Lines lines = SpriteLines((long)lump.size(), 3, 4);
  lines.push_back("Converting.....");
  lines.push_back("Error SafeOpenWrite!");
  for (int i = 0; i < 5; i++) lines.push_back("File write failure!");
  lines.push_back("Conversion aborted");
  EXPECT_EQ(Run(lump), lines);

  // A PCX there already, replaced after a Yes: a disk that fills part way
  // leaves it byte for byte, and nothing beside it.
  HeadlessReset();
  Name("other.zlf");
  Bytes old = {'o', 'l', 'd', 0, 0xFF};
  WriteFileBytes(Output(), old);
  HeadlessQueueOverwrite(1);
  FileIoFailWritesAfter(128);
  lines = SpriteLines((long)lump.size(), 3, 4);
  lines.push_back("Converting.....");
  for (int i = 0; i < 3; i++) lines.push_back("File write failure!");
  lines.push_back("Conversion aborted");
  EXPECT_EQ(Run(lump, "other.zlf"), lines);
  EXPECT_EQ(HeadlessQuestions().size(), 1u);
  EXPECT_EQ(ReadFileBytes(Output()), old);
  EXPECT_FALSE(FileExists(Output() + ".zarn-part"));
}

TEST_F(SpriteToPcx, AllocationFailures) {
  Bytes lump = SmallSprite();
  PictureFailAllocsAfter(0);
  Lines lines = {"Opening " + (dir / "ghost.zlf"),
                 "FileLength = " + std::to_string(lump.size()) + " bytes",
                 "ZarnSpriteMemptr mem alloc error"};
  EXPECT_EQ(Run(lump), lines);

  HeadlessReset();
  PictureFailAllocsAfter(1);
  lines = SpriteLines((long)lump.size(), 3, 4);
  lines.push_back("ZarnPCXptr mem alloc error");
  EXPECT_EQ(Run(lump), lines);

  HeadlessReset();
  PictureFailAllocsAfter(1);
  lines = ReadLines(4096);
  lines.push_back("Warning: Wall type assumed");
  lines.push_back("ZarnPCXptr mem alloc error");
  EXPECT_EQ(Run(Bytes(4096, 3)), lines);
  EXPECT_FALSE(FileExists(Output()));
  EXPECT_EQ(SpriteConversionHoldsBuffers(), 0);
}

// Every "Conversion aborted" that follows a failure says what failed first.
TEST_F(SpriteToPcx, AnAbortAfterAFailureSaysWhy) {
  Bytes lump = SmallSprite();
  // The PCX writer cannot have its buffer: the third allocation.
  PictureFailAllocsAfter(2);
  Name("ghost.zlf");
  Lines lines = SpriteLines((long)lump.size(), 3, 4);
  lines.insert(lines.end(), {"Converting.....", "ZarnPCXptr mem alloc error", "Conversion aborted"});
  EXPECT_EQ(Run(lump), lines);
  EXPECT_FALSE(FileExists(Output()));
  EXPECT_EQ(HeadlessCauses(), Lines{Output() + ": not enough memory to encode a picture of 3 x 4; "
                                    "nothing was written"});

  // The output's name cannot be built from a folder part of 256 characters.
  HeadlessReset();
  PictureFailAllocsAfter(-1);
  std::string folder = MakeFolderOf255(dir);
  input = folder + "/g";  // 257 characters, within what the dialog gives
  WriteFileBytes(input, lump);
  HeadlessQueueFile(input.c_str());
  ConvertSpriteToPcx();
  lines = SpriteLines((long)lump.size(), 3, 4);
  lines.insert(lines.end(), {"Converting.....", "Error SafeOpenWrite!", "Conversion aborted"});
  EXPECT_EQ(HeadlessLogLines(), lines);
  EXPECT_EQ(FolderNames(folder), Lines{"g"});
}

TEST_F(SpriteToPcx, UnopenableFileLogsOpeningFailedTwice) {
  // A socket exists but cannot be opened as a file, even by root.
  input = dir / "sock.zlf";
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  struct sockaddr_un addr;
  memset(&addr, 0, sizeof(addr));
  addr.sun_family = AF_UNIX;
  snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", input.c_str());
  ASSERT_EQ(bind(s, (struct sockaddr*)&addr, sizeof(addr)), 0);
  HeadlessReset(1);
  HeadlessQueueFile(input.c_str());
  ConvertSpriteToPcx();
  close(s);
  EXPECT_EQ(HeadlessLog(), (Lines{"Please select a task", "Opening " + input, "Opening failed",
                                  ">_", "Opening failed"}));
}

TEST_F(SpriteToPcx, NoFileChosenLogsNothing) {
  HeadlessQueueFile(0);
  ConvertSpriteToPcx();
  EXPECT_EQ(HeadlessLogLines(), Lines{});
  EXPECT_EQ(HeadlessShownHeaders().size(), 0u);
}

TEST_F(SpriteToPcx, InputWithoutExtensionGainsPcx) {
  Bytes lump = SmallSprite();
  input = dir / "plain";
  WriteFileBytes(input, lump);
  HeadlessQueueFile(input.c_str());
  ConvertSpriteToPcx();
  EXPECT_TRUE(FileExists(dir / "plain.PCX"));
}

TEST_F(SpriteToPcx, DamagedSpritesStayInsideTheirBuffers) {
  // Column 0 has a post running below the bottom row, column 2 an offset
  // far past the end, column 3 a post of 200 pixels that the lump's end cuts
  // off, with no closing 0xFF (the ASan build checks every read and write).
  Bytes lump = SpriteLump(0, 4, 3, 0, 0, {{1, 5, 9, 9, 9, 9, 9, 0xFF}, {0, 1, 7}, {0xFF}, {}});
  lump[14] = 0xFF;
  lump[15] = 0xFF;
  lump.push_back(0);
  lump.push_back(200);
  lump.push_back(4);
  Name("ghost.zlf");
  Lines lines = SpriteLines((long)lump.size(), 4, 3);
  lines.push_back("Converting.....");
  EXPECT_EQ(Run(lump), Saved(lines));
  DecodedPcx pcx = DecodeTestPcx(ReadFileBytes(Output()));
  EXPECT_EQ(pcx.pixels, (Bytes{1, 7, 1, 4, 9, 1, 1, 1, 9, 1, 1, 1}));
}

struct SpriteDecodeCase {
  const char* name;
  std::vector<Bytes> columns;
  int height;
  Bytes picture;
};

TEST(DecodeSprite, PaintsPostsInColumnOrder) {
  const SpriteDecodeCase cases[] = {
      {"length 0 goes on", {{0, 0, 1, 1, 5, 0xFF}}, 2, {9, 5}},
      {"empty column", {{0xFF}}, 2, {9, 9}},
      {"decreasing rows", {{2, 1, 7, 0, 1, 6, 0xFF}}, 3, {6, 9, 7}},
      {"later post wins", {{0, 2, 1, 2, 1, 1, 3, 0xFF}}, 2, {1, 3}},
      {"rows 10 to 12", {{10, 3, 4, 5, 6, 0xFF}}, 14,
       {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 4, 5, 6, 9}},
      {"below the bottom dropped", {{1, 3, 4, 5, 6, 0xFF}}, 2, {9, 4}},
      {"start row past the bottom", {{200, 2, 4, 5, 0, 1, 8, 0xFF}}, 2, {8, 9}},
  };
  for (const SpriteDecodeCase& c : cases) {
    Bytes lump = SpriteLump(0, 1, c.height, 0, 0, c.columns);
    Bytes picture((size_t)c.height, 9);
    DecodeSprite(lump.data(), lump.size(), picture.data(), 1, c.height);
    EXPECT_EQ(picture, c.picture) << c.name;
  }
}

TEST(DecodeSprite, SharedOffsetsDecodeAlikeAndTruncationStops) {
  Bytes lump = SpriteLump(0, 2, 2, 0, 0, {{0, 2, 3, 4, 0xFF}, {}});
  lump[12] = lump[10];  // column 1 shares column 0's data
  lump[13] = lump[11];
  Bytes picture(4, 9);
  DecodeSprite(lump.data(), lump.size(), picture.data(), 2, 2);
  EXPECT_EQ(picture, (Bytes{3, 3, 4, 4}));
  // Every cut of the lump decodes without reading past it (the ASan build
  // checks the reads) and paints only the pixels the cut still holds: none
  // until the post's first pixel (offset 16) is inside, then row 0, then
  // both rows.
  ASSERT_EQ(lump.size(), 19u);
  for (size_t cut = 0; cut <= lump.size(); cut++) {
    Bytes part(lump.begin(), lump.begin() + (long)cut);
    Bytes pic(4, 9);
    DecodeSprite(part.data(), part.size(), pic.data(), 2, 2);
    Bytes expected = cut <= 16 ? Bytes{9, 9, 9, 9} : cut == 17 ? Bytes{3, 3, 9, 9} : Bytes{3, 3, 4, 4};
    EXPECT_EQ(pic, expected) << "cut at " << cut;
  }
}
