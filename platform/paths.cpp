// paths.cpp: splitting a chosen path and joining output names beside it.
#include "platform/paths.h"

#include <stdio.h>
#include <string.h>

#include "platform/shell.h"

// Gives 0 when the part had to be cut.
static int CopyPart(char* dst, const char* src, size_t len) {
  int whole = len <= 255;
  if (!whole) len = 255;
  memcpy(dst, src, len);
  dst[len] = '\0';
  return whole;
}

int SplitPath(const char* path, PathParts* parts) {
  size_t len = strlen(path);
  size_t start = 0;
  memset(parts, 0, sizeof(*parts));
  if (len >= 2 && path[1] == ':' && !IsLeadByte((unsigned char)path[0])) {
    parts->drive[0] = path[0];
    parts->drive[1] = ':';
    start = 2;
  }
  // One multibyte-aware scan: the byte after a lead byte is never a
  // separator or a dot.
  size_t dirend = start;       // one past the last separator
  size_t lastdot = (size_t)-1; // last dot seen after dirend
  for (size_t i = start; i < len; i++) {
    unsigned char c = (unsigned char)path[i];
    if (IsLeadByte(c) && i + 1 < len) {
      i++;
      continue;
    }
    if (c == '\\' || c == '/') {
      dirend = i + 1;
      lastdot = (size_t)-1;
    } else if (c == '.') {
      lastdot = i;
    }
  }
  size_t extstart = (lastdot == (size_t)-1) ? len : lastdot;
  int whole = CopyPart(parts->dir, path + start, dirend - start);
  whole &= CopyPart(parts->fname, path + dirend, extstart - dirend);
  whole &= CopyPart(parts->ext, path + extstart, len - extstart);
  return whole;
}

int MakeOutputPath(const char* path, const char* ext, const char* subfolder, char* out,
                   int outsize) {
  PathParts parts;
  int whole = SplitPath(path, &parts);
  int n = snprintf(out, (size_t)outsize, "%s%s%s%s%s", parts.drive, parts.dir,
                   subfolder ? subfolder : "", parts.fname, ext);
  if (!whole || n < 0 || n >= outsize) {
    if (outsize > 0) out[0] = '\0';
    return 0;
  }
  return 1;
}

void ConvertFilter(const char* filtertext, char* out, int outsize) {
  memset(out, 0, (size_t)outsize);
  // The text's NUL is copied too; the last two bytes stay zero so the list
  // always ends with two NULs.
  size_t len = strlen(filtertext);
  for (size_t i = 0; i <= len && i + 2 < (size_t)outsize; i++) {
    out[i] = filtertext[i] == '#' ? '\0' : filtertext[i];
  }
}

int IsFileNameByte(unsigned char c) { return c >= 32 && !strchr("\\/:<>\"|?*", c); }

std::string PathBaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
