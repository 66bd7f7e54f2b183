// wad_bench: times breaking a large WAD into lump files and making it again,
// beside a plain copy of the same bytes on the same machine (and making it
// beside cat of the same lump files in list order), and prints the
// ratios and the peak memory of the process. Not a test: it prints figures.
//
//   wad_bench [folder] [MiB] [lumps]
//
// folder: where to work (made fresh when absent; default a new temporary
// folder). MiB: data in the many-lump WAD (default 256). lumps: how many
// (default 20000). A second WAD of the same size in 4 lumps shows whether
// memory grows with lump size.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#define PSAPI_VERSION 2
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "commands/commands.h"
#include "menu/menu_rows.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "tests/common/wad_builder.h"

#ifdef _WIN32
static const char kSep = '\\';
#else
static const char kSep = '/';
#endif

static double Now(void) {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Peak memory of this process so far, in KiB.
static long PeakMemoryKiB(void) {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS pmc;
  memset(&pmc, 0, sizeof(pmc));
  pmc.cb = sizeof(pmc);
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc))) return -1;
  return (long)(pmc.PeakWorkingSetSize / 1024);
#else
  struct rusage ru;
  if (getrusage(RUSAGE_SELF, &ru) != 0) return -1;
  return ru.ru_maxrss;
#endif
}

static std::string Join(const std::string& dir, const std::string& name) { return dir + kSep + name; }

// A plain copy of one file, the way the platform's copy command does it.
static int CopyOneFile(const std::string& from, const std::string& to) {
#ifdef _WIN32
  return CopyFileA(from.c_str(), to.c_str(), FALSE) ? 1 : 0;
#else
  std::string cmd = "/bin/cp '" + from + "' '" + to + "'";
  return system(cmd.c_str()) == 0;
#endif
}

// A copy of every file of a folder into a new one.
static int CopyFolder(const std::string& from, const std::string& to, const std::vector<std::string>& names) {
#ifdef _WIN32
  if (!CreateDirectoryA(to.c_str(), 0)) return 0;
  for (const std::string& n : names) {
    if (!CopyFileA(Join(from, n).c_str(), Join(to, n).c_str(), FALSE)) return 0;
  }
  return 1;
#else
  (void)names;
  std::string cmd = "/bin/cp -r '" + from + "' '" + to + "'";
  return system(cmd.c_str()) == 0;
#endif
}

// The lump files of a list in its order, one after another into one file:
// cat of the same files natively, the same loop of reads and writes with
// the platform's own calls on Windows.
static int CatFiles(const std::string& dir, const std::vector<std::string>& names,
                    const std::string& to) {
#ifdef _WIN32
  HANDLE out = CreateFileA(to.c_str(), GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (out == INVALID_HANDLE_VALUE) return 0;
  std::vector<char> block(128 * 1024);
  int ok = 1;
  for (const std::string& n : names) {
    HANDLE in = CreateFileA(Join(dir, n).c_str(), GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, 0);
    if (in == INVALID_HANDLE_VALUE) {
      ok = 0;
      break;
    }
    DWORD got = 0, put = 0;
    while (ReadFile(in, block.data(), (DWORD)block.size(), &got, 0) && got > 0) {
      if (!WriteFile(out, block.data(), got, &put, 0) || put != got) ok = 0;
    }
    CloseHandle(in);
  }
  CloseHandle(out);
  return ok;
#else
  std::string namelist = to + ".names";
  FILE* f = fopen(namelist.c_str(), "wb");
  if (!f) return 0;
  for (const std::string& n : names) fwrite(n.c_str(), 1, n.size() + 1, f);
  fclose(f);
  std::string cmd = "cd '" + dir + "' && xargs -0 cat < '" + namelist + "' > '" + to + "'";
  int ok = system(cmd.c_str()) == 0;
  remove(namelist.c_str());
  return ok;
#endif
}

static void RemoveFolder(const std::string& dir) {
#ifdef _WIN32
  std::string cmd = "rmdir /s /q \"" + dir + "\"";
#else
  std::string cmd = "rm -rf '" + dir + "'";
#endif
  if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", dir.c_str());
}

static void MakeFolderOrDie(const std::string& dir) {
  if (!MakeFolder(dir.c_str()) && !IsDirectory(dir.c_str())) {
    fprintf(stderr, "cannot make %s\n", dir.c_str());
    exit(1);
  }
}

// Writes a WAD of lumps.size() lumps with the given sizes and names,
// streamed in blocks so the bench itself stays small.
static long long WriteBenchWad(const std::string& path, const std::vector<long long>& sizes,
                               const std::vector<std::string>& names) {
  WadWriter wad(path);
  std::vector<unsigned char> block(1 << 16);
  uint32_t x = 12345;
  for (size_t k = 0; k < sizes.size(); k++) {
    for (long long s = sizes[k]; s > 0;) {
      size_t n = s < (long long)block.size() ? (size_t)s : block.size();
      for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        block[i] = (unsigned char)(x >> 16);
      }
      wad.Data(block.data(), n);
      s -= (long long)n;
    }
    wad.EndLump(names[k]);
  }
  if (!wad.Finish()) return -1;
  return wad.Size();
}

struct Figures {
  double breaktime, maketime, copytime, foldercopytime, cattime;
  long peakkib;
  long long bytes;
};

static int RunOne(const std::string& root, const char* label, const std::vector<long long>& sizes,
                  const std::vector<std::string>& names, Figures* fig) {
  std::string dir = Join(root, label);
  MakeFolderOrDie(dir);
  std::string wad = Join(dir, "bench.wad");
  fig->bytes = WriteBenchWad(wad, sizes, names);
  if (fig->bytes < 0) return 0;

  // A first copy warms the file cache, so every timing reads from memory.
  std::string copy = Join(dir, "copy.wad");
  if (!CopyOneFile(wad, copy)) return 0;
  DeletePath(copy.c_str());
  double t = Now();
  if (!CopyOneFile(wad, copy)) return 0;
  fig->copytime = Now() - t;

  HeadlessReset(0);
  HeadlessQueueFile(wad.c_str());
  t = Now();
  BreakWad();
  fig->breaktime = Now() - t;
  std::vector<std::string> log = HeadlessLogLines();
  std::string want = std::to_string(sizes.size()) + " files extracted";
  if (log.empty() || log.back() != want) {
    fprintf(stderr, "break failed: %s\n", log.empty() ? "(no log)" : log.back().c_str());
    return 0;
  }

  std::string wadres = Join(dir, "WadRes");
  std::string list = Join(wadres, "bench.lst");
  std::vector<std::string> files;
  {
    FILE* l = fopen(list.c_str(), "rb");
    char line[600];
    while (l && fgets(line, sizeof(line), l)) {
      size_t len = strcspn(line, "\r\n");
      line[len] = '\0';
      if (len) files.push_back(line);
    }
    if (l) fclose(l);
  }
  // make reads its lump files one after another into one file, as cat does.
  std::string catted = Join(dir, "cat.out");
  if (!CatFiles(wadres, files, catted)) return 0;
  DeletePath(catted.c_str());
  t = Now();
  if (!CatFiles(wadres, files, catted)) return 0;
  fig->cattime = Now() - t;
  DeletePath(catted.c_str());
  files.push_back("bench.lst");
  t = Now();
  if (!CopyFolder(wadres, Join(dir, "WadResCopy"), files)) return 0;
  fig->foldercopytime = Now() - t;

  HeadlessReset(0);
  HeadlessQueueFile(list.c_str());
  t = Now();
  MakeWad();
  fig->maketime = Now() - t;
  log = HeadlessLogLines();
  if (log.empty() || log.back() != "Creation of IWAD done.") {
    fprintf(stderr, "make failed: %s\n", log.empty() ? "(no log)" : log.back().c_str());
    return 0;
  }
  fig->peakkib = PeakMemoryKiB();
  RemoveFolder(dir);
  return 1;
}

static void Print(const char* label, size_t lumps, const Figures& f) {
  printf("%-22s %6zu lumps %8.1f MiB | copy %6.3f s  folder copy %6.3f s | break %6.3f s (%.2fx copy, "
         "%.2fx folder copy) | make %6.3f s (%.2fx copy) | peak memory so far %ld KiB"
         " | cat of its lump files %6.3f s (make %.2fx cat)\n",
         label, lumps, (double)f.bytes / 1048576.0, f.copytime, f.foldercopytime, f.breaktime,
         f.breaktime / f.copytime, f.breaktime / f.foldercopytime, f.maketime, f.maketime / f.copytime,
         f.peakkib, f.cattime, f.maketime / f.cattime);
}

int main(int argc, char** argv) {
  std::string root;
  int made = 0;
  if (argc > 1) {
    root = argv[1];
  } else {
#ifdef _WIN32
    char tmp[MAX_PATH];
    GetTempPathA(sizeof(tmp), tmp);
    root = std::string(tmp) + "zarn-bench-" + std::to_string(GetCurrentProcessId());
#else
    char tmpl[] = "/tmp/zarn-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    root = tmpl;
#endif
    made = 1;
  }
  MakeFolderOrDie(root);
  long long mib = argc > 2 ? atoll(argv[2]) : 256;
  int lumps = argc > 3 ? atoi(argv[3]) : 20000;
  long long total = mib * 1048576;

  printf("peak memory at start: %ld KiB\n", PeakMemoryKiB());

  // Few large lumps first: the peak after them is what lump size costs.
  std::vector<long long> bigsizes(4, total / 4);
  std::vector<std::string> bignames = {"BIG", "BIG", "HUGE", "big"};
  Figures big;
  if (!RunOne(root, "large", bigsizes, bignames, &big)) return 1;

  // Many lumps of varied sizes (0 to about twice the mean), each name used
  // five times in mixed letter case, as maps repeat their lump names.
  std::vector<long long> sizes;
  std::vector<std::string> names;
  long long mean = total / lumps, sum = 0;
  for (int i = 0; i < lumps; i++) {
    long long s = (i % 97 == 0) ? 0 : (mean / 2 + (long long)((i * 7919LL) % (mean + 1)));
    if (i == lumps - 1) s = total - sum > 0 ? total - sum : 0;
    sizes.push_back(s);
    sum += s;
    char n[16];
    snprintf(n, sizeof(n), "%s%05d", (i / (lumps / 5 + 1)) % 2 ? "lm" : "LM", i % (lumps / 5 + 1));
    names.push_back(n);
  }
  Figures many;
  if (!RunOne(root, "many", sizes, names, &many)) return 1;

  Print("4 large lumps", bigsizes.size(), big);
  Print("many small lumps", sizes.size(), many);
  printf("peak memory: %ld KiB after the large lumps, %ld KiB at the end\n", big.peakkib, many.peakkib);
  if (made) RemoveFolder(root);
  return 0;
}
