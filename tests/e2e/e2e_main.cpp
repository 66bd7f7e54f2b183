// e2e_main.cpp: the end-to-end test program's entry point. GoogleTest takes
// its own flags; what is left names the program under test and the folder
// for fixtures (run-e2e.sh passes both as Windows paths).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/driver.h"

static const char* ValueOf(const char* arg, const char* flag) {
  size_t length = strlen(flag);
  return strncmp(arg, flag, length) == 0 ? arg + length : NULL;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string toolpath;
  std::string scratchdir;
  for (int i = 1; i < argc; i++) {
    const char* value;
    if ((value = ValueOf(argv[i], "--zarntool="))) {
      toolpath = value;
    } else if ((value = ValueOf(argv[i], "--scratch="))) {
      scratchdir = value;
    } else {
      fprintf(stderr, "zarn_e2e: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (toolpath.empty() || scratchdir.empty()) {
    fprintf(stderr, "usage: zarn_e2e [gtest flags] --zarntool=PATH --scratch=DIR\n");
    return 2;
  }
  if (GetFileAttributesA(toolpath.c_str()) == INVALID_FILE_ATTRIBUTES ||
      !e2e::MakeFolder(scratchdir)) {
    fprintf(stderr, "zarn_e2e: %s or %s is not there\n", toolpath.c_str(), scratchdir.c_str());
    return 2;
  }
  e2e::SetRunPaths(toolpath, scratchdir);
  return RUN_ALL_TESTS();
}
