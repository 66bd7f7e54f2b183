// paths.h: the output naming rule and the open-file dialog's filter form.
#ifndef ZARN_PLATFORM_PATHS_H
#define ZARN_PLATFORM_PATHS_H

#include <string>

// Path parts of a chosen path, each NUL-terminated and cut to 255 characters.
typedef struct PathParts {
  char drive[3];
  char dir[261];
  char fname[256];
  char ext[256];
} PathParts;

// Splits path left to right into drive ("X:" or empty), directory (up to and
// including the last \ or /), extension (from the last dot after the
// directory) and base name. The second byte of a double-byte character is
// never taken for a separator or a dot. Gives 1, or 0 when a part was cut:
// a folder part cut short has lost its last separator and names another
// folder, so nothing may be built from it.
int SplitPath(const char* path, PathParts* parts);

// drive + dir (+ subfolder) + fname + ext of path (the command's input),
// into out (520 characters). subfolder, when given, ends with a backslash;
// ext keeps its dot and its case. Gives 1, or 0 (out empty) when a part of
// path was cut or the result does not fit.
int MakeOutputPath(const char* path, const char* ext, const char* subfolder, char* out,
                   int outsize);

// 1 when byte c may stand in a file name on both systems: no control byte
// (below 32) and none of \ / : < > " | ? *. Bytes of 127 and above may.
int IsFileNameByte(unsigned char c);

// The file name of path: what follows its last '/' or '\'.
std::string PathBaseName(const std::string& path);

// "A#b#C" into "A\0b\0C\0\0" in a 260-byte buffer: every "#" becomes NUL and
// the rest of the buffer stays zero.
void ConvertFilter(const char* filtertext, char* out, int outsize);

#endif
