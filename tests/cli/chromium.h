// chromium.h: headless Chromium for the tests of zarn's pages: a page
// opened with a fresh profile, its document dumped or its screen taken once
// the page has loaded (Chromium's virtual time runs the page's own work to
// its end, so nothing waits for a time).
#ifndef ZARN_TESTS_CLI_CHROMIUM_H
#define ZARN_TESTS_CLI_CHROMIUM_H

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "testutil.h"

const int kWindowWidth = 1200, kWindowHeight = 900;

inline std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Runs headless Chromium on a page with a fresh profile; --no-sandbox only
// for root, whom the sandbox refuses, and its shared memory in /tmp, since
// containers often give /dev/shm only a few MiB. Gives its exit status.
inline int RunChromium(const std::string& page, const std::string& mode, const std::string& outpath) {
  TempDir profile;
  std::string cmd = "timeout 120 chromium --headless --disable-gpu --disable-quic --no-first-run "
                    "--disable-background-networking --disable-component-update --disable-sync "
                    "--hide-scrollbars --force-device-scale-factor=1 --virtual-time-budget=10000 "
                    "--disable-dev-shm-usage ";
  if (geteuid() == 0) cmd += "--no-sandbox ";
  cmd += "--user-data-dir=" + Quoted(profile.path()) + " --window-size=" +
         std::to_string(kWindowWidth) + "," + std::to_string(kWindowHeight) + " " + mode + " " +
         Quoted("file://" + page) + " >" + Quoted(outpath + ".out") + " 2>" + Quoted(outpath + ".err");
  int status = system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The end of what Chromium said, where its own complaints come last.
inline std::string Tail(const std::string& text) {
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

#endif
