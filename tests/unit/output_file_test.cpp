// The one writing helper: whole outputs or the old file, never a part.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <string.h>

#include "platform/headless.h"
#include "platform/output_file.h"
#include "testutil.h"

namespace {

std::vector<std::string> Names(const TempDir& dir) { return FolderNames(dir.path()); }

int Mode(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (int)(st.st_mode & 07777) : -1;
}

int WriteWholeOutput(const std::string& path, const std::string& text) {
  OutputFile out;
  if (!OutputOpen(&out, path.c_str(), 0, 0)) return 0;
  OutputWrite(&out, text.data(), text.size());
  return OutputCommit(&out);
}

}  // namespace

TEST(OutputFile, WholeFileReplacesTheOldOneKeepingItsMode) {
  TempDir dir;
  std::string path = dir / "out.bin";
  WriteFileText(path, "old bytes");
  chmod(path.c_str(), 0640);
  OutputFile out;
  ASSERT_TRUE(OutputOpen(&out, path.c_str(), 0, 0));
  EXPECT_EQ(std::string(out.temppath), path + ".zarn-part");
  ASSERT_TRUE(OutputWrite(&out, "new", 3));
  EXPECT_EQ(ReadFileText(path), "old bytes");  // untouched until the commit
  ASSERT_TRUE(OutputCommit(&out));
  EXPECT_EQ(ReadFileText(path), "new");
  EXPECT_EQ(Mode(path), 0640);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"out.bin"});
}

TEST(OutputFile, NewFileTakesTheUsualModeLessTheUmask) {
  TempDir dir;
  mode_t old = umask(027);
  int made = WriteWholeOutput(dir / "new.bin", "x");
  umask(old);
  ASSERT_TRUE(made);
  EXPECT_EQ(Mode(dir / "new.bin"), 0640);
}

// A write that fails part way, through the hook and on a stream alike,
// leaves the old file byte for byte and nothing else.
TEST(OutputFile, FailedWriteKeepsTheOldFileAndLeavesNothing) {
  for (int streamed = 0; streamed < 2; streamed++) {
    TempDir dir;
    std::string path = dir / "page.html";
    WriteFileText(path, "the old page");
    OutputFile out;
    ASSERT_TRUE(OutputOpen(&out, path.c_str(), 0, 0));
    std::string big(100000, 'x');
    FileIoFailWritesAfter(5000);
    if (streamed) {
      FILE* stream = OutputStream(&out);
      ASSERT_TRUE(stream != 0);
      for (int i = 0; i < 10; i++) OutputWrite(&out, big.data(), 1000);
    } else {
      EXPECT_FALSE(OutputWrite(&out, big.data(), big.size()));
    }
    FileIoFailWritesAfter(-1);
    EXPECT_FALSE(OutputCommit(&out)) << streamed;
    EXPECT_EQ(out.problem, OUTPUT_CANNOT_WRITE);
    EXPECT_STREQ(OutputProblemText(&out), "the disk is full");
    EXPECT_EQ(ReadFileText(path), "the old page");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"page.html"});
  }
}

TEST(OutputFile, AbandonLeavesTheOldFile) {
  TempDir dir;
  std::string path = dir / "a.pcx";
  WriteFileText(path, "old");
  OutputFile out;
  ASSERT_TRUE(OutputOpen(&out, path.c_str(), 0, 0));
  OutputWrite(&out, "half", 4);
  OutputAbandon(&out);
  OutputAbandon(&out);  // twice is harmless
  EXPECT_EQ(ReadFileText(path), "old");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"a.pcx"});
}

// A link at the final path is replaced itself; what it points at, there
// or dangling, is never written.
TEST(OutputFile, LinkAtTheFinalPathIsReplacedNotWrittenThrough) {
  for (int dangling = 0; dangling < 2; dangling++) {
    TempDir dir;
    std::string target = dir / "target.bin";
    if (!dangling) WriteFileText(target, "target");
    ASSERT_EQ(symlink("target.bin", (dir / "out.bin").c_str()), 0);
    ASSERT_TRUE(WriteWholeOutput(dir / "out.bin", "new"));
    EXPECT_EQ(KindAtPath((dir / "out.bin").c_str()), PATH_FILE);
    EXPECT_EQ(ReadFileText(dir / "out.bin"), "new");
    EXPECT_EQ(PathExists(target.c_str()), !dangling);
    if (!dangling) {
      EXPECT_EQ(ReadFileText(target), "target");
    }
  }
}

// What an earlier run left under the temporary name is cleared, a link
// there removed without touching what it leads to; a leftover that is a
// file the run reads is refused and stays.
TEST(OutputFile, LeftoverIsClearedUnlessTheRunReadsIt) {
  TempDir dir;
  std::string path = dir / "x.wad";
  std::string temp = path + ".zarn-part";
  WriteFileText(temp, "leftover");
  ASSERT_TRUE(WriteWholeOutput(path, "whole"));
  EXPECT_EQ(Names(dir), std::vector<std::string>{"x.wad"});

  WriteFileText(dir / "kept.bin", "kept");
  ASSERT_EQ(symlink("kept.bin", temp.c_str()), 0);
  ASSERT_TRUE(WriteWholeOutput(path, "again"));
  EXPECT_EQ(ReadFileText(dir / "kept.bin"), "kept");
  EXPECT_EQ(KindAtPath(temp.c_str()), PATH_NOTHING);

  WriteFileText(temp, "an input");
  std::string inputs[] = {dir / "kept.bin", temp};
  const char* names[] = {inputs[0].c_str(), inputs[1].c_str()};
  OutputFile out;
  EXPECT_FALSE(OutputOpen(&out, path.c_str(), names, 2));
  EXPECT_EQ(out.problem, OUTPUT_TEMP_IS_INPUT);
  EXPECT_EQ(ReadFileText(temp), "an input");
  EXPECT_EQ(ReadFileText(path), "again");
}

// What may not be replaced is refused before anything is created.
TEST(OutputFile, RefusesWhatItMayNotReplace) {
  TempDir dir;
  mkdir((dir / "folder").c_str(), 0777);
  mkfifo((dir / "pipe").c_str(), 0666);
  WriteFileText(dir / "guarded", "guarded");
  chmod((dir / "guarded").c_str(), 0444);
  WriteFileText(dir / "input", "input");
  ASSERT_EQ(link((dir / "input").c_str(), (dir / "hardlink").c_str()), 0);
  struct Case {
    std::string path;
    OutputProblem problem;
  } cases[] = {
      {dir / "folder", OUTPUT_FOLDER},
      {dir / "pipe", OUTPUT_NOT_A_FILE},
      {dir / "guarded", OUTPUT_READ_ONLY},
      {dir / "hardlink", OUTPUT_IS_INPUT},
      {dir / "nofolder/out", OUTPUT_CANNOT_CREATE},
  };
  std::string input = dir / "input";
  const char* inputs[] = {input.c_str()};
  for (const Case& c : cases) {
    OutputFile out;
    EXPECT_FALSE(OutputOpen(&out, c.path.c_str(), inputs, 1)) << c.path;
    EXPECT_EQ(out.problem, c.problem) << c.path;
    EXPECT_FALSE(OutputCommit(&out));
  }
  EXPECT_EQ(ReadFileText(dir / "guarded"), "guarded");
  EXPECT_EQ(ReadFileText(dir / "input"), "input");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"folder", "guarded", "hardlink", "input", "pipe"}));
}

// /dev/stdout with standard output sent to a file is a link that leads,
// through the process's open files, to that file: refused as a device,
// the link left a link and the file it reached untouched.
TEST(OutputFile, ALinkThroughTheOpenFilesOfAProcessIsRefusedAndStaysALink) {
  TempDir dir;
  std::string opened = dir / "opened.txt";
  WriteFileText(opened, "kept");
  int fd = open(opened.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  std::string fdpath = "/proc/self/fd/" + std::to_string(fd);
  std::string direct = dir / "direct", chained = dir / "chained";
  ASSERT_EQ(symlink(fdpath.c_str(), direct.c_str()), 0);
  ASSERT_EQ(symlink("direct", chained.c_str()), 0);
  for (const std::string& path : {direct, chained}) {
    EXPECT_FALSE(WriteWholeOutput(path, "new")) << path;
    OutputFile out;
    EXPECT_FALSE(OutputOpen(&out, path.c_str(), 0, 0));
    EXPECT_EQ(out.problem, OUTPUT_NOT_A_FILE) << path;
    EXPECT_EQ(KindAtPath(path.c_str()), PATH_LINK) << path;
  }
  close(fd);
  EXPECT_EQ(ReadFileText(opened), "kept");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"chained", "direct", "opened.txt"}));
}

// A name that fits the file system still fits with its temporary name: the
// name is cut to make room for the suffix, never the other way round.
TEST(OutputFile, LongestNameStillHasATemporaryName) {
  TempDir dir;
  std::string name(255, 'n');
  std::string path = dir / name;
  OutputFile out;
  ASSERT_TRUE(OutputOpen(&out, path.c_str(), 0, 0));
  std::string temp = out.temppath;
  EXPECT_EQ(temp.size(), (dir / "").size() + 255) << temp;
  EXPECT_EQ(temp.rfind(dir / (std::string(236, 'n') + "~"), 0), 0u) << temp;
  EXPECT_EQ(temp.substr(temp.size() - 10), ".zarn-part");
  ASSERT_TRUE(OutputWrite(&out, "x", 1));

  // Another name cut alike is told apart: both are written at once,
  // neither refused.
  std::string other = dir / (std::string(254, 'n') + "m");
  OutputFile second;
  ASSERT_TRUE(OutputOpen(&second, other.c_str(), 0, 0)) << OutputProblemText(&second);
  EXPECT_NE(std::string(second.temppath), temp);
  ASSERT_TRUE(OutputWrite(&second, "y", 1));
  ASSERT_TRUE(OutputCommit(&second));
  ASSERT_TRUE(OutputCommit(&out));
  EXPECT_EQ(ReadFileText(path), "x");
  EXPECT_EQ(ReadFileText(other), "y");
  EXPECT_EQ(Names(dir).size(), 2u);
}

TEST(OutputFile, SeekWritesAHeaderLast) {
  TempDir dir;
  OutputFile out;
  ASSERT_TRUE(OutputOpen(&out, (dir / "w.wad").c_str(), 0, 0));
  ASSERT_TRUE(OutputWrite(&out, "0000body", 8));
  ASSERT_TRUE(OutputSeek(&out, 0));
  ASSERT_TRUE(OutputWrite(&out, "HEAD", 4));
  ASSERT_TRUE(OutputCommit(&out));
  EXPECT_EQ(ReadFileText(dir / "w.wad"), "HEADbody");
}

// The temporary file is its writer's lock: a second writer of the same
// output refuses while the first holds it, and writes once it is gone.
TEST(OutputFile, ASecondWriterRefusesWhileTheFirstHoldsTheTemporaryFile) {
  TempDir dir;
  std::string path = dir / "w.wad";
  WriteFileText(path, "old");
  OutputFile first, second;
  ASSERT_TRUE(OutputOpen(&first, path.c_str(), 0, 0));
  EXPECT_FALSE(OutputOpen(&second, path.c_str(), 0, 0));
  EXPECT_EQ(second.problem, OUTPUT_BUSY);
  EXPECT_EQ(std::string(OutputProblemPath(&second)), path + ".zarn-part");
  EXPECT_STREQ(OutputProblemText(&second), "another run is writing it");
  ASSERT_TRUE(OutputWrite(&first, "first", 5));
  ASSERT_TRUE(OutputCommit(&first));
  EXPECT_EQ(ReadFileText(path), "first");
  EXPECT_TRUE(WriteWholeOutput(path, "second"));
  EXPECT_EQ(ReadFileText(path), "second");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"w.wad"});
}

// A leftover that nobody holds is removed, and the run says so.
TEST(OutputFile, ALeftoverNobodyHoldsIsRemovedAndTold) {
  TempDir dir;
  std::string path = dir / "w.wad";
  WriteFileText(path + ".zarn-part", "half a file");
  HeadlessReset(0);
  ASSERT_TRUE(WriteWholeOutput(path, "whole"));
  EXPECT_EQ(ReadFileText(path), "whole");
  EXPECT_EQ(HeadlessNotices(),
            std::vector<std::string>{path + ".zarn-part: the leftover of a run that was stopped; removed"});
  EXPECT_EQ(Names(dir), std::vector<std::string>{"w.wad"});
}

// Another run that comes between two steps of a held create, at a test
// pause point: it opens the same output, once, and keeps it held.
struct Between {
  static const char* stage;
  static std::string path;
  static OutputFile file;
  static OutputFolder folder;
  static int done, isfolder, opened;
  static void Hook(const char* at, const char*) {
    if (done || strcmp(at, stage) != 0) return;
    done = 1;
    opened = isfolder ? OutputFolderOpen(&folder, path.c_str()) : OutputOpen(&file, path.c_str(), 0, 0);
  }
  static void Arm(const char* at, const std::string& output, int asfolder) {
    stage = at;
    path = output;
    done = opened = 0;
    isfolder = asfolder;
    OutputSetPauseHook(Hook);
  }
};
const char* Between::stage = "";
std::string Between::path;
OutputFile Between::file;
OutputFolder Between::folder;
int Between::done, Between::isfolder, Between::opened;

// A run removes a leftover, and another takes the temporary name before
// it can: the first is refused as busy, and still says that it removed the
// leftover (a file's, with and without hard links, and a folder's).
TEST(OutputFile, ALeftoverRemovedIsToldEvenWhenAnotherRunThenTakesTheName) {
  for (int way = 0; way < 3; way++) {
    TempDir dir;
    int isfolder = way == 2;
    std::string path = dir / (isfolder ? "out" : "w.wad");
    std::string temp = path + ".zarn-part";
    if (isfolder) {
      ASSERT_EQ(mkdir(temp.c_str(), 0777), 0);
      WriteFileText(temp + "/.zarn-lock", "");
      WriteFileText(temp + "/HALF.lmp", "half");
    } else {
      WriteFileText(temp, "half a file");
    }
    FileIoWithoutLinks(way == 1);
    Between::Arm("cleared", path, isfolder);
    HeadlessReset(0);
    OutputFile out;
    OutputFolder folder;
    int opened = isfolder ? OutputFolderOpen(&folder, path.c_str()) : OutputOpen(&out, path.c_str(), 0, 0);
    OutputSetPauseHook(0);
    FileIoWithoutLinks(0);
    EXPECT_FALSE(opened) << way;
    EXPECT_EQ(isfolder ? folder.problem : out.problem, OUTPUT_BUSY) << way;
    EXPECT_EQ(HeadlessNotices(),
              std::vector<std::string>{temp + ": the leftover of a run that was stopped; removed"})
        << way;
    ASSERT_TRUE(Between::opened) << way;
    if (isfolder) {
      EXPECT_TRUE(OutputFolderCommit(&Between::folder));
    } else {
      OutputWrite(&Between::file, "other", 5);
      EXPECT_TRUE(OutputCommit(&Between::file));
      EXPECT_EQ(ReadFileText(path), "other");
    }
    EXPECT_EQ(Names(dir), std::vector<std::string>{isfolder ? "out" : "w.wad"}) << way;
  }
}

// On a file system without hard links the temporary file is made at its
// name and locked after. Another run that comes between takes it for a
// leftover, removes it and makes its own: the first must not go on with a
// file that no longer has the name, whose commit would move the other's
// half-written file into place. It is refused as busy; the other's lands.
TEST(OutputFile, WithoutHardLinksARunWhoseTemporaryFileWasTakenIsRefused) {
  TempDir dir;
  std::string path = dir / "w.wad";
  WriteFileText(path, "old");
  FileIoWithoutLinks(1);
  Between::Arm("created", path, 0);
  OutputFile first;
  int opened = OutputOpen(&first, path.c_str(), 0, 0);
  OutputSetPauseHook(0);
  FileIoWithoutLinks(0);
  ASSERT_TRUE(Between::opened);
  if (opened) {
    OutputWrite(&first, "first", 5);
    OutputCommit(&first);
  }
  EXPECT_FALSE(opened);
  EXPECT_EQ(first.problem, OUTPUT_BUSY);
  EXPECT_EQ(ReadFileText(path), "old");
  OutputWrite(&Between::file, "other, whole", 12);
  ASSERT_TRUE(OutputCommit(&Between::file));
  EXPECT_EQ(ReadFileText(path), "other, whole");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"w.wad"});
}

// A guarded input that changed under the run (written in place, or
// replaced by another file) is kept as it is; the new file is dropped.
TEST(OutputFile, AGuardedFileThatChangedIsNotReplaced) {
  for (int replaced = 0; replaced < 2; replaced++) {
    TempDir dir;
    std::string path = dir / "w.wad";
    WriteFileText(path, "read by the run");
    int fd = open(path.c_str(), O_RDONLY);
    OutputFile out;
    ASSERT_TRUE(OutputOpen(&out, path.c_str(), 0, 0));
    ASSERT_TRUE(OutputGuard(&out, fd));
    ASSERT_TRUE(OutputWrite(&out, "new", 3));
    if (replaced) {
      WriteFileText(dir / "other", "another's change");
      ASSERT_EQ(rename((dir / "other").c_str(), path.c_str()), 0);
    } else {
      WriteFileText(path, "changed in place");
    }
    EXPECT_FALSE(OutputCommit(&out)) << replaced;
    EXPECT_EQ(out.problem, OUTPUT_CHANGED);
    EXPECT_NE(ReadFileText(path), "new");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"w.wad"});
    close(fd);
  }
}

// A whole folder: written under its temporary name, held, given its name
// at the commit over an empty folder; abandoned, nothing is left.
TEST(OutputFolder, AppearsWholeOrNotAtAll) {
  TempDir dir;
  std::string path = dir / "out";
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  OutputFolder folder, second;
  ASSERT_TRUE(OutputFolderOpen(&folder, path.c_str()));
  EXPECT_EQ(std::string(folder.temppath), path + ".zarn-part");
  EXPECT_FALSE(OutputFolderOpen(&second, path.c_str()));
  EXPECT_EQ(second.problem, OUTPUT_BUSY);
  WriteFileText(path + ".zarn-part/file.txt", "inside");
  EXPECT_TRUE(FolderNames(path).empty());
  ASSERT_TRUE(OutputFolderCommit(&folder));
  EXPECT_EQ(FolderNames(path), std::vector<std::string>{"file.txt"});
  EXPECT_EQ(Names(dir), std::vector<std::string>{"out"});

  OutputFolder other;
  ASSERT_TRUE(OutputFolderOpen(&other, (dir / "other").c_str()));
  WriteFileText(dir / "other.zarn-part/file.txt", "inside");
  OutputFolderAbandon(&other);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"out"});

  // What stands there and is no empty folder refuses.
  OutputFolder full;
  EXPECT_FALSE(OutputFolderOpen(&full, path.c_str()));
  EXPECT_EQ(full.problem, OUTPUT_NOT_EMPTY);
  ASSERT_EQ(symlink("out", (dir / "linked").c_str()), 0);
  OutputFolder linked;
  EXPECT_FALSE(OutputFolderOpen(&linked, (dir / "linked").c_str()));
  EXPECT_EQ(linked.problem, OUTPUT_NOT_A_FOLDER);
}

// Where not even NAME.zarn-part fits (a folder path near the platform's
// limit), a short temporary name in the same folder is used, and two
// outputs there are told apart: both are written at once.
TEST(OutputFolder, AReplacingFolderTakesTheOldOnesPlaceAndTheNextOpenPutsAStoppedSwapRight) {
  TempDir dir;
  std::string path = dir / "out";
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  WriteFileText(path + "/old.txt", "old");
  OutputFolder folder;
  ASSERT_TRUE(OutputFolderOpenReplacing(&folder, path.c_str())) << OutputFolderProblemText(&folder);
  WriteFileText(path + ".zarn-part/new.txt", "new");
  EXPECT_EQ(FolderNames(path), std::vector<std::string>{"old.txt"}) << "the old one stands until the commit";
  ASSERT_TRUE(OutputFolderCommit(&folder)) << OutputFolderProblemText(&folder);
  EXPECT_EQ(FolderNames(path), std::vector<std::string>{"new.txt"});
  EXPECT_EQ(Names(dir), std::vector<std::string>{"out"});
  // A swap stopped between its renames, both ways: the folder aside, with
  // nothing at the path (it goes back) or with the new one there (it goes).
  struct Case {
    bool newthere;
    const char* left;  // the file the path holds after the next open
  } cases[] = {{false, "old.txt"}, {true, "new.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    ASSERT_EQ(system(("rm -rf '" + path + "' && mkdir -p '" + path + ".zarn-old'").c_str()), 0);
    WriteFileText(path + ".zarn-old/old.txt", "old");
    if (c.newthere) {
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
      WriteFileText(path + "/new.txt", "new");
    }
    HeadlessReset(0);
    OutputFolder next;
    ASSERT_TRUE(OutputFolderOpenReplacing(&next, path.c_str())) << OutputFolderProblemText(&next);
    OutputFolderAbandon(&next);
    EXPECT_EQ(FolderNames(path), std::vector<std::string>{c.left});
    EXPECT_EQ(Names(dir), std::vector<std::string>{"out"});
    EXPECT_EQ(HeadlessNotices().size(), 1u);
  }
  // An open that does not replace puts it right too, then refuses what stands there.
  ASSERT_EQ(system(("mv '" + path + "' '" + path + ".zarn-old'").c_str()), 0);
  OutputFolder plain;
  EXPECT_FALSE(OutputFolderOpen(&plain, path.c_str()));
  EXPECT_EQ(plain.problem, OUTPUT_NOT_EMPTY);
  EXPECT_EQ(FolderNames(path), std::vector<std::string>{"new.txt"});
  EXPECT_EQ(Names(dir), std::vector<std::string>{"out"});
}

TEST(OutputFile, AFolderNearThePathLimitGetsShortTemporaryNames) {
  TempDir dir;
  std::string folder = dir.path();
  size_t limit = (size_t)PathLengthLimit();
  // Folders until the names inside have 10 bytes of room.
  while (folder.size() + 1 + 10 < limit) {
    size_t part = std::min<size_t>(200, limit - 10 - folder.size() - 2);
    folder += "/" + std::string(part, 'd');
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder.size();
  }
  ASSERT_EQ(folder.size() + 1 + 10, limit);
  std::string a = folder + "/first.wad", b = folder + "/other.wad";
  OutputFile one, two;
  ASSERT_TRUE(OutputOpen(&one, a.c_str(), 0, 0)) << OutputProblemText(&one);
  ASSERT_TRUE(OutputOpen(&two, b.c_str(), 0, 0)) << OutputProblemText(&two);
  std::string tempone = one.temppath, temptwo = two.temppath;
  EXPECT_EQ(tempone.rfind(folder + "/~zp", 0), 0u) << tempone;
  EXPECT_EQ(tempone.size(), limit);
  EXPECT_NE(tempone, temptwo);
  ASSERT_TRUE(OutputWrite(&one, "1", 1));
  ASSERT_TRUE(OutputWrite(&two, "2", 1));
  ASSERT_TRUE(OutputCommit(&one));
  ASSERT_TRUE(OutputCommit(&two));
  EXPECT_EQ(ReadFileText(a), "1");
  EXPECT_EQ(ReadFileText(b), "2");
  EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"first.wad", "other.wad"}));
}
