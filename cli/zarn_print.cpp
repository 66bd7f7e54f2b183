// zarn_print.cpp: the one way zarn prints a line that may hold what a file
// or an argument brought in (see PrintLine in zarn.h).
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "platform/text.h"
#include "cli/zarn.h"

enum { LINE_SIZE = 2048 };

static int g_stdouterror = 0;

int FirstStandardOutputError(void) { return g_stdouterror; }

void FlushStandardOutput(void) {
  if (fflush(stdout) != 0 && g_stdouterror == 0) g_stdouterror = errno;
}

void PrintLine(FILE* out, const char* format, ...) {
  char line[LINE_SIZE];
  char shown[4 * LINE_SIZE];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  ShowControlBytes(line, shown, (int)sizeof(shown));
  fputs(shown, out);
  fputc('\n', out);
  // The cause is kept where the write failed; main says it once, at the end.
  if (out == stdout && g_stdouterror == 0 && ferror(out)) g_stdouterror = errno;
}

void PrintText(FILE* out, const std::string& text) {
  // In pieces that the rule shows whole: a byte shows as at most 4.
  enum { PIECE = LINE_SIZE / 4 - 1 };
  char piece[PIECE + 1];
  char shown[LINE_SIZE];
  for (size_t at = 0; at < text.size(); at += PIECE) {
    size_t length = text.size() - at < (size_t)PIECE ? text.size() - at : (size_t)PIECE;
    memcpy(piece, text.data() + at, length);
    piece[length] = '\0';
    ShowControlBytes(piece, shown, (int)sizeof(shown));
    fputs(shown, out);
  }
  fputc('\n', out);
}
