// fuzz_header_fields: the sprite header dialog's field texts. The first 12
// bytes are a header: each of its values printed as the dialog shows it must
// parse back to the same 16 bits and store back the same bytes. The rest is
// a text typed into a field: its parse must agree with the C library's
// decimal reading of the same characters, taken modulo 65536.
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "fuzz_util.h"
#include "platform/header_fields.h"
#include "formats/wad_directory.h"

// What the field should give: strtoll over the characters the dialog reads,
// wrapped to 16 bits; digits beyond what strtoll can hold are folded in by
// hand (10^k mod 65536 keeps the low bits exact).
static int ExpectedField(const std::string& text) {
  std::string kept = text.substr(0, HEADER_FIELD_MAX_CHARS);
  const char* s = kept.c_str();
  errno = 0;
  char* end = 0;
  long long v = strtoll(s, &end, 10);
  if (errno != ERANGE) {
    long long low = ((v % 65536) + 65536) % 65536;
    return low >= 32768 ? (int)low - 65536 : (int)low;
  }
  size_t i = 0;
  while (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')) i++;
  bool negative = s[i] == '-';
  if (s[i] == '+' || s[i] == '-') i++;
  unsigned low = 0;
  for (; s[i] >= '0' && s[i] <= '9'; i++) low = (low * 10 + (unsigned)(s[i] - '0')) % 65536;
  if (negative) low = (65536 - low) % 65536;
  return low >= 32768 ? (int)low - 65536 : (int)low;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < HEADER_BYTES) return 0;
  unsigned char header[HEADER_BYTES];
  memcpy(header, data, HEADER_BYTES);
  char texts[HEADER_FIELD_COUNT][HEADER_TEXT_SIZE];
  FormatHeaderFields(header, texts);
  for (int i = 0; i < HEADER_FIELD_COUNT; i++) {
    FUZZ_CHECK(memchr(texts[i], '\0', HEADER_TEXT_SIZE) != 0);
    int back = ParseHeaderField(texts[i]);
    FUZZ_CHECK((back & 0xFFFF) == ReadLEU16(header + 2 * i));
  }
  unsigned char stored[HEADER_BYTES];
  memcpy(stored, header, HEADER_BYTES);
  StoreHeaderField(stored, ORIGSIZE_AT, texts[0]);
  StoreHeaderField(stored, LEFTOFFSET_AT, texts[3]);
  StoreHeaderField(stored, TOPOFFSET_AT, texts[4]);
  FUZZ_CHECK(memcmp(stored, header, HEADER_BYTES) == 0);

  std::string text((const char*)data + HEADER_BYTES, size - HEADER_BYTES);
  text = text.substr(0, strnlen(text.c_str(), text.size()));
  int parsed = ParseHeaderField(text.c_str());
  FUZZ_CHECK(parsed >= -32768 && parsed <= 32767);
  FUZZ_CHECK(parsed == ExpectedField(text));
  StoreHeaderField(stored, ORIGSIZE_AT, text.c_str());
  FUZZ_CHECK(ReadLE16(stored) == parsed);
  FUZZ_CHECK(memcmp(stored + 2, header + 2, HEADER_BYTES - 2) == 0);
  return 0;
}
