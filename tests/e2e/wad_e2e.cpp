// wad_e2e.cpp: "&Break ZARN wad" and "&Make ZARN wad" on zarntool.exe as a
// user meets them: the menu command, the real open-file dialog, the log
// lines, the status bar, and the files left on disk. The WADs are made here.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "resources/resource.h"
#include "tests/common/wad_builder.h"
#include "tests/e2e/driver.h"

namespace {

typedef std::vector<std::string> Lines;

const char kBreakTitle[] = "Open IWAD for breaking to ZLF files";
const char kMakeTitle[] = "Open Wad List for making IWAD";
const DWORD kCommandMs = 30000;

Bytes Pattern(size_t size, unsigned seed) {
  Bytes b(size);
  uint32_t x = seed * 2654435761u + 7;
  for (size_t i = 0; i < size; i++) {
    x = x * 1103515245u + 12345u;
    b[i] = (unsigned char)(x >> 16);
  }
  return b;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A scratch folder of the scenario's own, so the WadRes folders of two
// scenarios never meet.
std::string Folder(const std::string& name) {
  std::string path = e2e::ScratchPath(name);
  // Empty, whatever an earlier run (--gtest_repeat) left there.
  EXPECT_TRUE(e2e::RemoveTree(path)) << path;
  EXPECT_TRUE(e2e::MakeFolder(path)) << path;
  return path;
}

class WadE2e : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tool.Start()) << "zarntool.exe did not come up"; }

  // Runs a menu command and chooses path in its open-file dialog.
  void RunCommand(WORD id, const char* title, const std::string& path) {
    tool.Command(id);
    HWND open = tool.WaitDialog(title);
    ASSERT_TRUE(open != NULL) << "no dialog \"" << title << "\"";
    ASSERT_TRUE(e2e::ChooseFileInDialog(open, path)) << path;
  }

  // The whole log once it ends with these lines and the prompt line.
  Lines LogAfter(const Lines& expected) {
    Lines tail = expected;
    tail.push_back(">_");
    bool ended = tool.WaitLogEndsWith(tail, kCommandMs);
    Lines log = tool.LogLines();
    EXPECT_TRUE(ended) << "log ends: " << (log.empty() ? std::string("(empty)") : log.back());
    return log;
  }

  e2e::Tool tool;
};

Lines WithPrompt(Lines lines) {
  lines.insert(lines.begin(), "Please select a task");
  lines.push_back(">_");
  return lines;
}

TEST_F(WadE2e, BreakThenMakeThroughTheMenu) {
  std::string dir = Folder("roundtrip");
  std::vector<TestLump> lumps = {{"ALPHA", Pattern(5, 1)},   {"beta", Pattern(70000, 2)},
                             {"Alpha", Pattern(3, 3)},   {"EMPTY", Bytes()},
                             {"ALPHA", Pattern(9, 4)},   {"ABCDEFGH", Pattern(4096, 5)},
                             {"DATA", Pattern(1000, 6)}};
  std::string wad = dir + "\\Game.wad";
  Bytes original = BuildWad(lumps);
  ASSERT_TRUE(e2e::WriteFileBytes(wad, original));

  RunCommand(IDM_BREAK_WAD, kBreakTitle, wad);
  Lines breaklog = {"Splitting '" + wad + "'", "Writing Zarn Lump Files ...", "7 files extracted"};
  EXPECT_EQ(LogAfter(breaklog), WithPrompt(breaklog));
  std::string wadres = dir + "\\WadRes\\";
  EXPECT_EQ(e2e::ReadFileBytes(wadres + "Game.lst"),
            Text("ALPHA.ZLF\r\nbeta.ZLF\r\nAlpha.ZLX\r\nEMPTY.ZLF\r\nALPHA.003\r\nABCDEFGH.ZLF\r\nDATA.ZLF\r\n\r\n"));
  const char* files[] = {"ALPHA.ZLF", "beta.ZLF", "Alpha.ZLX", "EMPTY.ZLF", "ALPHA.003", "ABCDEFGH.ZLF",
                         "DATA.ZLF"};
  for (size_t i = 0; i < lumps.size(); i++) {
    EXPECT_TRUE(e2e::FileExists(wadres + files[i])) << files[i];
    EXPECT_EQ(e2e::ReadFileBytes(wadres + files[i]), lumps[i].data) << files[i];
  }
  EXPECT_EQ(e2e::ReadFileBytes(wad), original);
  EXPECT_TRUE(tool.NoDialogs());

  std::string list = wadres + "Game.lst";
  RunCommand(IDM_MAKE_WAD, kMakeTitle, list);
  Lines makelog = {"Found '" + list + "'",         "Creating WAD file",
                   "Writing IWAD header",          "Writing ZLF files to IWAD",
                   "Writing Lump infotable to IWAD", "Creation of IWAD done."};
  Lines all = breaklog;
  all.insert(all.end(), makelog.begin(), makelog.end());
  EXPECT_EQ(LogAfter(makelog), WithPrompt(all));
  EXPECT_EQ(tool.StatusText(), "");
  // The original layout is the maker's, so the made WAD equals it.
  EXPECT_EQ(e2e::ReadFileBytes(wadres + "Game.wad"), original);
  EXPECT_EQ(tool.Close(), 0u);
}

TEST_F(WadE2e, SizesFiveZeroThreeGiveThe68ByteWad) {
  std::string dir = Folder("sizes");
  ASSERT_TRUE(e2e::WriteFileBytes(dir + "\\A.ZLF", Pattern(5, 1)));
  ASSERT_TRUE(e2e::WriteFileBytes(dir + "\\B.ZLF", Bytes()));
  ASSERT_TRUE(e2e::WriteFileBytes(dir + "\\C.ZLX", Pattern(3, 3)));
  std::string list = dir + "\\three.lst";
  ASSERT_TRUE(e2e::WriteFileText(list, "A.ZLF\r\nB.ZLF\r\nC.ZLX"));

  RunCommand(IDM_MAKE_WAD, kMakeTitle, list);
  Lines makelog = {"Found '" + list + "'",         "Creating WAD file",
                   "Writing IWAD header",          "Writing ZLF files to IWAD",
                   "Writing Lump infotable to IWAD", "Creation of IWAD done."};
  EXPECT_EQ(LogAfter(makelog), WithPrompt(makelog));
  EXPECT_EQ(tool.StatusText(), "");
  Bytes expected = BuildWad({{"A", Pattern(5, 1)}, {"B", Bytes()}, {"C", Pattern(3, 3)}});
  ASSERT_EQ(expected.size(), 68u);
  EXPECT_EQ(e2e::ReadFileBytes(dir + "\\three.wad"), expected);
}

TEST_F(WadE2e, AMissingFileMidListIsReported) {
  std::string dir = Folder("missing");
  ASSERT_TRUE(e2e::WriteFileBytes(dir + "\\A.ZLF", Pattern(5, 1)));
  ASSERT_TRUE(e2e::WriteFileBytes(dir + "\\C.ZLF", Pattern(3, 3)));
  std::string list = dir + "\\gap.lst";
  ASSERT_TRUE(e2e::WriteFileText(list, "A.ZLF\r\nTYPO.ZLF\r\nC.ZLF\r\n\r\n"));

  RunCommand(IDM_MAKE_WAD, kMakeTitle, list);
  Lines makelog = {"Found '" + list + "'",
                   "Creating WAD file",
                   "Writing IWAD header",
                   "Writing ZLF files to IWAD",
                   "Opening of '" + dir + "\\TYPO.ZLF' failed, later lines skipped!",
                   "Writing Lump infotable to IWAD",
                   "Creation of IWAD done."};
  EXPECT_EQ(LogAfter(makelog), WithPrompt(makelog));
  EXPECT_EQ(tool.StatusText(), "");
  EXPECT_EQ(e2e::ReadFileBytes(dir + "\\gap.wad"), BuildWad({{"A", Pattern(5, 1)}}));
}

TEST_F(WadE2e, ADamagedWadAndABadNameAreRefused) {
  std::string dir = Folder("damaged");
  Bytes wad = BuildWad({{"A", Pattern(5, 1)}});
  wad[4] = 0xFF;  // numlumps 255: the directory runs past the end
  std::string bad = dir + "\\bad.wad";
  ASSERT_TRUE(e2e::WriteFileBytes(bad, wad));
  RunCommand(IDM_BREAK_WAD, kBreakTitle, bad);
  Lines first = {"Splitting '" + bad + "'", "ZARN WAD file is damaged!"};
  EXPECT_EQ(LogAfter(first), WithPrompt(first));
  EXPECT_FALSE(e2e::FileExists(dir + "\\WadRes"));

  // A lump named like a device is never handed to the file system.
  // (The WAD itself must not be named so: Windows takes con.wad for the
  // console too.)
  std::string con = dir + "\\dev.wad";
  ASSERT_TRUE(e2e::WriteFileBytes(con, BuildWad({{"OK", Pattern(2, 1)}, {"con", Pattern(2, 2)}})));
  RunCommand(IDM_BREAK_WAD, kBreakTitle, con);
  Lines second = {"Splitting '" + con + "'", "Writing Zarn Lump Files ...", "Opening of ZARN ZGF file failed!"};
  Lines all = first;
  all.insert(all.end(), second.begin(), second.end());
  EXPECT_EQ(LogAfter(second), WithPrompt(all));
  // The list of a break that failed is not left, nor its temporary file.
  EXPECT_FALSE(e2e::FileExists(dir + "\\WadRes\\dev.lst"));
  EXPECT_FALSE(e2e::FileExists(dir + "\\WadRes\\dev.lst.zarn-part"));
  EXPECT_EQ(e2e::ReadFileBytes(dir + "\\WadRes\\OK.ZLF"), Pattern(2, 1));
}

// Under Wine a Unix link in WadRes looks like the file it leads to and a
// dangling one like nothing, and deleting a link deletes its target. The
// break replaces each link itself: the file outside stays as it was, and
// none is made where a dangling link points.
TEST_F(WadE2e, ALinkInWadResIsReplacedNeverWrittenThrough) {
  std::string dir = Folder("links");
  std::string outside = Folder("links-outside");
  ASSERT_TRUE(e2e::WriteFileText(outside + "\\precious", "theirs"));
  std::vector<TestLump> lumps = {{"DATA", Pattern(5, 1)}, {"MORE", Pattern(7, 2)}};
  std::string wad = dir + "\\game.wad";
  ASSERT_TRUE(e2e::WriteFileBytes(wad, BuildWad(lumps)));
  std::string wadres = dir + "\\WadRes\\";
  ASSERT_TRUE(e2e::MakeFolder(dir + "\\WadRes"));
  ASSERT_TRUE(e2e::MakeUnixLink(outside + "\\precious", wadres + "DATA.ZLF"));
  ASSERT_TRUE(e2e::MakeUnixLink(outside + "\\made", wadres + "MORE.ZLF"));
  ASSERT_TRUE(e2e::MakeUnixLink(outside + "\\precious", wadres + "game.lst"));
  ASSERT_EQ(e2e::ReadFileBytes(wadres + "DATA.ZLF"), Text("theirs"));  // the link is there

  RunCommand(IDM_BREAK_WAD, kBreakTitle, wad);
  Lines breaklog = {"Splitting '" + wad + "'", "Writing Zarn Lump Files ...", "2 files extracted"};
  EXPECT_EQ(LogAfter(breaklog), WithPrompt(breaklog));
  EXPECT_EQ(e2e::ReadFileBytes(outside + "\\precious"), Text("theirs"));
  EXPECT_FALSE(e2e::FileExists(outside + "\\made"));
  EXPECT_EQ(e2e::ReadFileBytes(wadres + "DATA.ZLF"), lumps[0].data);
  EXPECT_EQ(e2e::ReadFileBytes(wadres + "MORE.ZLF"), lumps[1].data);
  EXPECT_EQ(e2e::ReadFileBytes(wadres + "game.lst"), Text("DATA.ZLF\r\nMORE.ZLF\r\n\r\n"));
  EXPECT_EQ(tool.Close(), 0u);
}

// Another program holds the list open, with no sharing and then sharing
// all but deleting: the break cannot replace it, says so right after
// "Splitting", and ends before any lump file is written. The list stays as
// it was, and no temporary file is left beside it.
TEST_F(WadE2e, AListHeldByAnotherProgramEndsTheBreakBeforeAnyLumpFile) {
  std::string dir = Folder("heldlist");
  std::string wad = dir + "\\Held.wad";
  ASSERT_TRUE(e2e::WriteFileBytes(wad, BuildWad({{"ALPHA", Pattern(5, 1)}, {"BETA", Pattern(7, 2)}})));
  std::string wadres = dir + "\\WadRes\\";
  ASSERT_TRUE(e2e::MakeFolder(dir + "\\WadRes"));
  std::string list = wadres + "Held.lst";
  ASSERT_TRUE(e2e::WriteFileText(list, "OLD.ZLF\r\n\r\n"));
  Lines all;
  for (e2e::HeldFile::Share share : {e2e::HeldFile::kShareNone, e2e::HeldFile::kShareNoDelete}) {
    SCOPED_TRACE(share == e2e::HeldFile::kShareNone ? "no sharing" : "no delete sharing");
    e2e::HeldFile held;
    ASSERT_TRUE(held.Hold(list, share)) << list;
    RunCommand(IDM_BREAK_WAD, kBreakTitle, wad);
    Lines breaklog = {"Splitting '" + wad + "'", "Opening of ZARN LIST file failed!"};
    all.insert(all.end(), breaklog.begin(), breaklog.end());
    EXPECT_EQ(LogAfter(breaklog), WithPrompt(all));
    EXPECT_FALSE(e2e::FileExists(wadres + "ALPHA.ZLF"));
    EXPECT_FALSE(e2e::FileExists(wadres + "BETA.ZLF"));
    ASSERT_TRUE(held.Release());
    EXPECT_EQ(e2e::ReadFileBytes(list), Text("OLD.ZLF\r\n\r\n"));
    EXPECT_FALSE(e2e::FileExists(list + ".zarn-part"));
  }
  EXPECT_EQ(tool.Close(), 0u);
}

// Another program holds the WAD that make would replace: "Creation of ZARN
// WAD file failed!" right after "Found", before any lump is copied; the
// WAD stays as it was, and no temporary file is left beside it.
TEST_F(WadE2e, AWadHeldByAnotherProgramEndsTheMakeRightAfterFound) {
  std::string dir = Folder("heldwad");
  ASSERT_TRUE(e2e::WriteFileBytes(dir + "\\A.ZLF", Pattern(5, 1)));
  std::string list = dir + "\\held.lst";
  ASSERT_TRUE(e2e::WriteFileText(list, "A.ZLF\r\n\r\n"));
  std::string wad = dir + "\\held.wad";
  Bytes old = BuildWad({{"OLD", Pattern(3, 9)}});
  ASSERT_TRUE(e2e::WriteFileBytes(wad, old));
  Lines all;
  for (e2e::HeldFile::Share share : {e2e::HeldFile::kShareNone, e2e::HeldFile::kShareNoDelete}) {
    SCOPED_TRACE(share == e2e::HeldFile::kShareNone ? "no sharing" : "no delete sharing");
    e2e::HeldFile held;
    ASSERT_TRUE(held.Hold(wad, share)) << wad;
    RunCommand(IDM_MAKE_WAD, kMakeTitle, list);
    Lines makelog = {"Found '" + list + "'", "Creation of ZARN WAD file failed!"};
    all.insert(all.end(), makelog.begin(), makelog.end());
    EXPECT_EQ(LogAfter(makelog), WithPrompt(all));
    ASSERT_TRUE(held.Release());
    EXPECT_EQ(e2e::ReadFileBytes(wad), old);
    EXPECT_FALSE(e2e::FileExists(wad + ".zarn-part"));
  }
  EXPECT_EQ(tool.Close(), 0u);
}

TEST_F(WadE2e, CancelledDialogsLeaveTheLogAlone) {
  for (WORD id : {(WORD)IDM_BREAK_WAD, (WORD)IDM_MAKE_WAD}) {
    tool.Command(id);
    HWND open = tool.WaitDialog(id == IDM_BREAK_WAD ? kBreakTitle : kMakeTitle);
    ASSERT_TRUE(open != NULL);
    ASSERT_TRUE(e2e::CancelDialog(open));
    ASSERT_TRUE(e2e::WaitGone(open));
    ASSERT_TRUE(e2e::WaitFor([&] { return tool.NoDialogs(); }));
  }
  EXPECT_EQ(tool.LogLines(), (Lines{"Please select a task", ">_"}));
}

// Names that differ only in letters the file system folds alike (E acute,
// C9 and E9 in the code page) get files of their own, and making the WAD
// again packs each lump's own bytes.
TEST_F(WadE2e, NamesTheFileSystemFoldsAlikeKeepTheirOwnBytes) {
  std::string dir = Folder("folded");
  std::vector<TestLump> lumps = {{"\xC9T", Pattern(5, 1)}, {"\xE9t", Pattern(7, 2)}};
  std::string wad = dir + "\\folded.wad";
  Bytes original = BuildWad(lumps);
  ASSERT_TRUE(e2e::WriteFileBytes(wad, original));

  RunCommand(IDM_BREAK_WAD, kBreakTitle, wad);
  Lines breaklog = {"Splitting '" + wad + "'", "Writing Zarn Lump Files ...", "2 files extracted"};
  EXPECT_EQ(LogAfter(breaklog), WithPrompt(breaklog));
  std::string wadres = dir + "\\WadRes\\";
  EXPECT_EQ(e2e::ReadFileBytes(wadres + "folded.lst"), Text("\xC9T.ZLF\r\n\xE9t.ZLX\r\n\r\n"));
  EXPECT_EQ(e2e::ReadFileBytes(wadres + "\xC9T.ZLF"), lumps[0].data);
  EXPECT_EQ(e2e::ReadFileBytes(wadres + "\xE9t.ZLX"), lumps[1].data);

  std::string list = wadres + "folded.lst";
  RunCommand(IDM_MAKE_WAD, kMakeTitle, list);
  EXPECT_EQ(LogAfter({"Writing Lump infotable to IWAD", "Creation of IWAD done."}).size(), 11u);
  EXPECT_EQ(e2e::ReadFileBytes(wadres + "folded.wad"), original);
  EXPECT_EQ(tool.Close(), 0u);
}

// The letters of Windows-1252 that its file names take for one another:
// A-Z, C0-DE but D7 with E0-FE but F7, 8A/9A, 8C/9C, 8E/9E, 9F/FF.
unsigned char Folded(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return (unsigned char)(c - 0x20);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return (unsigned char)(c - 0x10);
  return c == 0xFF ? 0x9F : c;
}

// A lump for every byte that is a plain file name on its own, broken twice
// through the menu: the second time into the WadRes folder the first made,
// beside a file of the user's. A name whose folded letter came before gets
// .ZLX, every other .ZLF, and both breaks write the same list and files.
TEST_F(WadE2e, BreakingTwiceFoldsByTheCodePageAndKeepsOtherFiles) {
  std::string dir = Folder("twice");
  std::vector<TestLump> lumps;
  std::string expectedlist;
  bool seen[256] = {false};
  for (int c = 0x21; c < 0x100; c++) {
    if (c == 0x7F || strchr("\\/:<>\"|?*.", c)) continue;
    std::string name(1, (char)c);
    lumps.push_back({name, Pattern(3 + c % 5, (unsigned)c)});
    expectedlist += name + (seen[Folded((unsigned char)c)] ? ".ZLX" : ".ZLF") + "\r\n";
    seen[Folded((unsigned char)c)] = true;
  }
  expectedlist += "\r\n";
  std::string wad = dir + "\\all.wad";
  ASSERT_TRUE(e2e::WriteFileBytes(wad, BuildWad(lumps)));
  std::string wadres = dir + "\\WadRes\\";
  Lines breaklog = {"Splitting '" + wad + "'", "Writing Zarn Lump Files ...",
                    std::to_string(lumps.size()) + " files extracted"};
  Lines all;
  for (int run = 0; run < 2; run++) {
    RunCommand(IDM_BREAK_WAD, kBreakTitle, wad);
    all.insert(all.end(), breaklog.begin(), breaklog.end());
    EXPECT_EQ(LogAfter(breaklog), WithPrompt(all)) << "break " << run + 1;
    EXPECT_EQ(e2e::ReadFileBytes(wadres + "all.lst"), Text(expectedlist)) << "break " << run + 1;
    if (run == 0) {
      ASSERT_TRUE(e2e::WriteFileText(wadres + "mine.txt", "kept"));
    }
  }
  const std::string& listed = expectedlist;
  size_t at = 0;
  for (const TestLump& l : lumps) {
    size_t end = listed.find("\r\n", at);
    std::string file = listed.substr(at, end - at);
    at = end + 2;
    EXPECT_EQ(e2e::ReadFileBytes(wadres + file), l.data) << file;
  }
  EXPECT_EQ(e2e::ReadFileBytes(wadres + "mine.txt"), Text("kept"));
  EXPECT_EQ(tool.Close(), 0u);
}

}  // namespace
