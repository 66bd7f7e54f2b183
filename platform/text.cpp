// text.cpp: small text helpers shared by the commands and both shells.
#include "platform/text.h"

#include <stdio.h>
#include <string.h>

#include "platform/shell.h"

// Compares names without regard to ASCII case, reads decimal numbers, and makes bytes printable.
// Both comparisons fold case through AsciiLower, and the quoted form gets its escapes from
// ShowControlBytes. The functions share no state, so they can be called in any order.
unsigned char AsciiLower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? (unsigned char)(c - 'A' + 'a') : c;
}

int AsciiEqualNoCase(const char* a, const char* b) {
  const unsigned char* p = (const unsigned char*)a;
  const unsigned char* q = (const unsigned char*)b;
  // A shorter b stops the loop too, since its NUL differs from a's byte; neither string is read
  // past its end.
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
    // Tested before multiplying, so v never passes 9223372036854775807 and negating it cannot
    // overflow: after 922337203685477580 a 7 is taken, an 8 refused.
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
      // Four characters and the NUL must fit: at 0 needs outsize 5.
      if (at + 4 >= outsize) break;
      at += snprintf(out + at, (size_t)(outsize - at), "\\x%02X", *p);
    }
  }
  out[at] = '\0';
}

void QuoteLumpName(const char* name, char* out, int outsize) {
  if (outsize < 3) return;
  out[0] = '"';
  // Two bytes are held back, for the opening and closing quotes; outsize 3 gives just "".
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

