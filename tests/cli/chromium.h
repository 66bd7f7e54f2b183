// chromium.h: headless Chromium for the tests of zarn's pages, through
// tests/cli/page_probe.py: a page opened with a fresh profile, a probe
// evaluated in it once its load event has come (from outside the page, so
// that the page's own Content-Security-Policy holds for the page alone),
// and what the window shows then. Nothing waits for a time.
#ifndef ZARN_TESTS_CLI_CHROMIUM_H
#define ZARN_TESTS_CLI_CHROMIUM_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "testutil.h"

const int kWindowWidth = 1200;  // tests/cli/browser.py's window

inline std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Text as the probes give it, each character as four hex digits: the bytes
// of ascii as UTF-16.
inline std::string Utf16Hex(const std::string& ascii) {
  std::string hex;
  char four[8];
  for (unsigned char c : ascii) {
    snprintf(four, sizeof(four), "%04x", c);
    hex += four;
  }
  return hex;
}

// Opens page in headless Chromium and gives what the JavaScript expression
// probe yields there once the page has loaded; with screenshot, what the
// window then shows goes there as a PNG. False, with a failure added, when
// the browser or the probe gave nothing.
inline bool RunProbe(const std::string& page, const std::string& probe, std::string* text,
                     const std::string& screenshot = "") {
  std::string probepath = page + ".probe.js", outpath = page + ".probe.out";
  WriteFileText(probepath, probe);
  std::string cmd = "timeout 120 python3 " +
                    Quoted(std::string(ZARN_SOURCE_DIR) + "/tests/cli/page_probe.py") + " " +
                    Quoted(page) + " " + Quoted(probepath) +
                    (screenshot.empty() ? "" : " " + Quoted(screenshot)) + " >" + Quoted(outpath) +
                    " 2>" + Quoted(outpath + ".err");
  if (system(cmd.c_str()) != 0) {
    ADD_FAILURE() << "the browser probe failed: " << ReadFileText(outpath + ".err");
    return false;
  }
  *text = ReadFileText(outpath);
  return true;
}

#endif
