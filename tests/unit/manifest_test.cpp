// The manifest of an extracted WAD: what extract prints reads back the same,
// every wrong line is named by its number and cause, FILE fields stay inside
// the folder, and lump names become file names that are plain and unique.
#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "wadfolder/wadfolder.h"
#include "tests/common/adapters.h"
#include "wadtest.h"

// Checks the text manifest that describes an extracted WAD: printing and parsing it, refusing
// wrong lines, reading it from a file, and choosing file names for lumps. Entry builds the records
// that the round-trip tests print with FormatManifest and read back with ParseManifest, which
// fills settings, entries and, on failure, a Problem with line and cause. The file reader is held
// against the same parser working on the text in memory. The last test feeds names one after
// another into a shared StemsTaken, so there the order of the cases decides the results.
static ManifestEntry Entry(const char* name, size_t n, LumpKind kind, const char* file, int origsize = 0,
                           int left = 0, int top = 0) {
  ManifestEntry e;
  // The tests compare all 8 bytes of a name, so those behind a short one must be zero. n may be 0
  // but not above 8, the size of the field.
  memset(e.name.bytes, 0, sizeof(e.name.bytes));
  memcpy(e.name.bytes, name, n);
  // The line number is an output of the parser; the tests work out the expected one from the
  // entry's index instead of from this field.
  e.line = 0;
  e.kind = kind;
  e.file = file;
  e.origsize = origsize;
  e.leftoffset = left;
  e.topoffset = top;
  return e;
}

TEST(Manifest, PrintedEntriesParseBackWithTheirLineNumbers) {
  std::vector<ManifestEntry> entries = {
      Entry("W_START", 7, LUMP_EMPTY, ""),
      Entry("BRICK1", 6, LUMP_WALL, "BRICK1.png"),
      Entry("VILE\\1", 6, LUMP_SPRITE, "VILE%5C1.png", 41, -20, 60),
      Entry("\x01 \"\xC9", 4, LUMP_RAW, "%01%20%22%C9.lmp"),
      Entry("", 0, LUMP_EMPTY, ""),
      Entry("ABCDEFGH", 8, LUMP_SPRITE, "ABCDEFGH.pcx", -32768, 32767, 0),
      // Bytes after a first NUL are part of the name.
      Entry("A\0B\0CD", 6, LUMP_RAW, "A.lmp"),
      Entry("Z\0\0\0\0\0\0\x01", 8, LUMP_EMPTY, ""),
  };
  ManifestSettings settings;
  ClearManifestSettings(&settings);
  settings.signature = 1;
  // The literal is split because \x01D would be read as one hex escape. The four bytes are P, NUL,
  // 1 and D, so the signature has to be copied and compared by length, not as a C string.
  memcpy(settings.identification, "P\0\x01" "D", 4);
  settings.palette = 1;
  settings.palettefile = "pal/game.pal";
  std::string text = FormatManifest(settings, entries);
  // Compares everything above the column heading exactly, so a setting that was not given, here
  // the key colour, must leave no line behind.
  EXPECT_EQ(text.substr(0, text.find("# NAME")),
            "# zarn manifest 3: one line per lump, in WAD order\n"
            "#= signature \"P\\x00\\x01D\"\n"
            "#= palette pal/game.pal\n");
  // The two escapes differ: the name field doubles the backslash inside quotes, while the FILE
  // field carries it as %5C, since a raw backslash is refused there.
  EXPECT_NE(text.find("\"VILE\\\\1\"   sprite  VILE%5C1.png  origsize=41 leftoffset=-20 topoffset=60\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n\"A\\x00B\\x00CD\" raw  A.lmp\n"), std::string::npos) << text;
  std::vector<ManifestEntry> back;
  ManifestSettings read;
  Problem error;
  ASSERT_TRUE(ParseManifest(text.data(), text.size(), &read, &back, &error)) << error.cause;
  EXPECT_EQ(read.format, 3);
  EXPECT_EQ(read.signature, 1);
  EXPECT_EQ(memcmp(read.identification, "P\0\x01" "D", 4), 0);
  EXPECT_EQ(read.palette, 1);
  EXPECT_EQ(read.palettefile, "pal/game.pal");
  EXPECT_EQ(read.paletteline, 3);
  ASSERT_EQ(back.size(), entries.size());
  for (size_t i = 0; i < entries.size(); i++) {
    // memcmp over the whole field also catches a lost byte behind a NUL, as in the names starting
    // with A and Z, where a string comparison would stop early.
    EXPECT_EQ(memcmp(back[i].name.bytes, entries[i].name.bytes, 8), 0) << i;
    EXPECT_EQ(back[i].kind, entries[i].kind) << i;
    EXPECT_EQ(back[i].file, entries[i].file) << i;
    EXPECT_EQ(back[i].line, (int)i + 5) << i;  // behind the two comment and two setting lines
    // Only sprite lines carry header values; on a wall or raw line they are an error, so there is
    // nothing to compare for the other kinds.
    if (entries[i].kind == LUMP_SPRITE) {
      EXPECT_EQ(back[i].origsize, entries[i].origsize);
      EXPECT_EQ(back[i].leftoffset, entries[i].leftoffset);
      EXPECT_EQ(back[i].topoffset, entries[i].topoffset);
    }
  }
}

TEST(Manifest, AKeyColourSettingPrintsAndParsesBack) {
  ManifestSettings settings;
  ClearManifestSettings(&settings);
  EXPECT_EQ(FormatManifestHead(settings).find("#= key"), std::string::npos) << "none unless given";
  settings.key = 1;
  const unsigned char magenta[3] = {255, 0, 255};
  memcpy(settings.keycolour, magenta, 3);
  std::string text = FormatManifest(settings, {Entry("BALLA0", 6, LUMP_SPRITE, "BALLA0.png", 128, 1, 2)});
  EXPECT_NE(text.find("\n#= key 255,0,255\n"), std::string::npos) << text;
  std::vector<ManifestEntry> back;
  ManifestSettings read;
  Problem error;
  ASSERT_TRUE(ParseManifest(text.data(), text.size(), &read, &back, &error)) << error.cause;
  EXPECT_EQ(read.key, 1);
  EXPECT_EQ(memcmp(read.keycolour, magenta, 3), 0);
  // ParseKeyColour takes exactly three decimal numbers from 0 to 255. Leading zeros pass, as in
  // 007, but signs, blanks, an empty part or a trailing comma do not.
  unsigned char rgb[3];
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"0,0,0", true}, {"255,255,255", true}, {"007,8,9", true}, {"1,2", false},
               {"1,2,3,", false}, {"1,,3", false}, {"256,0,0", false}, {"1000,0,0", false},
               {" 1,2,3", false}, {"+1,2,3", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(ParseKeyColour(c.text, rgb) == 1, c.ok) << c.text;
}

TEST(Manifest, HandWrittenLinesTabsCrLfCommentsAndDefaults) {
  // CR LF and LF ends are mixed on purpose, and tabs separate fields as blanks do. The blank line
  // and the comment give no entry but still count as lines.
  std::string text =
      "\xEF\xBB\xBF  # a comment, behind the byte-order mark some editors write\r\n"
      "\r\n"
      "NEW\tsprite\tsub/NEW.png\ttopoffset=-5\r\n"
      "\"A B\" raw A.lmp\n"
      "ZERO sprite #Z.png leftoffset=0000016 topoffset=-00003 # moved by hand\n"
      "E empty -\t#nothing here\n"
      "LAST wall LAST.pcx";  // no line end at the end
  std::vector<ManifestEntry> entries;
  ManifestSettings settings;
  Problem error;
  ASSERT_TRUE(ParseManifest(text.data(), text.size(), &settings, &entries, &error)) << error.cause;
  EXPECT_EQ(settings.palette, 0);  // a hand-written manifest names none
  EXPECT_EQ(settings.signature, 0);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].line, 3);
  EXPECT_EQ(entries[0].file, "sub/NEW.png");
  EXPECT_EQ(entries[0].origsize, 128);  // what the header dialog proposes
  EXPECT_EQ(entries[0].leftoffset, 0);
  EXPECT_EQ(entries[0].topoffset, -5);
  // Reading the field as a C string works only because the name is 3 bytes long and zeros follow
  // it; a name of 8 bytes would have no end.
  EXPECT_EQ(std::string((const char*)entries[1].name.bytes), "A B");
  // Leading zeros are the same whole number; a field after FILE that
  // starts with '#' begins a comment, while FILE itself may start with one.
  EXPECT_EQ(entries[2].file, "#Z.png");
  EXPECT_EQ(entries[2].leftoffset, 16);
  EXPECT_EQ(entries[2].topoffset, -3);
  EXPECT_EQ(entries[2].origsize, 128);
  EXPECT_EQ(entries[3].kind, LUMP_EMPTY);
  EXPECT_EQ(entries[4].line, 7);
}

TEST(Manifest, EachWrongLineIsNamedWithItsCause) {
  // cause is a part of the expected message, not all of it. A line may hold two lines joined by a
  // line break, for settings that are wrong only when repeated.
  struct Case {
    std::string line;
    std::string cause;
  } cases[] = {
      {"BALLA0 sprite", "needs NAME, KIND and FILE"},
      {"TOOLONGNAME raw X.lmp", "'TOOLONGNAME' is 11 bytes long; a lump name has at most 8"},
      // What the message quotes is escaped and cut short: no control byte
      // reaches the terminal, and the message stays a short line.
      {"\x1B[2J\x1B[31m raw X.lmp", "'\\x1B[2J\\x1B[31m' is no lump name"},
      {std::string(100000, 'A') + " raw X.lmp",
       "'" + std::string(40, 'A') + "...' is 100000 bytes long"},
      {"A raw " + std::string(201, 'f'), "is 201 bytes long; a FILE has at most 200"},
      {"A \x9B" "31m A.png", "unknown kind '\\x9B31m'"},
      {"\"A B raw X.lmp", "not closed"},
      {"\"\\q\" raw X.lmp", "no lump name"},
      {"A picture A.png", "unknown kind 'picture'"},
      {"A empty A.lmp", "'-' as its file"},
      {"A empty - extra", "nothing after '-'"},
      {"A raw -", "only an empty lump"},
      {"A raw ../A.lmp", "no file name inside the folder"},
      {"A raw /etc/passwd", "no file name inside the folder"},
      {"A raw C:A.lmp", "no file name inside the folder"},
      {"A raw sub\\A.lmp", "no file name inside the folder"},
      {"A raw a//A.lmp", "no file name inside the folder"},
      {"A raw CON.lmp", "no file name inside the folder"},
      {"A raw sub/aux", "no file name inside the folder"},
      {"A wall A.png origsize=1", "sprites only"},
      {"A sprite A.png width=3", "no header value"},
      {"A sprite A.png origsize=1 origsize=2", "origsize= given twice"},
      {"A sprite A.png leftoffset=32768", "from -32768 to 32767"},
      {"A sprite A.png leftoffset=-0000000032769", "from -32768 to 32767"},
      {"A sprite A.png leftoffset=99999999999999999999999", "from -32768 to 32767"},
      {"A sprite A.png leftoffset=#3", "from -32768 to 32767"},
      {"A sprite A.png topoffset=", "from -32768 to 32767"},
      {"A sprite A.png topoffset=1x", "from -32768 to 32767"},
      {"A sprite A.png leftoffset = 17",
       "'leftoffset = 17': no blanks may stand around '=' (write 'leftoffset=17')"},
      {"A sprite A.png leftoffset =17", "(write 'leftoffset=17')"},
      {"A sprite A.png topoffset= -3", "'topoffset= -3': no blanks may stand around '='"},
      {"#= palette a.pal b.pal", "the setting palette takes one value"},
      {"#= palette ../a.pal", "no file name inside the folder"},
      {"#= signature PWADX", "is no signature"},
      {"#= colours 16", "unknown setting 'colours' (palette FILE, signature ID or key R,G,B)"},
      {"#= palette a.pal\n#= palette b.pal", "the palette is named twice"},
      {"#= key 255,0", "'255,0' is no key colour (red, green and blue from 0 to 255"},
      {"#= key 256,0,0", "is no key colour"},
      {"#= key 1,2,3,4", "is no key colour"},
      {"#= key 1, 2,3", "the setting key takes one value"},
      {"#= key -1,0,0", "is no key colour"},
      {"#= key 1,2,3\n#= key 1,2,3", "the key colour is given twice"},
  };
  for (const Case& c : cases) {
    std::string text = std::string("# head\nOK raw OK.lmp\n") + c.line + "\nLATER raw L.lmp\n";
    std::vector<ManifestEntry> entries;
    ManifestSettings settings;
    Problem error;
    EXPECT_FALSE(ParseManifest(text.data(), text.size(), &settings, &entries, &error))
        << c.line.substr(0, 60);
    // The wrong line is the third. With one line break inside the case the expected number is 4,
    // because the second of two equal settings is at fault, not the first.
    EXPECT_EQ(error.line, 3 + (int)std::count(c.line.begin(), c.line.end(), '\n'))
        << c.line.substr(0, 60);
    EXPECT_NE(error.cause.find(c.cause), std::string::npos) << c.line.substr(0, 60) << ": " << error.cause;
    // The bound must hold even for the name of 100000 bytes, of which the message quotes 40.
    EXPECT_LT(error.cause.size(), 200u) << error.cause;
  }
  std::vector<ManifestEntry> entries;
  ManifestSettings settings;
  Problem error;
  std::string withnul("OK raw OK.lmp\nA raw A", 21);
  withnul += '\0';
  withnul += ".lmp\n";
  EXPECT_FALSE(ParseManifest(withnul.data(), withnul.size(), &settings, &entries, &error));
  EXPECT_EQ(error.line, 2);
  EXPECT_NE(error.cause.find("NUL"), std::string::npos);
  // A manifest of a newer format says so on its first line, before any of
  // its lines can be taken for a mistake; this release's own and older
  // ones read, and the format is kept (0 for none given).
  std::string newer = "# zarn manifest 4: one line per lump, in WAD order\n#= colours 16\n";
  EXPECT_FALSE(ParseManifest(newer.data(), newer.size(), &settings, &entries, &error));
  EXPECT_EQ(error.line, 1);
  EXPECT_EQ(error.cause,
            "the manifest is of format 4, written by a newer release of zarn; this release reads "
            "formats 1 to 3");
  const struct {
    const char* text;
    int format;
  } heads[] = {{"# zarn manifest 1: one line per lump\nA raw A.lmp\n", 1},
               {"# zarn manifest 2\nA raw A.lmp\n", 2},
               {"# zarn manifest 3\nA raw S/A.lmp\n", 3},
               {"A raw A.lmp\n", 0}};
  for (const auto& head : heads) {
    EXPECT_TRUE(ParseManifest(head.text, strlen(head.text), &settings, &entries, &error)) << head.text;
    // The same settings object serves all four texts, so the last one, which names no format,
    // gives 0 only if the parser clears the 3 left by the text before.
    EXPECT_EQ(settings.format, head.format) << head.text;
  }
}

// The file is read line by line in blocks: lines across block borders and
// a last line without its end read as the text does; a line longer than
// any lump line is refused, never gathered without end.
TEST(Manifest, AFileReadsInBlocksAsItsText) {
  TempDir dir;
  std::string text = "# zarn manifest 2\n#= signature PWAD\n";
  // The numbers grow from one to five digits, so the lines differ in length and block borders fall
  // at varying places in them. The whole text is about 418 KB.
  for (int i = 0; i < 20000; i++) text += "L" + std::to_string(i) + " raw f" + std::to_string(i) + ".lmp\n";
  text += "LAST raw last.lmp";
  WriteFileText(dir / "manifest.txt", text);
  ManifestSettings settings;
  std::vector<ManifestEntry> entries, fromtext;
  Problem error;
  ASSERT_TRUE(ReadManifestFile((dir / "manifest.txt").c_str(), &settings, &entries, &error))
      << error.cause;
  ASSERT_TRUE(ParseManifest(text.data(), text.size(), &settings, &fromtext, &error));
  ASSERT_EQ(entries.size(), 20001u);
  // Steps of 997 sample entries 0 to 19940. A line lost or split at a border would shift the line
  // numbers of those behind it; the last entry is checked on its own below.
  for (size_t i = 0; i < entries.size(); i += 997) {
    EXPECT_EQ(entries[i].file, fromtext[i].file);
    EXPECT_EQ(entries[i].line, fromtext[i].line);
  }
  EXPECT_EQ(entries.back().file, "last.lmp");
  EXPECT_EQ(memcmp(settings.identification, "PWAD", 4), 0);
  // 1100000 bytes is above the limit of 1048576, and the valid line before it makes the expected
  // number 2.
  WriteFileText(dir / "long.txt", "A raw A.lmp\n" + std::string(1100000, 'x') + "\n");
  EXPECT_FALSE(ReadManifestFile((dir / "long.txt").c_str(), &settings, &entries, &error));
  EXPECT_EQ(error.line, 2);
  EXPECT_EQ(error.cause, "the line is longer than 1048576 bytes");
  EXPECT_FALSE(ReadManifestFile((dir / "missing.txt").c_str(), &settings, &entries, &error));
  EXPECT_EQ(error.cause, dir / "missing.txt" + ": cannot be read");
}

TEST(Manifest, LumpNamesBecomePlainFileNamesUniqueIgnoringCase) {
  struct Case {
    const char* name;
    size_t size;
    const char* stem;
  } cases[] = {
      {"BALLA0", 6, "BALLA0"},
      {"Door", 4, "Door"},
      {"DOOR", 4, "DOOR~2"},
      {"door", 4, "door~3"},
      {"VILE\\1", 6, "VILE%5C1"},
      {"A B", 3, "A%20B"},
      {"a\"b", 3, "a%22b"},
      {"\x01\xC9", 2, "%01%C9"},
      {"CON", 3, "%43ON"},
      {"nul.x", 5, "%6Eul.x"},
      {"COM1", 4, "%43OM1"},
      {"CONIN$", 6, "%43ONIN$"},
      {"conout$", 7, "%63onout$"},
      {".X.", 3, "%2EX%2E"},
      {"a/b:c*", 6, "a%2Fb%3Ac%2A"},
      {"", 0, "(unnamed)"},
      {"originals", 8, "original"},  // 8 bytes of it: no clash with the folder
      {"ORIGINAL", 8, "ORIGINAL~2"},
  };
  // One set serves all cases, so their order matters: Door comes first and keeps its name, then
  // DOOR and door get ~2 and ~3, as names differing only in case count as the same. The folder
  // name goes in beforehand so that no lump can take it.
  StemsTaken taken;
  taken.stems.insert(ORIGINALS_FOLDER);
  for (const Case& c : cases) {
    std::string stem = LumpFileStem(LumpNameFromBytes((const unsigned char*)c.name, c.size), &taken);
    EXPECT_EQ(stem, c.stem) << c.name;
    // The check is made with an extension because a device name stays reserved with one: CON.lmp
    // is refused as a FILE above, which is why CON has its first letter escaped.
    EXPECT_TRUE(IsPlainFileName(stem + ".png")) << stem;
  }
  StemsTaken nine;
  std::vector<std::string> stems;
  LumpName same = LumpNameFromText("S_END");
  for (int i = 0; i < 9; i++) stems.push_back(LumpFileStem(same, &nine));
  EXPECT_EQ(stems[0], "S_END");
  EXPECT_EQ(stems[1], "S_END~2");
  EXPECT_EQ(stems[8], "S_END~9");
  // Each stem handed out is also recorded, one per call.
  EXPECT_EQ(nine.stems.size(), 9u);

  // A lump whose own name is a numbered stem keeps it, and the counter goes
  // past it; a name found in use on disk takes the next number.
  StemsTaken mixed;
  std::vector<std::string> got;
  // Traced: a is free, A~3 is free as it stands, and A clashes with a and gets ~2. The next a
  // would be a~3, which A~3 already holds when case is ignored, so it becomes a~4, and the last
  // a~5.
  for (const char* name : {"a", "A~3", "A", "a", "a"}) {
    got.push_back(LumpFileStem(LumpNameFromText(name), &mixed));
  }
  LumpName a = LumpNameFromText("A");
  // NextLumpFileStem moves straight on to a further number, here A~6, and uses it up, so the
  // ordinary call after it gives A~7.
  got.push_back(NextLumpFileStem(a, &mixed));
  got.push_back(LumpFileStem(a, &mixed));
  EXPECT_EQ(got, std::vector<std::string>({"a", "A~3", "A~2", "a~4", "a~5", "A~6", "A~7"}));
}
