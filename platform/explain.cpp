// explain.cpp: formatting the causes that ExplainFailure is told, and the
// notices that TellNotice is.
#include "platform/explain.h"

#include <stdarg.h>
#include <stdio.h>

#include "platform/fileio.h"
#include "platform/problem.h"
#include "platform/shell.h"
#include "platform/text.h"

enum { CAUSE_SIZE = 1024, SHOWN_CAUSE_SIZE = 4 * CAUSE_SIZE, SHOWN_PATH_SIZE = 1040 };

// The problem's line, its control bytes written \xNN (a path or list line
// from a hostile file may hold bytes that a terminal would obey), to tell.
static void TellLine(void (*tell)(const char*), const Problem& problem) {
  Problem shownpath = problem;
  if (!problem.path.empty()) {
    char where[SHOWN_PATH_SIZE];
    DisplayPath(problem.path.c_str(), where, sizeof(where));
    shownpath.path = where;
  }
  std::string text = ProblemText(shownpath);
  if (text.size() > CAUSE_SIZE - 1) text.resize(CAUSE_SIZE - 1);  // a line of at most CAUSE_SIZE - 1 characters
  char shown[SHOWN_CAUSE_SIZE];
  ShowControlBytes(text.c_str(), shown, sizeof(shown));
  tell(shown);
}

// The problem of path (or none) whose cause is format and its values.
static void TellPath(void (*tell)(const char*), const char* path, const char* format,
                     va_list args) {
  char rest[CAUSE_SIZE];
  vsnprintf(rest, sizeof(rest), format, args);
  Problem problem;
  Fail(&problem, rest);
  if (path) FailAbout(&problem, path);
  TellLine(tell, problem);
}

void Explain(const char* format, ...) {
  va_list args;
  va_start(args, format);
  TellPath(ExplainFailure, 0, format, args);
  va_end(args);
}

void ExplainPath(const char* path, const char* format, ...) {
  va_list args;
  va_start(args, format);
  TellPath(ExplainFailure, path, format, args);
  va_end(args);
}

void NoticePath(const char* path, const char* format, ...) {
  va_list args;
  va_start(args, format);
  TellPath(TellNotice, path, format, args);
  va_end(args);
}
