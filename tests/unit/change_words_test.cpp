// change_words_test.cpp: what the end of diff's changed line says of two
// lumps (pixels changed, offsets only, same picture, text lines, the first
// differing offset), and the text change itself: its hunks turn the first
// text into the second with the fewest lines removed and added, and a
// change past the limit is only counted.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "mods/change_words.h"
#include "lumps/picture_lump.h"
#include "formats/sprite.h"
#include "wadtest.h"

namespace {

// A sprite of width columns, each one post of height pixels from pixels
// (column by column); shared: every column points at the first's post.
Bytes ColumnSprite(int origsize, int width, int height, int left, int top, const Bytes& pixels, bool shared) {
  std::vector<Bytes> columns;
  // Shared columns are built once, from the first column's pixels, so pixels must repeat that
  // column for the picture to stay the same.
  for (int x = 0; x < (shared ? 1 : width); x++) {
    // The post starts at row 0. Its length is one byte, so height has to stay at 255 or less.
    Bytes column = {0, (unsigned char)height};
    column.insert(column.end(), pixels.begin() + (long)x * height, pixels.begin() + (long)(x + 1) * height);
    column.push_back(0xFF);
    columns.push_back(column);
  }
  Bytes lump = SpriteLump(origsize, width, height, left, top, columns);
  if (shared) {
    // With one column, the lump is a 10-byte head and one 2-byte offset, so the post data starts
    // at byte 12. The head is kept and the offsets are written anew, all with the same value: for
    // width 6, 10 + 12 = 22.
    Bytes one(lump.begin() + 12, lump.end());
    lump.resize(10);
    for (int x = 0; x < width; x++) Put16(lump, 10 + 2 * (unsigned)width);
    lump.insert(lump.end(), one.begin(), one.end());
  }
  return lump;
}

LumpLook LookOf(const Bytes& lump) {
  LumpLook look = {};
  look.kind = ClassifyLump(lump.data(), lump.size());
  if (look.kind == LUMP_WALL) look.width = look.height = 64;
  if (look.kind == LUMP_SPRITE) {
    look.width = SpriteWidth(lump.data(), lump.size());
    look.height = SpriteHeight(lump.data(), lump.size());
  }
  return look;
}

std::string Words(const Bytes& a, const Bytes& b) {
  EntryChange change;
  DescribeLumpChange(a.data(), a.size(), LookOf(a), b.data(), b.size(), LookOf(b), 20, &change);
  return change.words;
}

Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(ChangeWords, EachKindOfChangeEndsTheLineWithWhatChanged) {
  Bytes pixels = Pattern(6 * 5, 3), same(6 * 5, 44);
  // The high bit also keeps the pixels from being taken for text, whatever Pattern gives.
  for (unsigned char& p : pixels) p |= 0x80;  // no text
  Bytes repainted = pixels;
  // Pixel 4 is column 0, row 4, and pixel 17 is column 3, row 2, so the count has to run over more
  // than one column.
  repainted[4] ^= 1;
  repainted[17] ^= 1;
  Bytes sprite = ColumnSprite(100, 6, 5, 3, 5, pixels, false);
  Bytes wall = Pattern(4096, 9), wall3 = wall;
  // The first and last bytes are among the three, so a count that misses either end fails. An XOR
  // with a nonzero value is sure to change the byte.
  for (size_t i : {0, 100, 4095}) wall3[i] ^= 0x11;
  Bytes raw = {0, 1, 2, 3, 4, 5, 6, 7}, raw5 = raw;
  raw5[5] = 0xEE;
  // In the text case b gives way to B and d is new, hence 1 removed and 2 added. In "raw grown"
  // all 8 shared bytes agree, so the difference is where the shorter lump ends.
  const struct {
    const char* what;
    Bytes a, b;
    std::string words;
  } cases[] = {
      {"repainted", sprite, ColumnSprite(100, 6, 5, 3, 5, repainted, false), "; 2 pixels changed"},
      {"offsets", sprite, ColumnSprite(100, 6, 5, 4, 5, pixels, false), "; offsets only"},
      {"origsize", sprite, ColumnSprite(99, 6, 5, 3, 5, pixels, false), "; offsets only"},
      {"shared posts", ColumnSprite(100, 6, 5, 3, 5, same, true), ColumnSprite(100, 6, 5, 3, 5, same, false),
       "; same picture"},
      {"resized", sprite, ColumnSprite(100, 5, 6, 3, 5, pixels, false), ""},
      {"a wall", wall, wall3, "; 3 pixels changed"},
      {"a sprite made raw", sprite, raw, ""},
      {"raw", raw, raw5, "; first difference at offset 5"},
      {"raw grown", raw, Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8}), "; first difference at offset 8"},
      {"text and raw", Of("abc\n"), raw, "; first difference at offset 0"},
      {"text", Of("a\nb\nc\n"), Of("a\nB\nc\nd\n"), "; text, 1 line removed, 2 added"},
      {"one line added", Of("a\n"), Of("a\nb\n"), "; text, 0 lines removed, 1 added"},
      {"the same bytes", raw, raw, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Words(c.a, c.b), c.words);
  }
}

TEST(ChangeWords, TextIsTabCrLfAndPrintableAsciiOnly) {
  EXPECT_TRUE(IsText((const unsigned char*)"a\tb\r\n~ ", 7));
  // Most of these stand right beside an allowed byte: 0x08 before tab, 0x0B after LF, 0x7F after
  // the tilde.
  for (unsigned char c : {0x00, 0x08, 0x0B, 0x1B, 0x7F, 0x80, 0xFF}) {
    unsigned char bytes[3] = {'a', c, 'b'};
    EXPECT_FALSE(IsText(bytes, 3)) << (int)c;
  }
  EXPECT_FALSE(IsText((const unsigned char*)"", 0));
}

// The lines of a text, each with its LF.
std::vector<std::string> SplitKeeping(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t lf = text.find('\n', at);
    // A last line without LF is kept as it is, so "a" and "a\n" count as different lines, as they
    // must in a diff.
    size_t end = lf == std::string::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

// a with the hunks applied, read from their heads and lines as shown.
std::string Applied(const std::string& a, const TextChange& change) {
  std::vector<std::string> from = SplitKeeping(a), out;
  size_t next = 0;  // a's next line to copy
  for (size_t i = 0; i < change.lines.size(); i++) {
    const TextDiffLine& line = change.lines[i];
    if (line.mark == '@') {
      // A unified diff head may leave out a count of 1, as in "@@ -3 +3 @@"; sscanf then stops at
      // the missing comma and count keeps its 1.
      long start = 0, count = 1;
      sscanf(line.text.c_str(), "@@ -%ld,%ld", &start, &count);
      // With a count of 0 the start names the line after which the new ones go, otherwise the
      // hunk's first line. So "-3,0" copies three lines first and "-3,2" copies two. Context lines
      // have no branch here, so the hunks must carry none.
      size_t upto = (size_t)(count == 0 ? start : start - 1);
      while (next < upto) out.push_back(from[next++]);
    } else if (line.mark == '-') {
      next++;
    } else if (line.mark == '+') {
      // A backslash line after an added line says that it ends without LF.
      bool last = i + 1 < change.lines.size() && change.lines[i + 1].mark == '\\';
      out.push_back(line.text.substr(1) + (last ? "" : "\n"));
    }
  }
  while (next < from.size()) out.push_back(from[next++]);
  std::string text;
  for (const std::string& l : out) text += l;
  return text;
}

// The fewest lines removed and added from a to b, by the table of their
// longest common run of lines.
long FewestEdits(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::vector<long>> common(a.size() + 1, std::vector<long>(b.size() + 1, 0));
  // Filled from the ends back, so the entries for the later lines are ready when they are needed;
  // common[0][0] covers both whole texts.
  for (size_t i = a.size(); i-- > 0;) {
    for (size_t j = b.size(); j-- > 0;) {
      common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  // A common line is kept, and the rest are removed or added. For a, b, c against a, B, c, d that
  // is 3 + 4 - 2 * 2 = 3.
  return (long)(a.size() + b.size()) - 2 * common[0][0];
}

TEST(TextDiff, TheHunksTurnOneTextIntoTheOtherWithTheFewestLines) {
  // The fixed seed gives the same rounds on each run, so a failing round can be repeated.
  std::mt19937 random(25);
  for (int round = 0; round < 400; round++) {
    std::string a, b;
    int lines = (int)(random() % 30);
    // Only four different lines, so they repeat often and the diff has many ways to match them.
    for (int i = 0; i < lines; i++) a += std::string(1, (char)('a' + random() % 4)) + "\n";
    b = a;
    // The edits work on bytes, not lines: they can split or join lines, or take away the last LF.
    for (int edits = (int)(random() % 6); edits-- > 0;) {
      size_t at = b.empty() ? 0 : random() % b.size();
      if (random() % 2 && !b.empty()) {
        b.erase(at, 1);
      } else {
        b.insert(at, 1, "ab\nc"[random() % 4]);
      }
    }
    if (a == b || b.empty()) continue;
    SCOPED_TRACE("round " + std::to_string(round));
    TextChange change;
    // The limit of 1000 is far above what these short texts can differ by, so no line is held
    // back.
    DiffTexts((const unsigned char*)a.data(), a.size(), (const unsigned char*)b.data(), b.size(), 1000, &change);
    ASSERT_TRUE(change.listed);
    EXPECT_EQ(change.more, 0);
    EXPECT_EQ(Applied(a, change), b) << a << "->\n" << b;
    EXPECT_EQ(change.removed + change.added, FewestEdits(SplitKeeping(a), SplitKeeping(b)));
    TextChange capped;
    DiffTexts((const unsigned char*)a.data(), a.size(), (const unsigned char*)b.data(), b.size(), 1, &capped);
    long shown = 0;
    // Only removed and added lines use up the limit; hunk heads and backslash lines do not.
    for (const TextDiffLine& line : capped.lines) shown += line.mark == '-' || line.mark == '+';
    EXPECT_EQ(shown, std::min(1L, change.removed + change.added));
    EXPECT_EQ(capped.more, change.removed + change.added - shown);
  }
}

TEST(TextDiff, PastTheLimitOnlyTheLinesThatDifferAreCounted) {
  std::string a = "same head\n", b = a;
  for (int i = 0; i < TEXT_EDIT_LIMIT; i++) a += "a" + std::to_string(i) + "\n", b += "b" + std::to_string(i) + "\n";
  b += "one more\n";
  a += "same tail\n";
  b += "same tail\n";
  TextChange change;
  DiffTexts((const unsigned char*)a.data(), a.size(), (const unsigned char*)b.data(), b.size(), 20, &change);
  EXPECT_FALSE(change.listed);
  // Between the shared head and tail stand TEXT_EDIT_LIMIT lines against one more than that. The
  // larger side is the count, not the sum of both.
  EXPECT_EQ(change.differ, TEXT_EDIT_LIMIT + 1);
  EXPECT_TRUE(change.lines.empty());
  // A long line is shown cut.
  std::string longa(5000, 'x'), longb = longa + "y";
  DiffTexts((const unsigned char*)longa.data(), longa.size(), (const unsigned char*)longb.data(), longb.size(), 20,
            &change);
  // The hunk head, then the removed and the added line, each followed by its backslash line as
  // neither text ends with LF.
  ASSERT_EQ(change.lines.size(), 5u);
  // The leading minus is not part of the TEXT_LINE_SHOWN characters.
  EXPECT_EQ(change.lines[1].text, "-" + std::string(TEXT_LINE_SHOWN, 'x') + "...");
}

}  // namespace
