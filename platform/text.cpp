// text.cpp: small text helpers shared by the commands and both shells.
#include "platform/text.h"

#include <stdio.h>
#include <string.h>

#include "platform/shell.h"

int AsciiEqualNoCase(const char* a, const char* b) {
  const unsigned char* p = (const unsigned char*)a;
  const unsigned char* q = (const unsigned char*)b;
  while (*p && AsciiLower(*p) == AsciiLower(*q)) {
    p++;
    q++;
  }
  return AsciiLower(*p) == AsciiLower(*q);
}

int EndsWithNoCase(const char* text, const char* suffix) {
  size_t n = strlen(text), k = strlen(suffix);
  return n >= k && AsciiEqualNoCase(text + n - k, suffix);
}

int ParseDecimal(const char* text, long long* value) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') p++;
  int negative = 0;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return 0;
  unsigned long long v = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    if (v > (9223372036854775807ULL - (unsigned)(*p - '0')) / 10) return 0;
    v = v * 10 + (unsigned)(*p - '0');
  }
  *value = negative ? -(long long)v : (long long)v;
  return 1;
}

void ShowControlBytes(const char* text, char* out, int outsize) {
  if (outsize <= 0) return;
  int at = 0;
  for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
    if (*p >= 32 && *p != 127) {
      if (at + 1 >= outsize) break;
      out[at++] = (char)*p;
    } else {
      if (at + 4 >= outsize) break;
      at += snprintf(out + at, (size_t)(outsize - at), "\\x%02X", *p);
    }
  }
  out[at] = '\0';
}

void QuoteLumpName(const char* name, char* out, int outsize) {
  if (outsize < 3) return;
  out[0] = '"';
  ShowControlBytes(name, out + 1, outsize - 2);
  size_t at = strlen(out);
  out[at++] = '"';
  out[at] = '\0';
}

void AppendHexByte(std::string* text, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  *text += "\\x";
  *text += kHex[c >> 4];
  *text += kHex[c & 15];
}

std::string CountWords(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

int IsBareNameByte(unsigned char c) {
  return c > 0x20 && c < 0x7F && c != '"' && c != '#' && c != '\\';
}

std::string FormatLumpName(const unsigned char name[8]) {
  // Up to the last byte that is not NUL: bytes after a first NUL are part
  // of the name too, and go back into a WAD as they came.
  size_t length = 8;
  while (length > 0 && name[length - 1] == 0) length--;
  return FormatNameBytes(name, length);
}

std::string FormatNameBytes(const unsigned char* name, size_t length) {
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
