// The shell's portable services: the log, the filter form, output naming,
// the overwrite question and the palette.
#include <string.h>

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/palette.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "testutil.h"

typedef std::vector<std::string> Lines;

// LogMessage takes off the last line, adds the message and puts the prompt back: two lines become
// three after "first" and four after "second".
TEST(LogMessage, AddsNetOneLineAndKeepsThePromptLast) {
  HeadlessReset(1);
  EXPECT_EQ(HeadlessLog(), (Lines{"Please select a task", ">_"}));
  LogMessage("first");
  EXPECT_EQ(HeadlessLog(), (Lines{"Please select a task", "first", ">_"}));
  LogMessage("second");
  EXPECT_EQ(HeadlessLog().size(), 4u);
  EXPECT_EQ(HeadlessLog().back(), ">_");
}

// The last line is removed without a check that it is the prompt. Here the raw "Opening failed" is
// last, so "next" removes that one and the older ">_" stays where it was.
TEST(LogMessage, DeletesWhateverLineIsLast) {
  HeadlessReset(1);
  LogMessage("Opening failed");
  LogAppendRaw("Opening failed");
  LogMessage("next");
  // The raw line went, the earlier prompt line stays in the middle.
  EXPECT_EQ(HeadlessLog(), (Lines{"Please select a task", "Opening failed", ">_", "next", ">_"}));
}

TEST(ConvertFilter, HashesBecomeNulsAndTheListEndsWithTwo) {
  char out[260];
  // The filler makes untouched bytes visible: the loop below wants zeros up to the end of the
  // buffer, not just a terminator.
  memset(out, 'x', sizeof(out));
  ConvertFilter("All Files (*.*)#*.*#List Files (*.lst)#*.LST", out, sizeof(out));
  // The literal ends in a written NUL and the compiler adds its own, so sizeof covers both NULs
  // that close the list.
  const char expected[] = "All Files (*.*)\0*.*\0List Files (*.lst)\0*.LST\0";
  ASSERT_EQ(0, memcmp(out, expected, sizeof(expected)));
  for (size_t i = sizeof(expected); i < sizeof(out); i++) ASSERT_EQ(out[i], 0) << i;
}

// The extension carries its dot and the subfolder its closing backslash, as both are pasted in
// unchanged. A subfolder of 0 means none.
struct OutputCase {
  const char* selected;
  const char* ext;
  const char* subfolder;
  const char* expected;
};

// Only the last dot after the last separator starts the extension: "my.sprite.zlf" keeps
// "my.sprite", and the dot in "a.b" is left alone. A name that is all extension, ".zlf", leaves an
// empty base name. Both slashes separate, and a path without a folder starts with the subfolder.
TEST(MakeOutputPath, SplitsAndJoinsAsTheNamingRuleSays) {
  const OutputCase cases[] = {
      {"C:\\data\\sprite.zlf", ".PCX", 0, "C:\\data\\sprite.PCX"},
      {"C:\\data\\sprite.zlf", ".lst", "WadRes\\", "C:\\data\\WadRes\\sprite.lst"},
      {"C:\\a.b\\my.sprite.zlf", ".PCX", 0, "C:\\a.b\\my.sprite.PCX"},
      {"C:\\a.b\\sprite", ".PCX", 0, "C:\\a.b\\sprite.PCX"},
      {"\\\\server\\share\\x.wad", ".lst", "WadRes\\", "\\\\server\\share\\WadRes\\x.lst"},
      {"C:\\data\\.zlf", ".PCX", 0, "C:\\data\\.PCX"},
      {"/tmp/a.b/pic.pcx", ".ZLF", 0, "/tmp/a.b/pic.ZLF"},
      {"C:mixed/dir\\f.x.y", ".wad", 0, "C:mixed/dir\\f.x.wad"},
      {"plain", ".lst", "WadRes\\", "WadRes\\plain.lst"},
  };
  char selected[CHOSEN_PATH_SIZE];
  for (const OutputCase& c : cases) {
    snprintf(selected, sizeof(selected), "%s", c.selected);
    char out[520];
    ASSERT_EQ(1, MakeOutputPath(selected, c.ext, c.subfolder, out, sizeof(out))) << c.selected;
    EXPECT_STREQ(out, c.expected) << c.selected;
  }
}

TEST(MakeOutputPath, PartsAreCutTo255AndAnOversizePathIsRefused) {
  PathParts parts;
  std::string longname = "C:\\" + std::string(300, 'n') + ".zlf";
  // The result 0 reports that a part was cut. The extension is still found, since it is taken from
  // the full path and not from the shortened name.
  EXPECT_EQ(0, SplitPath(longname.c_str(), &parts));
  EXPECT_EQ(strlen(parts.fname), 255u);
  EXPECT_STREQ(parts.ext, ".zlf");
  std::string deep = "C:\\" + std::string(250, 'd') + "\\" + std::string(250, 'f') + ".zlf";
  char selected[CHOSEN_PATH_SIZE];
  // The cut at 259 characters leaves "C:\", 250 d's, a backslash and five f's, with no extension.
  // The output then has 254 + 7 + 5 + 4 = 270 characters, longer than the input but well within
  // out.
  snprintf(selected, sizeof(selected), "%s", deep.substr(0, 259).c_str());
  char out[520];
  EXPECT_EQ(1, MakeOutputPath(selected, ".PCX", "WadRes\\", out, sizeof(out)));
  // A folder part of 256 characters would lose its last backslash and name
  // the folder above: no output name is made from it.
  std::string cutdir = "C:" + std::string(255, 'd') + "\\w";
  snprintf(selected, sizeof(selected), "%s", cutdir.c_str());
  EXPECT_EQ(0, MakeOutputPath(selected, ".PCX", 0, out, sizeof(out)));
  // The buffer still held the name made by the call before, so this shows that a refusal empties
  // it and leaves no old path to be used by mistake.
  EXPECT_STREQ(out, "");
  char small[16];
  EXPECT_EQ(0, MakeOutputPath(selected, ".PCX", 0, small, sizeof(small)));
  EXPECT_STREQ(small, "");
}

// The lead-byte ranges of Shift-JIS. Both 0x95 and 0x82, used below, fall in the first one.
static int ShiftJisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

TEST(MakeOutputPath, TheSecondByteOfADoubleByteCharacterIsNoSeparator) {
  HeadlessSetLeadBytes(ShiftJisLead);
  // 0x95 0x5C is one character whose second byte is a backslash; 0x82 0x2E
  // one whose second byte is a dot.
  char selected[CHOSEN_PATH_SIZE];
  // With the lead-byte rule set, the last separator is the one before 0x95 and no dot counts as an
  // extension, so .PCX is added to the whole name.
  snprintf(selected, sizeof(selected), "C:\\d\\\x95\\name\x82.x");
  char out[520];
  ASSERT_EQ(1, MakeOutputPath(selected, ".PCX", 0, out, sizeof(out)));
  EXPECT_STREQ(out, "C:\\d\\\x95\\name\x82.x.PCX");
  PathParts parts;
  SplitPath(selected, &parts);
  EXPECT_STREQ(parts.dir, "\\d\\");
  // Without the rule the same bytes split at the 0x5C, and the folder part grows by two bytes.
  // This also takes the rule off again, as no fixture here does it for later tests.
  HeadlessSetLeadBytes(0);
  SplitPath(selected, &parts);
  EXPECT_STREQ(parts.dir, "\\d\\\x95\\");
}

TEST(ConfirmOverwrite, AsksOnlyWhenSomethingExists) {
  HeadlessReset();
  TempDir dir;
  // A result of 1 means go ahead, either because nothing is there or because the user said yes.
  EXPECT_EQ(1, ConfirmOverwrite((dir / "absent.PCX").c_str()));
  EXPECT_TRUE(HeadlessQuestions().empty());
  // A folder counts as existing.
  HeadlessQueueOverwrite(0);
  EXPECT_EQ(0, ConfirmOverwrite(dir.path().c_str()));
  ASSERT_EQ(HeadlessQuestions().size(), 1u);
  EXPECT_EQ(HeadlessQuestions()[0], "File '" + dir.path() + "' allready exists, overwrite?      ");
  HeadlessQueueOverwrite(1);
  EXPECT_EQ(1, ConfirmOverwrite(dir.path().c_str()));
}

TEST(OpenFileDialog, CancelLeavesTheChosenPathEmpty) {
  HeadlessReset();
  TempDir dir;
  WriteFileText(dir / "a.wad", "x");
  char chosen[CHOSEN_PATH_SIZE];
  HeadlessQueueFile((dir / "a.wad").c_str());
  EXPECT_EQ(1, RunOpenFileDialog(2, "t", "", "A#*.*", chosen));
  EXPECT_EQ(std::string(chosen), dir / "a.wad");
  // A queued null is a cancel. The buffer still holds the path from the first run, so the dialog
  // has to clear it.
  HeadlessQueueFile(0);
  EXPECT_EQ(0, RunOpenFileDialog(2, "t", "", "A#*.*", chosen));
  EXPECT_STREQ(chosen, "");
}

TEST(GamePalette, KeepsItsRules) {
  const unsigned char* pal = GamePalette();
  ASSERT_NE(pal, nullptr);
  auto entry = [&](int i) { return std::vector<int>{pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]}; };
  EXPECT_EQ(entry(0), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(entry(1), (std::vector<int>{252, 252, 252}));
  EXPECT_EQ(entry(2), (std::vector<int>{192, 184, 160}));
  EXPECT_EQ(entry(16), (std::vector<int>{248, 248, 248}));
  EXPECT_EQ(entry(36), (std::vector<int>{12, 12, 12}));
  EXPECT_EQ(entry(255), (std::vector<int>{152, 0, 136}));
  // Stops at 35 because each step also reads the next entry. The ramp falls strictly from 248 at
  // entry 16 to 12 at entry 36, whose own grey is checked above.
  for (int i = 16; i < 36; i++) {
    EXPECT_EQ(pal[3 * i], pal[3 * i + 1]);
    EXPECT_EQ(pal[3 * i], pal[3 * i + 2]);
    EXPECT_GT(pal[3 * i], pal[3 * (i + 1)]) << "grey ramp falls at " << i;
  }
  // Every byte must be a multiple of 4 up to 252, which allows 64 levels, and the last loop
  // requires each of them to occur somewhere in the palette.
  bool seen[256] = {false};
  for (int i = 0; i < 768; i++) {
    ASSERT_EQ(pal[i] % 4, 0) << i;
    ASSERT_LE(pal[i], 252) << i;
    seen[pal[i]] = true;
  }
  for (int v = 0; v <= 252; v += 4) EXPECT_TRUE(seen[v]) << v;
}

TEST(GamePalette, IsTheLinkedPaletteWhateverRunsBefore) {
  HeadlessReset(1);
  // Compares addresses, not contents: GamePalette() must return the linked array itself, not a
  // copy of it.
  EXPECT_EQ(GamePalette(), kGamePaletteData);
}
