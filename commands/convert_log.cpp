// convert_log.cpp: formatted log lines of the picture conversions.
#include <stdio.h>

#include "platform/explain.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "commands/convert.h"
#include "formats/sprite.h"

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

void ExplainCancelled(const char* path) {
  ExplainPath(path, "the header dialog was cancelled; nothing was written");
}

int MakeConvertedPath(const char* path, const char* ext, char* out, int outsize) {
  if (!MakeOutputPath(path, ext, 0, out, outsize)) {
    LogMessage("Error SafeOpenWrite!");
    LogMessage("Conversion aborted");
    ExplainPath(path, "the output's name cannot be built: a part of the path is longer "
                "than 255 characters; nothing was written");
    return 0;
  }
  if (!ConfirmOverwrite(out)) {
    LogMessage("Conversion aborted");
    ExplainPath(out, "exists and was kept (the answer was No); nothing was written");
    return 0;
  }
  return 1;
}

size_t SpriteFileSize(size_t lumpsize) {
  // A file of exactly 4096 bytes is taken for a wall, so a lump of 4095
  // bytes gets a second zero byte.
  return lumpsize + (lumpsize + 1 == WALL_LUMP_SIZE ? 2 : 1);
}
