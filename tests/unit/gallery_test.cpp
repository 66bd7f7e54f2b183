// gallery_test.cpp: the gallery page as text: its header counts, a card or
// heading per directory entry with what it says, names and file names that
// stay text whatever bytes they hold, and a damaged WAD that gives one
// clear refusal and no page. (tests/cli/cli_gallery_test.cpp opens the
// pages in a browser.)
#include <gtest/gtest.h>

#include "platform/palette.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "pages/gallery.h"
#include "tests/common/adapters.h"
#include "formats/palette_file.h"
#include "picture_testutil.h"
#include "wadtest.h"

namespace {

struct GalleryRun {
  std::string path;
  int ok = 0;
  std::string page;
  std::string error;
  Lines log;
};

GalleryRun Gallery(const Bytes& wad, const std::string& shownname = "test.wad") {
  TempDir dir;
  std::string path = dir / "test.wad";
  WriteFileBytes(path, wad);
  HeadlessReset(0);
  GalleryRun run;
  run.path = path;
  int handle = LowOpenRead(path.c_str());
  EXPECT_GE(handle, 0);
  Problem problem;
  run.ok = MakeGalleryPage(handle, path.c_str(), shownname, kGamePaletteData, &run.page, &problem);
  run.error = ProblemText(problem);
  LowClose(handle);
  run.log = HeadlessLogLines();
  return run;
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// An 8 x 8 sprite that the viewer draws (its column offsets lie below 64):
// one opaque pixel a column, on the diagonal.
Bytes SmallSprite() {
  std::vector<Bytes> columns;
  for (unsigned char x = 0; x < 8; x++) columns.push_back({x, 1, (unsigned char)(0x50 + x), 0xFF});
  return SpriteLump(128, 8, 8, 1, 2, columns);
}

TEST(Gallery, CountsAndOneEntryPerDirectoryEntry) {
  Bytes wide = SpriteLump(0, 400, 2, 0, 0, {});
  GalleryRun run = Gallery(BuildWad({{"S_START", {}}, {"BALL", SmallSprite()}, {"WALL", Pattern(4096, 3)},
                                     {"BAD", wide}, {"S_END", {}}, {"WIDE", wide}, {"TEXT", Bytes(7, 'x')}}));
  ASSERT_EQ(run.ok, 1) << run.error;
  EXPECT_NE(run.page.find("<h1>test.wad</h1>"), std::string::npos);
  EXPECT_NE(run.page.find("7 lumps &middot; 1 wall &middot; 1 sprite &middot; 3 other lumps "
                          "&middot; 2 zero-size entries &middot; "),
            std::string::npos);
  // Zero-size entries are headings; each other entry a card of its kind.
  EXPECT_NE(run.page.find("<h2 class=\"entry\" data-kind=\"marker\" id=\"lump0\"><span class=\"idx\">0</span> "
                          "<span class=\"name\">S_START</span></h2>"),
            std::string::npos);
  EXPECT_NE(run.page.find("<article class=\"entry card sprite\" data-kind=\"sprite\" id=\"lump1\">"), std::string::npos);
  EXPECT_NE(run.page.find("<article class=\"entry card wall\" data-kind=\"wall\" id=\"lump2\">"), std::string::npos);
  EXPECT_NE(run.page.find("<article class=\"entry card other\" data-kind=\"raw\" id=\"lump3\">"), std::string::npos);
  EXPECT_NE(run.page.find("<h2 class=\"entry\" data-kind=\"marker\" id=\"lump4\">"), std::string::npos);
  EXPECT_NE(run.page.find("<article class=\"entry card other\" data-kind=\"raw\" id=\"lump5\">"), std::string::npos);
  EXPECT_NE(run.page.find("<article class=\"entry card other\" data-kind=\"raw\" id=\"lump6\">"), std::string::npos);
  EXPECT_EQ(Occurrences(run.page, "class=\"entry"), 7u);
  EXPECT_EQ(Occurrences(run.page, "src=\"data:image/png;base64,"), 2u);
  // What a sprite card and an undrawn card say: why it is no sprite only
  // inside the section that holds one, the first bytes in hex or the first
  // lines of a text everywhere.
  EXPECT_NE(run.page.find("<p>8 &times; 8, origsize 128</p><p>offsets 1, 2</p>"), std::string::npos);
  EXPECT_NE(run.page.find("<i class=\"origin\" style=\"--x:1;--y:2\""), std::string::npos);
  EXPECT_NE(run.page.find("not drawn: as a sprite its width 400 is greater than 320</p>"),
            std::string::npos);
  EXPECT_EQ(Occurrences(run.page, "not drawn: "), 1u);
  EXPECT_LT(run.page.find("not drawn: "), run.page.find("id=\"lump4\""));
  const std::string widehex = "<pre class=\"raw hex\">00 00 90 01 02 00 00 00 00 00</pre>";
  EXPECT_EQ(Occurrences(run.page, widehex), 2u);
  EXPECT_NE(run.page.find("<pre class=\"raw text\">xxxxxxx\n</pre>"), std::string::npos);
  EXPECT_NE(run.page.find("4,096 bytes &middot; wall"), std::string::npos);
  // The section index links to its section's heading.
  EXPECT_NE(run.page.find("<nav class=\"sections\" aria-label=\"Sections\"><span>Sections</span><ul>\n"
                          "<li><a href=\"#lump0\" id=\"to0\">S</a></li>\n</ul></nav>"),
            std::string::npos);
  // Nothing is fetched: the only addresses are the pictures' own data and
  // the index's links inside the page.
  EXPECT_EQ(Occurrences(run.page, "src="), 2u);
  EXPECT_EQ(Occurrences(run.page, "href="), Occurrences(run.page, "href=\"#lump"));
  EXPECT_EQ(run.page.find("://"), std::string::npos);
  EXPECT_EQ(run.page.find("url("), std::string::npos);
  // Its one script runs by its SHA-256 digest (44 characters of base64),
  // no other script at all (the browser's part: ZarnGallery in the CLI tests).
  const std::string policy =
      "content=\"default-src 'none'; img-src data:; style-src 'unsafe-inline'; script-src 'sha256-";
  size_t at = run.page.find(policy);
  ASSERT_NE(at, std::string::npos);
  std::string digest = run.page.substr(at + policy.size(), 44);
  EXPECT_EQ(digest.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
            43u) << digest;
  EXPECT_EQ(digest.back(), '=');
  const std::string rest = "'; base-uri 'none'; form-action 'none'\"";
  EXPECT_EQ(run.page.compare(at + policy.size() + 44, rest.size(), rest), 0) << run.page.substr(at, 200);
  EXPECT_EQ(Occurrences(run.page, "<script>"), 1u);
}

// The index names nested sections by their path and links to each START;
// why a lump is no sprite is told only in the innermost section that holds
// a sprite, not in one around it nor one inside it.
TEST(Gallery, TheSectionIndexAndTheReasonsFollowTheSections) {
  Bytes bad = SpriteLump(0, 400, 2, 0, 0, {});
  GalleryRun run = Gallery(BuildWad({{"P_START", {}}, {"PBAD", bad}, {"pp_start", {}}, {"BALL", SmallSprite()},
                                     {"PPBAD", bad}, {"Q_START", {}}, {"QBAD", bad}, {"Q_END", {}},
                                     {"PP_END", {}}, {"P_END", {}}, {"X_END", {}}, {"TOPBAD", bad}}));
  ASSERT_EQ(run.ok, 1) << run.error;
  EXPECT_NE(run.page.find("<nav class=\"sections\" aria-label=\"Sections\"><span>Sections</span><ul>\n"
                          "<li><a href=\"#lump0\" id=\"to0\">P</a></li>\n"
                          "<li><a href=\"#lump2\" id=\"to2\">P/pp</a></li>\n"
                          "<li><a href=\"#lump5\" id=\"to5\">P/pp/Q</a></li>\n</ul></nav>\n<main>"),
            std::string::npos);
  EXPECT_EQ(Occurrences(run.page, "not drawn: "), 1u);
  size_t why = run.page.find("not drawn: ");
  EXPECT_GT(why, run.page.find("id=\"lump4\""));
  EXPECT_LT(why, run.page.find("id=\"lump5\""));
  // The kind choice stands beside the filter.
  EXPECT_NE(run.page.find("placeholder=\"press / to type\"></label>\n<label>Show <select id=\"kind\">"),
            std::string::npos);
}

TEST(Gallery, NamesAndTheFileNameStayText) {
  std::string control = {'A', '\x01', '\x1b', '\n'};
  std::string high = {'\xE9', 'T', '\xFF'};
  GalleryRun run = Gallery(BuildWad({{"<script>", SmallSprite()}, {"a\"b'c", {}}, {control, {1}},
                                     {high, Pattern(4096, 1)}, {"&amp;", {}}, {"A\\B C", {2}}}),
                           "<b>x\x01\xC3\xA9\xC3.wad");
  ASSERT_EQ(run.ok, 1) << run.error;
  const struct {
    const char* shown;  // the manifest's form, escaped for HTML
  } kNames[] = {{"&lt;script&gt;"}, {"&quot;a\\&quot;b&#39;c&quot;"}, {"&quot;A\\x01\\x1B\\x0A&quot;"},
                {"&quot;\\xE9T\\xFF&quot;"}, {"&amp;amp;"}, {"&quot;A\\\\B C&quot;"}};
  for (const auto& name : kNames) {
    EXPECT_NE(run.page.find("<span class=\"name\">" + std::string(name.shown) + "</span>"),
              std::string::npos)
        << name.shown;
  }
  EXPECT_NE(run.page.find("alt=\"&lt;script&gt;\""), std::string::npos);
  // The file name: valid UTF-8 stays, a stray byte and a control byte show as \xHH.
  EXPECT_NE(run.page.find("<h1>&lt;b&gt;x\\x01\xC3\xA9\\xC3.wad</h1>"), std::string::npos);
  EXPECT_EQ(Occurrences(run.page, "<script"), 1u);  // the page's own
  EXPECT_EQ(Occurrences(run.page, "<b>"), 0u);
  for (unsigned char c : run.page) {
    ASSERT_TRUE(c >= 0x20 || c == '\n') << "control byte " << (int)c << " in the page";
  }
}

TEST(Gallery, DamagedDirectoryGivesNoPage) {
  const struct {
    const char* what;
    Bytes wad;
    const char* cause;
  } kCases[] = {
      {"numlumps past the end", BuildRawWad(1000, 12, {}, {}),
       "the header's directory of 1000 entries at offset 12 lies outside the file of 12 bytes"},
      {"negative numlumps", BuildRawWad(-1, 12, {}, {}),
       "the header's directory of -1 entries at offset 12 lies outside the file of 12 bytes"},
      {"directory offset past the end", BuildRawWad(1, 1 << 30, {{12, 4, "X"}}, Pattern(4, 77)),
       "the header's directory of 1 entry at offset 1073741824 lies outside the file of 16 bytes"},
  };
  for (const auto& c : kCases) {
    GalleryRun run = Gallery(c.wad);
    EXPECT_EQ(run.ok, 0) << c.what;
    EXPECT_EQ(run.page, "") << c.what;
    EXPECT_EQ(run.error, run.path + ": " + c.cause) << c.what;
    EXPECT_EQ(run.log, Lines({"ZARN WAD file is damaged!"})) << c.what;
  }
}

TEST(Gallery, FileShorterThanAHeaderGivesNoPage) {
  for (size_t size : {0, 3, 11}) {
    GalleryRun run = Gallery(Bytes(size, 'I'));
    EXPECT_EQ(run.ok, 0) << size;
    EXPECT_EQ(run.page, "") << size;
    EXPECT_EQ(run.error, run.path + ": " + std::to_string(size) + " bytes, too short for a WAD header");
  }
  // A bare header of no lumps is a WAD, shown as one.
  GalleryRun run = Gallery(BuildWad({}));
  EXPECT_EQ(run.ok, 1) << run.error;
  EXPECT_NE(run.page.find("0 lumps &middot; "), std::string::npos);
}

// The text of card index in the page.
std::string Card(const std::string& page, int index) {
  size_t at = page.find("id=\"lump" + std::to_string(index) + "\"");
  if (at == std::string::npos) return "";
  return page.substr(at, page.find("</article>", at) - at);
}

TEST(Gallery, LumpsPastTheEndSayHowMuchIsMissing) {
  // 160 bytes in all: a lump one byte too long, one wholly past the end,
  // and a wall of which only 148 bytes are in the file (still drawn).
  GalleryRun run =
      Gallery(BuildRawWad(3, 112, {{12, 149, "TEXT"}, {1000, 4, "FAR"}, {12, 4096, "WALL"}},
                          Pattern(100, 77)));
  ASSERT_EQ(run.ok, 1) << run.error;
  const struct {
    int index;
    const char* says;
  } kCases[] = {
      {0, "<p class=\"why\">1 byte of it lies past the end of the file and counts as 0</p>"},
      {1, "<p class=\"why\">4 bytes of it lie past the end of the file and count as 0</p>"},
      {2, "<p class=\"why\">3,948 bytes of it lie past the end of the file and count as 0</p>"},
  };
  for (const auto& c : kCases) {
    EXPECT_NE(Card(run.page, c.index).find(c.says), std::string::npos) << Card(run.page, c.index);
  }
  EXPECT_NE(Card(run.page, 2).find("<img"), std::string::npos);
}

TEST(Gallery, OffsetPointMarkedWhereItLies) {
  Bytes far = SmallSprite();
  far[6] = 0xD4;  // leftoffset -300
  far[7] = 0xFE;
  Bytes below = SmallSprite();
  below[8] = 10;  // topoffset 10, two rows below the picture
  GalleryRun run = Gallery(BuildWad({{"BALL", SmallSprite()}, {"FAR", far}, {"BELOW", below}}));
  ASSERT_EQ(run.ok, 1) << run.error;
  // Inside the picture: a mark, no room made for it.
  EXPECT_NE(Card(run.page, 0).find("<div class=\"pic\"><img"), std::string::npos) << Card(run.page, 0);
  EXPECT_NE(Card(run.page, 0).find("<i class=\"origin\" style=\"--x:1;--y:2\""), std::string::npos);
  // Far outside: no mark, and the card says why.
  EXPECT_EQ(Card(run.page, 1).find("origin"), std::string::npos);
  EXPECT_NE(Card(run.page, 1).find("offsets -300, 2 (too far outside the picture to mark)"),
            std::string::npos);
  // Just outside: the picture's box grows to hold the mark.
  EXPECT_NE(Card(run.page, 2).find("<div class=\"pic\" style=\"--pb:3\"><img"), std::string::npos)
      << Card(run.page, 2);
  EXPECT_NE(Card(run.page, 2).find("<i class=\"origin\" style=\"--x:1;--y:10\""), std::string::npos);
}

TEST(Gallery, HtmlText) {
  const struct {
    std::string text, html;
  } kCases[] = {
      {"plain", "plain"},
      {"<a href='x'>&\"", "&lt;a href=&#39;x&#39;&gt;&amp;&quot;"},
      {"tab\there\x7F", "tab\\x09here\\x7F"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},         // UTF-8 stays
      {"\xE9t\xE9", "\\xE9t\\xE9"},                       // Latin-1 bytes do not
      {"\xC0\xAF", "\\xC0\\xAF"},                         // an overlong '/'
      {"\xE2\x82", "\\xE2\\x82"},                         // a cut sequence
      {std::string("a\0b", 3), "a\\x00b"},
      {"x\xE2\x80\xAE" "daw.exe", "x\\xE2\\x80\\xAEdaw.exe"},  // right-to-left override
      {"a\xE2\x81\xA6" "b\xE2\x80\x8B", "a\\xE2\\x81\\xA6b\\xE2\\x80\\x8B"},  // isolate, zero width
      {"\xC2\x85\xEF\xBB\xBF", "\\xC2\\x85\\xEF\\xBB\\xBF"},            // C1 control, BOM
      {"\xE2\x80\x94\xC2\xA0", "\xE2\x80\x94\xC2\xA0"},                     // a dash and NBSP stay
  };
  for (const auto& c : kCases) EXPECT_EQ(HtmlText(c.text), c.html) << c.text;
}

}  // namespace
