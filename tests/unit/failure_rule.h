// failure_rule.h: the rule by which a log line reads as a failure, kept in
// the tests only as a cross-check of the commands' results: every run
// whose log shows a failure line must have returned COMMAND_FAILED. The
// commands and zarn never read log text to learn what happened.
#ifndef ZARN_TESTS_FAILURE_RULE_H
#define ZARN_TESTS_FAILURE_RULE_H

#include <string.h>

#include <string>
#include <vector>

#include "commands/commands.h"

// A line is a failure when it
//   - ends with "!"            ("Opening of ZARN WAD file failed!",
//                               "Source is not a PCX picture!",
//                               "Error SafeOpenWrite!", "File write failure!", ...),
//   - ends with " error"       ("ZarnSpriteMemptr mem alloc error", ...),
//   - starts with "Error"      ("Error in Sprite header size", ...),
//   - is "Opening failed" or "Conversion aborted" (nothing was written).
// Lines that quote a path are progress, whatever the path's own letters:
// "Splitting '...'", "Found '...'", "PCX saved as '...'" and
// "ZARN Sprite saved as '...'" (and a run's "Opening FILE", which
// LogShowsFailure tells apart).
inline bool FailureRuleEndsWith(const std::string& s, const char* tail) {
  size_t n = strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

inline bool IsFailureLine(const char* text) {
  std::string line = text;
  static const char* const quoting[] = {"Splitting '", "Found '", "PCX saved as '",
                                        "ZARN Sprite saved as '"};
  if (line == ">_") return false;
  for (const char* head : quoting) {
    if (line.compare(0, strlen(head), head) == 0 && FailureRuleEndsWith(line, "'")) return false;
  }
  if (line == "Opening failed" || line == "Conversion aborted") return true;
  return FailureRuleEndsWith(line, "!") || FailureRuleEndsWith(line, " error") ||
         line.compare(0, 5, "Error") == 0;
}

// 1 when the log of a run on inputfile shows a failure line; the first
// "Opening FILE" of the run is progress whatever the file's name.
inline bool LogShowsFailure(const std::vector<std::string>& lines, const std::string& inputfile) {
  std::string opening = "Opening " + inputfile;
  bool openingseen = false;
  for (const std::string& line : lines) {
    if (!openingseen && line == opening) {
      openingseen = true;
      continue;
    }
    if (IsFailureLine(line.c_str())) return true;
  }
  return false;
}

#endif
