// fuzz_util.h: what the fuzz targets share: a temporary folder of their own
// for each fuzzing process, whole-file helpers, a walk over what a command
// left on disk, and a loud stop when a target's own check fails.
#ifndef ZARN_TESTS_FUZZ_FUZZ_UTIL_H
#define ZARN_TESTS_FUZZ_FUZZ_UTIL_H

#include <ftw.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "commands/commands.h"
#include "menu/menu_rows.h"
#include <vector>

#include "platform/fileio.h"
#include "platform/headless.h"

// A check of the target itself failed: print why and abort, which libFuzzer
// reports as a crash and keeps the input.
#define FUZZ_CHECK(cond)                                                              \
  do {                                                                                \
    if (!(cond)) {                                                                    \
      fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      abort();                                                                        \
    }                                                                                 \
  } while (0)

static int FuzzRemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

// Removes path and everything below it.
inline void FuzzRemoveTree(const std::string& path) {
  nftw(path.c_str(), FuzzRemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

inline std::string& FuzzRootSlot() {
  static std::string root;
  return root;
}

static void FuzzRemoveRoot(void) {
  if (!FuzzRootSlot().empty()) FuzzRemoveTree(FuzzRootSlot());
}

// The folder of this process, made on first use and removed at exit. Each
// process of a parallel run has its own, so runs never see each other's files.
inline const std::string& FuzzRoot() {
  std::string& root = FuzzRootSlot();
  if (root.empty()) {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zarn-fuzz-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
      perror("mkdtemp");
      abort();
    }
    root = buf.data();
    atexit(FuzzRemoveRoot);
  }
  return root;
}

inline void FuzzMakeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); i++) {
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0700);
  }
}

inline void FuzzWriteFile(const std::string& path, const unsigned char* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != 0);
  if (size) FUZZ_CHECK(fwrite(data, 1, size, f) == size);
  FUZZ_CHECK(fclose(f) == 0);
}

inline std::vector<unsigned char> FuzzReadFile(const std::string& path) {
  std::vector<unsigned char> bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  unsigned char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  fclose(f);
  return bytes;
}

static std::vector<std::string>* g_fuzz_walk;
static int FuzzCollectEntry(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_F || type == FTW_SL) g_fuzz_walk->push_back(path);
  return 0;
}

// Every file (not folder) at or below root.
inline std::vector<std::string> FuzzFilesBelow(const std::string& root) {
  std::vector<std::string> files;
  g_fuzz_walk = &files;
  nftw(root.c_str(), FuzzCollectEntry, 16, FTW_PHYS);
  g_fuzz_walk = 0;
  return files;
}

// 1 when path lies strictly inside folder dir (a textual test on the paths
// the walk gives, which never hold "." or ".." parts).
inline bool FuzzIsInside(const std::string& path, const std::string& dir) {
  return path.size() > dir.size() + 1 && path.compare(0, dir.size(), dir) == 0 &&
         path[dir.size()] == '/';
}

// The folder in which a command's input lies for one run: three levels below
// the process's folder, so a lump file that climbs out of WadRes with "..\"
// parts still lands inside the process's folder, where the walk finds it.
inline std::string FuzzWorkDir() {
  std::string dir = FuzzRoot() + "/a/b/c";
  FuzzMakeDirs(dir);
  return dir;
}

// For one input in four, a number of bytes after which every write of the
// command fails (platform/fileio.h); -1 for the others. Taken from a hash of the
// input, so a run is repeatable and the fuzzer reaches the failure paths of
// every write without a byte of the input set aside for it.
inline long long FuzzWriteBudget(const unsigned char* data, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; i++) h = (h ^ data[i]) * 16777619u;
  if ((h & 3) != 0) return -1;
  return (long long)((h >> 2) % (2 * size + 64));
}

static int FuzzAnswerYes(const char*) { return 1; }

// Runs command as the user would after choosing input in the file dialog,
// with a fresh log, Yes to any overwrite question, and the input's write
// budget in force during the run only. Gives that budget.
inline long long FuzzRunCommand(CommandResult (*command)(void), const std::string& input,
                                const unsigned char* data, size_t size) {
  HeadlessReset(0);
  HeadlessOnOverwrite(FuzzAnswerYes);
  HeadlessQueueFile(input.c_str());
  long long budget = FuzzWriteBudget(data, size);
  FileIoFailWritesAfter(budget);
  command();
  FileIoFailWritesAfter(-1);
  return budget;
}

// Empties the process's folder after a run, so the next starts clean.
inline void FuzzClearRoot() {
  FuzzRemoveTree(FuzzRoot() + "/a");
  for (const std::string& left : FuzzFilesBelow(FuzzRoot())) remove(left.c_str());
}

#endif
