// lump_name_text.cpp: lump names as text (see lump_name_text.h).
#include "lumps/lump_name_text.h"

#include <string.h>

static int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A bare field gives its bytes as they stand; a quoted one may hold escapes, so "A\x00" in quotes
// gives 2 bytes and an empty pair of quotes gives 0 bytes and succeeds. On failure written stays
// 0, but name may already hold the first bytes.
int ParseLumpName(const std::string& text, unsigned char name[8], size_t* written) {
  memset(name, 0, 8);
  size_t length = 0;
  if (written) *written = 0;
  if (text.empty()) return 0;
  if (text[0] != '"') {
    if (text.size() > 8) return 0;
    for (size_t i = 0; i < text.size(); i++) {
      if (!IsBareNameByte((unsigned char)text[i])) return 0;
      name[i] = (unsigned char)text[i];
    }
    if (written) *written = text.size();
    return 1;
  }
  size_t i = 1;
  while (i < text.size() && text[i] != '"') {
    unsigned char c = (unsigned char)text[i];
    if (c < 0x20 || c >= 0x7F) return 0;
    if (c == '\\') {
      if (i + 1 >= text.size()) return 0;
      char next = text[i + 1];
      if (next == '\\' || next == '"') {
        c = (unsigned char)next;
        // Skips both characters of the escape, so an escaped quote does not end the loop as the
        // closing one.
        i += 2;
      } else if (next == 'x' && i + 3 < text.size() && HexValue(text[i + 2]) >= 0 &&
                 HexValue(text[i + 3]) >= 0) {
        c = (unsigned char)(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
        i += 4;
      } else {
        return 0;
      }
    } else {
      i++;
    }
    if (length >= 8) return 0;
    name[length++] = c;
  }
  // The closing quote, and nothing after it.
  if (i != text.size() - 1) return 0;
  if (written) *written = length;
  return 1;
}
