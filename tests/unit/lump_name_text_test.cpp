// Lump names as text: every 8-byte name shows and reads back.
#include <string.h>

#include <gtest/gtest.h>

#include "formats/lump_name.h"

// Checks that an 8-byte lump name turns into text and back without loss, and that names compare
// with ASCII case folded. Plain names show bare, others in quotes with backslash escapes, and the
// parser has to undo exactly that. Byte strings travel with their length, because several hold
// NULs at which strlen would stop.
static std::string Format(const char* bytes, size_t n) {
  return FormatLumpName(LumpNameFromBytes((const unsigned char*)bytes, n));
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
    // For b = 0 the name is just A; for b = 1 the four zeros in between must be written as \x00,
    // or the last byte would not land in place 7 again.
    LumpName name = {{'A', (unsigned char)b, (unsigned char)b, 0, 0, 0, 0, (unsigned char)b}};
    LumpName back;
    std::string text = FormatLumpName(name);
    ASSERT_EQ(ParseLumpName(text, &back), 1) << text;
    EXPECT_EQ(memcmp(name.bytes, back.bytes, 8), 0) << text;
  }
}

TEST(LumpNameText, RefusesWhatIsNoField) {
  LumpName name;
  // Empty text is refused although a quoted empty name is valid, and nine NUL escapes are one byte
  // too many even though all are zero.
  const char* bad[] = {"",          "ABCDEFGHI",      "\"ABCDEFGHI\"", "A\"B",
                       "\"open",    "\"a\"b",         "\"\\q\"",       "\"\\x4\"",
                       "\"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\"", "A\\B", "\"\t\""};
  for (const char* text : bad) EXPECT_EQ(ParseLumpName(text, &name), 0) << text;
}

TEST(LumpNameText, FoldsAsciiLettersOnlyAndStopsAtTheFirstNul) {
  struct Case {
    const char* a;
    size_t asize;
    const char* b;
    size_t bsize;
    int same;
  } cases[] = {
      {"TROOA1", 6, "trooa1", 6, 1},
      {"S_START", 7, "s_start", 7, 1},
      {"\xC9T", 2, "\xE9T", 2, 0},   // bytes above 127 compare exactly
      {"A\0B", 3, "A", 1, 1},        // bytes after a first NUL do not count
      {"AB", 2, "A", 1, 0},
      {"[", 1, "{", 1, 0},           // no fold outside the letters
  };
  for (const Case& c : cases) {
    LumpName a = LumpNameFromBytes((const unsigned char*)c.a, c.asize);
    LumpName b = LumpNameFromBytes((const unsigned char*)c.b, c.bsize);
    EXPECT_EQ(SameFoldedName(a, b), c.same) << c.a << " " << c.b;
    // The folded strings must agree with the direct comparison in each case.
    EXPECT_EQ(FoldedName(a) == FoldedName(b), c.same != 0) << c.a << " " << c.b;
  }
  // With all 8 bytes used there is no NUL, so folding must stop at the field's end.
  EXPECT_EQ(FoldedName(LumpNameFromText("ABCDEFGH")), "abcdefgh");
}
