// cli_drop_test.cpp: zarn given paths alone, as a drop on the program gives
// them: one WAD, one build folder, two WADs, and what else may be dropped.
// Each case asserts the lines (every output one line with its full path),
// the files beside the inputs and the exit status; outputs that stand are
// replaced only after a yes typed on the terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include "archive_fixture.h"
#include "cli_process.h"

namespace {

// A small WAD: a section with a sprite, a wall and a text lump.
Bytes SmallWad(const char* ident, const std::string& text) {
  return BuildWad({{"S_START", {}},
                   {"BALLA0", SpriteOf(PatternPicture(4, 3, 1, false), 16, 2, 3)},
                   {"S_END", {}},
                   {"BRICK1", Pattern(4096, 3)},
                   {"INFO", Bytes(text.begin(), text.end())}},
                  ident);
}

// The folder's real path, as zarn names the outputs beside its inputs.
std::string Real(const std::string& path) {
  char real[4096];
  return realpath(path.c_str(), real) ? std::string(real) : path;
}

void SetAge(const std::string& path, long seconds) {
  struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
  utimes(path.c_str(), times);
}

TEST(CliDrop, OneWadIsExtractedBesideItAndShownOnItsPage) {
  TempDir dir;
  std::string d = Real(dir.path());
  WriteFileBytes(d + "/mod.wad", SmallWad("PWAD", "hello"));
  ZarnResult r = Zarn({"mod.wad"}, d);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "5 lumps extracted into " + d + "/mod: 1 wall, 1 sprite, 1 raw, 2 empty\n"
                   "page: " + d + "/mod.html\n"
                   "open " + d + "/mod.html in a web browser to see it\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(FileExists(d + "/mod/manifest.txt"));
  EXPECT_TRUE(FileExists(d + "/mod/S/BALLA0.png"));
  // The page is the gallery's, as zarn gallery writes it.
  ZarnResult g = Zarn({"gallery", "mod.wad", "gallery.html"}, d);
  ASSERT_EQ(g.status, 0) << g.err;
  EXPECT_EQ(ReadFileText(d + "/mod.html"), ReadFileText(d + "/gallery.html"));

  // Dropped again: a new folder beside the first, the page kept without a
  // console to say yes.
  std::string page = ReadFileText(d + "/mod.html");
  WriteFileText(d + "/mod.html", "an older page");
  r = Zarn({d + "/mod.wad"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "5 lumps extracted into " + d + "/mod~2: 1 wall, 1 sprite, 1 raw, 2 empty\n"
                   "kept " + d + "/mod.html: it is not replaced\n"
                   "open " + d + "/mod.html in a web browser to see it\n");
  EXPECT_EQ(r.err, d + "/mod.html exists. Replace it? [y/n] n (standard input is not a terminal)\n");
  EXPECT_EQ(ReadFileText(d + "/mod.html"), "an older page");

  // A yes on the terminal replaces it; a file in the way of mod~3 is passed by.
  WriteFileText(d + "/mod~3", "in the way");
  ZarnRun run;
  run.args = {"mod.wad"};
  run.cwd = d;
  run.stdintty = true;
  run.input = "y\n";
  r = RunZarn(run);
  EXPECT_EQ(r.status, 0) << r.tty;
  EXPECT_EQ(r.err, d + "/mod.html exists. Replace it? [y/n] ");
  EXPECT_NE(r.out.find("extracted into " + d + "/mod~4: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("page: " + d + "/mod.html\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFileText(d + "/mod.html"), page);

  // Enter alone, or any answer but y or yes, keeps it.
  WriteFileText(d + "/mod.html", "an older page");
  for (const char* answer : {"\n", "maybe\n", "n\n"}) {
    SCOPED_TRACE(answer);
    run.input = answer;
    r = RunZarn(run);
    EXPECT_EQ(r.status, 0) << r.tty;
    EXPECT_NE(r.out.find("kept " + d + "/mod.html: it is not replaced\n"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFileText(d + "/mod.html"), "an older page");
  }
}

TEST(CliDrop, ABuildFolderGivesItsWadBesideIt) {
  TempDir dir;
  std::string d = Real(dir.path());
  Bytes wad = SmallWad("IWAD", "text");
  WriteFileBytes(d + "/a.wad", wad);
  ASSERT_EQ(Zarn({"extract", "a.wad", "work"}, d).status, 0);
  ZarnResult r = Zarn({"work/"}, d);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, d + "/work.wad built with 5 lumps: 1 wall, 1 sprite, 1 raw, 2 empty\n"
                   "2 pictures as extracted, 0 encoded anew\n");
  EXPECT_EQ(ReadFileBytes(d + "/work.wad"), wad);
  // The WAD stands now: kept without a yes.
  WriteFileText(d + "/work.wad", "older");
  r = Zarn({"work"}, d);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "kept " + d + "/work.wad: it is not replaced\n");
  EXPECT_EQ(ReadFileText(d + "/work.wad"), "older");
}

TEST(CliDrop, TwoWadsGiveWhatTheOtherChangesAgainstTheBase) {
  TempDir dir;
  std::string d = Real(dir.path());
  WriteFileBytes(d + "/game.wad", SmallWad("IWAD", "one"));
  WriteFileBytes(d + "/mod.wad", SmallWad("PWAD", "two, longer"));
  SetAge(d + "/game.wad", 2000000000);  // newer, yet the IWAD
  SetAge(d + "/mod.wad", 1000000000);
  ZarnResult r = Zarn({"mod.wad", "game.wad"}, d);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out).size(), 5u) << r.out;
  EXPECT_NE(r.out.find("base: " + d + "/game.wad (its signature is IWAD)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("changes: " + d + "/mod-changes.html\npatch: " + d + "/mod-patch.wad (1 entry)\n"
                       "open " + d + "/mod-changes.html in a web browser to see it\n"),
            std::string::npos)
      << r.out;
  // The page and the patch are diff's own.
  ZarnResult diff =
      Zarn({"diff", "-q", "--html", "d.html", "--patch", "d.wad", d + "/game.wad", d + "/mod.wad"}, d);
  EXPECT_EQ(diff.status, 1) << diff.err;
  EXPECT_EQ(ReadFileBytes(d + "/mod-patch.wad"), ReadFileBytes(d + "/d.wad"));
  EXPECT_EQ(ReadFileText(d + "/mod-changes.html"), ReadFileText(d + "/d.html"));

  // Both PWADs: the older is the base; what stands is kept.
  WriteFileBytes(d + "/old.wad", SmallWad("PWAD", "one"));
  WriteFileBytes(d + "/new.wad", SmallWad("PWAD", "two"));
  SetAge(d + "/old.wad", 1000000000);
  SetAge(d + "/new.wad", 1000000500);
  WriteFileText(d + "/new-patch.wad", "older patch");
  r = Zarn({"new.wad", "old.wad"}, d);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out).front(), "base: " + d + "/old.wad (the older of the two)");
  EXPECT_NE(r.out.find("kept " + d + "/new-patch.wad: it is not replaced\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFileText(d + "/new-patch.wad"), "older patch");
  EXPECT_TRUE(FileExists(d + "/new-changes.html"));
}

TEST(CliDrop, TwoSameWadsWriteNoPatch) {
  TempDir dir;
  std::string d = Real(dir.path());
  WriteFileBytes(d + "/a.wad", SmallWad("PWAD", "same"));
  WriteFileBytes(d + "/b.wad", SmallWad("PWAD", "same"));
  SetAge(d + "/a.wad", 1000000000);
  SetAge(d + "/b.wad", 1000000000);
  ZarnResult r = Zarn({"a.wad", "b.wad"}, d);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "base: " + d + "/a.wad (the first given: the two are alike in signature and in age)\n"
                   "no differences: 5 entries in " + d + "/a.wad, 5 in " + d + "/b.wad\n"
                   "changes: " + d + "/b-changes.html\n"
                   "no patch: the two WADs hold the same entries\n"
                   "open " + d + "/b-changes.html in a web browser to see it\n");
  EXPECT_FALSE(FileExists(d + "/b-patch.wad"));
}

// What cannot be dropped is said in one line; paths that do not all exist
// are no drop but an unknown command, as before.
TEST(CliDrop, AnythingElseSaysWhatCanBeDropped) {
  TempDir dir;
  std::string d = Real(dir.path());
  WriteFileBytes(d + "/a.wad", SmallWad("PWAD", "a"));
  WriteFileText(d + "/notes.wad", "PWAX and more");
  ASSERT_EQ(mkdir((d + "/plain").c_str(), 0755), 0);
  const std::string line =
      "zarn: give a command (zarn --help), or drop on zarn one WAD (to extract it and see it on a page), "
      "one folder that extract made (to build its WAD) or two WADs (to see what one changes)\n";
  const std::vector<std::vector<std::string>> drops = {
      {"notes.wad"}, {"plain"}, {"a.wad", "notes.wad"}, {"a.wad", "a.wad", "a.wad"}, {"a.wad", "plain"}};
  for (const auto& args : drops) {
    SCOPED_TRACE(args[0] + " ...");
    ZarnResult r = Zarn(args, d);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, line);
  }
  EXPECT_EQ(FolderNames(d), (std::vector<std::string>{"a.wad", "notes.wad", "plain"}));
  ZarnResult r = Zarn({"missing.wad"}, d);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(Lines(r.err).front(), "zarn: unknown command missing.wad");
}

}  // namespace
