// file_stems.cpp: the names of extract's files and folders (see
// file_stems.h).
#include "wadfolder/file_stems.h"

#include "platform/paths.h"
#include "platform/text.h"
#include "wadfolder/manifest.h"

static int IsKeptByte(unsigned char c) {
  return c > 0x20 && c < 0x7F && c != '%' && IsFileNameByte(c);
}

static void AppendEscape(std::string* text, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  *text += '%';
  *text += kHex[c >> 4];
  *text += kHex[c & 15];
}

static std::string Folded(const std::string& text) {
  std::string folded = text;
  for (size_t i = 0; i < folded.size(); i++) folded[i] = (char)AsciiLower((unsigned char)folded[i]);
  return folded;
}

std::string EscapedFileName(const unsigned char* name, size_t length) {
  std::string stem;
  for (size_t i = 0; i < length; i++) {
    unsigned char c = name[i];
    // Dots at either end are dropped or hidden by some file systems.
    int enddot = c == '.' && (i == 0 || i == length - 1);
    if (IsKeptByte(c) && !enddot) {
      stem += (char)c;
    } else {
      AppendEscape(&stem, c);
    }
  }
  if (stem.empty()) stem = "(unnamed)";
  if (!IsPlainFileName(stem)) {
    // A device name: its first letter escaped, it is one no longer.
    std::string rest = stem.substr(1);
    stem.clear();
    AppendEscape(&stem, (unsigned char)name[0]);
    stem += rest;
  }
  return stem;
}

// The lump's name as a file name, before any ~N.
static std::string BaseStem(const LumpName& name) {
  return EscapedFileName(name.bytes, LumpNameLength(&name));
}

// base~N for the first N from the stem's own counter on that is not taken;
// the counter stays past it for the next lump of the name.
static std::string TakeNumberedStem(const std::string& base, StemsTaken* taken) {
  int& n = taken->next[Folded(base)];
  if (n < 2) n = 2;
  for (;;) {
    std::string unique = base + "~" + std::to_string(n++);
    if (taken->stems.insert(Folded(unique)).second) return unique;
  }
}

std::string LumpFileStem(const LumpName& name, StemsTaken* taken) {
  std::string base = BaseStem(name);
  if (taken->stems.insert(Folded(base)).second) return base;
  return TakeNumberedStem(base, taken);
}

std::string NextLumpFileStem(const LumpName& name, StemsTaken* taken) {
  return TakeNumberedStem(BaseStem(name), taken);
}
