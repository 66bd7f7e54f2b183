// convert_log.cpp: formatted log lines of the picture conversions.
#include <stdio.h>

#include "app/shell.h"
#include "picture/convert.h"

// Each call formats one value into a stack buffer and hands it to LogMessage; snprintf cuts a
// longer line at 511 characters.
enum { LOG_LINE_SIZE = 512 };

void LogNumber(const char* format, int value) {
  char line[LOG_LINE_SIZE];
  snprintf(line, sizeof(line), format, value);
  LogMessage(line);
}

void LogText(const char* format, const char* text) {
  char line[LOG_LINE_SIZE];
  snprintf(line, sizeof(line), format, text);
  LogMessage(line);
}
