// wadtest.h: lump bytes for the tests, reading WADs back, and running the
// two WAD commands through the headless shell (the WADs themselves come
// from tests/common/wad_builder.h, through testutil.h).
#ifndef ZARN_TESTS_WADTEST_H
#define ZARN_TESTS_WADTEST_H

#include <string.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "menu/menu_rows.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "failure_rule.h"
#include "testutil.h"

typedef std::vector<std::string> Lines;

inline Bytes Pattern(size_t size, unsigned seed) {
  Bytes b(size);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; i++) {
    x = x * 1103515245u + 12345u;
    b[i] = (unsigned char)(x >> 16);
  }
  return b;
}

// Reads a WAD that the maker wrote, through the builder's reader; fails the
// test on an entry or a lump outside it.
inline DiskWad ParseWadBytes(const Bytes& b) {
  EXPECT_GE(b.size(), 12u);
  DiskWad w = ReadWadBack(b);
  EXPECT_EQ(w.entries.size(), (size_t)std::max(w.numlumps, 0));
  for (const DiskEntry& e : w.entries) EXPECT_TRUE(LumpInside(b, e)) << e.name;
  return w;
}

// The bytes of the index-th lump of a WAD that the maker wrote, read as
// ParseWadBytes reads it.
inline Bytes ParseLumpBytes(const Bytes& b, size_t index) {
  DiskWad w = ParseWadBytes(b);
  EXPECT_LT(index, w.entries.size());
  return index < w.entries.size() ? LumpBytes(b, w.entries[index]) : Bytes();
}

// Runs a command on path (0: the dialog is cancelled) and checks that its
// working lists are gone and that its result agrees with its log: cancelled
// when the dialog was, and failed whenever a log line shows a failure (a
// failure whose line was cut short may show none). Gives the log lines it
// left.
inline Lines RunCommand(CommandResult (*command)(void), const char* path) {
  HeadlessReset(0);
  HeadlessQueueFile(path);
  CommandResult result = command();
  EXPECT_EQ(HeadlessLiveStringLists(), 0) << "working lists left alive";
  Lines log = HeadlessLogLines();
  if (!path) {
    EXPECT_EQ(result, COMMAND_CANCELLED);
  } else if (LogShowsFailure(log, path)) {
    EXPECT_EQ(result, COMMAND_FAILED) << path;
  } else {
    EXPECT_NE(result, COMMAND_CANCELLED) << path;
  }
  return log;
}

inline Lines RunBreak(const std::string& path) { return RunCommand(BreakWad, path.c_str()); }
inline Lines RunMake(const std::string& path) { return RunCommand(MakeWad, path.c_str()); }


// Runs body as an ordinary user: root opens a read-only file for update,
// so read-only refusals are shown from a child process that gave up root.
// folder is opened to everyone first. Gives 1 when body passed.
inline int PassesUnprivileged(const std::string& folder, const std::function<void()>& body) {
  if (geteuid() != 0) {
    body();
    return !::testing::Test::HasFailure();
  }
  chmod(folder.c_str(), 0777);
  fflush(0);
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    body();
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return 0;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs body in a child process with a tmpfs of size bytes mounted at
// folder (an empty folder that exists): a real full disk. As root the
// mount is made directly; otherwise inside a user and mount namespace of
// the child's own. Gives 1 when body passed, 0 when it failed, -1 when no
// such disk can be had here.
inline int OnASmallDisk(const std::string& folder, size_t size, const std::function<void()>& body) {
  fflush(0);
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() != 0) {
      uid_t uid = geteuid();
      gid_t gid = getegid();
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(3);
      std::string map = "0 " + std::to_string(uid) + " 1";
      std::string gmap = "0 " + std::to_string(gid) + " 1";
      WriteFileText("/proc/self/setgroups", "deny");
      WriteFileText("/proc/self/uid_map", map);
      WriteFileText("/proc/self/gid_map", gmap);
    } else if (unshare(CLONE_NEWNS) != 0) {
      _exit(3);
    }
    std::string options = "size=" + std::to_string(size);
    if (mount("none", "/", 0, MS_REC | MS_PRIVATE, 0) != 0 ||
        mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      _exit(3);
    }
    body();
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 0;
  if (WEXITSTATUS(status) == 3) return -1;
  return WEXITSTATUS(status) == 0;
}

// Resets the write-failure hook and the status callback after each test.
class WadTest : public ::testing::Test {
 protected:
  void TearDown() override {
    FileIoFailWritesAfter(-1);
    HeadlessOnStatus(0);
  }
  TempDir dir;
};

#endif
