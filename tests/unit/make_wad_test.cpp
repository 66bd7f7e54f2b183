// Making a WAD from a lump list, through the headless shell.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "commands/make_wad.h"
#include "wadtest.h"

static Lines MakeLog(const std::string& list, const Lines& middle = {}) {
  Lines log = {"Found '" + list + "'", "Creating WAD file", "Writing IWAD header",
               "Writing ZLF files to IWAD"};
  log.insert(log.end(), middle.begin(), middle.end());
  log.push_back("Writing Lump infotable to IWAD");
  log.push_back("Creation of IWAD done.");
  return log;
}

static Lines FailLog(const std::string& list, const Lines& tail) {
  Lines log = {"Found '" + list + "'", "Creating WAD file", "Writing IWAD header",
               "Writing ZLF files to IWAD"};
  log.insert(log.end(), tail.begin(), tail.end());
  return log;
}

TEST_F(WadTest, SizesFiveZeroThreeGiveThe68ByteWad) {
  Bytes a = Pattern(5, 1), c = Pattern(3, 3);
  WriteFileBytes(dir / "A.ZLF", a);
  WriteFileBytes(dir / "B.ZLF", Bytes());
  WriteFileBytes(dir / "C.ZLX", c);
  std::string list = dir / "out.lst";
  WriteFileText(list, "A.ZLF\r\nB.ZLF\r\nC.ZLX\r\n\r\n");

  EXPECT_EQ(RunMake(list), MakeLog(list));
  Bytes expected =
      Concat({WadHeaderBytes(3, 20), a, c, WadDirEntry(12, 5, "A"), WadDirEntry(0, 0, "B"), WadDirEntry(17, 3, "C")});
  EXPECT_EQ(ReadFileBytes(dir / "out.wad"), expected);
  EXPECT_EQ(expected.size(), 68u);
  EXPECT_EQ(HeadlessStatusTexts(),
            (Lines{dir / "A.ZLF", dir / "B.ZLF", dir / "C.ZLX", "Writing tableinfoname -> A",
                   "Writing tableinfoname -> B", "Writing tableinfoname -> C", ""}));
  // The list is read, not changed.
  EXPECT_EQ(ReadFileText(list), "A.ZLF\r\nB.ZLF\r\nC.ZLX\r\n\r\n");
}

TEST_F(WadTest, AnEmptyListGivesA12ByteWad) {
  for (const char* text : {"\r\n", "", "\r\n\r\n"}) {
    TempDir d;
    WriteFileBytes(d / "A.ZLF", Pattern(4, 1));
    std::string list = d / "e.lst";
    WriteFileText(list, text);
    EXPECT_EQ(RunMake(list), MakeLog(list)) << text;
    EXPECT_EQ(ReadFileBytes(d / "e.wad"), WadHeaderBytes(0, 12)) << text;
    EXPECT_EQ(HeadlessStatusTexts(), Lines{""});
  }
}

TEST_F(WadTest, LumpNamesAreTheLinesLessFourCharacters) {
  WriteFileBytes(dir / "ABCDEFGH.ZLF", Pattern(2, 1));
  WriteFileBytes(dir / "door.zlf", Pattern(3, 2));
  WriteFileBytes(dir / "A.ZLF", Pattern(4, 3));
  WriteFileBytes(dir / "A.ZLX", Pattern(5, 4));
  WriteFileBytes(dir / "A.003", Pattern(6, 5));
  WriteFileBytes(dir / "Door.ZLF", Pattern(1, 6));
  WriteFileBytes(dir / "x.bin", Pattern(1, 7));
  std::string list = dir / "names.lst";
  // LF alone ends a line as well; the same file named twice is packed twice;
  // the last line has no line break.
  WriteFileText(list, "ABCDEFGH.ZLF\r\ndoor.zlf\nA.ZLF\r\nA.ZLX\r\nA.003\r\nA.ZLF\r\nDoor.ZLF\r\nx.bin");

  EXPECT_EQ(RunMake(list), MakeLog(list));
  Bytes wad = ReadFileBytes(dir / "names.wad");
  DiskWad w = ParseWadBytes(wad);
  ASSERT_EQ(w.numlumps, 8);
  const char* names[] = {"ABCDEFGH", "door", "A", "A", "A", "A", "Door", "x"};
  const Bytes datas[] = {Pattern(2, 1), Pattern(3, 2), Pattern(4, 3), Pattern(5, 4),
                         Pattern(6, 5), Pattern(4, 3), Pattern(1, 6), Pattern(1, 7)};
  int32_t at = 12;
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(w.entries[i].name, names[i]) << i;
    EXPECT_EQ(LumpBytes(wad, w.entries[i]), datas[i]) << i;
    EXPECT_EQ(w.entries[i].filepos, at) << i;
    at += w.entries[i].size;
  }
  EXPECT_EQ(w.infotableofs, at);
  EXPECT_EQ(wad.size(), (size_t)at + 8 * 16);
  // The 8-character name fills its field with no NUL.
  EXPECT_EQ(0, memcmp(&wad[w.infotableofs + 8], "ABCDEFGH", 8));
  EXPECT_EQ(Get32(wad, (size_t)w.infotableofs + 16), 14);
}

TEST_F(WadTest, AListEndingWithALineBreakEndsWhenNothingIsLeft) {
  WriteFileBytes(dir / "A.ZLF", Pattern(4, 1));
  std::string list = dir / "l.lst";
  WriteFileText(list, "A.ZLF\r\n");
  EXPECT_EQ(RunMake(list), MakeLog(list));
  EXPECT_EQ(ReadFileBytes(dir / "l.wad"), Concat({WadHeaderBytes(1, 16), Pattern(4, 1), WadDirEntry(12, 4, "A")}));
}

TEST_F(WadTest, ALineThatCannotBeUsedEndsTheListAndSaysSo) {
  struct Case {
    const char* line;
    const char* cause;  // after "list line 2 names LINE, "
  } cases[] = {
      {"MISSING.ZLF", "which does not exist"},
      {"w.wad", "the WAD being made"},
      {"ABCDEFGHI.ZLF", "whose lump name would be longer than 8 characters"},
      {"ab", "too short to end with a four-character extension"},
      {"sub.ZLF", "which cannot be opened for reading and writing (a folder is in the way)"},
      // Device names, refused by name: a file of the name exists here.
      {"NUL .ZLF", "a device, not a file"},
      {"COM\xB9.ZLF", "a device, not a file"},
      {"lpt\xB3.ZLF", "a device, not a file"},
      {"s/CON.ZLF", "a device, not a file"},
      {"con.txt.ZLF", "a device, not a file"},
      {"COM\xB2 ..ZLF", "a device, not a file"},
      {"conin$.ZLF", "a device, not a file"},
      {"CONOUT$.ZLF", "a device, not a file"},
      // A colon ends the part that is taken for a device, and starts a new one.
      {"COM1:", "a device, not a file"},
      {"NUL:.ZLF", "a device, not a file"},
      {"x:aux.ZLF", "a device, not a file"},
  };
  for (const Case& c : cases) {
    TempDir d;
    WriteFileBytes(d / "A.ZLF", Pattern(5, 1));
    WriteFileBytes(d / "B.ZLF", Pattern(7, 2));
    WriteFileBytes(d / "ab", Pattern(2, 3));
    WriteFileBytes(d / "ABCDEFGHI.ZLF", Pattern(2, 4));
    WriteFileBytes(d / "NUL .ZLF", Pattern(2, 5));
    WriteFileBytes(d / "COM\xB9.ZLF", Pattern(2, 6));
    WriteFileBytes(d / "lpt\xB3.ZLF", Pattern(2, 7));
    mkdir((d / "sub.ZLF").c_str(), 0755);
    mkdir((d / "s").c_str(), 0755);
    WriteFileBytes(d / "s/CON.ZLF", Pattern(2, 8));
    for (const char* name : {"COM1:", "NUL:.ZLF", "x:aux.ZLF", "con.txt.ZLF", "COM\xB2 ..ZLF",
                             "conin$.ZLF", "CONOUT$.ZLF"}) {
      WriteFileBytes(d / name, Pattern(2, 9));
    }
    std::string line = c.line;
    std::string list = d / "w.lst";
    WriteFileText(list, "A.ZLF\r\n" + line + "\r\nB.ZLF\r\n\r\n");
    EXPECT_EQ(RunMake(list), MakeLog(list, {"Opening of '" + d / line + "' failed, later lines skipped!"}))
        << line;
    EXPECT_EQ(ReadFileBytes(d / "w.wad"), Concat({WadHeaderBytes(1, 17), Pattern(5, 1), WadDirEntry(12, 5, "A")})) << line;
    EXPECT_EQ(HeadlessCauses(),
              Lines{"list line 2 names " + line + ", " + c.cause + "; lines 2 to 3 were left out"});
  }
}

// Printed in one stream, as zarn prints them to one terminal, a failure's
// log line comes first and its cause right after it.
TEST_F(WadTest, ACauseIsPrintedRightAfterItsLogLine) {
  FILE* printed = tmpfile();
  ASSERT_NE(printed, nullptr);
  HeadlessEchoLog(printed);
  HeadlessEchoCauses(printed);
  std::string list = dir / "l.lst";
  WriteFileText(list, "GONE.ZLF\r\n\r\n");
  RunMake(list);
  Bytes damaged = BuildWad({{"A", Pattern(3, 1)}});
  damaged[4] = 9;  // nine entries where there is one
  std::string wad = dir / "d.wad";
  WriteFileBytes(wad, damaged);
  RunBreak(wad);
  HeadlessEchoLog(0);
  HeadlessEchoCauses(0);
  std::string text(4096, '\0');
  rewind(printed);
  text.resize(fread(&text[0], 1, text.size(), printed));
  fclose(printed);
  for (const std::string& pair :
       {"Opening of '" + dir / "GONE.ZLF" + "' failed, later lines skipped!\nzarn: list line 1 names "
        "GONE.ZLF, which does not exist; line 1 was left out\n",
        "ZARN WAD file is damaged!\nzarn: " + wad + ": the header's directory of 9 entries"}) {
    EXPECT_NE(text.find(pair), std::string::npos) << pair << "\n--- printed:\n" << text;
  }
}

TEST_F(WadTest, ALineNamingTheListItselfIsPacked) {
  WriteFileBytes(dir / "A.ZLF", Pattern(5, 1));
  std::string list = dir / "own.lst";
  const std::string text = "A.ZLF\r\nown.lst\r\n\r\n";
  WriteFileText(list, text);
  EXPECT_EQ(RunMake(list), MakeLog(list));
  Bytes own(text.begin(), text.end());
  EXPECT_EQ(ReadFileBytes(dir / "own.wad"),
            Concat({WadHeaderBytes(2, 12 + 5 + (int32_t)own.size()), Pattern(5, 1), own, WadDirEntry(12, 5, "A"),
                    WadDirEntry(17, (int32_t)own.size(), "own")}));
  EXPECT_EQ(ReadFileText(list), text);
}

TEST_F(WadTest, AnEmptyLineBeforeANamedOneIsSaid) {
  WriteFileBytes(dir / "A.ZLF", Pattern(5, 1));
  WriteFileBytes(dir / "B.ZLF", Pattern(3, 2));
  const Bytes onlya = Concat({WadHeaderBytes(1, 17), Pattern(5, 1), WadDirEntry(12, 5, "A")});
  // In the middle: said before the directory, the lumps before it kept.
  std::string middle = dir / "middle.lst";
  WriteFileText(middle, "A.ZLF\r\n\r\nB.ZLF\r\n\r\nB.ZLF\r\n\r\n");
  EXPECT_EQ(RunMake(middle), MakeLog(middle, {"Empty line in wadlist, later lines skipped!"}));
  EXPECT_EQ(ReadFileBytes(dir / "middle.wad"), onlya);
  EXPECT_EQ(HeadlessCauses(),
            Lines{middle + ": line 2 is empty, which ends the list; lines 3 to 5 were left out"});
  // Two at the end, as a list edited after BreakWad may have: nothing said.
  std::string end = dir / "end.lst";
  WriteFileText(end, "A.ZLF\r\n\r\n\r\n");
  EXPECT_EQ(RunMake(end), MakeLog(end));
  EXPECT_EQ(ReadFileBytes(dir / "end.wad"), onlya);
  EXPECT_TRUE(HeadlessCauses().empty());
}

TEST_F(WadTest, AnOverlongLineEndsTheListAndSaysSo) {
  // 600 characters: the first 511 form a line, whose path does not fit and
  // whose name would be far longer than 8 characters.
  WriteFileBytes(dir / "A.ZLF", Pattern(5, 1));
  std::string list = dir / "long.lst";
  WriteFileText(list, "A.ZLF\r\n" + std::string(600, 'L') + "\r\nA.ZLF\r\n");
  Lines log = RunMake(list);
  ASSERT_EQ(log.size(), 7u);
  std::string prefix = "Opening of '" + dir / "LLLL";
  EXPECT_EQ(log[4].substr(0, prefix.size()), prefix);
  EXPECT_EQ(log[4].size(), 511u);
  EXPECT_EQ(log[6], "Creation of IWAD done.");
  EXPECT_EQ(ReadFileBytes(dir / "long.wad"), Concat({WadHeaderBytes(1, 17), Pattern(5, 1), WadDirEntry(12, 5, "A")}));
}

TEST_F(WadTest, MakeFailuresBeforeTheWad) {
  // Cancelled dialog.
  EXPECT_EQ(RunCommand(MakeWad, 0), Lines{});
  EXPECT_EQ(HeadlessLiveStringLists(), 0);

  // A list that cannot be opened for update (a folder here).
  mkdir((dir / "folder.lst").c_str(), 0755);
  EXPECT_EQ(RunMake(dir / "folder.lst"),
            (Lines{"Found '" + dir / "folder.lst" + "'", "Opening of ZARN LIST file failed!"}));
  EXPECT_FALSE(FileExists(dir / "folder.wad"));

  // A list whose own extension is .wad: the WAD would replace it.
  std::string self = dir / "self.wad";
  WriteFileText(self, "A.ZLF\r\n");
  EXPECT_EQ(RunMake(self), (Lines{"Found '" + self + "'", "Creation of ZARN WAD file failed!"}));
  EXPECT_EQ(ReadFileText(self), "A.ZLF\r\n");

  // The WAD cannot be created: a folder that is not empty holds its name.
  std::string list = dir / "blocked.lst";
  WriteFileText(list, "\r\n");
  mkdir((dir / "blocked.wad").c_str(), 0755);
  WriteFileText(dir / "blocked.wad/keep", "k");
  EXPECT_EQ(RunMake(list), (Lines{"Found '" + list + "'", "Creation of ZARN WAD file failed!"}));

  // An older WAD of the name is replaced without a question.
  std::string again = dir / "again.lst";
  WriteFileText(again, "\r\n");
  WriteFileText(dir / "again.wad", std::string(100, 'o'));
  EXPECT_EQ(RunMake(again), MakeLog(again));
  EXPECT_EQ(ReadFileBytes(dir / "again.wad"), WadHeaderBytes(0, 12));
  EXPECT_TRUE(HeadlessQuestions().empty());
}

TEST_F(WadTest, AReadOnlyListOrLumpFileIsRefused) {
  WriteFileBytes(dir / "A.ZLF", Pattern(5, 1));
  WriteFileBytes(dir / "B.ZLF", Pattern(5, 2));
  chmod((dir / "A.ZLF").c_str(), 0666);
  chmod((dir / "B.ZLF").c_str(), 0444);
  std::string list = dir / "r.lst";
  WriteFileText(list, "A.ZLF\r\nB.ZLF\r\n");
  chmod(list.c_str(), 0666);
  EXPECT_TRUE(PassesUnprivileged(dir.path(), [&] {
    EXPECT_EQ(RunMake(list), MakeLog(list, {"Opening of '" + dir / "B.ZLF" + "' failed, later lines skipped!"}));
    EXPECT_EQ(ReadFileBytes(dir / "r.wad"), Concat({WadHeaderBytes(1, 17), Pattern(5, 1), WadDirEntry(12, 5, "A")}));
  }));
  chmod(list.c_str(), 0444);
  EXPECT_TRUE(PassesUnprivileged(dir.path(), [&] {
    EXPECT_EQ(RunMake(list), (Lines{"Found '" + list + "'", "Opening of ZARN LIST file failed!"}));
  }));
}

TEST_F(WadTest, AReadErrorInTheListEndsTheMake) {
  // Reading the start of this process's memory fails with an I/O error.
  int fd = open("/proc/self/mem", O_RDWR);
  if (fd < 0) GTEST_SKIP() << "no /proc/self/mem to read from";
  close(fd);
  std::string list = dir / "bad.lst";
  ASSERT_EQ(symlink("/proc/self/mem", list.c_str()), 0);
  WriteFileText(dir / "bad.wad", "the old WAD");
  EXPECT_EQ(RunMake(list), FailLog(list, {"Error in reading wadlist!"}));
  EXPECT_EQ(ReadFileText(dir / "bad.wad"), "the old WAD");
  EXPECT_EQ(FolderNames(dir.path()), (Lines{"bad.lst", "bad.wad"}));
}

// The status callback moves the WAD under its temporary name away at a
// chosen moment: the open handle goes on writing into the moved file, and
// the move into place finds nothing to move.
static std::string g_movewhen, g_movefrom, g_moveto;
static void MoveWadOnStatus(const char* text) {
  if (g_movewhen == text) rename(g_movefrom.c_str(), g_moveto.c_str());
}

TEST_F(WadTest, AWadTakenAwayWhileItIsMadeKeepsTheOldOne) {
  WriteFileBytes(dir / "A.ZLF", Pattern(5, 1));
  WriteFileBytes(dir / "B.ZLF", Pattern(3, 2));
  std::string list = dir / "m.lst";
  WriteFileText(list, "A.ZLF\r\nB.ZLF\r\n\r\n");
  g_movefrom = dir / "m.wad.zarn-part";
  g_moveto = dir / "moved.wad";
  WriteFileText(dir / "m.wad", "the old WAD");
  HeadlessOnStatus(MoveWadOnStatus);
  const Bytes whole = Concat({WadHeaderBytes(2, 20), Pattern(5, 1), Pattern(3, 2), WadDirEntry(12, 5, "A"), WadDirEntry(17, 3, "B")});
  // Moved while the last lump is copied, and while the last entry is written.
  for (std::string when : {dir / "B.ZLF", std::string("Writing tableinfoname -> B")}) {
    g_movewhen = when;
    EXPECT_EQ(RunMake(list), FailLog(list, {"Writing Lump infotable to IWAD", "Creation of ZARN WAD file failed!"}))
        << when;
    EXPECT_EQ(ReadFileBytes(g_moveto), whole) << when;
    EXPECT_EQ(HeadlessStatusTexts().back(), "Writing tableinfoname -> B") << when;
    EXPECT_EQ(ReadFileText(dir / "m.wad"), "the old WAD") << when;
    EXPECT_EQ(FolderNames(dir.path()), (Lines{"A.ZLF", "B.ZLF", "m.lst", "m.wad", "moved.wad"})) << when;
  }
}

TEST_F(WadTest, AFailedWriteOnTheWadIsNotSuccess) {
  const std::string failed = "Creation of ZARN WAD file failed!";
  WriteFileBytes(dir / "A.ZLF", Pattern(70000, 1));
  WriteFileBytes(dir / "B.ZLF", Pattern(70000, 2));
  std::string list = dir / "f.lst";
  WriteFileText(list, "A.ZLF\r\nB.ZLF\r\n\r\n");
  const Lines start = {"Found '" + list + "'", "Creating WAD file", "Writing IWAD header"};
  const Lines loop = {"Writing ZLF files to IWAD"};
  const Lines table = {"Writing ZLF files to IWAD", "Writing Lump infotable to IWAD"};
  // A full disk at any byte: the old WAD stays byte for byte, and nothing
  // else is left.
  struct Case {
    const char* what;
    long long budget;
    Lines middle;
  } cases[] = {
      {"placeholder header", 5, {}},
      {"first lump", 12 + 3, loop},
      {"second block of the second lump", 12 + 70000 + 65536 + 100, loop},
      {"second entry", 12 + 140000 + 16 + 4, table},
      {"final header", 12 + 140000 + 32 + 11, table},
  };
  const Bytes old = BuildWad({{"OLD", Pattern(9, 3)}});
  WriteFileBytes(dir / "f.wad", old);
  for (const Case& c : cases) {
    HeadlessReset(0);
    HeadlessQueueFile(list.c_str());
    FileIoFailWritesAfter(c.budget);
    MakeWad();
    FileIoFailWritesAfter(-1);
    EXPECT_EQ(HeadlessLiveStringLists(), 0);
    Lines expected = start;
    expected.insert(expected.end(), c.middle.begin(), c.middle.end());
    expected.push_back(failed);
    EXPECT_EQ(HeadlessLogLines(), expected) << c.what;
    EXPECT_EQ(ReadFileBytes(dir / "f.wad"), old) << c.what;
    EXPECT_EQ(FolderNames(dir.path()), (Lines{"A.ZLF", "B.ZLF", "f.lst", "f.wad"})) << c.what;
  }
}

TEST_F(WadTest, ALumpThatWouldNotFitASigned32BitOffsetIsRefused) {
  // Sparse files: their length counts, their bytes are never copied.
  for (long long size : {2147483647LL - 11, 2147483648LL, 5000000000LL}) {
    TempDir d;
    WriteFileBytes(d / "A.ZLF", Pattern(5, 1));
    int fd = open((d / "HUGE.ZLF").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, (off_t)size), 0);
    close(fd);
    std::string list = d / "h.lst";
    WriteFileText(list, "A.ZLF\r\nHUGE.ZLF\r\n\r\n");
    EXPECT_EQ(RunMake(list), FailLog(list, {"Creation of ZARN WAD file failed!"})) << size;
    EXPECT_EQ(FolderNames(d.path()), (Lines{"A.ZLF", "HUGE.ZLF", "h.lst"})) << size;
  }
}

TEST_F(WadTest, WriteDirectoryEntryWritesSixteenBytesAndShowsTheName) {
  std::vector<WadEntry> entries = {{99, 0, LumpNameFromText("ZERO")},
                                    {2147483647, -7, LumpNameFromText("ABCDEFGH")}};
  std::string path = dir / "entries.bin";
  WriteFileText(path, "");
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  HeadlessReset(0);
  EXPECT_EQ(WriteDirectoryEntry(fd, 0, entries), 1);
  EXPECT_EQ(WriteDirectoryEntry(fd, 1, entries), 1);
  FileIoFailWritesAfter(15);
  EXPECT_EQ(WriteDirectoryEntry(fd, 1, entries), 0);
  FileIoFailWritesAfter(-1);
  close(fd);
  Bytes expected = Concat({WadDirEntry(0, 0, "ZERO"), WadDirEntry(2147483647, -7, "ABCDEFGH")});
  Bytes partial = WadDirEntry(2147483647, -7, "ABCDEFGH");
  expected.insert(expected.end(), partial.begin(), partial.begin() + 15);
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(HeadlessStatusTexts(), (Lines{"Writing tableinfoname -> ZERO", "Writing tableinfoname -> ABCDEFGH",
                                          "Writing tableinfoname -> ABCDEFGH"}));
}

TEST_F(WadTest, BreakThenMakeGivesBackEveryLump) {
  // Five maps whose lumps repeat their names, in mixed case, zero-size
  // markers, lumps larger than one copy block, and a source WAD laid out
  // unlike the maker's: directory first, gaps, a lump read twice.
  const char* maplumps[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS"};
  std::vector<TestLump> lumps;
  for (int m = 0; m < 5; m++) {
    lumps.push_back({"MAP0" + std::to_string(m + 1), Bytes()});
    for (int k = 0; k < 5; k++) {
      std::string name = maplumps[k];
      if (m == 2) name[1] = (char)tolower(name[1]);
      size_t size = (size_t)(m * 31 + k * 7) % 50 == 0 ? 0 : (size_t)(m * 997 + k * 331);
      if (m == 4 && k == 1) size = 150000;
      lumps.push_back({name, Pattern(size, (unsigned)(m * 10 + k))});
    }
  }
  int32_t n = (int32_t)lumps.size();
  std::vector<RawEntry> entries;
  Bytes data;
  size_t database = 12 + 16 * (size_t)n + 9;  // a gap behind the directory
  for (const TestLump& l : lumps) {
    int64_t filepos = l.data.empty() ? 123456 : (int64_t)(database + data.size());
    entries.push_back({filepos, (int64_t)l.data.size(), l.name});
    data.insert(data.end(), l.data.begin(), l.data.end());
    data.insert(data.end(), 3, 0xEE);
  }
  Bytes wad = Concat({WadHeaderBytes(n, 12, "PWAD"), WadDirectoryBytes(entries), Bytes(9, 0xDD), data});
  std::string path = dir / "maps.wad";
  WriteFileBytes(path, wad);

  ASSERT_EQ(RunBreak(path), (Lines{"Splitting '" + path + "'", "Writing Zarn Lump Files ...",
                                   std::to_string(n) + " files extracted"}));
  std::string list = dir / "WadRes\\maps.lst";
  ASSERT_EQ(RunMake(list), MakeLog(list));
  EXPECT_EQ(ReadFileText(dir / "WadRes/maps.lst").substr(0, 51),
            "MAP01.ZLF\r\nTHINGS.ZLF\r\nLINEDEFS.ZLF\r\nSIDEDEFS.ZLF\r\n");

  Bytes made = ReadFileBytes(dir / "WadRes/maps.wad");
  DiskWad w = ParseWadBytes(made);
  EXPECT_EQ(w.ident, "IWAD");
  ASSERT_EQ(w.numlumps, n);
  int32_t at = 12;
  for (int32_t i = 0; i < n; i++) {
    EXPECT_EQ(w.entries[i].name, lumps[i].name) << i;
    EXPECT_EQ(w.entries[i].size, (int32_t)lumps[i].data.size()) << i;
    EXPECT_EQ(LumpBytes(made, w.entries[i]), lumps[i].data) << i;
    EXPECT_EQ(w.entries[i].filepos, lumps[i].data.empty() ? 0 : at) << i;
    at += w.entries[i].size;
  }
  EXPECT_EQ(w.infotableofs, at);
  EXPECT_EQ(made.size(), (size_t)at + 16 * (size_t)n);
}

// A list in a folder whose path part would be cut: the lump files and the
// WAD would be looked for and made in the folder above.
TEST_F(WadTest, AFolderPathTooLongToSplitWholeMakesNoWad) {
  std::string folder = MakeFolderOf255(dir);
  ASSERT_EQ(folder.size() + 1, 256u);
  std::string list = folder + "/w";
  WriteFileText(list, "A.ZLF\r\n\r\n");
  WriteFileBytes(folder + "/A.ZLF", Pattern(4, 1));
  std::string parent = folder.substr(0, folder.rfind('/'));
  Lines before = FolderNames(parent);

  EXPECT_EQ(RunMake(list), (Lines{"Found '" + list + "'", "Creation of ZARN WAD file failed!"}));
  EXPECT_EQ(FolderNames(parent), before);
  EXPECT_EQ(FolderNames(folder), (Lines{"A.ZLF", "w"}));
}

// A real full disk: the new WAD cannot be written whole, so the old one
// stays byte for byte and the temporary file is gone.
TEST_F(WadTest, AFullDiskKeepsTheOldWad) {
  std::string disk = dir / "disk";
  ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
  int passed = OnASmallDisk(disk, 64 * 1024, [&] {
    WriteFileBytes(disk + "/A.ZLF", Pattern(20000, 1));
    WriteFileBytes(disk + "/B.ZLF", Pattern(20000, 2));
    std::string list = disk + "/f.lst";
    WriteFileText(list, "A.ZLF\r\nB.ZLF\r\n\r\n");
    const Bytes old = BuildWad({{"OLD", Pattern(10000, 3)}});
    WriteFileBytes(disk + "/f.wad", old);
    EXPECT_EQ(RunMake(list), FailLog(list, {"Creation of ZARN WAD file failed!"}));
    EXPECT_EQ(HeadlessCauses(), Lines{disk + "/f.wad: could not be written (the disk is full)"});
    EXPECT_EQ(ReadFileBytes(disk + "/f.wad"), old);
    EXPECT_EQ(FolderNames(disk), (Lines{"A.ZLF", "B.ZLF", "f.lst", "f.wad"}));
  });
  if (passed < 0) GTEST_SKIP() << "no small tmpfs can be mounted here; the write-failure hook covers it";
  EXPECT_EQ(passed, 1);
}

// Skipped later lines still give the WAD of the lines before them, in
// place of the old one; a line naming the WAD being made, old or new, is
// refused and packs nothing of it.
TEST_F(WadTest, ASkippedLineStillReplacesTheOldWadWithTheLinesBefore) {
  WriteFileBytes(dir / "A.ZLF", Pattern(5, 1));
  std::string list = dir / "s.lst";
  WriteFileText(dir / "s.wad", "the old WAD");
  WriteFileText(list, "A.ZLF\r\ns.wad\r\nA.ZLF\r\n\r\n");
  EXPECT_EQ(RunMake(list), MakeLog(list, {"Opening of '" + dir / "s.wad" + "' failed, later lines skipped!"}));
  EXPECT_EQ(HeadlessCauses(), Lines{"list line 2 names s.wad, the WAD being made; lines 2 to 3 were left out"});
  EXPECT_EQ(ReadFileBytes(dir / "s.wad"), Concat({WadHeaderBytes(1, 17), Pattern(5, 1), WadDirEntry(12, 5, "A")}));
  EXPECT_EQ(FolderNames(dir.path()), (Lines{"A.ZLF", "s.lst", "s.wad"}));
}
