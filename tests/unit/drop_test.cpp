// drop_test.cpp: the decisions behind a drop on zarn: whether the console
// window closes with the program (from the facts Windows and Wine give),
// what the paths dropped are, which of two WADs is the base, and the names
// of the outputs beside them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/fileio.h"
#include "platform/output_file.h"
#include "platform/palette.h"
#include "testutil.h"
#include "wadfolder/drop.h"
#include "wadtest.h"

namespace {

// The four ways zarn.exe is started, and what its console looks like in
// each (as measured under Wine 8; on Windows the Explorer case is the same
// without the Wine fact).
TEST(ConsoleRule, OnlyAConsoleMadeForTheProgramAloneWaits) {
  const struct {
    const char* what;
    ConsoleFacts facts;  // inputisconsole, processes, underwine, windowshown
    int waits;
  } cases[] = {
      {"Explorer: a double-click or a drop on Windows", {1, 1, 0, 1}, 1},
      {"Windows' own terminal window, not shown as a console window", {1, 1, 0, 0}, 1},
      {"wine start or wineconsole: Wine's console window", {1, 1, 1, 1}, 1},
      {"a prompt: cmd shares the console", {1, 2, 0, 1}, 0},
      {"a prompt under Wine: cmd and its start share it", {1, 3, 1, 0}, 0},
      {"a script's pipe or file as input", {0, 1, 0, 1}, 0},
      {"input from a pipe under Wine", {0, 0, 1, 0}, 0},
      {"Wine from a Unix terminal: its own console, no window", {1, 1, 1, 0}, 0},
      {"natively: no console at all", {0, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ConsoleClosesWithProgram(&c.facts), c.waits);
  }
  ConsoleFacts here;
  GetConsoleFacts(&here);
  EXPECT_EQ(ConsoleClosesWithProgram(&here), 0) << "a native program never waits";
}

void SetAge(const std::string& path, long seconds) {
  struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
  utimes(path.c_str(), times);
}

TEST(DropPlanTest, TheFilesTellWhatWasDropped) {
  TempDir dir;
  WriteFileBytes(dir / "a.dat", BuildWad({{"X", {1}}}, "PWAD"));     // a WAD by its bytes
  WriteFileBytes(dir / "game.wad", BuildWad({{"X", {2}}}, "IWAD"));
  WriteFileBytes(dir / "old.wad", BuildWad({{"X", {3}}}, "PWAD"));
  WriteFileText(dir / "text.wad", "IWA");                              // too short
  WriteFileText(dir / "other.wad", "PWAX....");
  ASSERT_EQ(mkdir((dir / "work").c_str(), 0755), 0);
  WriteFileText(dir / "work/manifest.txt", "");
  ASSERT_EQ(mkdir((dir / "plain").c_str(), 0755), 0);
  SetAge(dir / "a.dat", 2000000000);
  SetAge(dir / "game.wad", 2000000001);
  SetAge(dir / "old.wad", 1000000000);
  const struct {
    std::vector<std::string> paths;
    DropKind kind;
    std::string first, second;
    DropBase base;
  } cases[] = {
      {{"a.dat"}, DROP_WAD, "a.dat", "", BASE_FIRST},
      {{"work"}, DROP_FOLDER, "work", "", BASE_FIRST},
      {{"plain"}, DROP_NONE, "", "", BASE_FIRST},
      {{"text.wad"}, DROP_NONE, "", "", BASE_FIRST},
      {{"other.wad"}, DROP_NONE, "", "", BASE_FIRST},
      {{"a.dat", "game.wad"}, DROP_TWO_WADS, "game.wad", "a.dat", BASE_IWAD},  // the IWAD, though newer
      {{"a.dat", "old.wad"}, DROP_TWO_WADS, "old.wad", "a.dat", BASE_OLDER},
      {{"old.wad", "a.dat"}, DROP_TWO_WADS, "old.wad", "a.dat", BASE_OLDER},
      {{"a.dat", "a.dat"}, DROP_TWO_WADS, "a.dat", "a.dat", BASE_FIRST},
      {{"a.dat", "work"}, DROP_NONE, "", "", BASE_FIRST},
      {{"a.dat", "old.wad", "game.wad"}, DROP_NONE, "", "", BASE_FIRST},
  };
  for (const auto& c : cases) {
    std::vector<std::string> full;
    std::vector<char*> args;
    for (const std::string& p : c.paths) full.push_back(dir / p);
    for (std::string& p : full) args.push_back(&p[0]);
    SCOPED_TRACE(c.paths[0] + (c.paths.size() > 1 ? " " + c.paths[1] : ""));
    ASSERT_TRUE(ArgumentsArePaths(args.data(), (int)args.size()));
    DropPlan plan;
    PlanDrop(args.data(), (int)args.size(), &plan);
    EXPECT_EQ(plan.kind, c.kind);
    EXPECT_EQ(plan.first, c.first.empty() ? "" : dir / c.first);
    EXPECT_EQ(plan.second, c.second.empty() ? "" : dir / c.second);
    if (c.kind == DROP_TWO_WADS) {
      EXPECT_EQ(plan.base, c.base);
    }
  }
  std::string missing = dir / "missing.wad", empty;
  char* nothere[] = {&missing[0]};
  char* blank[] = {&empty[0]};
  EXPECT_FALSE(ArgumentsArePaths(nothere, 1));
  EXPECT_FALSE(ArgumentsArePaths(blank, 1));
  EXPECT_FALSE(ArgumentsArePaths(nothere, 0));
}

TEST(DropPlanTest, OutputsAreNamedBesideTheirInputs) {
  TempDir dir;
  char real[4096];
  ASSERT_TRUE(realpath(dir.path().c_str(), real));
  std::string d = real;
  WriteFileText(dir / "mod.v2.wad", "PWAD");
  ASSERT_EQ(mkdir((dir / "work").c_str(), 0755), 0);
  EXPECT_EQ(FullPathOf((dir / "mod.v2.wad").c_str()), d + "/mod.v2.wad");
  EXPECT_EQ(FullPathOf((dir / "work/").c_str()), d + "/work");
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  EXPECT_EQ(FullPathOf("mod.v2.wad"), d + "/mod.v2.wad");
  EXPECT_EQ(FullPathOf("."), d);
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(StemOf(d + "/mod.v2.wad", 0), "mod.v2");
  EXPECT_EQ(StemOf(d + "/.wad", 0), ".wad");
  EXPECT_EQ(StemOf(d + "/work.d/", 1), "work.d");
  EXPECT_EQ(PathBeside(d + "/mod.v2.wad", "mod.v2.html"), d + "/mod.v2.html");
  EXPECT_EQ(PathBeside(d + "/work/", "work.wad"), d + "/work.wad");
}

TEST(DropPlanTest, TheWadGoesIntoTheFirstFreeFolder) {
  TempDir dir;
  WriteFileBytes(dir / "m.wad", BuildWad({{"INFO", {'h', 'i'}}}, "PWAD"));
  ASSERT_EQ(mkdir((dir / "m").c_str(), 0755), 0);  // even empty, it is not free
  WriteFileText(dir / "m~2", "a file");
  ArchiveReport report;
  std::string made;
  ASSERT_TRUE(ExtractIntoNewFolder((dir / "m.wad").c_str(), dir / "m", PICTURE_PNG, kGamePaletteData,
                                   &report, &made))
      << ProblemText(report.error);
  EXPECT_EQ(made, dir / "m~3");
  EXPECT_EQ(FolderNames(dir / "m"), std::vector<std::string>{});
  EXPECT_EQ(ReadFileText(dir / "m~2"), "a file");
  EXPECT_TRUE(FileExists(dir / "m~3/manifest.txt"));
  // A name that extract finds taken (as when another program makes it
  // between the look and the extract) is told apart from a failure.
  ArchiveReport taken;
  EXPECT_FALSE(ExtractWad((dir / "m.wad").c_str(), (dir / "m~2").c_str(), PICTURE_PNG, kGamePaletteData,
                          &taken));
  EXPECT_TRUE(taken.taken);
  ArchiveReport unreadable;
  EXPECT_FALSE(ExtractWad((dir / "none.wad").c_str(), (dir / "n").c_str(), PICTURE_PNG, kGamePaletteData,
                          &unreadable));
  EXPECT_FALSE(unreadable.taken);
}

// Another program takes the name while the WAD is extracted under its
// temporary name: the whole folder is not moved onto what stands there, and
// the extract is made again under the next free name.
std::string g_takethis;
void TakeTheNameAtCommit(const char* stage, const char* temppath) {
  (void)temppath;
  if (std::string(stage) != "commit" || g_takethis.empty()) return;
  mkdir(g_takethis.c_str(), 0755);
  WriteFileText(g_takethis + "/theirs.txt", "another program's");
  g_takethis.clear();
}

TEST(DropPlanTest, ANameTakenBeforeTheMoveGivesTheNext) {
  TempDir dir;
  WriteFileBytes(dir / "m.wad", BuildWad({{"INFO", {'h', 'i'}}}, "PWAD"));
  g_takethis = dir / "m";
  OutputSetPauseHook(TakeTheNameAtCommit);
  ArchiveReport report;
  std::string made;
  int ok = ExtractIntoNewFolder((dir / "m.wad").c_str(), dir / "m", PICTURE_PNG, kGamePaletteData, &report,
                                &made);
  OutputSetPauseHook(0);
  ASSERT_TRUE(ok) << ProblemText(report.error);
  EXPECT_EQ(made, dir / "m~2");
  EXPECT_EQ(FolderNames(dir / "m"), std::vector<std::string>{"theirs.txt"});
  EXPECT_TRUE(FileExists(dir / "m~2/manifest.txt"));
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"m", "m.wad", "m~2"}));
}

}  // namespace
