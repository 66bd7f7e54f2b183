// Lump names as text: every 8-byte name shows and reads back.
#include <string.h>

#include <gtest/gtest.h>

#include "lumps/lump_name_text.h"

static std::string Format(const char* bytes, size_t n) {
  unsigned char name[8] = {0};
  memcpy(name, bytes, n);
  return FormatLumpName(name);
}

TEST(LumpNameText, FormatsBareOrQuoted) {
  struct Case {
    const char* bytes;
    size_t size;
    const char* text;
  } cases[] = {
      {"BRICK1", 6, "BRICK1"},
      {"ABCDEFGH", 8, "ABCDEFGH"},  // all 8 bytes, no NUL
      {"", 0, "\"\""},
      {"VILE\\1", 6, "\"VILE\\\\1\""},
      {"A B", 3, "\"A B\""},
      {"a\"b", 3, "\"a\\\"b\""},
      {"#1", 2, "\"#1\""},
      {"\x01X", 2, "\"\\x01X\""},
      {"\xC9T", 2, "\"\\xC9T\""},
      {"\x7F", 1, "\"\\x7F\""},
      // Bytes after a first NUL are kept, up to the last that is not NUL.
      {"A\0B\0CD", 6, "\"A\\x00B\\x00CD\""},
      {"\0\0\0\0\0\0\0Z", 8, "\"\\x00\\x00\\x00\\x00\\x00\\x00\\x00Z\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.bytes, c.size), c.text) << c.text;
}

TEST(LumpNameText, EveryByteRoundTrips) {
  for (int b = 0; b < 256; b++) {
    unsigned char name[8] = {'A', (unsigned char)b, (unsigned char)b, 0, 0, 0, 0, (unsigned char)b};
    unsigned char back[8];
    std::string text = FormatLumpName(name);
    ASSERT_EQ(ParseLumpName(text, back), 1) << text;
    EXPECT_EQ(memcmp(name, back, 8), 0) << text;
  }
}

TEST(LumpNameText, RefusesWhatIsNoField) {
  unsigned char name[8];
  const char* bad[] = {"",          "ABCDEFGHI",      "\"ABCDEFGHI\"", "A\"B",
                       "\"open",    "\"a\"b",         "\"\\q\"",       "\"\\x4\"",
                       "\"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\"", "A\\B", "\"\t\""};
  for (const char* text : bad) EXPECT_EQ(ParseLumpName(text, name), 0) << text;
}
