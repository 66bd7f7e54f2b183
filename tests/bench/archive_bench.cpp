// archive_bench: times zarn extract and zarn build on a generated WAD of
// about 3,000 lumps and 27 MB (850 sprites, 230 walls, the rest raw lumps
// and markers), in PNG and in PCX, beside cp of the same WAD, and prints
// each figure with the peak memory of the run; then extract of 5,000,
// 10,000 and 20,000 lumps that share one name beside as many with names of
// their own; then diff of sections nested 1,000, 10,000 and 100,000 deep
// beside the same entries flat. Not a test: it prints.
//   archive_bench ZARN WORKDIR
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/bench/bench_wads.h"

static int WriteWad(const std::string& path) {
  WadWriter wad(path);
  int counts[4];
  MixedBenchLumps(&wad, counts);
  if (!wad.Finish()) return 0;
  printf("WAD: %d lumps, %.1f MB: %d sprites, %d walls, %d raw, %d markers\n", 3000,
         wad.Size() / 1e6, counts[0], counts[1], counts[2], counts[3]);
  return 1;
}

// Runs argv as a child; gives its wall-clock seconds and peak memory, and 1
// when it exited with status okstatus.
static int Time(const std::vector<std::string>& args, double* seconds, long* maxrsskib,
                int okstatus) {
  struct timeval start, end;
  fflush(stdout);
  gettimeofday(&start, 0);
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(0);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 0;
  gettimeofday(&end, 0);
  *seconds = (end.tv_sec - start.tv_sec) + (end.tv_usec - start.tv_usec) / 1e6;
  *maxrsskib = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == okstatus;
}

// Best of five runs; prepare (a shell command: rm -rf of the output, or a
// fresh copy of a WAD changed in place) runs before each. Gives 0 when a
// run failed.
static int Best(const std::vector<std::string>& args, const std::string& prepare, double* best,
                long* peak, int okstatus = 0) {
  *best = 1e9;
  *peak = 0;
  for (int run = 0; run < 5; run++) {
    if (system(prepare.c_str()) != 0) return 0;
    double seconds = 0;
    long rss = 0;
    if (!Time(args, &seconds, &rss, okstatus)) return 0;
    if (seconds < *best) *best = seconds;
    if (rss > *peak) *peak = rss;
  }
  return 1;
}

static void Run(const char* label, const std::vector<std::string>& args, const std::string& prepare,
                int okstatus = 0) {
  double best;
  long peak;
  if (!Best(args, prepare, &best, &peak, okstatus)) {
    printf("%-14s failed\n", label);
    return;
  }
  printf("%-14s %.3f s   peak memory %.1f MiB\n", label, best, peak / 1024.0);
}

static void Report(const char* label, const std::vector<std::string>& args, const std::string& clean) {
  Run(label, args, "rm -rf " + clean);
}

// A WAD of count lumps of 16 bytes, all named A, or each a name of its own.
static int WriteNamesWad(const std::string& path, int count, int samename) {
  WadWriter wad(path, "PWAD");
  for (int i = 0; i < count; i++) {
    Bytes lump;
    for (int k = 0; k < 16; k++) lump.push_back((unsigned char)(i + k));
    char name[16];
    snprintf(name, sizeof(name), samename ? "A" : "N%d", i);
    wad.Lump(name, lump);
  }
  return wad.Finish();
}

// extract of lumps that all share one name (each file then takes its ~N)
// beside the same number of lumps with names of their own.
static void ReportSameNames(const std::string& zarn, const std::string& work) {
  for (int count : {5000, 10000, 20000}) {
    double seconds[2];
    long peak[2];
    for (int same = 1; same >= 0; same--) {
      std::string wad = work + "/names.wad", dir = work + "/names";
      if (!WriteNamesWad(wad, count, same) ||
          !Best({zarn, "extract", wad, dir}, "rm -rf " + dir, &seconds[same], &peak[same])) {
        printf("extract of %d lumps named A failed\n", count);
        return;
      }
    }
    printf("extract of %d lumps named A: %.3f s, peak memory %.1f MiB | %d names of their own: "
           "%.3f s, peak memory %.1f MiB\n",
           count, seconds[1], peak[1] / 1024.0, count, seconds[0], peak[0] / 1024.0);
  }
}

// A WAD of NestedBenchLumps.
static int WriteNestedWad(const std::string& path, long long n, long long depth, int edited, int flat) {
  WadWriter wad(path);
  NestedBenchLumps(&wad, n, depth, 1, edited, flat);
  return wad.Finish();
}

// diff of a WAD whose sections nest 1,000, 10,000 and 100,000 deep against
// the same WAD with a lump changed and one added inside, beside the same
// entries flat (the markers given other names): the depth costs nothing
// beyond what the entries cost.
static void ReportDepths(const std::string& zarn, const std::string& work) {
  const long long n = 300000;
  std::string a = work + "/nested.wad", b = work + "/nested-edited.wad";
  for (long long depth : {1000LL, 10000LL, 100000LL}) {
    double seconds[2];
    long peak[2];
    for (int flat = 0; flat < 2; flat++) {
      if (!WriteNestedWad(a, n, depth, 0, flat) || !WriteNestedWad(b, n, depth, 1, flat) ||
          !Best({zarn, "diff", a, b}, "true", &seconds[flat], &peak[flat], 1)) {
        printf("diff of %lld entries nested %lld deep failed\n", n, depth);
        return;
      }
    }
    printf("diff of %lld entries nested %lld deep: %.3f s, peak memory %.1f MiB | flat: %.3f s, "
           "peak memory %.1f MiB\n",
           n, depth, seconds[0], peak[0] / 1024.0, seconds[1], peak[1] / 1024.0);
  }
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: archive_bench ZARN WORKDIR\n");
    return 2;
  }
  std::string zarn = argv[1], work = argv[2];
  std::string wad = work + "/bench.wad";
  if (!WriteWad(wad)) return 1;
  Report("cp", {"cp", wad, work + "/copy.wad"}, work + "/copy.wad");
  // diff beside cmp of two identical copies, which reads both whole; put,
  // get and rm beside cp of the WAD. put and rm change their copy: a fresh
  // one before each run.
  std::string same = work + "/same.wad", edited = work + "/edited.wad";
  // A WAD being edited lies on the disk, not dirty in the page cache.
  std::string fresh = "cp " + wad + " " + edited + " && sync " + edited;
  if (system(("cp " + wad + " " + same).c_str()) != 0) return 1;
  Run("cmp", {"cmp", wad, same}, "true");
  Run("diff same", {zarn, "diff", wad, same}, "true");
  // One lump near the start a byte longer: every later filepos moves, and
  // diff still reads every pair's bytes.
  if (system((fresh + " && echo -n xy > " + work + "/two.lmp").c_str()) != 0 ||
      system((zarn + " put " + edited + " RAW0001 " + work + "/two.lmp >/dev/null").c_str()) != 0) {
    return 1;
  }
  Run("diff one", {zarn, "diff", "-q", wad, edited}, "true", 1);
  Run("diff patch", {zarn, "diff", "-q", "--patch", work + "/p.wad", wad, edited}, "rm -f " + work + "/p.wad", 1);
  Run("get", {zarn, "get", wad, "RAW1500", work + "/got.lmp"}, "rm -f " + work + "/got.lmp");
  Run("get png", {zarn, "get", wad, "SPR0400", work + "/got.png"}, "rm -f " + work + "/got.png");
  // The same replacement done by hand: a copy beside the WAD moved onto it
  // (ext4 writes the new file out before such a rename lands).
  Run("cp+mv", {"sh", "-c", "cp " + wad + " " + edited + ".new && mv " + edited + ".new " + edited},
      fresh);
  Run("put", {zarn, "put", edited, "RAW1500", work + "/two.lmp"}, fresh);
  Run("rm", {zarn, "rm", edited, "RAW1500", "SPR0400"}, fresh);
  for (const char* format : {"png", "pcx"}) {
    std::string dir = work + "/" + format;
    std::string label = std::string("extract ") + format;
    Report(label.c_str(), {zarn, "extract", "--format", format, wad, dir}, dir);
    label = std::string("build ") + format;
    Report(label.c_str(), {zarn, "build", dir, work + "/back.wad"}, work + "/back.wad");
    // Every picture encoded anew: no originals to give back.
    if (system(("rm -rf " + dir + "/originals").c_str()) != 0) return 1;
    label = std::string("build ") + format + " anew";
    Report(label.c_str(), {zarn, "build", dir, work + "/anew.wad"}, work + "/anew.wad");
  }
  ReportSameNames(zarn, work);
  ReportDepths(zarn, work);
  return 0;
}
