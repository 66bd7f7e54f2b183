// Runs that meet on one output: one writer at a time, nothing replaced that
// changed under a run, leftovers of a killed run cleared by the next, and
// outputs that are links to devices, or past a file size limit.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_process.h"
#include "../common/wad_builder.h"

namespace {

// A zarn started in the background, standard output and error into files
// of capture; env: NAME=VALUE pairs added to its environment.
struct Started {
  pid_t pid = -1;
  std::string outpath, errpath;
};

Started Start(const std::vector<std::string>& args, const std::string& capture, const std::string& tag,
              const std::vector<std::string>& env = {}) {
  Started s;
  s.outpath = capture + "/" + tag + ".out";
  s.errpath = capture + "/" + tag + ".err";
  s.pid = fork();
  if (s.pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    int out = open(s.outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(s.errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(devnull, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ZARN_PROGRAM));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(0);
    execv(ZARN_PROGRAM, argv.data());
    _exit(127);
  }
  return s;
}

ZarnResult Finish(const Started& s) {
  ZarnResult r;
  int status = 0;
  for (int waited = 0; waitpid(s.pid, &status, WNOHANG) == 0; waited++) {
    if (waited == 6000) kill(s.pid, SIGKILL);
    usleep(10000);
  }
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.out = ReadFileText(s.outpath);
  r.err = ReadFileText(s.errpath);
  return r;
}

// Waits (a minute at most) until the paused run has reached its gate.
bool Reached(const std::string& gate) {
  for (int waited = 0; waited < 6000; waited++) {
    if (FileExists(gate + ".reached")) return true;
    usleep(10000);
  }
  return false;
}

void Open(const std::string& gate) { WriteFileText(gate, "go"); }

std::string PauseAt(const char* stage, const std::string& gate) {
  return std::string("ZARN_TEST_PAUSE=") + stage + ":" + gate;
}

// Starts zarn with args paused at stage behind gate, as Start does, and
// kills it there once it got there: false when it never did.
bool KilledAt(const std::vector<std::string>& args, const std::string& capture, const std::string& tag,
              const char* stage, const std::string& gate) {
  Started s = Start(args, capture, tag, {PauseAt(stage, gate)});
  if (!Reached(gate)) return false;
  kill(s.pid, SIGKILL);
  Finish(s);
  return true;
}

bool IsDir(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasLumpLine(const std::string& wad, const std::string& name) {
  ZarnResult list = Zarn({"list", wad});
  for (const std::string& line : Lines(list.out)) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) words.push_back(w);
    if (std::find(words.begin(), words.end(), name) != words.end()) return true;
  }
  return false;
}

struct Writers : ::testing::Test {
  TempDir dir;
  std::string wad = dir / "w.wad";
  void SetUp() override {
    WriteFileBytes(wad, BuildWad({{"FIRST", Bytes(100, 1)}, {"SECOND", Bytes(50, 2)}}));
    WriteFileText(dir / "a.lmp", "lump of A");
    WriteFileText(dir / "b.lmp", "lump of B");
  }
};

}  // namespace

// B starts while A holds the temporary file: B refuses at once, naming it,
// and A's change lands.
TEST_F(Writers, ARunThatFindsTheTemporaryFileHeldRefuses) {
  std::string gate = dir / "gate";
  Started a = Start({"put", wad, "NEWA", dir / "a.lmp"}, dir.path(), "a", {PauseAt("held", gate)});
  ASSERT_TRUE(Reached(gate));
  ZarnResult b = Zarn({"put", wad, "NEWB", dir / "b.lmp"});
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(b.err, "zarn: put: " + wad + ".zarn-part: another run is writing it\n");
  Open(gate);
  ZarnResult done = Finish(a);
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_TRUE(HasLumpLine(wad, "NEWA"));
  EXPECT_FALSE(HasLumpLine(wad, "NEWB"));
  EXPECT_FALSE(FileExists(wad + ".zarn-part"));
}

// B read the WAD before A's commit and would commit after it: B refuses,
// and the WAD holds A's change.
TEST_F(Writers, ARunWhoseWadChangedUnderItReplacesNothing) {
  std::string gate = dir / "gate";
  Started b = Start({"put", wad, "NEWB", dir / "b.lmp"}, dir.path(), "b", {PauseAt("create", gate)});
  ASSERT_TRUE(Reached(gate));
  ZarnResult a = Zarn({"put", wad, "NEWA", dir / "a.lmp"});
  EXPECT_EQ(a.status, 0) << a.err;
  Open(gate);
  ZarnResult late = Finish(b);
  EXPECT_EQ(late.status, 1);
  EXPECT_EQ(late.err, "zarn: put: " + wad + ": it changed while this run was working; it is left as it was\n");
  EXPECT_TRUE(HasLumpLine(wad, "NEWA"));
  EXPECT_FALSE(HasLumpLine(wad, "NEWB"));
  EXPECT_FALSE(FileExists(wad + ".zarn-part"));
}

// A is killed with its whole file written; B finds the leftover, says so,
// removes it and goes on.
TEST_F(Writers, TheLeftoverOfAKilledRunIsRemovedByTheNext) {
  ASSERT_TRUE(KilledAt({"rm", wad, "SECOND"}, dir.path(), "a", "commit", dir / "gate"));
  ASSERT_TRUE(FileExists(wad + ".zarn-part"));
  ZarnResult b = Zarn({"put", wad, "NEWB", dir / "b.lmp"});
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(b.err, "zarn: " + wad + ".zarn-part: the leftover of a run that was stopped; removed\n");
  EXPECT_TRUE(HasLumpLine(wad, "NEWB"));
  EXPECT_TRUE(HasLumpLine(wad, "SECOND"));  // the killed rm never took place
  EXPECT_FALSE(FileExists(wad + ".zarn-part"));
}

// A killed extract leaves no DIR; the next extract clears its leftover
// folder and makes DIR whole.
TEST_F(Writers, AKilledExtractLeavesNoFolder) {
  std::string out = dir / "out";
  ASSERT_TRUE(KilledAt({"extract", wad, out}, dir.path(), "a", "commit", dir / "gate"));
  EXPECT_FALSE(FileExists(out));
  ASSERT_TRUE(IsDir(out + ".zarn-part"));
  ZarnResult b = Zarn({"extract", wad, out});
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_NE(b.err.find(out + ".zarn-part: the leftover of a run that was stopped; removed"), std::string::npos)
      << b.err;
  EXPECT_TRUE(FileExists(out + "/manifest.txt"));
  EXPECT_FALSE(FileExists(out + "/.zarn-lock"));
  EXPECT_FALSE(FileExists(out + ".zarn-part"));
}

// Two extracts into one folder: the second refuses while the first holds
// the temporary folder; a folder there under that name that holds no lock
// is nobody's run and is not removed.
TEST_F(Writers, ExtractsMeetOnTheTemporaryFolder) {
  std::string gate = dir / "gate";
  std::string out = dir / "out";
  Started a = Start({"extract", wad, out}, dir.path(), "a", {PauseAt("commit", gate)});
  ASSERT_TRUE(Reached(gate));
  ZarnResult b = Zarn({"extract", wad, out});
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(b.err, "zarn: extract: " + out + ".zarn-part: another run is writing it\n");
  Open(gate);
  EXPECT_EQ(Finish(a).status, 0);
  EXPECT_TRUE(FileExists(out + "/manifest.txt"));

  std::string other = dir / "other";
  ASSERT_EQ(mkdir((other + ".zarn-part").c_str(), 0755), 0);
  WriteFileText(other + ".zarn-part/mine.txt", "someone's");
  ZarnResult c = Zarn({"extract", wad, other});
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.err, "zarn: extract: " + other + ".zarn-part: a folder that no run holds is in the way; it is left as it is\n");
  EXPECT_EQ(ReadFileText(other + ".zarn-part/mine.txt"), "someone's");
  EXPECT_FALSE(FileExists(other));
}

// An extract whose folder has let its lock go and is about to take its
// name: a second extract finds a folder that no run holds a lock of, and
// refuses without removing it; the first lands whole, without its lock.
TEST_F(Writers, AnExtractMeetsAnotherBetweenItsLockAndItsMove) {
  std::string gate = dir / "gate";
  std::string out = dir / "out";
  Started a = Start({"extract", wad, out}, dir.path(), "a", {PauseAt("unlocked", gate)});
  ASSERT_TRUE(Reached(gate));
  ZarnResult b = Zarn({"extract", wad, out});
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(b.err, "zarn: extract: " + out + ".zarn-part: a folder that no run holds is in the way; it is left as it is\n");
  EXPECT_TRUE(FileExists(out + ".zarn-part/manifest.txt"));
  Open(gate);
  ZarnResult done = Finish(a);
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_TRUE(FileExists(out + "/manifest.txt"));
  EXPECT_FALSE(FileExists(out + "/.zarn-lock"));
  EXPECT_FALSE(FileExists(out + ".zarn-part"));
}

// A link at DIR is refused and stays; an empty folder there is replaced
// by the whole one.
TEST_F(Writers, ExtractRefusesALinkAtItsFolder) {
  ASSERT_EQ(mkdir((dir / "empty").c_str(), 0755), 0);
  ASSERT_EQ(symlink("empty", (dir / "linked").c_str()), 0);
  ZarnResult linked = Zarn({"extract", wad, dir / "linked"});
  EXPECT_EQ(linked.status, 1);
  EXPECT_EQ(linked.err, "zarn: extract: " + dir / "linked" + " is a link; it is not replaced\n");
  struct stat st;
  ASSERT_EQ(lstat((dir / "linked").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(FolderNames(dir / "empty").empty());
  ZarnResult empty = Zarn({"extract", wad, dir / "empty"});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_TRUE(FileExists(dir / "empty/manifest.txt"));
}

// A link to /dev/null as OUT is refused as /dev/null itself is, and stays
// a link.
TEST_F(Writers, ALinkToADeviceIsRefusedAsAnOutputAndStays) {
  struct Case {
    std::vector<std::string> args;
  };
  WriteFileBytes(dir / "b.wad", BuildWad({{"OTHER", Bytes(10, 3)}}));
  std::string link = dir / "nl";
  ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
  const Case cases[] = {
      {{"get", wad, "FIRST", link}},
      {{"merge", wad, dir / "b.wad", link}},
      {{"gallery", wad, link}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ZarnResult r = Zarn(c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("device or a pipe"), std::string::npos) << r.err;
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_FALSE(FileExists(link + ".zarn-part"));
  }
}

// A file size limit is a failure with its cause: status 1, the old file
// kept, nothing left under a temporary name.
TEST_F(Writers, AFileSizeLimitIsAFailureWithItsCause) {
  WriteFileBytes(dir / "big.lmp", Bytes(64 << 10, 7));
  Bytes before = ReadFileBytes(wad);
  struct Case {
    std::vector<std::string> args;
    std::string output;
  };
  const Case cases[] = {
      {{"put", wad, "BIG", dir / "big.lmp"}, wad},
      {{"build", dir / "ex", dir / "built.wad"}, dir / "built.wad"},
      {{"extract", dir / "big.wad", dir / "out"}, dir / "out"},
  };
  {
    WadWriter big(dir / "big.wad");
    big.Lump("HUGE", Bytes(64 << 10, 9));
    big.Finish();
  }
  Zarn({"extract", dir / "big.wad", dir / "ex"});
  ASSERT_TRUE(FileExists(dir / "ex/manifest.txt"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ZarnRun run;
    run.args = c.args;
    run.filesizelimit = 16 << 10;
    ZarnResult r = RunZarn(run);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("larger than this process may write"), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(c.output + ".zarn-part"));
    std::vector<std::string> names = FolderNames(dir.path());
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.find(".zarn") != std::string::npos; }),
              0);
  }
  EXPECT_TRUE(ReadFileBytes(wad) == before);
  EXPECT_FALSE(FileExists(dir / "built.wad"));
  EXPECT_FALSE(FileExists(dir / "out"));
}

// Twenty pairs of real concurrent puts on a WAD of over 100 MB (its big
// lump a hole): every run that says it succeeded has its change in the
// WAD, and the WAD always reads.
TEST(WritersAtOnce, ConcurrentPutsNeverLoseASuccess) {
  TempDir dir;
  std::string wad = dir / "big.wad";
  {
    WadWriter writer(wad);
    writer.Zeros(100ll << 20);
    writer.EndLump("HUGE");
    writer.Lump("SMALL", Bytes(16, 5));
    ASSERT_TRUE(writer.Finish());
  }
  WriteFileText(dir / "x.lmp", "x");
  int succeeded = 0, refused = 0;
  for (int pair = 0; pair < 20; pair++) {
    std::string a = "A" + std::to_string(pair), b = "B" + std::to_string(pair);
    Started first = Start({"put", wad, a, dir / "x.lmp"}, dir.path(), "a");
    Started second = Start({"put", wad, b, dir / "x.lmp"}, dir.path(), "b");
    ZarnResult ra = Finish(first), rb = Finish(second);
    for (const auto& run : {std::make_pair(a, ra), std::make_pair(b, rb)}) {
      if (run.second.status == 0) {
        succeeded++;
        EXPECT_TRUE(HasLumpLine(wad, run.first)) << run.first << " said it was added";
      } else {
        refused++;
        EXPECT_EQ(run.second.status, 1);
        EXPECT_EQ(Lines(run.second.err).size(), 1u) << run.second.err;
      }
    }
    ZarnResult list = Zarn({"list", wad});
    ASSERT_EQ(list.status, 0) << "after pair " << pair << ": " << list.err;
  }
  RecordProperty("succeeded", succeeded);
  RecordProperty("refused", refused);
  EXPECT_GE(succeeded, 20);
  EXPECT_EQ(succeeded + refused, 40);
  EXPECT_TRUE(HasLumpLine(wad, "HUGE"));
  EXPECT_FALSE(FileExists(wad + ".zarn-part"));
}

// extract --replace over an earlier extract: the new folder takes its place
// only whole; a failed run, and a run killed between its two renames once
// the next run has put it right, leave the old folder as it was.
struct Replacing : ::testing::Test {
  TempDir dir;
  std::string a = dir / "a.wad", b = dir / "b.wad", out = dir / "out";
  std::string manifesta;  // the earlier extract's manifest
  void SetUp() override {
    WriteFileBytes(a, BuildWad({{"FIRST", Bytes(100, 1)}}));
    WriteFileBytes(b, BuildWad({{"OTHER", Bytes(60, 2)}, {"MORE", Bytes(20, 3)}}));
    ASSERT_EQ(Zarn({"extract", a, out}).status, 0);
    manifesta = ReadFileText(out + "/manifest.txt");
  }
  // The old folder as it was, nothing beside it.
  void ExpectOldFolder() {
    EXPECT_EQ(ReadFileText(out + "/manifest.txt"), manifesta);
    EXPECT_TRUE(FileExists(out + "/FIRST.lmp"));
    EXPECT_FALSE(FileExists(out + ".zarn-old"));
    EXPECT_FALSE(FileExists(out + ".zarn-part"));
  }
  void ExpectNewFolder() {
    EXPECT_NE(ReadFileText(out + "/manifest.txt").find("OTHER"), std::string::npos);
    EXPECT_FALSE(FileExists(out + "/FIRST.lmp"));
    EXPECT_FALSE(FileExists(out + "/.zarn-lock"));
    EXPECT_FALSE(FileExists(out + ".zarn-old"));
    EXPECT_FALSE(FileExists(out + ".zarn-part"));
  }
};

TEST_F(Replacing, AnEarlierExtractIsReplacedWholeAndNothingElseIs) {
  ZarnResult plain = Zarn({"extract", b, out});
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(plain.err, "zarn: extract: " + out + " exists and is not an empty folder; nothing in it is "
                       "replaced (it is an earlier extract: --replace replaces it)\n");
  ExpectOldFolder();
  ZarnResult replaced = Zarn({"extract", "--replace", b, out});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(replaced.out, "2 lumps extracted into " + out + ": 0 walls, 0 sprites, 2 raw, 0 empty\n");
  ExpectNewFolder();
  // A folder that is no extract is not replaced; nor is a file.
  std::string mine = dir / "mine";
  ASSERT_EQ(mkdir(mine.c_str(), 0777), 0);
  WriteFileText(mine + "/notes.txt", "keep");
  ZarnResult refused = Zarn({"extract", "--replace", b, mine});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "zarn: extract: " + mine + " has no manifest.txt, so it is no earlier extract; "
                         "--replace replaces only a folder that extract wrote\n");
  EXPECT_EQ(ReadFileText(mine + "/notes.txt"), "keep");
  EXPECT_FALSE(FileExists(mine + ".zarn-part"));
  // Into a folder that does not exist --replace extracts as without it.
  EXPECT_EQ(Zarn({"extract", "--replace", b, dir / "fresh"}).status, 0);
  EXPECT_TRUE(FileExists(dir / "fresh/manifest.txt"));
}

TEST_F(Replacing, AFailedRunLeavesTheEarlierExtractAsItWas) {
  // A damaged WAD, refused before anything is made; a lump that cannot be
  // written whole, refused with the new folder half made.
  Bytes damaged = ReadFileBytes(b);
  damaged.resize(damaged.size() - 8);
  WriteFileBytes(dir / "damaged.wad", damaged);
  WriteFileBytes(dir / "big.wad", BuildWad({{"HUGE", Bytes(64 << 10, 9)}}));
  for (const char* wadname : {"damaged.wad", "big.wad"}) {
    SCOPED_TRACE(wadname);
    ZarnRun run;
    run.args = {"extract", "--replace", dir / wadname, out};
    run.filesizelimit = 16 << 10;
    ZarnResult r = RunZarn(run);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    ExpectOldFolder();
  }
}

TEST_F(Replacing, AKilledRunIsPutRightByTheNext) {
  struct Case {
    const char* stage;    // where the run is killed
    bool newinplace;      // the new folder had taken the path
    const char* told;     // what the next run says of it
  } cases[] = {
      {"aside", false, ": put back from where a run that was stopped had moved it aside"},
      {"swapped", true, ".zarn-old: the folder a run that was stopped had replaced; removed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    ASSERT_EQ(system(("rm -rf '" + out + "' '" + out + ".zarn-old' '" + out + ".zarn-part'").c_str()), 0);
    ASSERT_EQ(Zarn({"extract", a, out}).status, 0);
    std::string gate = dir / (std::string("gate-") + c.stage);
    ASSERT_TRUE(KilledAt({"extract", "--replace", b, out}, dir.path(), c.stage, c.stage, gate));
    ASSERT_TRUE(IsDir(out + ".zarn-old"));
    EXPECT_EQ(IsDir(out), c.newinplace);
    // The next run into the folder puts it right first; without --replace
    // it then refuses the folder that stands there.
    ZarnResult next = Zarn({"extract", b, out});
    EXPECT_EQ(next.status, 1);
    EXPECT_NE(next.err.find("zarn: " + out + c.told + "\n"), std::string::npos) << next.err;
    if (c.newinplace) {
      ExpectNewFolder();
    } else {
      ExpectOldFolder();
    }
  }
}
