// explain.cpp: formatting the causes that ExplainFailure is told.
#include "app/explain.h"

#include <stdarg.h>
#include <stdio.h>

#include "app/fileio.h"
#include "app/shell.h"
#include "app/text.h"

enum { CAUSE_SIZE = 1024, SHOWN_CAUSE_SIZE = 4 * CAUSE_SIZE, SHOWN_PATH_SIZE = 1040 };

void Explain(const char* format, ...) {
  char text[CAUSE_SIZE];
  char shown[SHOWN_CAUSE_SIZE];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // A path or list line from a hostile file may hold bytes that a terminal
  // would obey.
  ShowControlBytes(text, shown, sizeof(shown));
  ExplainFailure(shown);
}

void ExplainPath(const char* path, const char* format, ...) {
  char shown[SHOWN_PATH_SIZE];
  char rest[CAUSE_SIZE];
  DisplayPath(path, shown, sizeof(shown));
  va_list args;
  va_start(args, format);
  vsnprintf(rest, sizeof(rest), format, args);
  va_end(args);
  Explain("%s: %s", shown, rest);
}
