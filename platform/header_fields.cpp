// header_fields.cpp: printing and parsing the sprite header dialog's fields.
#include "platform/header_fields.h"

#include <stdio.h>

#include "base/bytes.h"

void FormatHeaderFields(const unsigned char* sprite,
                        char texts[HEADER_FIELD_COUNT][HEADER_TEXT_SIZE]) {
  for (int i = 0; i < 5; i++) {
    // The signed fields lie back to back, two bytes each, so leftoffset (i = 3) is read at byte 6,
    // which is LEFTOFFSET_AT.
    snprintf(texts[i], HEADER_TEXT_SIZE, "%d", (int)ReadLE16(sprite + 2 * i));
  }
  snprintf(texts[5], HEADER_TEXT_SIZE, "%u", (unsigned)ReadLEU16(sprite + 10));
}

static int IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int ParseHeaderField(const char* text) {
  int i = 0;
  while (i < HEADER_FIELD_MAX_CHARS && IsBlank(text[i])) i++;
  int negative = 0;
  if (i < HEADER_FIELD_MAX_CHARS && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    i++;
  }
  // Unsigned arithmetic wraps instead of overflowing; only 16 bits are kept.
  unsigned value = 0;
  // i also counts the blanks and sign already passed; a terminating zero is no digit, so it ends
  // the loop too.
  while (i < HEADER_FIELD_MAX_CHARS && text[i] >= '0' && text[i] <= '9') {
    // Dropping the high bits at each step leaves the low 16 unchanged: "65537" reaches 6553, then
    // 65537, kept as 1.
    value = (value * 10u + (unsigned)(text[i] - '0')) & 0xFFFFu;
    i++;
  }
  // "-1" becomes 65535 here and -1 below; "-32769" wraps to 32767.
  if (negative) value = (0u - value) & 0xFFFFu;
  return value >= 0x8000u ? (int)value - 0x10000 : (int)value;
}

void StoreHeaderField(unsigned char* sprite, int at, const char* text) {
  WriteLE16(sprite + at, ParseHeaderField(text));
}
