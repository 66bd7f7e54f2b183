// archive_bench: times zarn extract and zarn build on a generated WAD of
// about 3,000 lumps and 27 MB (850 sprites, 230 walls, the rest raw lumps
// and markers), in PNG and in PCX, beside cp of the same WAD, and prints
// each figure with the peak memory of the run. Not a test: it prints.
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

// Runs argv as a child; gives its wall-clock seconds and peak memory.
static int Time(const std::vector<std::string>& args, double* seconds, long* maxrsskib) {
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
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Best of five runs; prepare (rm -rf of the output) runs before each.
static void Report(const char* label, const std::vector<std::string>& args, const std::string& clean) {
  double best = 1e9;
  long peak = 0;
  for (int run = 0; run < 5; run++) {
    if (system(("rm -rf " + clean).c_str()) != 0) return;
    double seconds = 0;
    long rss = 0;
    if (!Time(args, &seconds, &rss)) {
      printf("%-14s failed\n", label);
      return;
    }
    if (seconds < best) best = seconds;
    if (rss > peak) peak = rss;
  }
  printf("%-14s %.3f s   peak memory %.1f MiB\n", label, best, peak / 1024.0);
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
  return 0;
}
