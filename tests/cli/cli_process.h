// cli_process.h: running zarn as a process for the CLI tests, with its
// standard input and standard error on /dev/null and files or on a
// pseudo-terminal, and helpers to read what it leaves on disk.
#ifndef ZARN_TESTS_CLI_PROCESS_H
#define ZARN_TESTS_CLI_PROCESS_H

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "failure_rule.h"
#include "testutil.h"

struct ZarnRun {
  std::vector<std::string> args;  // after the program name
  std::string cwd;                // empty: the test's own folder
  bool stdintty = false;          // standard input on a terminal
  bool stderrtty = false;         // standard error on a terminal
  std::string input;              // typed on the terminal
  bool unprivileged = false;      // run as an ordinary user when the test is root
  std::string stdoutpath;         // standard output onto this file (/dev/full); empty: captured
  // A file size limit (RLIMIT_FSIZE), -1 for none: a write past it fails
  // as on a full disk, or with killedbylimit kills zarn (SIGXFSZ) there.
  long long filesizelimit = -1;
  bool killedbylimit = false;
  // Kills zarn (SIGKILL) once it has written this many bytes into files of
  // its folder (cwd, else the test's own), in the middle of the write that
  // passes it: the crash shim (tests/crash) preloaded. -1 for never.
  long long killafterbytes = -1;
  // An address-space limit in bytes (RLIMIT_AS), -1 for none: memory past
  // it cannot be had.
  long long addressspacelimit = -1;
};

struct ZarnResult {
  int status = -1;   // exit status; -1 when zarn did not exit normally
  std::string out;   // standard output
  std::string err;   // standard error when not on the terminal
  std::string tty;   // what appeared on the terminal (echo included)
};

inline std::string SlurpFile(const std::string& path) { return ReadFileText(path); }

// The cross-check of zarn's exit status against the log it printed: a run
// of a menu command whose log shows a failure line exits with 1. zarn takes
// the status from the commands' results; this is the old rule of reading
// the lines, kept only here.
inline void ExpectStatusAgreesWithLog(const ZarnRun& run, const ZarnResult& result) {
  static const char* const menucommands[] = {"break", "make", "sprite2pcx", "pcx2sprite"};
  bool menu = false;
  for (const char* name : menucommands) menu = menu || (!run.args.empty() && run.args[0] == name);
  if (!menu || result.status < 0) return;
  std::vector<std::string> lines;
  std::istringstream in(result.out);
  std::string line;
  std::vector<std::string> inputs(run.args.begin() + 1, run.args.end());
  while (std::getline(in, line)) {
    // Each input's own "Opening FILE" line is progress, once.
    bool opening = false;
    for (std::string& input : inputs) {
      if (!input.empty() && line == "Opening " + input) {
        input.clear();
        opening = true;
        break;
      }
    }
    if (!opening) lines.push_back(line);
  }
  if (LogShowsFailure(lines, "")) {
    EXPECT_EQ(result.status, 1) << "a failure line was printed, yet zarn exited " << result.status
                                << ":\n" << result.out;
  }
}

// In the child about to run zarn: the crash shim preloaded, watching the
// current folder, to kill zarn after bytes bytes written there.
inline void PreloadKillAfter(long long bytes) {
  char here[4096];
  if (!getcwd(here, sizeof(here))) _exit(124);
  setenv("LD_PRELOAD", ZARN_CRASH_SHIM, 1);
  setenv("CRASH_SHIM_ROOT", here, 1);
  setenv("CRASH_SHIM_KILL_AFTER_BYTES", std::to_string(bytes).c_str(), 1);
  // A sanitized zarn takes a preloaded library before its runtime.
  const char* asan = getenv("ASAN_OPTIONS");
  std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
  setenv("ASAN_OPTIONS", options.c_str(), 1);
}

// Runs zarn and waits for it (30 seconds at most, then it is killed).
inline ZarnResult RunZarn(const ZarnRun& run) {
  ZarnResult result;
  TempDir capture;
  std::string outpath = capture / "out", errpath = capture / "err";
  int master = -1, slave = -1;
  bool tty = run.stdintty || run.stderrtty;
  if (tty && openpty(&master, &slave, 0, 0, 0) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    if (!run.cwd.empty() && chdir(run.cwd.c_str()) != 0) _exit(126);
    int devnull = open("/dev/null", O_RDONLY);
    int out = run.stdoutpath.empty() ? open(outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                     : open(run.stdoutpath.c_str(), O_WRONLY);
    int err = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(run.stdintty ? slave : devnull, 0);
    dup2(out, 1);
    dup2(run.stderrtty ? slave : err, 2);
    if (tty) {
      close(master);
      close(slave);
    }
    if (run.filesizelimit >= 0) {
      signal(SIGXFSZ, run.killedbylimit ? SIG_DFL : SIG_IGN);
      struct rlimit limit = {(rlim_t)run.filesizelimit, (rlim_t)run.filesizelimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
    }
    if (run.addressspacelimit >= 0) {
      struct rlimit limit = {(rlim_t)run.addressspacelimit, (rlim_t)run.addressspacelimit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(124);
    }
    if (run.killafterbytes >= 0) PreloadKillAfter(run.killafterbytes);
    // Root opens read-only files for update; an ordinary user does not.
    if (run.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ZARN_PROGRAM));
    for (const std::string& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(0);
    execv(ZARN_PROGRAM, argv.data());
    _exit(127);
  }
  if (tty) {
    close(slave);
    if (!run.input.empty()) {
      ssize_t w = write(master, run.input.data(), run.input.size());
      (void)w;
    }
    // Read the terminal until zarn has gone and closed its side.
    for (int waited = 0; waited < 300;) {
      struct pollfd p = {master, POLLIN, 0};
      int ready = poll(&p, 1, 100);
      if (ready == 0) {
        waited++;
        continue;
      }
      char buf[4096];
      ssize_t n = read(master, buf, sizeof(buf));
      if (n <= 0) break;
      result.tty.append(buf, (size_t)n);
    }
    close(master);
  }
  int status = 0;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited++) {
    if (waited == 3000) kill(pid, SIGKILL);
    usleep(10000);
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  result.out = SlurpFile(outpath);
  result.err = SlurpFile(errpath);
  ExpectStatusAgreesWithLog(run, result);
  return result;
}

inline ZarnResult Zarn(const std::vector<std::string>& args, const std::string& cwd = "") {
  ZarnRun run;
  run.args = args;
  run.cwd = cwd;
  return RunZarn(run);
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A 24-bit BMP read back: width x height RGB triplets from the top row.
struct BmpImage {
  int width = 0;
  int height = 0;
  Bytes rgb;
};

inline bool ReadBmp(const std::string& path, BmpImage* image) {
  Bytes b = ReadFileBytes(path);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || Get16(b, 28) != 24) return false;
  size_t dataat = (size_t)Get32(b, 10);
  int w = Get32(b, 18), h = Get32(b, 22);
  size_t rowsize = ((size_t)w * 3 + 3) / 4 * 4;
  if (w <= 0 || h <= 0 || dataat + rowsize * (size_t)h != b.size()) return false;
  image->width = w;
  image->height = h;
  image->rgb.assign((size_t)w * (size_t)h * 3, 0);
  for (int y = 0; y < h; y++) {
    const unsigned char* row = &b[dataat + rowsize * (size_t)(h - 1 - y)];
    for (int x = 0; x < w; x++) {
      unsigned char* to = &image->rgb[((size_t)y * (size_t)w + (size_t)x) * 3];
      to[0] = row[3 * x + 2];
      to[1] = row[3 * x + 1];
      to[2] = row[3 * x];
    }
  }
  return true;
}

#endif
