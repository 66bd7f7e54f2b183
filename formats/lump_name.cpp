// lump_name.cpp: the 8-byte lump name (see lump_name.h).
#include "formats/lump_name.h"

#include <string.h>

#include "platform/text.h"  // AsciiLower, AppendHexByte

// Converts lump names between the raw 8-byte field, the manifest's text and a case-folded key for
// comparing. Two ideas of length run through it: C text, folding and comparing stop at the first
// NUL, while formatting drops only the NULs at the end. Writing and parsing share one test for
// bare bytes, so a name written without quotes is also read back without them. No state is kept
// between calls.
LumpName LumpNameFromText(const char* text) {
  return LumpNameFromBytes((const unsigned char*)text, strlen(text));
}

LumpName LumpNameFromBytes(const unsigned char* bytes, size_t count) {
  LumpName name;
  memset(name.bytes, 0, sizeof(name.bytes));
  memcpy(name.bytes, bytes, count < sizeof(name.bytes) ? count : sizeof(name.bytes));
  return name;
}

// The bound is tested before the byte, since a full 8-byte name has no NUL to stop at.
size_t LumpNameLength(const LumpName* name) {
  size_t len = 0;
  while (len < sizeof(name->bytes) && name->bytes[len] != 0) len++;
  return len;
}

void LumpNameText(const LumpName* name, char out[LUMP_NAME_SIZE + 1]) {
  size_t len = LumpNameLength(name);
  memcpy(out, name->bytes, len);
  out[len] = '\0';
}

int IsBareNameByte(unsigned char c) {
  return c > 0x20 && c < 0x7F && c != '"' && c != '#' && c != '\\';
}

std::string FormatLumpName(const LumpName& name) {
  // Up to the last byte that is not NUL: bytes after a first NUL are part
  // of the name too, and go back into a WAD as they came.
  size_t length = LUMP_NAME_SIZE;
  while (length > 0 && name.bytes[length - 1] == 0) length--;
  // For A, NUL, B and five NULs the length here is 3, where LumpNameLength gives 1.
  return FormatNameBytes(name.bytes, length);
}

std::string FormatNameBytes(const unsigned char* name, size_t length) {
  // An empty name must be quoted, because ParseLumpName refuses an empty field.
  int bare = length > 0;
  for (size_t i = 0; i < length; i++) {
    if (!IsBareNameByte(name[i])) bare = 0;
  }
  if (bare) return std::string((const char*)name, length);
  std::string text = "\"";
  for (size_t i = 0; i < length; i++) {
    unsigned char c = name[i];
    if (c == '\\' || c == '"') {
      text += '\\';
      text += (char)c;
    } else if (c >= 0x20 && c < 0x7F) {
      text += (char)c;
    } else {
      AppendHexByte(&text, c);
    }
  }
  text += '"';
  return text;
}

static int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One byte of a quoted name at text[*i] (a backslash escape or a printable
// byte), *i moved past it. Gives 0 when it is neither.
static int QuotedByte(const std::string& text, size_t* i, unsigned char* out) {
  unsigned char c = (unsigned char)text[*i];
  if (c < 0x20 || c >= 0x7F) return 0;
  if (c != '\\') {
    *out = c;
    *i += 1;
    return 1;
  }
  // A backslash that ends the text has nothing to escape.
  if (*i + 1 >= text.size()) return 0;
  char next = text[*i + 1];
  if (next == '\\' || next == '"') {
    *out = (unsigned char)next;
    *i += 2;
    return 1;
  }
  // The size test comes first, so both digits exist before they are read; \x4a gives 4 * 16 + 10 =
  // 74.
  if (next == 'x' && *i + 3 < text.size() && HexValue(text[*i + 2]) >= 0 && HexValue(text[*i + 3]) >= 0) {
    *out = (unsigned char)(HexValue(text[*i + 2]) * 16 + HexValue(text[*i + 3]));
    *i += 4;
    return 1;
  }
  return 0;
}

// On failure *name may already hold the bytes read so far, while *written stays 0.
int ParseLumpName(const std::string& text, LumpName* name, size_t* written) {
  memset(name->bytes, 0, sizeof(name->bytes));
  if (written) *written = 0;
  if (text.empty()) return 0;
  if (text[0] != '"') {
    if (text.size() > LUMP_NAME_SIZE) return 0;
    for (size_t i = 0; i < text.size(); i++) {
      if (!IsBareNameByte((unsigned char)text[i])) return 0;
      name->bytes[i] = (unsigned char)text[i];
    }
    if (written) *written = text.size();
    return 1;
  }
  size_t i = 1, length = 0;
  while (i < text.size() && text[i] != '"') {
    unsigned char c;
    // QuotedByte steps over an escaped quote whole, so the loop stops only at a bare one. A ninth
    // byte is refused before it is stored.
    if (!QuotedByte(text, &i, &c) || length >= LUMP_NAME_SIZE) return 0;
    name->bytes[length++] = c;
  }
  // The closing quote, and nothing after it.
  if (i != text.size() - 1) return 0;
  if (written) *written = length;
  return 1;
}

// Bytes after the first NUL are dropped, so names differing only there fold alike.
LumpName FoldName(const LumpName& name) {
  LumpName folded;
  memset(folded.bytes, 0, sizeof(folded.bytes));
  size_t length = LumpNameLength(&name);
  for (size_t i = 0; i < length; i++) folded.bytes[i] = AsciiLower(name.bytes[i]);
  return folded;
}

std::string FoldedName(const LumpName& name) {
  LumpName folded = FoldName(name);
  return std::string((const char*)folded.bytes, LumpNameLength(&folded));
}

int SameShownName(const LumpName& a, const LumpName& b) {
  size_t length = LumpNameLength(&a);
  return length == LumpNameLength(&b) && memcmp(a.bytes, b.bytes, length) == 0;
}

int SameFoldedName(const LumpName& a, const LumpName& b) {
  // Comparing all 8 bytes works because FoldName zeroes everything behind the folded letters.
  return memcmp(FoldName(a).bytes, FoldName(b).bytes, LUMP_NAME_SIZE) == 0;
}
