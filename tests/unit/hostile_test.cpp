// Hostile files: damaged, truncated or lying inputs, each run through the
// real command as a user would meet it. Each case asserts the log lines the
// user reads and what lies on disk afterwards. An input that fuzzing finds
// joins them here, with a note on what it showed.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/commands.h"
#include "menu/menu_rows.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "platform/shell.h"
#include "failure_rule.h"
#include "testutil.h"
#include "commands/lump_view.h"

typedef std::vector<std::string> Lines;

namespace {

// Every file below folder, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  std::string cmd = "cd '" + folder + "' && find . -type f | sort";
  FILE* p = popen(cmd.c_str(), "r");
  char line[1024];
  while (p && fgets(line, sizeof(line), p)) {
    std::string s(line);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    files.push_back(s.substr(2));
  }
  if (p) pclose(p);
  return files;
}

// The PCX rows of a written file decoded back, for a picture of width x
// height (each row encoded on its own, as the writer does).
Bytes PcxPixels(const Bytes& file, int width, int height) {
  Bytes pixels;
  size_t pos = 128;
  for (int y = 0; y < height; y++) {
    int x = 0;
    while (x < width && pos < file.size()) {
      unsigned char c = file[pos++];
      int count = 1;
      if (c >= 0xC0) {
        count = c & 63;
        c = file[pos++];
      }
      for (int k = 0; k < count; k++, x++) pixels.push_back(c);
    }
  }
  return pixels;
}

Bytes SpriteHeader(int width, int height) { return ::SpriteHeader(128, width, height, 0, 0); }

Bytes PcxHeaderBytes(unsigned xmax, unsigned ymax) {
  Bytes b = {10, 5, 1, 8};
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, xmax);
  Put16(b, ymax);
  Put16(b, (xmax + 1) & 0xFFFF);
  Put16(b, (ymax + 1) & 0xFFFF);
  b.resize(65, 0);
  b.push_back(1);
  Put16(b, (xmax + 1) & 0xFFFF);
  b.resize(128, 0);
  return b;
}

// A WAD of the given directory entries (filepos, size, name) after the
// header and the lump bytes in data.
Bytes WadFile(const Bytes& data, const std::vector<RawEntry>& entries) {
  return BuildRawWad((int64_t)entries.size(), 12 + (int64_t)data.size(), entries, data);
}

int AnswerYes(const char*) { return 1; }

// Runs one command on the file at path with the header confirmed unchanged
// and overwriting allowed; gives the log without its prompt line.
Lines RunCommand(CommandResult (*command)(void), const std::string& path) {
  HeadlessReset(0);
  HeadlessOnOverwrite(AnswerYes);
  HeadlessQueueFile(path.c_str());
  CommandResult result = command();
  HeadlessOnOverwrite(0);
  Lines log = HeadlessLogLines();
  if (LogShowsFailure(log, path)) {
    EXPECT_EQ(result, COMMAND_FAILED) << path;
  }
  return log;
}

}  // namespace

TEST(HostileSprite, EveryColumnOffsetFFFFGivesAnAllTransparentPicture) {
  TempDir dir;
  Bytes lump = SpriteHeader(4, 4);
  for (int x = 0; x < 4; x++) Put16(lump, 0xFFFF);
  WriteFileBytes(dir / "lying.zlf", lump);
  Lines log = RunCommand(ConvertSpriteToPcx, dir / "lying.zlf");
  EXPECT_EQ(log, (Lines{"Opening " + (dir / "lying.zlf"), "FileLength = 18 bytes",
                        "Bytes read = 18 bytes", "Zarn sprite read succesfully in", " ",
                        "Sprite->width = 4 pixels", "Sprite->height = 4 pixels", "Converting.....",
                        "PCX saved as '" + (dir / "lying.PCX") + "'", "Conversion done", " "}));
  Bytes pcx = ReadFileBytes(dir / "lying.PCX");
  // Four rows of one run of four 1s each, then 0x0C and the palette.
  ASSERT_EQ(pcx.size(), 128u + 8 + 769);
  EXPECT_EQ(PcxPixels(pcx, 4, 4), Bytes(16, 1));
  EXPECT_EQ(FilesBelow(dir.path()), (std::vector<std::string>{"lying.PCX", "lying.zlf"}));
}

TEST(HostileSprite, ColumnWithoutItsClosingFFAtTheEndOfTheFile) {
  TempDir dir;
  // 2 x 4: column 0 is a post of two 3s at row 0, closed; column 1 a post of
  // three 4s from row 1, and the file ends right after its last pixel.
  Bytes lump = SpriteHeader(2, 4);
  Put16(lump, 14);
  Put16(lump, 19);
  for (unsigned char b : {0, 2, 3, 3, 0xFF, 1, 3, 4, 4, 4}) lump.push_back(b);
  WriteFileBytes(dir / "open.zlf", lump);
  Lines log = RunCommand(ConvertSpriteToPcx, dir / "open.zlf");
  ASSERT_EQ(log.size(), 11u);
  EXPECT_EQ(log[1], "FileLength = 24 bytes");
  EXPECT_EQ(log[8], "PCX saved as '" + (dir / "open.PCX") + "'");
  EXPECT_EQ(log[9], "Conversion done");
  EXPECT_EQ(PcxPixels(ReadFileBytes(dir / "open.PCX"), 2, 4),
            (Bytes{3, 1, 3, 4, 1, 4, 1, 4}));
}

TEST(HostilePcx, XmaxAndYmax65535IsRefusedWithNothingWritten) {
  TempDir dir;
  Bytes pcx = PcxHeaderBytes(65535, 65535);
  pcx.push_back(0xC1);
  pcx.push_back(5);
  WriteFileBytes(dir / "huge.pcx", pcx);
  Lines log = RunCommand(ConvertPcxToSprite, dir / "huge.pcx");
  EXPECT_EQ(log, (Lines{"Opening " + (dir / "huge.pcx"), "Picture too large for a ZARN sprite!"}));
  EXPECT_EQ(FilesBelow(dir.path()), (std::vector<std::string>{"huge.pcx"}));
}

// A file that ends right after its header has none of its pixels
// (PcxToSprite.CutShortInItsHeaderOrRowsIsRefused has every part cut).
TEST(HostilePcx, EndingRightAfterItsHeaderIsNoPicture) {
  TempDir dir;
  WriteFileBytes(dir / "cut.pcx", PcxHeaderBytes(2, 1));
  Lines log = RunCommand(ConvertPcxToSprite, dir / "cut.pcx");
  EXPECT_EQ(log, (Lines{"Opening " + (dir / "cut.pcx"), "Source PCX picture is cut short!"}));
  EXPECT_EQ(FilesBelow(dir.path()), (std::vector<std::string>{"cut.pcx"}));
}

TEST(HostileWad, NumlumpsTwoToThe31MinusOneIsRefusedBeforeAnythingIsMade) {
  TempDir dir;
  // One entry's worth of bytes, far from 2^31 - 1 of them.
  Bytes wad = Concat({WadHeaderBytes(0x7FFFFFFF, 12), WadDirEntry(12, 0, "")});
  WriteFileBytes(dir / "count.wad", wad);
  EXPECT_EQ(RunCommand(BreakWad, dir / "count.wad"),
            (Lines{"Splitting '" + (dir / "count.wad") + "'", "ZARN WAD file is damaged!"}));
  EXPECT_FALSE(FileExists(dir / "WadRes"));
  EXPECT_EQ(FilesBelow(dir.path()), (std::vector<std::string>{"count.wad"}));
  EXPECT_EQ(HeadlessLiveStringLists(), 0);

  // The viewer lists nothing and says why, once.
  HeadlessReset(0);
  int fd = LowOpenUpdate((dir / "count.wad").c_str());
  ASSERT_GE(fd, 0);
  StringList* sizes = CreateStringList();
  StringList* offsets = CreateStringList();
  StringList* names = CreateStringList();
  EXPECT_EQ(ReadWadDirectory(fd, sizes, offsets, names), 0);
  EXPECT_EQ(StringListCount(names), 0);
  EXPECT_EQ(StringListCount(sizes), 0);
  EXPECT_EQ(HeadlessLogLines(), (Lines{"ZARN WAD file is damaged!"}));
  DestroyStringList(names);
  DestroyStringList(offsets);
  DestroyStringList(sizes);
  LowClose(fd);
}

TEST(HostileWad, EntryOfSizeTwoToThe31MinusOne) {
  TempDir dir;
  // One lump "BIG" said to be 2^31 - 1 bytes from offset 12, where a 2 x 2
  // sprite header with both column offsets 0 stands; the file holds 12 of
  // its bytes.
  Bytes lump = SpriteHeader(2, 2);
  Put16(lump, 0);
  Put16(lump, 0);
  lump[0] = 0;
  WriteFileBytes(dir / "big.wad", WadFile(lump, {{12, 0x7FFFFFFF, "BIG"}}));
  EXPECT_EQ(RunCommand(BreakWad, dir / "big.wad"),
            (Lines{"Splitting '" + (dir / "big.wad") + "'", "ZARN WAD file is damaged!"}));
  EXPECT_FALSE(FileExists(dir / "WadRes"));

  // The viewer lists it, and reads no more than the file holds: the missing
  // bytes count as 0, which paint nothing, so the sprite shows all black.
  HeadlessReset(0);
  int fd = LowOpenUpdate((dir / "big.wad").c_str());
  ASSERT_GE(fd, 0);
  StringList* sizes = CreateStringList();
  StringList* offsets = CreateStringList();
  StringList* names = CreateStringList();
  std::vector<WadEntry> entries;
  EXPECT_EQ(ReadWadDirectory(fd, sizes, offsets, names, &entries), 1);
  char text[32];
  ASSERT_TRUE(StringListGet(sizes, 0, text, sizeof(text)));
  EXPECT_STREQ(text, "2147483647");
  ViewPicture picture;
  ASSERT_EQ(DecideListedLump(fd, &entries[0], &picture), 1);
  EXPECT_EQ(picture.result, VIEW_SPRITE);
  ASSERT_EQ(picture.width * picture.height, 4);
  EXPECT_EQ(Bytes(picture.pixels, picture.pixels + 4), Bytes(4, 0));
  FreeViewPicture(&picture);
  EXPECT_TRUE(HeadlessLogLines().empty());
  DestroyStringList(names);
  DestroyStringList(offsets);
  DestroyStringList(sizes);
  LowClose(fd);
}


TEST(HostileWad, LumpNamesThatAreNotPlainFileNamesMakeNoFile) {
  for (const char* name : {"CON", "con", "..\\x", "../x", "C:x", "LPT1"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    WriteFileBytes(dir / "bad.wad", WadFile(Bytes{'o', 'k', 'b', 'a', 'd'},
                                            {{12, 2, "OK"}, {14, 3, name}, {12, 2, "LATER"}}));
    EXPECT_EQ(RunCommand(BreakWad, dir / "bad.wad"),
              (Lines{"Splitting '" + (dir / "bad.wad") + "'", "Writing Zarn Lump Files ...",
                     "Opening of ZARN ZGF file failed!"}));
    // The lump before it is written; a list that was not finished is not
    // left (nor its temporary file).
    EXPECT_EQ(FilesBelow(dir.path()), (std::vector<std::string>{"WadRes/OK.ZLF", "bad.wad"}));
    EXPECT_EQ(ReadFileText(dir / "WadRes/OK.ZLF"), "ok");
  }
}

TEST(HostileList, LineOfTenThousandCharactersEndsTheList) {
  TempDir dir;
  WriteFileText(dir / "A.ZLF", "abc");
  std::string line(9996, 'A');
  WriteFileText(dir / "long.lst", "A.ZLF\r\n" + line + ".ZLF\r\nA.ZLF\r\n");
  // The skipped line's path is cut to fit the log's 512 characters.
  std::string skipped = ("Opening of '" + (dir / "") + line).substr(0, 511);
  EXPECT_EQ(RunCommand(MakeWad, dir / "long.lst"),
            (Lines{"Found '" + (dir / "long.lst") + "'", "Creating WAD file", "Writing IWAD header",
                   "Writing ZLF files to IWAD", skipped, "Writing Lump infotable to IWAD",
                   "Creation of IWAD done."}));
  // Only the lump before the long line: "abc" at 12, the directory behind.
  Bytes wad = ReadFileBytes(dir / "long.wad");
  ASSERT_EQ(wad.size(), 12u + 3 + 16);
  EXPECT_EQ(Get32(wad, 4), 1);
  EXPECT_EQ(Get32(wad, 8), 15);
  EXPECT_EQ(std::string(wad.begin() + 12, wad.begin() + 15), "abc");
  EXPECT_EQ(std::string(wad.begin() + 23, wad.begin() + 25), std::string("A\0", 2));
  EXPECT_EQ(FilesBelow(dir.path()), (std::vector<std::string>{"A.ZLF", "long.lst", "long.wad"}));
}
