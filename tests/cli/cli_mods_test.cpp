// cli_mods_test.cpp: zarn diff, merge, get, put and rm as a modder runs
// them: what diff says for each kind of change and its exit status; a patch
// from diff merged onto the base gives the changed WAD but for what a patch
// cannot say; one lump out and back in, byte for byte; bad input one line,
// nothing written; the diff page in headless Chromium.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <sstream>

#include "archive_fixture.h"
#include "chromium.h"
#include "cli_process.h"
#include "platform/palette.h"
#include "formats/picture_file.h"

namespace {

// Runs the zarn command on small WADs built in a temporary folder and checks the exit status, the
// output streams and the bytes left on disk. The list helpers take lumps by value and return an
// edited copy, so a case can be written as a base list plus an edit, which BuildWad turns into
// file bytes. Many edits address lumps by position, so the order of the base list matters. Patch
// tests go through diff, merge and diff again. Page tests let diff write HTML, then a script run
// in Chromium reports as text lines what the page shows.
typedef std::vector<std::string> Texts;

// A WAD with a gap of unused bytes before the lumps: the same entries as
// BuildWad's, every filepos moved.
Bytes GappedWad(const std::vector<TestLump>& lumps, size_t gap) {
  // The result is the 12-byte header, then gap bytes of padding, then the lumps and the directory
  // as BuildWad laid them out. Since everything after the header moves by the same amount, each
  // stored offset needs just gap added to it.
  Bytes wad = BuildWad(lumps);
  Bytes out(wad.begin(), wad.begin() + 12);
  Bytes padding = Pattern(gap, 99);
  out.insert(out.end(), padding.begin(), padding.end());
  out.insert(out.end(), wad.begin() + 12, wad.end());
  // The header holds the entry count at byte 4 and the directory's offset at byte 8. Both are read
  // from the WAD as built, before the offset is moved.
  int32_t count = Get32(wad, 4), table = Get32(wad, 8);
  // Writes the new directory offset lowest byte first, as the format stores its numbers.
  for (int i = 0; i < 4; i++) out[8 + i] = (unsigned char)((uint32_t)(table + gap) >> (8 * i));
  for (int32_t k = 0; k < count; k++) {
    size_t at = (size_t)table + gap + 16 * (size_t)k;
    int32_t filepos = Get32(out, at);
    // An entry of size 0 has no bytes to point at, so its filepos stays as BuildWad wrote it. The
    // others must move, or they would point into the padding or at a neighbour's bytes.
    if (Get32(out, at + 4) == 0) continue;
    for (int i = 0; i < 4; i++) out[at + i] = (unsigned char)((uint32_t)(filepos + gap) >> (8 * i));
  }
  return out;
}

// The cases rely on these positions: SPR1 is 2, DOOR 3, S_END 4, the second DUP 6 and TEXT2 7.
// Inserting at 4 therefore puts a lump last in section S. An entry added or moved here changes the
// expected lines, the entry numbers and the counts in several tests.
std::vector<TestLump> Base() {
  return {
      {"TEXT1", Text("alpha")},
      {"S_START", {}},
      {"SPR1", SpriteOf(PatternPicture(32, 30, 1, true), 128, 4, 10)},
      {"DOOR", Pattern(4096, 2)},
      {"S_END", {}},
      {"DUP", Text("first")},
      {"DUP", Text("second")},
      {"TEXT2", Text("beta")},
  };
}

// Removes the first lump of that name and stops, so a second DUP would stay. A name that is not in
// the list leaves the list as it was.
std::vector<TestLump> Without(std::vector<TestLump> lumps, const std::string& name) {
  for (size_t i = 0; i < lumps.size(); i++) {
    if (lumps[i].name == name) {
      lumps.erase(lumps.begin() + (long)i);
      break;
    }
  }
  return lumps;
}

// The new lump goes in front of the one now at that position. A position equal to the list's size
// appends, as With(base, 8, ...) does on the eight lumps of Base().
std::vector<TestLump> With(std::vector<TestLump> lumps, size_t at, const TestLump& lump) {
  lumps.insert(lumps.begin() + (long)at, lump);
  return lumps;
}

// The position must already exist, since the element is assigned and not inserted. Name and data
// are both replaced, which is how one case changes just the letter case of a name.
std::vector<TestLump> Replaced(std::vector<TestLump> lumps, size_t at, const TestLump& lump) {
  lumps[at] = lump;
  return lumps;
}

// One run of diff against the unchanged base: b holds the bytes of the second WAD, and status is
// what diff must return with and without -q.
struct DiffCase {
  const char* what;
  Bytes b;
  Texts lines;  // every line but the summary
  int status;
};

TEST(ZarnDiff, EachKindOfChangeIsOneLineWithItsWordAndTheStatusTellsWhetherTheyDiffer) {
  TempDir dir;
  std::vector<TestLump> base = Base();
  Bytes a = BuildWad(base);
  // Without DOOR seven entries are left, 0 to 6. P_START becomes 7, door 8 and P_END 9, which
  // gives the expected "entry 3 -> 8".
  std::vector<TestLump> twin = Without(base, "DOOR");
  twin.push_back({"P_START", {}});
  twin.push_back({"door", Pattern(4096, 2)});
  twin.push_back({"P_END", {}});
  std::vector<TestLump> moved = Without(base, "TEXT2");
  moved.insert(moved.begin(), {"TEXT2", Text("beta")});
  // Repainted at its size: the pixels that show in one and not the other,
  // or in other colours.
  IndexedPicture before = PatternPicture(32, 30, 1, true), after = PatternPicture(32, 30, 7, true);
  // Flipping the first pixel's cover makes sure that the repaint also holds a pixel that shows in
  // just one of the two pictures, and not merely changed colours.
  after.opaque[0] = !before.opaque[0];
  Bytes repainted = SpriteOf(after, 128, 4, 10);
  // Counts the way diff is expected to: a pixel that is covered in one picture but not the other
  // counts, and so does one covered in both with another index. Where neither picture is covered
  // the stored index is ignored, because it does not show.
  long repaintedpixels = 0;
  for (size_t i = 0; i < before.pixels.size(); i++) {
    repaintedpixels += before.opaque[i] != after.opaque[i] ||
                       (before.opaque[i] && before.pixels[i] != after.pixels[i]);
  }
  Bytes onepixel = base[3].data;
  // Flips one bit of one byte. A wall is stored column by column, 64 bytes each, so byte 777 = 12
  // * 64 + 9 is the pixel in column 12, row 9, and diff must count exactly one pixel.
  onepixel[777] ^= 0x40;
  // Every WAD here is compared with the same a.wad. The text expected for sprites is put together
  // from the encoded lumps' sizes, so it follows the encoder, while offsets and picture sizes are
  // written out. In the raw case the NUL in place of the "o" of "second" stands at offset 3, and
  // diff then reports an offset instead of text lines.
  const DiffCase cases[] = {
      {"same", BuildWad(base), {}, 0},
      {"same bytes, every filepos moved", GappedWad(base, 1000), {}, 0},
      {"added", BuildWad(With(base, 4, {"NEW", Text("new lump")})),
       {"added S/NEW: 8 bytes"}, 1},
      {"removed", BuildWad(Without(base, "TEXT2")), {"removed TEXT2: 4 bytes"}, 1},
      {"a lump of one byte", BuildWad(With(base, 4, {"ONE", Text("1")})), {"added S/ONE: 1 byte"}, 1},
      {"changed", BuildWad(Replaced(base, 2, {"SPR1", SpriteOf(PatternPicture(36, 32, 3, true), 128, 5, 12)})),
       {"changed S/SPR1: " + std::to_string(base[2].data.size()) +
        " bytes, sprite 32 x 30, offsets 4, 10 -> " +
        std::to_string(SpriteOf(PatternPicture(36, 32, 3, true), 128, 5, 12).size()) +
        " bytes, sprite 36 x 32, offsets 5, 12"},
       1},
      {"a sprite repainted at its size", BuildWad(Replaced(base, 2, {"SPR1", repainted})),
       {"changed S/SPR1: " + std::to_string(base[2].data.size()) +
        " bytes, sprite 32 x 30, offsets 4, 10 -> " + std::to_string(repainted.size()) +
        " bytes, sprite 32 x 30, offsets 4, 10; " + std::to_string(repaintedpixels) + " pixels changed"},
       1},
      {"a sprite's offsets only", BuildWad(Replaced(base, 2, {"SPR1", SpriteOf(PatternPicture(32, 30, 1, true), 128, 6, 11)})),
       {"changed S/SPR1: " + std::to_string(base[2].data.size()) + " bytes, sprite 32 x 30, offsets 4, 10 -> " +
        std::to_string(base[2].data.size()) + " bytes, sprite 32 x 30, offsets 6, 11; offsets only"},
       1},
      {"a wall with one pixel repainted", BuildWad(Replaced(base, 3, {"DOOR", onepixel})),
       {"changed S/DOOR: 4096 bytes, wall 64 x 64 -> 4096 bytes, wall 64 x 64; 1 pixel changed"}, 1},
      {"the second of a name changed", BuildWad(Replaced(base, 6, {"DUP", Text("other")})),
       {"changed DUP#2: 6 bytes -> 5 bytes; text, 1 line removed, 1 added", "  @@ -1 +1 @@", "  -second",
        "  \\ No newline at end of file", "  +other", "  \\ No newline at end of file"},
       1},
      {"raw bytes changed", BuildWad(Replaced(base, 6, {"DUP", Bytes({'s', 'e', 'c', 0, 'n', 'd'})})),
       {"changed DUP#2: 6 bytes -> 6 bytes; first difference at offset 3"}, 1},
      {"moved only", BuildWad(moved), {"moved TEXT2: entry 7 -> 0"}, 1},
      {"a case twin with the same bytes in another section: moved", BuildWad(twin),
       {"added P_START: 0 bytes", "moved S/DOOR -> P/door: entry 3 -> 8", "added P_END: 0 bytes"}, 1},
      {"letter case of a name", BuildWad(Replaced(base, 0, {"Text1", Text("alpha")})),
       {"changed Text1: name TEXT1 -> Text1, 5 bytes -> 5 bytes"}, 1},
      {"signature", BuildWad(base, "PWAD"), {"changed signature: IWAD -> PWAD"}, 1},
  };
  WriteFileBytes(dir / "a.wad", a);
  for (const DiffCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir / "b.wad", c.b);
    ZarnResult r = Zarn({"diff", dir / "a.wad", dir / "b.wad"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "");
    Texts lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    // The summary is the last line of the output. It is taken off so that the rest can be compared
    // whole with the case's lines, which also catches an extra or a missing line.
    std::string summary = lines.back();
    lines.pop_back();
    EXPECT_EQ(lines, c.lines);
    // The summary must begin with "no differences" exactly when the status is 0, so the words and
    // the exit status cannot drift apart.
    EXPECT_EQ(summary.find("no differences") == 0, c.status == 0) << summary;
    // With -q the answer is the exit status alone, so both streams must stay empty, also when the
    // WADs differ.
    ZarnResult quiet = Zarn({"diff", "-q", dir / "a.wad", dir / "b.wad"});
    EXPECT_EQ(quiet.status, c.status);
    EXPECT_EQ(quiet.out + quiet.err, "");
  }
  // Adding at the end and removing the first entry leaves 8 entries, each old one a place earlier
  // than before. The summary must still say 0 moved: a shift caused by a removal is not a move.
  WriteFileBytes(dir / "b.wad", BuildWad(Without(With(base, 8, {"NEW", Text("x")}), "TEXT1")));
  EXPECT_EQ(Lines(Zarn({"diff", dir / "a.wad", dir / "b.wad"}).out).back(),
            "1 added, 1 removed, 0 changed, 0 moved; 8 entries in " + dir / "a.wad" + ", 8 in " +
                dir / "b.wad");
}

// Numbered lines "line 1\n" ... "line count\n", with those of replaced
// changed and those of dropped left out.
std::string NumberedLines(int count, const std::map<int, std::string>& replaced = {},
                          const std::vector<int>& dropped = {}) {
  std::string text;
  for (int i = 1; i <= count; i++) {
    // Dropping is looked up before replacing, so a number given in both is left out. The numbers
    // are those of the full text and do not shift when an earlier line is dropped.
    if (std::find(dropped.begin(), dropped.end(), i) != dropped.end()) continue;
    auto it = replaced.find(i);
    text += (it == replaced.end() ? "line " + std::to_string(i) : it->second) + "\n";
  }
  return text;
}

TEST(ZarnDiff, ATextLumpShowsItsChangedLinesUnderItsLineAndTextLinesCapsThem) {
  TempDir dir;
  // The edits are one line replaced, two dropped and one added, so b has 30 - 2 + 1 = 29 lines.
  // The tab and the carriage return in the added line check that control characters come out
  // escaped.
  std::string a = NumberedLines(30), b = NumberedLines(30, {{3, "line three"}}, {10, 11}) + "\tadded\r\n";
  std::string many = NumberedLines(2000, {}, {}), others;
  for (int i = 1; i <= 2000; i++) others += "other " + std::to_string(i) + "\n";
  WriteFileBytes(dir / "a.wad", BuildWad({{"MAPINFO", Text(a)}, {"BIG", Text(many)}}));
  WriteFileBytes(dir / "b.wad", BuildWad({{"MAPINFO", Text(b)}, {"BIG", Text(others)}}));
  const std::string head = "changed MAPINFO: " + std::to_string(a.size()) + " bytes -> " +
                           std::to_string(b.size()) + " bytes; text, 3 lines removed, 2 added";
  const std::string big = "changed BIG: " + std::to_string(many.size()) + " bytes -> " +
                          std::to_string(others.size()) + " bytes; text, 2000 lines differ";
  const Texts hunks = {"  @@ -3 +3 @@", "  -line 3", "  +line three", "  @@ -10,2 +9,0 @@", "  -line 10",
                       "  -line 11", "  @@ -30,0 +29 @@", "  +\\x09added\\x0D"};
  // The limit counts changed lines, not hunk headers. With 3 the lines shown are -3, +3 and -10,
  // which leaves 2 of the 5. With 0 even the headers go, and 5 is the exact total, so no "more"
  // line appears.
  struct {
    std::vector<std::string> options;
    Texts under;  // the lines under MAPINFO's
  } cases[] = {
      {{}, hunks},
      {{"--text-lines", "3"}, {"  @@ -3 +3 @@", "  -line 3", "  +line three", "  @@ -10,2 +9,0 @@", "  -line 10",
                               "  ... 2 more changed lines"}},
      {{"--text-lines=0"}, {"  ... 5 more changed lines"}},
      {{"--text-lines", "5"}, hunks},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.size() ? c.options.back() : "default");
    std::vector<std::string> args = {"diff"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir / "a.wad");
    args.push_back(dir / "b.wad");
    ZarnResult r = Zarn(args);
    EXPECT_EQ(r.status, 1) << r.err;
    Texts lines = Lines(r.out);
    Texts expected = {head};
    expected.insert(expected.end(), c.under.begin(), c.under.end());
    expected.push_back(big);  // past the edits listed: only how many lines differ
    // The extra line is the summary. The size is asserted first, so that a wrong count stops the
    // test with the whole output shown.
    ASSERT_EQ(lines.size(), expected.size() + 1) << r.out;
    lines.pop_back();
    EXPECT_EQ(lines, expected);
  }
  // A sign, a word, digits with a letter after them and an empty value must all be refused as
  // wrong usage, status 2, with the value repeated at the end of the message.
  for (const char* bad : {"-1", "x", "2x", ""}) {
    ZarnResult r = Zarn({"diff", "--text-lines", bad, dir / "a.wad", dir / "b.wad"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Lines(r.err)[0], std::string("zarn: --text-lines takes a number of lines from 0 to 1000000, not ") + bad);
  }
}

// The names of a WAD's entries, in order.
Texts Names(const Bytes& wad) {
  Texts names;
  for (const DiskEntry& e : ReadWadEntries(wad)) names.push_back(e.name);
  return names;
}

// Makes the patch of a against b, merges it onto a, and gives what diff
// says of the merged WAD against b (the summary left out).
Texts PatchAndMerge(const TempDir& dir, const std::string& a, const std::string& b, ZarnResult* patched) {
  *patched = Zarn({"diff", "--patch", dir / "p.wad", a, b});
  // Status 1 is right for a patch run: it says that the WADs differ, not that diff failed. Callers
  // must therefore pass two WADs that do differ.
  EXPECT_EQ(patched->status, 1) << patched->err;
  ZarnResult merged = Zarn({"merge", a, dir / "p.wad", dir / "m.wad"});
  EXPECT_EQ(merged.status, 0) << merged.err;
  ZarnResult after = Zarn({"diff", dir / "m.wad", b});
  Texts lines = Lines(after.out);
  // Drops the summary, so an empty result means that the merged WAD equals b. The patch p.wad and
  // the merged m.wad stay in the folder for the caller to read, and a second call in the same
  // folder would replace both.
  if (!lines.empty()) lines.pop_back();
  return lines;
}

// Only what a patch cannot say: the entries b removed and the order.
void ExpectOnlyRemovedAndMoved(const Texts& lines) {
  // rfind with position 0 tests the start of the line. An empty list passes as well, so a caller
  // that expects a certain removal has to look for it itself.
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.rfind("removed ", 0) == 0 || line.rfind("moved ", 0) == 0) << line;
  }
}

TEST(ZarnPatchMerge, TheMergedPatchGivesTheChangedWadButForRemovalsAndOrder) {
  TempDir dir;
  // b starts as a copy of a and is edited step by step. The positions below belong to the list of
  // EveryKindOfLump(), so a change there has to be followed here.
  std::vector<TestLump> a = EveryKindOfLump();
  std::vector<TestLump> b = a;
  b[6] = {"BALLA0", SpriteOf(PatternPicture(30, 34, 40, true), 128, 15, 34)};  // changed sprite
  b[2] = {"Door", Pattern(4096, 41)};                                          // changed wall
  // The insertion at 12 comes before the one at 4, so that both numbers count in the list as it
  // was. The other way round the first insertion would move everything after it by one.
  b.insert(b.begin() + 12, {"NEWSPR", SpriteOf(PatternPicture(6, 6, 42, true), 128, 3, 6)});
  b.insert(b.begin() + 4, {"WNEW", Pattern(4096, 43)});  // into W_START ... W_END
  b = Without(b, "CON");                                 // removed
  // The fifth DUP is found from the end of the list, so this must run before the new sections are
  // appended below.
  b[b.size() - 5].data = Text("the fifth DUP, changed");  // top-level DUP#5
  b.push_back({"P_START", {}});
  b.push_back({"PP_START", {}});
  b.push_back({"DEEP", Text("in a nested new section")});
  b.push_back({"PP_END", {}});
  b.push_back({"P_END", {}});
  // TEXTWALL moved up among the entries outside sections, before WIDE.
  size_t from = 0, to = 0;
  // Both positions are looked up by name, because the edits above have moved them.
  for (size_t i = 0; i < b.size(); i++) {
    if (b[i].name == "TEXTWALL") from = i;
    if (b[i].name == "WIDE") to = i;
  }
  TestLump textwall = b[from];
  // TEXTWALL stands after WIDE, so erasing it does not shift the position in to, and the insertion
  // lands directly before WIDE.
  b.erase(b.begin() + (long)from);
  b.insert(b.begin() + (long)to, textwall);
  WriteFileBytes(dir / "a.wad", BuildWad(a));
  WriteFileBytes(dir / "b.wad", BuildWad(b));
  ZarnResult patched;
  Texts after = PatchAndMerge(dir, dir / "a.wad", dir / "b.wad", &patched);
  ExpectOnlyRemovedAndMoved(after);
  EXPECT_NE(std::find(after.begin(), after.end(), "removed CON: 25 bytes"), after.end());
  // What the patch cannot carry is reported on stderr, the move first and then the removal, while
  // the patch is still written. Entry 16 is TEXTWALL's place in a and 15 its place in b.
  EXPECT_EQ(patched.err, "zarn: diff: the patch cannot say that " + dir / "b.wad" + " moves TEXTWALL: entry 16 -> 15\n"
                         "zarn: diff: the patch cannot say that " + dir / "b.wad" + " removes CON\n");
  Bytes patch = ReadFileBytes(dir / "p.wad");
  EXPECT_EQ(std::string(patch.begin(), patch.begin() + 4), "PWAD");
  // The changed and added entries inside their sections; the fifth DUP with
  // the four before it, so that it pairs as the fifth.
  Texts expected = {"W_START", "Door", "WNEW", "W_END", "S_START", "BALLA0", "NEWSPR", "S_END",
                    "DUP", "DUP", "DUP", "DUP", "DUP", "P_START", "PP_START", "DEEP", "PP_END", "P_END"};
  // CON and TEXTWALL are missing here, since a removal and a move leave nothing to put into a
  // patch. The markers of W and S are there although they did not change, because they tell merge
  // which section a lump belongs to.
  EXPECT_EQ(Names(patch), expected);
  // Merged, the WAD keeps the base's signature and holds B's lumps.
  Bytes merged = ReadFileBytes(dir / "m.wad");
  // The patch is a PWAD and the base an IWAD, so this shows that merge takes the signature from
  // the base.
  EXPECT_EQ(std::string(merged.begin(), merged.begin() + 4), "IWAD");
}

TEST(ZarnPatchMerge, TheSampleEditedLumpByLumpComesBackThroughItsPatch) {
  TempDir dir;
  std::string a = dir / "sample.wad", b = dir / "edited.wad";
  ASSERT_EQ(system((std::string(ZARN_SAMPLE_GENERATOR) + " '" + a + "' >/dev/null").c_str()), 0);
  // The edits below go to the copy, so that the sample stays as the base for both diff and merge.
  ASSERT_EQ(system(("cp '" + a + "' '" + b + "'").c_str()), 0);
  WriteFileText(dir / "info.txt", "new words for the info lump\n");
  // The picture is taken from the untouched sample and put into the copy as a new sprite, so an
  // added sprite takes part in the round trip as well.
  ASSERT_EQ(Zarn({"get", a, "S/BALLA0", dir / "ball.png"}).status, 0);
  ASSERT_EQ(Zarn({"put", b, "INFO", dir / "info.txt"}).status, 0);
  ASSERT_EQ(Zarn({"put", b, "S/NEWA0", dir / "ball.png"}).status, 0);
  ASSERT_EQ(Zarn({"put", b, "P/NOTE", dir / "info.txt"}).status, 0);
  ASSERT_EQ(Zarn({"put", b, "W/brick1", dir / "info.txt"}).status, 0);
  ASSERT_EQ(Zarn({"rm", b, "TORCHA0"}).status, 0);
  ZarnResult patched;
  Texts after = PatchAndMerge(dir, a, b, &patched);
  // An exact comparison: the replaced and added lumps must all have come through the patch, and
  // the removal is the one difference left.
  EXPECT_EQ(after, Texts({"removed S/TORCHA0: 384 bytes, sprite 16 x 48, offsets 8, 48"}));
}

// Bytes of lump name in a WAD's file.
Bytes Lump(const Bytes& wad, const std::string& name) {
  // Gives the first entry of that name, in whatever section it is. An unknown name gives no bytes,
  // so a caller should check the size before it reads header fields.
  for (const DiskEntry& e : ReadWadEntries(wad)) {
    if (e.name == name) return LumpBytes(wad, e);
  }
  return Bytes();
}

TEST(ZarnLumpEdit, EveryLumpComesOutAndGoesBackInByteForByte) {
  TempDir dir;
  Bytes wad = BuildWad(EveryKindOfLump());
  std::string path = dir / "a.wad";
  WriteFileBytes(path, wad);
  std::vector<DiskEntry> entries = ReadWadEntries(wad);
  // Lumps are addressed by index, because names repeat and would reach only the first of them. The
  // output name has no picture ending, so get writes the plain bytes. Each put must leave the file
  // as it was, which also means that the next round starts from the same WAD.
  for (size_t i = 0; i < entries.size(); i++) {
    SCOPED_TRACE(i);
    std::string out = dir / ("lump" + std::to_string(i));
    ASSERT_EQ(Zarn({"get", path, std::to_string(i), out}).status, 0);
    EXPECT_EQ(ReadFileBytes(out), LumpBytes(wad, entries[i]));
    ASSERT_EQ(Zarn({"put", path, std::to_string(i), out}).status, 0);
    EXPECT_EQ(ReadFileBytes(path), wad);
  }
  // To standard output, and by a later occurrence; what was done on stderr.
  ZarnResult r = Zarn({"get", path, "DUP#3", "-"});
  EXPECT_EQ(r.status, 0);
  // With "-" the lump goes to standard output, so the message has to go to stderr; otherwise its
  // words would be mixed into the lump's bytes.
  EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), LumpBytes(wad, entries[entries.size() - 7]));
  EXPECT_EQ(r.err, "got DUP#3: 11 bytes\n");
  // Pictures out and back in unchanged give back the lump's own bytes.
  for (const char* lump : {"S/BALLA0", "S/a\"b", "Door", "DUP#4"}) {
    SCOPED_TRACE(lump);
    for (const char* ext : {".png", ".pcx"}) {
      std::string picture = dir / (std::string("picture") + ext);
      ASSERT_EQ(Zarn({"get", path, lump, picture}).status, 0);
      ZarnResult put = Zarn({"put", path, lump, picture});
      ASSERT_EQ(put.status, 0) << put.err;
      // put must notice that the picture still shows what the lump holds and say that it kept the
      // stored bytes. The comparison of the whole file below shows that nothing was encoded anew.
      EXPECT_NE(put.out.find("the lump's own bytes"), std::string::npos) << put.out;
      EXPECT_EQ(ReadFileBytes(path), wad);
    }
  }
}

TEST(ZarnLumpEdit, AnEditedPngOverASpriteKeepsItsOffsets) {
  TempDir dir;
  std::string path = dir / "a.wad";
  // The values 90, -3 and 21 are chosen to stand out: an original size other than the 128 used
  // elsewhere and a negative offset, so a default written in their place would be noticed.
  Bytes sprite = SpriteOf(PatternPicture(32, 40, 7, true), 90, -3, 21);
  WriteFileBytes(path, BuildWad(std::vector<TestLump>{{"S_START", {}}, {"IMP", sprite}, {"S_END", {}}}));
  ASSERT_EQ(Zarn({"get", path, "IMP", dir / "imp.png"}).status, 0);
  Bytes png = ReadFileBytes(dir / "imp.png");
  IndexedPicture picture;
  PictureMapping mapping;
  Problem error;
  ASSERT_TRUE(DecodePng(png.data(), png.size(), GamePalette(), 1 << 20, &picture, &mapping, &error));
  // Row 20, column 16 of a picture 32 wide: 20 * 32 + 16 = 656.
  size_t middle = (size_t)(20 * picture.width + 16);
  // An empty opaque list means that the whole picture is covered. The pixel has to show, or the
  // edit below would change nothing visible.
  ASSERT_TRUE(picture.opaque.empty() || picture.opaque[middle]);
  // Takes 201 where the pixel already is 200, so the index changes in either case.
  picture.pixels[middle] = (unsigned char)(picture.pixels[middle] == 200 ? 201 : 200);
  ASSERT_TRUE(EncodePng(picture, GamePalette(), &png, &error));
  WriteFileBytes(dir / "imp.png", png);
  ZarnResult put = Zarn({"put", path, "S/IMP", dir / "imp.png"});
  ASSERT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.out, "replaced S/IMP: " + std::to_string(sprite.size()) + " -> sprite 32 x 40, offsets -3, 21\n");
  Bytes lump = Lump(ReadFileBytes(path), "IMP");
  ASSERT_GE(lump.size(), 10u);
  EXPECT_NE(lump, sprite);
  // The original size is not part of the grAb chunk, which holds the two offsets, so 90 can only
  // come from the lump that was replaced.
  EXPECT_EQ(Get16(lump, 0), 90u);
  // Offsets are signed 16-bit numbers, and -3 is stored as 0xFFFD. Without the cast the unsigned
  // value read would be 65533.
  EXPECT_EQ((int16_t)Get16(lump, 6), -3);
  EXPECT_EQ((int16_t)Get16(lump, 8), 21);
  // The PNG from get carries the offsets in its grAb chunk; offsets that
  // another editor wrote there are taken, and a PNG without the chunk keeps
  // the lump's.
  ASSERT_TRUE(picture.hasoffsets);
  EXPECT_EQ(picture.leftoffset, -3);
  EXPECT_EQ(picture.topoffset, 21);
  picture.leftoffset = 7;
  picture.topoffset = -5;
  ASSERT_TRUE(EncodePng(picture, GamePalette(), &png, &error));
  WriteFileBytes(dir / "imp.png", png);
  ASSERT_EQ(Zarn({"put", path, "IMP", dir / "imp.png"}).status, 0);
  lump = Lump(ReadFileBytes(path), "IMP");
  EXPECT_EQ((int16_t)Get16(lump, 6), 7);
  EXPECT_EQ((int16_t)Get16(lump, 8), -5);
  // Without the chunk the offsets come from the lump as it is now, so the values expected are the
  // 7 and -5 stored by the put before and not the first -3 and 21.
  picture.hasoffsets = 0;
  ASSERT_TRUE(EncodePng(picture, GamePalette(), &png, &error));
  WriteFileBytes(dir / "imp.png", png);
  ASSERT_EQ(Zarn({"put", path, "IMP", dir / "imp.png"}).status, 0);
  lump = Lump(ReadFileBytes(path), "IMP");
  EXPECT_EQ((int16_t)Get16(lump, 6), 7);
  EXPECT_EQ((int16_t)Get16(lump, 8), -5);
}

TEST(ZarnLumpEdit, GetWritesABmpForDotBmpAndTheBytesForAnyOtherName) {
  TempDir dir;
  std::string path = dir / "a.wad";
  IndexedPicture shown = PatternPicture(5, 3, 9, false);
  // The index under the uncovered pixel stays in the picture, so the test can tell whether get
  // writes index 0 there, as the expected pixels below have it, or the hidden index.
  shown.opaque[0] = 0;  // the top left pixel uncovered
  Bytes sprite = SpriteOf(shown, 128, 2, 3);
  Bytes wall = Pattern(4096, 4);
  WriteFileBytes(path, BuildWad(std::vector<TestLump>{{"IMP", sprite}, {"DOOR", wall}, {"TEXT", Text("hi")}}));
  const unsigned char* palette = GamePalette();
  struct Case {
    const char* lump;
    int width, height;
    Bytes pixels;  // indices, rows from the top; uncovered pixels as index 0
  } cases[] = {{"IMP", 5, 3, Bytes(shown.pixels.begin(), shown.pixels.end())}, {"DOOR", 64, 64, {}}};
  cases[0].pixels[0] = 0;
  // Turns the wall into rows. The lump holds columns, so the pixel at x, y is byte x * 64 + y: x =
  // 2, y = 5 is byte 133.
  for (int y = 0; y < 64; y++) {
    for (int x = 0; x < 64; x++) cases[1].pixels.push_back(wall[(size_t)x * 64 + (size_t)y]);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lump);
    // The ending is in capitals on purpose: get must know it in either letter case.
    std::string out = dir / (std::string(c.lump) + ".BMP");
    ZarnResult r = Zarn({"get", path, c.lump, out});
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes bmp = ReadFileBytes(out);
    // BMP rows are padded to a multiple of 4 bytes. Five pixels take 15 bytes and are padded to
    // 16; 64 pixels take 192 and need no padding. The 54 bytes in front are the file header of 14
    // and the info header of 40.
    size_t rowsize = ((size_t)c.width * 3 + 3) / 4 * 4;
    ASSERT_EQ(bmp.size(), 54 + rowsize * (size_t)c.height);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Get32(bmp, 18), c.width);
    EXPECT_EQ(Get32(bmp, 22), c.height);
    EXPECT_EQ(Get16(bmp, 28), 24u);
    for (int y = 0; y < c.height; y++) {
      for (int x = 0; x < c.width; x++) {
        const unsigned char* rgb = palette + 3 * c.pixels[(size_t)y * c.width + x];
        // With a positive height the rows run from the bottom up. In the picture of 5 x 3 the top
        // row is stored last, at 54 + 2 * 16 = 86. Each pixel is stored as blue, green, red, so
        // the palette's bytes are compared in reverse.
        size_t at = 54 + (size_t)(c.height - 1 - y) * rowsize + 3 * (size_t)x;
        ASSERT_EQ(Bytes(bmp.begin() + (long)at, bmp.begin() + (long)at + 3), Bytes({rgb[2], rgb[1], rgb[0]}))
            << x << ", " << y;
      }
    }
  }
  // Render's drawing goes through the same encoder: a BMP it writes is read
  // the same way.
  ASSERT_EQ(Zarn({"render", path, "DOOR", dir / "r.bmp"}).status, 0);
  Bytes rendered = ReadFileBytes(dir / "r.bmp");
  // 130 pixels take 390 bytes, padded to 392 a row, for 130 rows.
  EXPECT_EQ(rendered.size(), 54 + 392u * 130);
  EXPECT_EQ(Get32(rendered, 18), 130);
  EXPECT_EQ(Get32(rendered, 22), 130);
  // A raw lump has no picture; a name of any other ending gets the bytes.
  ZarnResult raw = Zarn({"get", path, "TEXT", dir / "t.bmp"});
  EXPECT_EQ(raw.status, 1);
  // A failed get must not leave a file behind, not even an empty one.
  EXPECT_FALSE(FileExists(dir / "t.bmp"));
  // The name merely begins its ending like a picture's. The whole ending has to match, so the
  // lump's bytes are expected.
  ASSERT_EQ(Zarn({"get", path, "IMP", dir / "imp.bmpx"}).status, 0);
  EXPECT_EQ(ReadFileBytes(dir / "imp.bmpx"), sprite);
}

TEST(ZarnLumpEdit, PutAndBuildSayWhenASpriteChangedItsSizeAndKeptItsOffsets) {
  TempDir dir;
  std::string path = dir / "a.wad";
  Bytes sprite = SpriteOf(PatternPicture(8, 10, 3, false), 128, 4, 10);
  WriteFileBytes(path, BuildWad(std::vector<TestLump>{{"S_START", {}}, {"IMP", sprite}, {"S_END", {}}}));
  // The folder is extracted before put changes the WAD, so it still holds the sprite of 8 x 10 and
  // build can give the same warning as put.
  ASSERT_EQ(Zarn({"extract", path, dir / "x"}).status, 0);
  IndexedPicture grown = PatternPicture(12, 10, 3, false);
  grown.hasoffsets = 1;
  grown.leftoffset = 4;
  grown.topoffset = 10;
  Bytes png;
  Problem error;
  ASSERT_TRUE(EncodePng(grown, GamePalette(), &png, &error));
  WriteFileBytes(dir / "grown.png", png);
  const std::string words = ": the sprite is now 12 x 10, was 8 x 10, and keeps its offsets 4, 10, so it "
                            "shifts in the game unless they change with it\n";
  ZarnResult put = Zarn({"put", path, "IMP", dir / "grown.png"});
  ASSERT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.err, "zarn: warning: " + dir / "grown.png" + words);
  WriteFileBytes(dir / "x/S/IMP.png", png);
  ZarnResult build = Zarn({"build", dir / "x", dir / "b.wad"});
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(build.err, "zarn: warning: line 6: S/IMP.png" + words);
  // Offsets that move with the size are not said.
  grown.leftoffset = 6;
  ASSERT_TRUE(EncodePng(grown, GamePalette(), &png, &error));
  WriteFileBytes(dir / "x/S/IMP.png", png);
  build = Zarn({"build", dir / "x", dir / "b.wad"});
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(build.err, "");
}

TEST(ZarnLumpEdit, PutAddsWhereItIsToldAndRmTakesASectionOnlyOnRequest) {
  TempDir dir;
  std::string path = dir / "a.wad";
  WriteFileBytes(path, BuildWad(Base()));
  WriteFileText(dir / "n.txt", "new");
  // Three places for a new lump: before the end marker of a section that exists, at the end of the
  // WAD when no section is named, and between new markers when the section does not exist yet.
  EXPECT_EQ(Zarn({"put", path, "S/NEW", dir / "n.txt"}).out, "added S/NEW: 3 bytes\n");
  EXPECT_EQ(Zarn({"put", path, "LAST", dir / "n.txt"}).status, 0);
  EXPECT_EQ(Zarn({"put", path, "Q/INQ", dir / "n.txt"}).out, "added Q/INQ: 3 bytes, in a new section\n");
  EXPECT_EQ(Names(ReadFileBytes(path)),
            Texts({"TEXT1", "S_START", "SPR1", "DOOR", "NEW", "S_END", "DUP", "DUP", "TEXT2", "LAST",
                   "Q_START", "INQ", "Q_END"}));
  Bytes before = ReadFileBytes(path);
  ZarnResult refused = Zarn({"rm", path, "S_START"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "zarn: rm: S_START is a section marker: rm --section removes it with its whole section\n");
  // A refused removal must leave the file's bytes untouched, not just its list of names.
  EXPECT_EQ(ReadFileBytes(path), before);
  // All the arguments refer to the WAD as it was before the command. Index 9 is LAST in the list
  // of 13; once section S and the second DUP are gone only 7 entries are left and 9 would name
  // nothing. Either marker, in either letter case, stands for the whole section.
  EXPECT_EQ(Zarn({"rm", "--section", path, "s_end", "DUP#2", "9"}).status, 0);
  EXPECT_EQ(Names(ReadFileBytes(path)), Texts({"TEXT1", "DUP", "TEXT2", "Q_START", "INQ", "Q_END"}));
}

TEST(ZarnLumpEdit, TheWadKeepsItsModeItsLinkAndTheBytesItsEntriesShare) {
  TempDir dir;
  // Two entries over the same bytes, as some tools write them.
  Bytes wad = BuildWad(std::vector<TestLump>{{"A", Text("shared bytes")}, {"B", Text("other")}, {"C", {}}});
  std::vector<DiskEntry> entries = ReadWadEntries(wad);
  // The directory's entries take 16 bytes each, so the third starts 32 bytes in. Copying the first
  // 8 bytes gives C the filepos and size of A, while its name, in the other 8, stays.
  size_t c = (size_t)Get32(wad, 8) + 32;
  for (int i = 0; i < 8; i++) wad[c + i] = wad[(size_t)Get32(wad, 8) + i];  // C as A
  std::string real = dir / "real.wad", link = dir / "link.wad";
  WriteFileBytes(real, wad);
  chmod(real.c_str(), 0640);
  // The link's target is relative, so it is looked up in the link's own folder.
  ASSERT_EQ(symlink("real.wad", link.c_str()), 0);
  ASSERT_EQ(Zarn({"rm", link, "B"}).status, 0);
  struct stat st;
  // lstat looks at the link itself, to show that rm did not put a plain file in its place. The
  // stat below looks at the file behind it, whose mode must have stayed.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::vector<DiskEntry> left = ReadWadEntries(ReadFileBytes(real));
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].filepos, left[1].filepos);
  EXPECT_EQ(left[1].size, 12);
  // The header, one copy of the 12 shared bytes, and two entries of 16: 56 bytes in all. Data
  // written once for each entry would make it 68.
  EXPECT_EQ(ReadFileBytes(real).size(), 12u + 12u + 32u);
}

// An empty err leaves the wording open. Such a case with status 1 must still give exactly one
// line, while one with status 2, wrong usage, may print more.
struct BadCase {
  const char* what;
  Texts args;
  int status;
  std::string err;  // the one line, "DIR" for the test's folder
};

TEST(ZarnModsBadInput, OneLineEachNothingWritten) {
  TempDir dir;
  std::string d = dir.path();
  WriteFileBytes(dir / "a.wad", BuildWad(Base()));
  WriteFileBytes(dir / "b.wad", BuildWad(Without(Base(), "TEXT1")));
  Bytes damaged = BuildWad(Base());
  damaged[8] = 0xF0;  // the directory past the end
  WriteFileBytes(dir / "bad.wad", damaged);
  WriteFileBytes(dir / "open.wad", BuildWad(std::vector<TestLump>{{"S_START", {}}, {"X", Text("x")}}, "PWAD"));
  WriteFileText(dir / "n.txt", "new");
  // Opening a pipe for reading normally waits until something opens it for writing. A command that
  // did not check the kind of file first would hang here instead of failing.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);  // no writer ever comes
  // diff uses status 1 for WADs that differ, so its errors are 2. The other commands give 1 for an
  // error and 2 for wrong usage.
  const BadCase cases[] = {
      {"diff of a damaged WAD", {"diff", d + "/a.wad", d + "/bad.wad"}, 2,
       "zarn: diff: DIR/bad.wad: the header's directory of 8 entries at offset " +
           std::to_string(Get32(damaged, 8)) + " lies outside the file of " +
           std::to_string(damaged.size()) + " bytes\n"},
      {"merge of a damaged WAD", {"merge", d + "/bad.wad", d + "/a.wad", d + "/out.wad"}, 1, ""},
      {"get from a damaged WAD", {"get", d + "/bad.wad", "TEXT1", d + "/out.lmp"}, 1, ""},
      {"a patch whose sections do not close", {"merge", d + "/a.wad", d + "/open.wad", d + "/out.wad"}, 1,
       "zarn: merge: DIR/open.wad: its section S_START (entry 0) does not close\n"},
      {"a name longer than 8 bytes", {"get", d + "/a.wad", "TOOLONGNAME", d + "/out.lmp"}, 1,
       "zarn: get: the name TOOLONGNAME is longer than 8 bytes\n"},
      {"put of a long name", {"put", d + "/a.wad", "S/TOOLONGNAME", d + "/n.txt"}, 1,
       "zarn: put: the name TOOLONGNAME is longer than 8 bytes\n"},
      {"no such lump", {"rm", d + "/a.wad", "NOPE"}, 1, "zarn: rm: DIR/a.wad has no lump NOPE (a lump is NAME, SECTION/NAME, NAME#2, or an index)\n"},
      {"no such index", {"get", d + "/a.wad", "8", d + "/out.lmp"}, 1,
       "zarn: get: DIR/a.wad has 8 lumps (0 to 7); there is no lump 8\n"},
      {"merge onto its base", {"merge", d + "/a.wad", d + "/b.wad", d + "/a.wad"}, 1,
       "zarn: merge: DIR/a.wad is one of the WADs merged; it is not replaced\n"},
      {"a patch onto a compared WAD", {"diff", "--patch", d + "/b.wad", d + "/a.wad", d + "/b.wad"}, 2,
       "zarn: diff: DIR/b.wad is one of the WADs compared; it is not replaced\n"},
      {"get onto the WAD", {"get", d + "/a.wad", "TEXT1", d + "/a.wad"}, 1,
       "zarn: get: DIR/a.wad is the WAD itself; it is not replaced\n"},
      {"a raw lump as a picture", {"get", d + "/a.wad", "TEXT1", d + "/out.png"}, 1,
       "zarn: get: TEXT1: it is no wall or sprite, so it has no picture; a name not ending in .png, "
       ".pcx or .bmp gets its bytes\n"},
      {"a pipe as a WAD", {"diff", d + "/a.wad", d + "/pipe"}, 2,
       "zarn: diff: cannot open the WAD DIR/pipe: not a plain file (a device or a pipe)\n"},
      {"a pipe as the file put", {"put", d + "/a.wad", "TEXT1", d + "/pipe"}, 1,
       "zarn: put: DIR/pipe: not a plain file (a device or a pipe)\n"},
      {"a folder as the file put", {"put", d + "/a.wad", "TEXT1", d}, 1,
       "zarn: put: DIR: a folder, not a file\n"},
      {"diff of one WAD", {"diff", d + "/a.wad"}, 2, ""},
      {"merge without a patch", {"merge", d + "/a.wad", d + "/out.wad"}, 2, ""},
      {"an unknown option", {"rm", "--wall", d + "/a.wad", "X"}, 2, ""},
  };
  // Read before the first command, so that every case is checked against the untouched files and
  // damage done by one of them cannot become the new standard.
  Bytes a = ReadFileBytes(dir / "a.wad"), b = ReadFileBytes(dir / "b.wad");
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    ZarnResult r = Zarn(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    if (!c.err.empty()) {
      std::string expected = c.err;
      // Each search starts again at the front of the text, so this ends only if the folder's own
      // path does not contain the letters DIR.
      for (size_t at; (at = expected.find("DIR")) != std::string::npos;) expected.replace(at, 3, d);
      EXPECT_EQ(r.err, expected);
    } else if (c.status != 2) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(ReadFileBytes(dir / "a.wad"), a);
    EXPECT_EQ(ReadFileBytes(dir / "b.wad"), b);
    // Lists the whole folder, so an output file, a half-written one or a temporary one left behind
    // by a failed command shows up as an extra name.
    Texts files;
    for (const std::string& name : FolderNames(d)) files.push_back(name);
    EXPECT_EQ(files, Texts({"a.wad", "b.wad", "bad.wad", "n.txt", "open.wad", "pipe"}));
  }
}

// What the probe reports of the diff page, one line per card:
//   card KIND NAMEHEX IMGS   IMGS: each picture side by side as "SIDE:COMPLETE:NATURALW:NATURALH:SHOWNW"
const char kDiffProbe[] = R"((function () {
  var out = [];
  function hex(s) { var h = ''; for (var i = 0; i < s.length; i++) h += ('000' + s.charCodeAt(i).toString(16)).slice(-4); return h; }
  document.querySelectorAll('.entry').forEach(function (e) {
    var imgs = [];
    e.querySelectorAll('.sides img').forEach(function (img) {
      imgs.push(img.closest('figure').className + ':' + img.complete + ':' + img.naturalWidth + ':' +
                img.naturalHeight + ':' + img.getBoundingClientRect().width);
    });
    out.push('card ' + e.className.split(' ')[2] + ' ' + hex(e.querySelector('.name').textContent) + ' ' + imgs.join(','));
  });
  return out.join('\n');
})()
)";


TEST(ZarnDiffPage, ChromiumShowsOnlyTheChangedCardsWithBothPicturesAtTheirSizes) {
  TempDir dir;
  std::vector<TestLump> base = Base();
  std::vector<TestLump> changed = base;
  changed[2] = {"SPR1", SpriteOf(PatternPicture(40, 34, 9, true), 128, 10, 14)};
  changed[3] = {"DOOR", Pattern(4096, 12)};
  // Position 4 is in front of S_END, so the new sprite belongs to section S and its card is named
  // S/NEWSPR.
  changed.insert(changed.begin() + 4, {"NEWSPR", SpriteOf(PatternPicture(24, 26, 3, true), 128, 2, 7)});
  changed = Without(changed, "TEXT2");
  WriteFileBytes(dir / "a.wad", BuildWad(base));
  WriteFileBytes(dir / "b.wad", BuildWad(changed));
  // -q silences the lines on standard output, but the page must still be written, and the status
  // still tells that the WADs differ.
  ZarnResult r = Zarn({"diff", "-q", "--html", dir / "d.html", dir / "a.wad", dir / "b.wad"});
  ASSERT_EQ(r.status, 1) << r.err;
  std::string text;
  ASSERT_TRUE(RunProbe(dir / "d.html", kDiffProbe, &text));
  // The unchanged lumps, both DUPs and TEXT1 among them, must have no card. TEXT2 is text and has
  // no picture, so its line ends after the blank.
  Texts cards = Lines(text);
  // At the page's zoom of 2 both sides are twice their size.
  EXPECT_EQ(cards, Texts({"card changed " + Utf16Hex("S/SPR1") +
                              " before:true:32:30:64,after:true:40:34:80",
                          "card changed " + Utf16Hex("S/DOOR") +
                              " before:true:64:64:128,after:true:64:64:128",
                          "card added " + Utf16Hex("S/NEWSPR") + " after:true:24:26:48",
                          "card removed " + Utf16Hex("TEXT2") + " "}));
}

// What the probe reports of the toggles and text lines of a diff page, one
// line each:
//   flip NAMEHEX START AFTERCLICKS   the view shown at first, then after a
//        click on each of the labels before, after, difference in turn
//        (each view "-" when none or more than one shows)
//   marks NAMEHEX W H RED GREY      the difference picture's size and its
//        pixels drawn red (changed) and grey (the same)
//   lines NAMEHEX HEX               the text lines of a card, as UTF-16 hex
const char kFlipProbe[] = R"((function () {
  var out = [];
  function hex(s) { var h = ''; for (var i = 0; i < s.length; i++) h += ('000' + s.charCodeAt(i).toString(16)).slice(-4); return h; }
  function view(f) {
    var v = [];
    f.querySelectorAll('.view').forEach(function (e) { if (e.offsetParent !== null) v.push(e.className.split(' ')[1]); });
    return v.length == 1 ? v[0] : '-';
  }
  document.querySelectorAll('.entry').forEach(function (e) {
    var name = hex(e.querySelector('.name').textContent);
    var f = e.querySelector('.flip');
    if (f) {
      var seen = [view(f)];
      ['before', 'after', 'difference'].forEach(function (v) {
        f.querySelector('input[value=' + v + ']').labels[0].click();
        seen.push(view(f));
      });
      out.push('flip ' + name + ' ' + seen.join(' '));
      var img = f.querySelector('.difference img'), c = document.createElement('canvas');
      c.width = img.naturalWidth; c.height = img.naturalHeight;
      var g = c.getContext('2d'); g.drawImage(img, 0, 0);
      var d = g.getImageData(0, 0, c.width, c.height).data, red = 0, grey = 0;
      for (var i = 0; i < d.length; i += 4) {
        if (d[i + 3] != 255) continue;
        if (d[i] == 230 && d[i + 1] == 0 && d[i + 2] == 0) red++;
        if (d[i] == 200 && d[i + 1] == 200 && d[i + 2] == 200) grey++;
      }
      out.push('marks ' + name + ' ' + c.width + ' ' + c.height + ' ' + red + ' ' + grey);
    }
    var pre = e.querySelector('pre.lines');
    if (pre) out.push('lines ' + name + ' ' + hex(pre.textContent));
  });
  return out.join('\n');
})()
)";

TEST(ZarnDiffPage, ChromiumTogglesBeforeAfterAndTheChangedPixelsAndShowsTextAsLines) {
  TempDir dir;
  std::vector<TestLump> base = Base();
  IndexedPicture before = PatternPicture(32, 30, 1, true), after = before;
  // Covering the pixel and flipping a bit of its index changes it whatever it was before: a hole
  // becomes covered, and a covered pixel gets another index. So exactly these four pixels differ.
  for (size_t i : {0, 40, 41, 500}) after.opaque[i] = 1, after.pixels[i] ^= 0x10;  // one shown where none was
  long opaque = 0, changed = 0;
  for (size_t i = 0; i < before.pixels.size(); i++) {
    bool differs = before.opaque[i] != after.opaque[i] || (before.opaque[i] && before.pixels[i] != after.pixels[i]);
    changed += differs;
    // Counts the pixels that show and are the same in both, which the page draws grey. Pixels
    // uncovered in both pictures are neither red nor grey, so the two counts need not add up to 32
    // * 30.
    opaque += !differs && before.opaque[i];
  }
  std::vector<TestLump> b = base;
  b[2] = {"SPR1", SpriteOf(after, 128, 4, 10)};
  // The old text has no newline after "first" and the new one has, so that line counts as changed
  // too: one line is replaced by two.
  b[5] = {"DUP", Text("first\nline two\n")};
  // The sprite goes from 9 x 8 in the base to 8 x 8 here. Pictures of different sizes cannot be
  // compared pixel by pixel, so its card must have no toggle, and the probe's lines expected below
  // leave it out.
  b.push_back({"RESIZED", SpriteOf(PatternPicture(8, 8, 3, false), 128, 0, 0)});
  base.push_back({"RESIZED", SpriteOf(PatternPicture(9, 8, 3, false), 128, 0, 0)});
  WriteFileBytes(dir / "a.wad", BuildWad(base));
  WriteFileBytes(dir / "b.wad", BuildWad(b));
  ZarnResult r = Zarn({"diff", "-q", "--html", dir / "d.html", dir / "a.wad", dir / "b.wad"});
  ASSERT_EQ(r.status, 1) << r.err;
  std::string text;
  ASSERT_TRUE(RunProbe(dir / "d.html", kFlipProbe, &text));
  // The page must open on the difference view, and each click must leave exactly one view showing.
  // The line for DUP holds the same hunk that diff prints, without the indent.
  EXPECT_EQ(Lines(text),
            Texts({"flip " + Utf16Hex("S/SPR1") + " difference before after difference",
                   "marks " + Utf16Hex("S/SPR1") + " 32 30 " + std::to_string(changed) + " " + std::to_string(opaque),
                   "lines " + Utf16Hex("DUP") + " " + Utf16Hex("@@ -1 +1,2 @@\n-first\n\\ No newline at end of file\n+first\n+line two\n")}));
  // Guards the test itself: if the loop above counted some other number, the red pixels would be
  // compared with a wrong figure.
  EXPECT_EQ(changed, 4);
}

}  // namespace
