// Breaking a WAD into lump files and a lump list, through the headless shell.
#include <unistd.h>

#include "formats/lump_names.h"
#include "wadtest.h"

static Lines BreakLog(const std::string& wad, int extracted) {
  return {"Splitting '" + wad + "'", "Writing Zarn Lump Files ...",
          std::to_string(extracted) + " files extracted"};
}

TEST_F(WadTest, BreakWritesTheLumpsAndTheListOfTheExample) {
  std::vector<TestLump> lumps = {{"ALPHA", Pattern(5, 1)},
                                 {"beta", Pattern(70000, 2)},
                                 {"Alpha", Pattern(3, 3)},
                                 {"DATA", Pattern(200000, 4)}};
  std::string wad = dir / "Game.Wad";
  Bytes original = BuildWad(lumps);
  WriteFileBytes(wad, original);

  EXPECT_EQ(RunBreak(wad), BreakLog(wad, 4));
  EXPECT_EQ(ReadFileText(dir / "WadRes/Game.lst"),
            "ALPHA.ZLF\r\nbeta.ZLF\r\nAlpha.ZLX\r\nDATA.ZLF\r\n\r\n");
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/ALPHA.ZLF"), lumps[0].data);
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/beta.ZLF"), lumps[1].data);
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/Alpha.ZLX"), lumps[2].data);
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/DATA.ZLF"), lumps[3].data);
  EXPECT_EQ(FolderNames(dir / "WadRes"),
            (Lines{"ALPHA.ZLF", "Alpha.ZLX", "DATA.ZLF", "Game.lst", "beta.ZLF"}));
  // The WAD is read only; the status bar is not used.
  EXPECT_EQ(ReadFileBytes(wad), original);
  EXPECT_TRUE(HeadlessStatusTexts().empty());
}

TEST_F(WadTest, BreakOfAnEmptyWadGivesAListOfOneEmptyLine) {
  std::string wad = dir / "empty.wad";
  WriteFileBytes(wad, BuildWad({}));
  EXPECT_EQ(RunBreak(wad), BreakLog(wad, 0));
  EXPECT_EQ(ReadFileText(dir / "WadRes/empty.lst"), "\r\n");
  EXPECT_EQ(FolderNames(dir / "WadRes"), (Lines{"empty.lst"}));
}

TEST_F(WadTest, BreakNamesFilesAfterLumpNamesAsTheyStand) {
  // An 8-character name, a name that differs from an earlier one only in
  // case, a zero-size entry whose filepos points nowhere, a field with bytes
  // behind its first NUL, a name of bytes above 127, an empty name and a
  // file that does not begin with "IWAD".
  std::string wad = dir / "odd.wad";
  Bytes body = Pattern(40, 77);
  std::vector<RawEntry> entries = {{12, 10, "ABCDEFGH"},
                                   {22, 4, "Door"},
                                   {-5, 0, "EMPTY"},
                                   {26, 6, std::string("DOOR\0xyz", 8)},
                                   {32, 2, std::string("AB\0CDEFG", 8)},
                                   {34, 3, "\xC4\xE9t\xE9"},
                                   {37, 1, ""}};
  Bytes file = BuildRawWad(7, 52, entries, body, "PWAD");
  WriteFileBytes(wad, file);

  EXPECT_EQ(RunBreak(wad), BreakLog(wad, 7));
  EXPECT_EQ(ReadFileText(dir / "WadRes/odd.lst"),
            "ABCDEFGH.ZLF\r\nDoor.ZLF\r\nEMPTY.ZLF\r\nDOOR.ZLX\r\nAB.ZLF\r\n\xC4\xE9t\xE9.ZLF\r\n.ZLF\r\n\r\n");
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/ABCDEFGH.ZLF"), Bytes(file.begin() + 12, file.begin() + 22));
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/Door.ZLF"), Bytes(file.begin() + 22, file.begin() + 26));
  EXPECT_TRUE(FileExists(dir / "WadRes/EMPTY.ZLF"));
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/EMPTY.ZLF").size(), 0u);
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/DOOR.ZLX"), Bytes(file.begin() + 26, file.begin() + 32));
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/AB.ZLF"), Bytes(file.begin() + 32, file.begin() + 34));
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/\xC4\xE9t\xE9.ZLF"), Bytes(file.begin() + 34, file.begin() + 37));
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/.ZLF"), Bytes(file.begin() + 37, file.begin() + 38));
}

TEST_F(WadTest, EveryOccurrenceOfANameGetsAFileOfItsOwn) {
  std::vector<TestLump> lumps;
  const char* spellings[] = {"Map", "MAP", "map", "MaP", "MAP", "Other"};
  for (int i = 0; i < 6; i++) lumps.push_back({spellings[i], Pattern(10 + i, 20 + i)});
  std::string wad = dir / "maps.wad";
  WriteFileBytes(wad, BuildWad(lumps));

  EXPECT_EQ(RunBreak(wad), BreakLog(wad, 6));
  EXPECT_EQ(ReadFileText(dir / "WadRes/maps.lst"),
            "Map.ZLF\r\nMAP.ZLX\r\nmap.003\r\nMaP.004\r\nMAP.005\r\nOther.ZLF\r\n\r\n");
  const char* files[] = {"Map.ZLF", "MAP.ZLX", "map.003", "MaP.004", "MAP.005", "Other.ZLF"};
  for (int i = 0; i < 6; i++) EXPECT_EQ(ReadFileBytes(dir / "WadRes/" + files[i]), lumps[i].data) << files[i];
}

TEST_F(WadTest, AThousandthOccurrenceIsALumpFileThatCannotBeCreated) {
  std::vector<TestLump> lumps(1001, TestLump{"X", Bytes()});
  std::string wad = dir / "many.wad";
  WriteFileBytes(wad, BuildWad(lumps));

  Lines log = RunBreak(wad);
  EXPECT_EQ(log, (Lines{"Splitting '" + wad + "'", "Writing Zarn Lump Files ...",
                        "Opening of ZARN ZGF file failed!"}));
  // 999 lump files and no list: a list that was not finished is not left.
  EXPECT_FALSE(FileExists(dir / "WadRes/many.lst"));
  EXPECT_EQ(FolderNames(dir / "WadRes").size(), 999u);
  EXPECT_TRUE(FileExists(dir / "WadRes/X.999"));
}

TEST(LumpNames, ExtensionsKeepFourCharacters) {
  struct Case {
    int occurrence;
    int creatable;
    const char* ext;
  } cases[] = {{1, 1, ".ZLF"}, {2, 1, ".ZLX"},  {3, 1, ".003"},
               {42, 1, ".042"}, {999, 1, ".999"}, {1000, 0, ".1000"}};
  for (const Case& c : cases) {
    char ext[LUMPEXT_SIZE];
    EXPECT_EQ(LumpFileExtension(c.occurrence, ext, sizeof(ext)), c.creatable) << c.occurrence;
    EXPECT_STREQ(ext, c.ext);
  }
}

static const char* const kRefusedNames[] = {
    "a\\b", "a/b", "C:x", "a<b", "a>b", "a\"b", "a|b", "a?b", "a*b", "tab\t", "\x01", "\x1f" "x",
    "CON", "con", "Prn", "aUx", "NUL", "COM0", "com9", "Lpt1", "LPT0", "..\\up", "../up",
    // The file system reads a name by its part before the first dot, blanks
    // at its end dropped: CON.X.ZLF and NUL .ZLF name devices as well.
    "CON.X", "nul ", "Com1.a", "LPT9 .b", "AUX..", "prn  ",
    // Superscript one, two and three count as digits after COM and LPT.
    "COM\xB9", "lpt\xB2", "Com\xB3.x", "LPT\xB9 ",
    // The console's input and output, any case, with an extension or not.
    "CONIN$", "conout$", "ConIn$.x", "CONOUT$ "};
static const char* const kPlainNames[] = {"COM",  "COM10", "LPT",   "CONX", "NULL", "A.B", " ",
                                          "..",   "~!@#$%^&", "\x7f\xff", "COMA", "LPT#", "",
                                          "CONX.A", "COM10.A", "COM\xB4", "LPT\xB1", "COM\xB9\xB2",
                                          "CONIN", "CONIN$$", "CONOUT", "CONOUT$X", "$CONIN$"};

TEST(LumpNames, OnlyPlainFileNamesAreUsed) {
  for (const char* name : kRefusedNames) EXPECT_EQ(IsPlainLumpName(name), 0) << name;
  for (const char* name : kPlainNames) EXPECT_EQ(IsPlainLumpName(name), 1) << name;
}

TEST_F(WadTest, ANameThatIsNotAPlainFileNameIsALumpFileThatCannotBeCreated) {
  for (const char* name : kRefusedNames) {
    TempDir d;
    std::string wad = d / "bad.wad";
    WriteFileBytes(wad, BuildWad({{"GOOD", Pattern(4, 1)}, {name, Pattern(4, 2)}, {"AFTER", Pattern(4, 3)}}));
    EXPECT_EQ(RunBreak(wad), (Lines{"Splitting '" + wad + "'", "Writing Zarn Lump Files ...",
                                    "Opening of ZARN ZGF file failed!"}))
        << name;
    EXPECT_EQ(FolderNames(d / "WadRes"), (Lines{"GOOD.ZLF"})) << name;
    // Nothing was written beside the folder or above it.
    EXPECT_EQ(FolderNames(d.path()), (Lines{"WadRes", "bad.wad"})) << name;
  }
}

struct DamageCase {
  const char* what;
  int32_t numlumps;
  int32_t infotableofs;
  std::vector<RawEntry> entries;
  size_t body;
};

TEST_F(WadTest, ADamagedWadIsRefusedBeforeAnythingIsWritten) {
  const DamageCase cases[] = {
      {"negative numlumps", -1, 12, {}, 16},
      {"negative infotableofs", 1, -4, {{12, 1, "A"}}, 16},
      {"directory past the end", 3, 28, {{12, 1, "A"}, {13, 1, "B"}}, 16},
      {"directory inside, running out", 2, 20, {{12, 1, "A"}, {13, 1, "B"}}, 16},
      {"directory offset past the end", 0, 1000, {}, 4},
      {"huge numlumps", 0x7FFFFFFF, 12, {}, 64},
      {"negative filepos", 1, 28, {{-1, 4, "A"}}, 16},
      {"negative size", 1, 28, {{12, -4, "A"}}, 16},
      {"bytes past the end", 2, 28, {{12, 4, "A"}, {50, 11, "B"}}, 16},
      {"offset past the end", 1, 28, {{0x7FFFFFF0, 4, "A"}}, 16},
  };
  for (const DamageCase& c : cases) {
    TempDir d;
    std::string wad = d / "bad.wad";
    WriteFileBytes(wad, BuildRawWad(c.numlumps, c.infotableofs, c.entries, Pattern(c.body, 77)));
    EXPECT_EQ(RunBreak(wad), (Lines{"Splitting '" + wad + "'", "ZARN WAD file is damaged!"})) << c.what;
    EXPECT_EQ(FolderNames(d.path()), (Lines{"bad.wad"})) << c.what;
  }
  // A file too short to hold a header.
  std::string shortwad = dir / "short.wad";
  WriteFileText(shortwad, "IWAD\1\0");
  EXPECT_EQ(RunBreak(shortwad), (Lines{"Splitting '" + shortwad + "'", "ZARN WAD file is damaged!"}));
  EXPECT_FALSE(FileExists(dir / "WadRes"));
}

TEST_F(WadTest, BreakFailuresEndWithOneLine) {
  // Cancelled dialog: nothing logged, nothing made.
  EXPECT_EQ(RunCommand(BreakWad, 0), Lines{});

  // A path that cannot be opened for update (a folder here).
  mkdir((dir / "folder.wad").c_str(), 0755);
  EXPECT_EQ(RunBreak(dir / "folder.wad"),
            (Lines{"Splitting '" + dir / "folder.wad" + "'", "Opening of ZARN WAD file failed!"}));
  EXPECT_FALSE(FileExists(dir / "WadRes"));

  // The folder cannot be made because a file holds its name.
  std::string wad = dir / "game.wad";
  WriteFileBytes(wad, BuildWad({{"A", Pattern(3, 1)}}));
  WriteFileText(dir / "WadRes", "in the way");
  EXPECT_EQ(RunBreak(wad), (Lines{"Splitting '" + wad + "'", "Opening of ZARN LIST file failed!"}));
  EXPECT_EQ(ReadFileText(dir / "WadRes"), "in the way");
}

TEST_F(WadTest, ALumpFileTheSystemRefusesEndsTheBreak) {
  std::string wad = dir / "game.wad";
  WriteFileBytes(wad, BuildWad({{"A", Pattern(3, 1)}, {"B", Pattern(3, 2)}, {"C", Pattern(3, 3)}}));
  // A folder that is not empty sits where B.ZLF would go.
  mkdir((dir / "WadRes").c_str(), 0755);
  mkdir((dir / "WadRes/B.ZLF").c_str(), 0755);
  WriteFileText(dir / "WadRes/B.ZLF/keep", "k");
  EXPECT_EQ(RunBreak(wad), (Lines{"Splitting '" + wad + "'", "Writing Zarn Lump Files ...",
                                  "Opening of ZARN ZGF file failed!"}));
  EXPECT_FALSE(FileExists(dir / "WadRes/game.lst"));
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/A.ZLF"), Pattern(3, 1));
  EXPECT_FALSE(FileExists(dir / "WadRes/C.ZLF"));
  EXPECT_EQ(FolderNames(dir / "WadRes"), (Lines{"A.ZLF", "B.ZLF"}));
}

TEST_F(WadTest, AReadOnlyWadIsRefused) {
  std::string wad = dir / "ro.wad";
  WriteFileBytes(wad, BuildWad({{"A", Pattern(3, 1)}}));
  chmod(wad.c_str(), 0444);
  EXPECT_TRUE(PassesUnprivileged(dir.path(), [&] {
    EXPECT_EQ(RunBreak(wad), (Lines{"Splitting '" + wad + "'", "Opening of ZARN WAD file failed!"}));
    EXPECT_FALSE(FileExists(dir / "WadRes"));
  }));
}

TEST_F(WadTest, BreakingTwiceReplacesItsFilesAndLeavesOthers) {
  std::string wad = dir / "game.wad";
  WriteFileBytes(wad, BuildWad({{"A", Pattern(30, 1)}, {"B", Pattern(3, 2)}}));
  mkdir((dir / "WadRes").c_str(), 0755);
  WriteFileText(dir / "WadRes/mine.txt", "mine");
  WriteFileText(dir / "WadRes/game.lst", std::string(500, 'x'));
  ASSERT_EQ(RunBreak(wad), BreakLog(wad, 2));
  WriteFileBytes(wad, BuildWad({{"A", Pattern(5, 3)}, {"B", Pattern(0, 4)}}));
  ASSERT_EQ(RunBreak(wad), BreakLog(wad, 2));
  EXPECT_EQ(ReadFileText(dir / "WadRes/game.lst"), "A.ZLF\r\nB.ZLF\r\n\r\n");
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/A.ZLF"), Pattern(5, 3));
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/B.ZLF").size(), 0u);
  EXPECT_EQ(ReadFileText(dir / "WadRes/mine.txt"), "mine");
}

TEST_F(WadTest, AFailedWriteIsReportedForItsFile) {
  // The list of an earlier break stays byte for byte whatever fails; lump
  // files are written where they stand.
  struct Case {
    long long budget;
    Lines tail;
    Lines files;        // in WadRes afterwards
    const char* cause;  // after the folder
  } cases[] = {
      // "A.ZLF\r\n" is 7 bytes, A's data 5, "B.ZLF\r\n" 7, B's data 3.
      {3, {"Writing of ZARN LIST file failed!"}, {"w.lst"},
       "WadRes/w.lst: could not be written (the disk is full)"},
      {7 + 2, {"Writing of ZARN ZGF file failed!"}, {"A.ZLF", "w.lst"},
       "WadRes/A.ZLF: could not be written whole (the disk is full); the break stopped there, 0 files written"},
      {7 + 5 + 7 + 3 - 1, {"Writing of ZARN ZGF file failed!"}, {"A.ZLF", "B.ZLF", "w.lst"},
       "WadRes/B.ZLF: could not be written whole (the disk is full); the break stopped there, 1 file written"},
      {7 + 5 + 7 + 3 + 1, {"2 files extracted", "Writing of ZARN LIST file failed!"},
       {"A.ZLF", "B.ZLF", "w.lst"}, "WadRes/w.lst: could not be written (the disk is full)"},
  };
  for (const Case& c : cases) {
    TempDir d;
    std::string wad = d / "w.wad";
    WriteFileBytes(wad, BuildWad({{"A", Pattern(5, 1)}, {"B", Pattern(3, 2)}}));
    mkdir((d / "WadRes").c_str(), 0755);
    WriteFileText(d / "WadRes/w.lst", "OLD.ZLF\r\n\r\n");
    HeadlessReset(0);
    HeadlessQueueFile(wad.c_str());
    FileIoFailWritesAfter(c.budget);
    BreakWad();
    FileIoFailWritesAfter(-1);
    EXPECT_EQ(HeadlessLiveStringLists(), 0);
    Lines expected = {"Splitting '" + wad + "'", "Writing Zarn Lump Files ..."};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(HeadlessLogLines(), expected) << c.budget;
    EXPECT_EQ(ReadFileText(d / "WadRes/w.lst"), "OLD.ZLF\r\n\r\n") << c.budget;
    EXPECT_EQ(FolderNames(d / "WadRes"), c.files) << c.budget;
    EXPECT_EQ(HeadlessCauses(), Lines{d / c.cause}) << c.budget;
  }
}

// A WAD in a folder whose path is longer than the 255 characters that a path
// part holds: the folder part would lose its last separator, and WadRes
// would land beside the WAD's folder instead of inside it.
TEST_F(WadTest, AFolderPathTooLongToSplitWholeMakesNothingOutsideIt) {
  std::string folder = MakeFolderOf255(dir);
  ASSERT_EQ(folder.size() + 1, 256u);  // the folder part with its separator
  std::string wad = folder + "/w";
  WriteFileBytes(wad, BuildWad({{"A", Pattern(3, 1)}}));
  std::string parent = folder.substr(0, folder.rfind('/'));
  Lines before = FolderNames(parent);

  EXPECT_EQ(RunBreak(wad), (Lines{"Splitting '" + wad + "'", "Opening of ZARN LIST file failed!"}));
  EXPECT_EQ(FolderNames(parent), before);
  EXPECT_EQ(FolderNames(folder), (Lines{"w"}));
}

// Pairs of names that the file system takes for one name, one pair a folded
// range of the code page, and pairs it keeps apart.
TEST_F(WadTest, NamesThatFoldAlikeGetFilesOfTheirOwn) {
  struct Pair {
    const char* first;
    const char* second;
    bool alike;
  } pairs[] = {
      {"\xC9T", "\xE9t", true},   // E acute
      {"\xC0", "\xE0", true},     // first of the accented range
      {"\xDE", "\xFE", true},     // last of it
      {"x\x8A", "x\x9A", true},   // S caron
      {"\x8C", "\x9C", true},     // OE
      {"\x8E", "\x9E", true},     // Z caron
      {"\x9F", "\xFF", true},     // Y diaeresis
      {"Door", "DOOR", true},
      {"\xD7", "\xF7", false},    // multiplication and division signs
      {"\xDF", "\xFF", false},    // sharp s has no capital here
      {"\xB5", "\xCC", false},
  };
  for (const Pair& p : pairs) {
    TempDir d;
    std::string wad = d / "fold.wad";
    WriteFileBytes(wad, BuildWad({{p.first, Pattern(5, 1)}, {p.second, Pattern(6, 2)}}));
    EXPECT_EQ(RunBreak(wad), BreakLog(wad, 2)) << p.first;
    std::string second = std::string(p.second) + (p.alike ? ".ZLX" : ".ZLF");
    EXPECT_EQ(ReadFileText(d / "WadRes/fold.lst"),
              std::string(p.first) + ".ZLF\r\n" + second + "\r\n\r\n") << p.first;
    EXPECT_EQ(ReadFileBytes(d / ("WadRes/" + std::string(p.first) + ".ZLF")), Pattern(5, 1)) << p.first;
    EXPECT_EQ(ReadFileBytes(d / ("WadRes/" + second)), Pattern(6, 2)) << p.first;
  }
}

// A lump file name that turns out to be a file this break already wrote
// (here a link to it; on other file systems a name folded in another way)
// is refused, and the file keeps the first lump's bytes.
TEST_F(WadTest, ANameForAFileThisBreakWroteIsRefused) {
  std::string wad = dir / "link.wad";
  WriteFileBytes(wad, BuildWad({{"A", Pattern(5, 1)}, {"B", Pattern(6, 2)}, {"C", Pattern(7, 3)}}));
  mkdir((dir / "WadRes").c_str(), 0755);
  ASSERT_EQ(symlink("A.ZLF", (dir / "WadRes/B.ZLF").c_str()), 0);
  EXPECT_EQ(RunBreak(wad), (Lines{"Splitting '" + wad + "'", "Writing Zarn Lump Files ...",
                                  "Opening of ZARN ZGF file failed!"}));
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/A.ZLF"), Pattern(5, 1));
  EXPECT_FALSE(FileExists(dir / "WadRes/link.lst"));
  EXPECT_FALSE(FileExists(dir / "WadRes/C.ZLF"));
  EXPECT_EQ(HeadlessCauses(),
            Lines{dir / "WadRes/B.ZLF" + ": already holds lump 0 \"A\": the file system takes the "
                  "name of lump 1 \"B\" for the same file; the break stopped there, 1 file written"});

  // The list written by this break, under its temporary name, is no lump's
  // file either; the old list stays as it was.
  TempDir d;
  std::string other = d / "x.wad";
  WriteFileBytes(other, BuildWad({{"A", Pattern(5, 1)}}));
  mkdir((d / "WadRes").c_str(), 0755);
  WriteFileText(d / "WadRes/x.lst", "old\r\n");
  ASSERT_EQ(symlink("x.lst.zarn-part", (d / "WadRes/A.ZLF").c_str()), 0);
  EXPECT_EQ(RunBreak(other).back(), "Opening of ZARN ZGF file failed!");
  EXPECT_EQ(ReadFileText(d / "WadRes/x.lst"), "old\r\n");
  EXPECT_EQ(FolderNames(d / "WadRes"), (Lines{"A.ZLF", "x.lst"}));
}

// A link where a lump file goes, even one that leads nowhere, is replaced
// by the lump file: nothing is written where it points, outside WadRes.
TEST_F(WadTest, ALinkInTheWayIsReplacedNotWrittenThrough) {
  std::string wad = dir / "link.wad";
  WriteFileBytes(wad, BuildWad({{"A", Pattern(5, 1)}, {"B", Pattern(6, 2)}}));
  mkdir((dir / "WadRes").c_str(), 0755);
  WriteFileBytes(dir / "theirs", Pattern(4, 3));
  ASSERT_EQ(symlink("../nowhere", (dir / "WadRes/A.ZLF").c_str()), 0);
  ASSERT_EQ(symlink("../theirs", (dir / "WadRes/B.ZLF").c_str()), 0);
  EXPECT_EQ(RunBreak(wad), BreakLog(wad, 2));
  EXPECT_FALSE(FileExists(dir / "nowhere"));
  EXPECT_EQ(ReadFileBytes(dir / "theirs"), Pattern(4, 3));
  struct stat st;
  for (const char* file : {"WadRes/A.ZLF", "WadRes/B.ZLF"}) {
    ASSERT_EQ(lstat((dir / file).c_str(), &st), 0) << file;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << file;
  }
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/A.ZLF"), Pattern(5, 1));
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/B.ZLF"), Pattern(6, 2));
}

// Deleting before creating removes files only: a folder in the way, empty
// or not, stays and the creation fails with the command's own line.
TEST_F(WadTest, AnEmptyFolderInTheWayStays) {
  std::string wad = dir / "game.wad";
  WriteFileBytes(wad, BuildWad({{"A", Pattern(3, 1)}, {"B", Pattern(3, 2)}}));
  mkdir((dir / "WadRes").c_str(), 0755);
  mkdir((dir / "WadRes/A.ZLF").c_str(), 0755);
  EXPECT_EQ(RunBreak(wad), (Lines{"Splitting '" + wad + "'", "Writing Zarn Lump Files ...",
                                  "Opening of ZARN ZGF file failed!"}));
  EXPECT_TRUE(IsDirectory((dir / "WadRes/A.ZLF").c_str()));
  EXPECT_EQ(HeadlessCauses(), Lines{dir / "WadRes/A.ZLF" + ": cannot be created (a folder is in the "
                                    "way); the break stopped there, 0 files written"});

  rmdir((dir / "WadRes/A.ZLF").c_str());
  unlink((dir / "WadRes/game.lst").c_str());
  mkdir((dir / "WadRes/game.lst").c_str(), 0755);
  EXPECT_EQ(RunBreak(wad), (Lines{"Splitting '" + wad + "'", "Opening of ZARN LIST file failed!"}));
  EXPECT_TRUE(IsDirectory((dir / "WadRes/game.lst").c_str()));

  std::string list = dir / "WadRes/made.lst";
  WriteFileText(list, "\r\n");
  mkdir((dir / "WadRes/made.wad").c_str(), 0755);
  EXPECT_EQ(RunMake(list), (Lines{"Found '" + list + "'", "Creation of ZARN WAD file failed!"}));
  EXPECT_TRUE(IsDirectory((dir / "WadRes/made.wad").c_str()));
}

// A real full disk part way through a break: the list of the earlier
// break stays byte for byte and no temporary list is left; the lump files
// written before the failure stay.
TEST_F(WadTest, AFullDiskKeepsTheOldList) {
  std::string disk = dir / "disk";
  ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
  int passed = OnASmallDisk(disk, 64 * 1024, [&] {
    std::string wad = disk + "/g.wad";
    WriteFileBytes(wad, BuildWad({{"A", Pattern(10000, 1)}, {"B", Pattern(10000, 2)}, {"C", Pattern(10000, 3)}}));
    ASSERT_EQ(mkdir((disk + "/WadRes").c_str(), 0755), 0);
    WriteFileText(disk + "/WadRes/g.lst", "OLD.ZLF\r\n\r\n");
    Lines log = RunBreak(wad);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2], "Writing of ZARN ZGF file failed!");
    EXPECT_EQ(ReadFileText(disk + "/WadRes/g.lst"), "OLD.ZLF\r\n\r\n");
    Lines files = FolderNames(disk + "/WadRes");
    EXPECT_EQ(std::count(files.begin(), files.end(), "g.lst.zarn-part"), 0);
    EXPECT_EQ(files.back(), "g.lst");
  });
  if (passed < 0) GTEST_SKIP() << "no small tmpfs can be mounted here; the write-failure hook covers it";
  EXPECT_EQ(passed, 1);
}
