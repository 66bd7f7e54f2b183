// explain.cpp: formatting the causes that ExplainFailure is told, and the
// notices that TellNotice is.
#include "platform/explain.h"

#include <stdarg.h>
#include <stdio.h>

#include "platform/fileio.h"
#include "platform/shell.h"
#include "platform/text.h"

enum { CAUSE_SIZE = 1024, SHOWN_CAUSE_SIZE = 4 * CAUSE_SIZE, SHOWN_PATH_SIZE = 1040 };

// "PATH: " and the formatted rest, its control bytes written \xNN (a path
// or list line from a hostile file may hold bytes that a terminal would
// obey), to tell.
static void TellPath(void (*tell)(const char*), const char* path, const char* format,
                     va_list args) {
  char rest[CAUSE_SIZE];
  vsnprintf(rest, sizeof(rest), format, args);
  char text[SHOWN_PATH_SIZE + 2 + CAUSE_SIZE];
  if (path) {
    char where[SHOWN_PATH_SIZE];
    DisplayPath(path, where, sizeof(where));
    snprintf(text, sizeof(text), "%s: %s", where, rest);
  } else {
    snprintf(text, sizeof(text), "%s", rest);
  }
  text[CAUSE_SIZE - 1] = '\0';  // a line of at most CAUSE_SIZE - 1 characters
  char shown[SHOWN_CAUSE_SIZE];
  ShowControlBytes(text, shown, sizeof(shown));
  tell(shown);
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
