// The sprite header dialog's fields: printing, parsing, and the headless
// dialog that both conversions open.
#include <string.h>

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/shell.h"
#include "platform/header_fields.h"
#include "testutil.h"

typedef std::vector<std::string> Texts;

struct HeaderParseCase {
  const char* text;
  int value;
};

TEST(ParseHeaderField, FollowsTheDecimalRule) {
  const HeaderParseCase cases[] = {
      {"", 0},          {"12abc", 12},     {" -7", -7},        {"+5", 5},
      {"abc", 0},       {"-", 0},          {"+-3", 0},         {"\t\n 42", 42},
      {"00017", 17},    {"3 4", 3},        {"32767", 32767},   {"32768", -32768},
      {"-32768", -32768}, {"-32769", 32767}, {"65535", -1},    {"65536", 0},
      {"65537", 1},     {"-1", -1},
      // 10^20 is a multiple of 65536, so 10^20 - 1 keeps the low bits 0xFFFF.
      {"99999999999999999999", -1},
  };
  for (const HeaderParseCase& c : cases) {
    EXPECT_EQ(ParseHeaderField(c.text), c.value) << "'" << c.text << "'";
  }
}

TEST(ParseHeaderField, ReadsNoMoreThanTheDialogDoes) {
  // The dialog reads at most 255 characters of a box: digits behind them
  // are not seen.
  std::string text(255, ' ');
  EXPECT_EQ(ParseHeaderField((text + "9").c_str()), 0);
  std::string digits = std::string(254, ' ') + "77";
  EXPECT_EQ(ParseHeaderField(digits.c_str()), 7);
}

TEST(HeaderFields, PrintAndParseGiveEveryValueBack) {
  unsigned char sprite[12] = {0};
  char texts[HEADER_FIELD_COUNT][HEADER_TEXT_SIZE];
  for (int v = 0; v <= 0xFFFF; v++) {
    sprite[0] = (unsigned char)(v & 0xFF);
    sprite[1] = (unsigned char)(v >> 8);
    FormatHeaderFields(sprite, texts);
    unsigned char back[2] = {0, 0};
    StoreHeaderField(back, 0, texts[0]);
    ASSERT_EQ(back[0], sprite[0]) << texts[0];
    ASSERT_EQ(back[1], sprite[1]) << texts[0];
  }
}

TEST(HeaderFields, PrintsSignedFieldsAndAnUnsignedFirstOffset) {
  Bytes sprite;
  Put16(sprite, 0xFFFF);  // origsize -1
  Put16(sprite, 320);
  Put16(sprite, 0x8000);  // height -32768
  Put16(sprite, 0x7FFF);
  Put16(sprite, 0xFFF6);  // topoffset -10
  Put16(sprite, 0xFFFF);  // collumnofs[0] 65535
  char texts[HEADER_FIELD_COUNT][HEADER_TEXT_SIZE];
  FormatHeaderFields(sprite.data(), texts);
  EXPECT_EQ(Texts(texts, texts + 6), (Texts{"-1", "320", "-32768", "32767", "-10", "65535"}));
}

class HeaderDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessReset();
    Put16(sprite, 128);
    Put16(sprite, 3);
    Put16(sprite, 2);
    Put16(sprite, 0xFFFE);
    Put16(sprite, 9);
    Put16(sprite, 16);
    sprite.push_back(0xAB);  // a byte beyond the header, never touched
  }
  // Opens the shell's header dialog on sprite: 1 for OK, 0 for Cancel.
  int Open() { return ShellHeaderDialog().Confirm(sprite.data()); }
  Bytes sprite;
};

TEST_F(HeaderDialog, OkWithoutAnswerKeepsTheBytesAndRecordsWhatItShowed) {
  Bytes before = sprite;
  EXPECT_EQ(Open(), 1);
  EXPECT_EQ(sprite, before);
  ASSERT_EQ(HeadlessShownHeaders().size(), 1u);
  EXPECT_EQ(HeadlessShownHeaders()[0], (Texts{"128", "3", "2", "-2", "9", "16"}));
}

TEST_F(HeaderDialog, CancelChangesNothingAndSetsTheFlag) {
  Bytes before = sprite;
  HeaderAnswer answer = {1, "5", "6", "7"};
  HeadlessQueueHeader(answer);
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(sprite, before);
  // The next opening's OK is not taken for a cancel.
  EXPECT_EQ(Open(), 1);
}

TEST_F(HeaderDialog, OkStoresTheThreeEditableFieldsOnly) {
  HeaderAnswer answer = {0, "32768", " -7", 0};
  HeadlessQueueHeader(answer);
  EXPECT_EQ(Open(), 1);
  Bytes expected = {0x00, 0x80, 3, 0, 2, 0, 0xF9, 0xFF, 9, 0, 16, 0, 0xAB};
  EXPECT_EQ(sprite, expected);
  // The wrapped value shows as such the next time.
  Open();
  ASSERT_EQ(HeadlessShownHeaders().size(), 2u);
  EXPECT_EQ(HeadlessShownHeaders()[1], (Texts{"-32768", "3", "2", "-7", "9", "16"}));
}

TEST_F(HeaderDialog, TextsThatAreNoNumbersStoreZero) {
  HeaderAnswer answer = {0, "", "abc", "12abc"};
  HeadlessQueueHeader(answer);
  Open();
  Bytes expected = {0, 0, 3, 0, 2, 0, 0, 0, 12, 0, 16, 0, 0xAB};
  EXPECT_EQ(sprite, expected);
}
