// cli_failure_rule_test.cpp: the failure rule that the tests use as a
// cross-check of the commands' results (failure_rule.h), over every failure
// text the commands log and the progress lines that must not count.
#include <gtest/gtest.h>

#include "failure_rule.h"

TEST(ZarnFailureRule, FailureLines) {
  const char* failures[] = {
      "Opening of ZARN WAD file failed!", "Opening of ZARN LIST file failed!",
      "Opening of ZARN ZGF file failed!", "Creation of ZARN WAD file failed!",
      "Error in reading wadlist!",        "Opening failed",
      "ZarnSpriteMemptr mem alloc error", "ZarnPCXptr mem alloc error",
      "Error in Sprite header size",      "Error SafeOpenWrite!",
      "File write failure!",              "Opening of PCX file failed!",
      "Source is not a PCX picture!",     "Conversion aborted",
      "ZARN WAD file is damaged!",        "Opening of 'C:\\w\\A.ZLF' failed, later lines skipped!",
  };
  for (const char* line : failures) EXPECT_TRUE(IsFailureLine(line)) << line;
}

TEST(ZarnFailureRule, ProgressLines) {
  const char* progress[] = {
      "Splitting 'C:\\data\\bad!'",   "Found 'Error.lst'",        "Writing Zarn Lump Files ...",
      "3 files extracted",              "Creation of IWAD done.",   "Warning: Wall type assumed",
      "PCX saved as 'x!.PCX'",          "ZARN Sprite saved as 'Error!.ZLF'",
      "Conversion done",                " ",                        ">_",
      "Sprite->width = 32 pixels",      "Zarn sprite read succesfully in",
  };
  for (const char* line : progress) EXPECT_FALSE(IsFailureLine(line)) << line;
}
