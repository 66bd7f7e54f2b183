// cli_commands_test.cpp: zarn break, make, sprite2pcx and pcx2sprite run as
// processes: their output lines, the files they leave, the header options,
// the overwrite answers, many files in one call and the exit statuses.
#include <gtest/gtest.h>

#include <map>

#include "cli_process.h"
#include "formats/pcx.h"
#include "formats/sprite.h"

namespace {

// Fixture that has the sample generator write a WAD into a fresh temporary folder for each test,
// then reads it back as raw bytes and as a directory. Tests run the program on files in that
// folder and compare what it leaves there with these two copies. GoogleTest builds a new fixture
// object per test, so files written by one test are not met by the next.
class ZarnCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    wadpath = dir / "sample.wad";
    std::string cmd = std::string(ZARN_SAMPLE_GENERATOR) + " '" + wadpath + "'";
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a WAD
    // that was not generated.
    ASSERT_EQ(system(cmd.c_str()), 0);
    wad = ReadFileBytes(wadpath);
    entries = ReadWadEntries(wad);
    // Several tests loop over entries or look lumps up by name; with an empty directory such loops
    // would pass without checking a thing.
    ASSERT_GT(entries.size(), 10u);
  }
  // The first entry named name.
  Bytes Lump(const std::string& name) const {
    // The comparison is exact, letter case included, so BRICK1 and brick1 are different lumps
    // here, although break counts them as one name. An unknown name gives empty Bytes rather than
    // a failure.
    for (const DiskEntry& e : entries) {
      if (e.name == name) return LumpBytes(wad, e);
    }
    return Bytes();
  }
  // A lump of the sample as a lump file in the test folder.
  std::string LumpFile(const std::string& name, const std::string& file) {
    // The file name is chosen apart from the lump name because the converters derive their output
    // name from it: ball.zlf becomes ball.PCX.
    std::string path = dir / file;
    WriteFileBytes(path, Lump(name));
    return path;
  }
  TempDir dir;
  // Path of the generated WAD; break puts its WadRes folder beside it.
  std::string wadpath;
  // Whole file as generated, kept in memory as the reference for the lumps break extracts and for
  // the WAD make rebuilds.
  Bytes wad;
  std::vector<DiskEntry> entries;
};

// The picture a sprite lump decodes to on the transparent background.
Bytes SpritePicture(const Bytes& lump) {
  // The size comes from the lump's own header. The buffer starts out filled with the transparent
  // index, so pixels the decoder does not touch still have a defined value to compare.
  int w = SpriteWidth(lump.data(), lump.size()), h = SpriteHeight(lump.data(), lump.size());
  Bytes picture((size_t)w * (size_t)h, TRANSPARENT_INDEX);
  DecodeSprite(lump.data(), lump.size(), picture.data(), w, h);
  return picture;
}

// The picture of a PCX file as the project's reader decodes it.
Bytes PcxPicture(const std::string& path, int* width, int* height) {
  // If the file cannot be opened, the result is empty and width and height are left untouched, so
  // callers set them to 0 first and their checks then fail plainly.
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return Bytes();
  PcxInfo info;
  ReadPcxHeader(f, &info);
  // The header has to be read first: it gives the dimensions that size the buffer DecodePcx writes
  // into.
  Bytes picture((size_t)info.width * (size_t)info.height, 0);
  DecodePcx(f, &info, picture.data(), 0);
  fclose(f);
  *width = (int)info.width;
  *height = (int)info.height;
  return picture;
}

// The 3 x 2 picture 5 1 7 / 1 1 9 as a PCX file, hand-encoded.
Bytes SmallPcx(void) {
  // The 128-byte header starts as zeros, so xmin and ymin are 0 and the maxima are inclusive: xmax
  // 2 gives width 2 - 0 + 1 = 3, ymax 1 gives height 2.
  Bytes pcx(128, 0);
  pcx[0] = 10;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 8;
  pcx[8] = 2;  // xmax
  pcx[10] = 1; // ymax
  pcx[65] = 1;
  pcx[66] = 3; // bytes per line
  // Literal bytes below 192 stand for themselves.
  for (unsigned char pixel : {5, 1, 7, 1, 1, 9}) pcx.push_back(pixel);
  // The palette follows the pixels: a 0x0C marker, then 256 x 3 = 768 bytes. They stay zero
  // because the tests using this file compare pixel indexes, not colours.
  pcx.push_back(0x0C);
  pcx.resize(pcx.size() + 768, 0);
  return pcx;
}

// Builds the header text the converters print on standard error, with the six values given as text
// in label order. It is nine lines long: two opening lines, six fields and the closing one, a
// count ManyFilesRunOnceEachInOrder relies on.
std::string HeaderBlock(const char* values[6]) {
  const char* labels[6] = {"origsize", "width", "height", "leftoffset", "topoffset",
                           "collumnofs[320]"};
  std::string block = "typedef struct\n{\n";
  for (int i = 0; i < 6; i++) {
    char line[64];
    // Labels are padded right to 16 columns and values left to 8, so a line is 27 characters with
    // its newline and fits the buffer. The label spellings must match the program's output
    // exactly.
    snprintf(line, sizeof(line), "  %-16s%8s\n", labels[i], values[i]);
    block += line;
  }
  return block + "} patch_t;\n";
}

TEST_F(ZarnCommands, BreakPrintsTheLogLinesAndWritesEveryLumpAndTheList) {
  ZarnResult r = Zarn({"break", wadpath});
  EXPECT_EQ(r.status, 0);
  char count[32];
  snprintf(count, sizeof(count), "%d files extracted", (int)entries.size());
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"Splitting '" + wadpath + "'",
                                                     "Writing Zarn Lump Files ...", count}));
  EXPECT_EQ(r.err, "");
  // Names count per occurrence, letter case ignored: .ZLF, .ZLX, .003, ...
  std::string list;
  std::map<std::string, int> seen;
  for (const DiskEntry& e : entries) {
    std::string key = e.name;
    // The key alone is lowered; the file name keeps the entry's own case. The cast matters because
    // tolower is undefined for negative char values.
    for (char& c : key) c = (char)tolower((unsigned char)c);
    // A new key starts at 0 in the map, so the first occurrence counts as 1. A third S_END
    // therefore gives S_END.003, after S_END.ZLF and S_END.ZLX.
    int occurrence = ++seen[key];
    char ext[16];
    snprintf(ext, sizeof(ext), ".%03d", occurrence);
    std::string file = e.name + (occurrence == 1 ? ".ZLF" : occurrence == 2 ? ".ZLX" : ext);
    list += file + "\r\n";
    EXPECT_EQ(ReadFileBytes(dir / ("WadRes/" + file)), LumpBytes(wad, e)) << file;
  }
  // The list holds one CRLF line per lump in directory order and ends with an extra empty line.
  EXPECT_EQ(ReadFileText(dir / "WadRes/sample.lst"), list + "\r\n");
  // These fixed names prove that the sample really contains second and third occurrences; without
  // them the loop above could pass without reaching those suffixes. brick1 is second because
  // BRICK1 shares its key.
  EXPECT_TRUE(FileExists(dir / "WadRes/brick1.ZLX"));
  EXPECT_TRUE(FileExists(dir / "WadRes/S_END.ZLX"));
  EXPECT_TRUE(FileExists(dir / "WadRes/S_END.003"));
}

TEST_F(ZarnCommands, MakeRebuildsTheWadFromTheList) {
  ASSERT_EQ(Zarn({"break", wadpath}).status, 0);
  std::string list = dir / "WadRes/sample.lst";
  ZarnResult r = Zarn({"make", list});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Lines(r.out),
            (std::vector<std::string>{"Found '" + list + "'", "Creating WAD file",
                                      "Writing IWAD header", "Writing ZLF files to IWAD",
                                      "Writing Lump infotable to IWAD", "Creation of IWAD done."}));
  EXPECT_EQ(r.err, "") << "no progress line when standard error is not a terminal";
  // The sample is packed the way make packs: the very same bytes.
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/sample.wad"), wad);
}

TEST_F(ZarnCommands, MakeShowsItsStatusTextsOnATerminal) {
  ASSERT_EQ(Zarn({"break", wadpath}).status, 0);
  ZarnRun run;
  run.args = {"make", dir / "WadRes/sample.lst"};
  // With standard error on a terminal, its text is collected in r.tty, which is where the progress
  // line is looked for.
  run.stderrtty = true;
  ZarnResult r = RunZarn(run);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Lines(r.out).back(), "Creation of IWAD done.");
  // Each status text overwrites the line in place, the last one cleared.
  EXPECT_NE(r.tty.find("\r" + dir.path() + "/WadRes/BALLA0.ZLF"), std::string::npos) << r.tty;
  EXPECT_NE(r.tty.find("\rWriting tableinfoname -> INFO"), std::string::npos);
  EXPECT_EQ(r.tty.find('\n'), std::string::npos) << "the progress line never moves on";
  // It ends cleared: blanks over the last text, the cursor back at the start.
  ASSERT_GE(r.tty.size(), 2u);
  EXPECT_EQ(r.tty.back(), '\r');
  // The search starts one before the final carriage return to find the previous one. For "\rabc\r
  // \r" the size is 9, the previous return is at 4, and the text between is 9 - 4 - 2 = 3
  // characters long.
  size_t before = r.tty.rfind('\r', r.tty.size() - 2);
  ASSERT_NE(before, std::string::npos);
  std::string blanks = r.tty.substr(before + 1, r.tty.size() - before - 2);
  // An empty string would also pass the check for blanks below, so it is ruled out first.
  EXPECT_FALSE(blanks.empty());
  EXPECT_EQ(blanks.find_first_not_of(' '), std::string::npos) << blanks;
}

TEST_F(ZarnCommands, BreakShowsNoProgressLine) {
  ZarnRun run;
  run.args = {"break", wadpath};
  run.stderrtty = true;
  ZarnResult r = RunZarn(run);
  EXPECT_EQ(r.status, 0);
  // The terminal is attached just as in the make test, so the empty text comes from the command
  // and not from a redirected stream.
  EXPECT_EQ(r.tty, "") << "breaking sets no status text";
}

TEST_F(ZarnCommands, SpriteToPcxPrintsTheLogAndTheHeaderAndWritesThePicture) {
  Bytes lump = Lump("BALLA0");
  std::string file = LumpFile("BALLA0", "ball.zlf");
  ZarnResult r = Zarn({"sprite2pcx", file});
  EXPECT_EQ(r.status, 0);
  char length[64];
  snprintf(length, sizeof(length), "%d bytes", (int)lump.size());
  std::string pcx = dir / "ball.PCX";
  EXPECT_EQ(Lines(r.out),
            (std::vector<std::string>{"Opening " + file, std::string("FileLength = ") + length,
                                      std::string("Bytes read = ") + length,
                                      "Zarn sprite read succesfully in", " ",
                                      "Sprite->width = 32 pixels", "Sprite->height = 32 pixels",
                                      "Converting.....", "PCX saved as '" + pcx + "'",
                                      "Conversion done", " "}));
  // The column offset shown is the first one: 10 header bytes plus 32 columns of 2 bytes each give
  // 10 + 64 = 74.
  const char* shown[6] = {"128", "32", "32", "16", "32", "74"};
  EXPECT_EQ(r.err, HeaderBlock(shown));
  int w = 0, h = 0;
  // Both sides are decoded to plain pixels, so the check does not depend on how the PCX runs
  // happen to be packed.
  EXPECT_EQ(PcxPicture(pcx, &w, &h), SpritePicture(lump));
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
}

TEST_F(ZarnCommands, SpriteToPcxTakesA4096ByteFileAsAWall) {
  Bytes lump = Lump("BRICK1");
  std::string file = LumpFile("BRICK1", "BRICK1.ZLF");
  ZarnResult r = Zarn({"sprite2pcx", file});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> lines = Lines(r.out);
  // Fatal on purpose, since the next check indexes the vector.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[5], "Warning: Wall type assumed");
  int w = 0, h = 0;
  // The decoded picture must equal the raw lump byte for byte, so a wall is neither transposed nor
  // treated as sprite columns.
  EXPECT_EQ(PcxPicture(dir / "BRICK1.PCX", &w, &h), lump) << "each 64-byte run is a row";
}

TEST_F(ZarnCommands, PcxToSpriteWithHeaderOptionsParsedAsTheDialogParses) {
  std::string pcx = dir / "small.pcx";
  WriteFileBytes(pcx, SmallPcx());
  // Covers both spellings, a separate value and one after an equals sign, and lenient number
  // parsing: the blank before -3 is skipped and "12abc" stops at 12. The origsize is stored as
  // given, though the picture is 3 wide.
  ZarnResult r = Zarn({"pcx2sprite", "--origsize", "7", "--leftoffset= -3", "--topoffset", "12abc", pcx});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"Opening " + pcx,
                                                     "ZARN Sprite saved as '" + dir.path() + "/small.ZLF'",
                                                     "Conversion done", " "}));
  const char* written[6] = {"7", "3", "2", "-3", "12", "16"};
  EXPECT_EQ(r.err, HeaderBlock(written)) << "the values as written, the options applied";
  // Little-endian header: -3 is FD FF, and the offsets 16, 20 and 21 start after 10 + 3 x 2 bytes.
  // Index 1 is transparent, so column 0 (5, 1) becomes top 0, length 1, pixel 5, end FF; column 1
  // (1, 1) is just FF; column 2 (7, 9) is top 0, length 2, both pixels, FF. One zero byte closes
  // the lump.
  Bytes expected = {7, 0, 3, 0, 2, 0, 0xFD, 0xFF, 12, 0, 0x10, 0, 0x14, 0, 0x15, 0,
                    0, 1, 5, 0xFF, 0xFF, 0, 2, 7, 9, 0xFF, 0};
  EXPECT_EQ(ReadFileBytes(dir / "small.ZLF"), expected);
}

TEST_F(ZarnCommands, HeaderFieldsNotGivenKeepTheirValuesAndWrapAt16Bits) {
  std::string pcx = dir / "small.pcx";
  WriteFileBytes(pcx, SmallPcx());
  // 32768 is one more than a signed 16-bit field can hold. Its low 16 bits, 0x8000, are stored,
  // and read back as signed they mean 32768 - 65536 = -32768.
  ASSERT_EQ(Zarn({"pcx2sprite", "--topoffset=32768", pcx}).status, 0);
  Bytes lump = ReadFileBytes(dir / "small.ZLF");
  // The last field read below occupies bytes 8 and 9, so ten bytes must be there.
  ASSERT_GE(lump.size(), 10u);
  // Without options origsize is 128 and leftoffset 0, whatever the picture's size.
  EXPECT_EQ(Get16(lump, 0), 128u);
  EXPECT_EQ(Get16(lump, 6), 0u);
  EXPECT_EQ(Get16(lump, 8), 0x8000u);
  // Shown as the dialog shows it the next time: -32768.
  ZarnResult again = Zarn({"sprite2pcx", dir / "small.ZLF"});
  EXPECT_NE(again.err.find("  topoffset         -32768\n"), std::string::npos) << again.err;
}

TEST_F(ZarnCommands, CancelWritesNothingAndFails) {
  std::string file = LumpFile("RINGA0", "ring.zlf");
  std::string pcx = dir / "small.pcx";
  WriteFileBytes(pcx, SmallPcx());
  // Cancelling counts as a failure for the exit status even though nothing went wrong with the
  // input.
  ZarnResult a = Zarn({"sprite2pcx", "--cancel", file});
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(Lines(a.out).back(), "Conversion aborted");
  EXPECT_FALSE(FileExists(dir / "ring.PCX"));
  // A header option given along with --cancel must not bring the write back.
  ZarnResult b = Zarn({"pcx2sprite", "--cancel", "--origsize", "5", pcx});
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(Lines(b.out), (std::vector<std::string>{"Opening " + pcx, "Conversion aborted"}));
  EXPECT_FALSE(FileExists(dir / "small.ZLF"));
}

TEST_F(ZarnCommands, OverwriteAnswers) {
  std::string file = LumpFile("ARROWA0", "arrow.zlf");
  std::string pcx = dir / "arrow.PCX";
  // The spelling and the run of blanks are part of the expected output and have to match the
  // program's text exactly.
  std::string question = "File '" + pcx + "' allready exists, overwrite?      ";
  struct Case {
    const char* option;  // 0: none, standard input not a terminal
    bool replaced;
    bool asked;          // the question is printed on standard error
  } cases[] = {{0, false, true}, {"--no", false, false}, {"--yes", true, false}};
  for (const Case& c : cases) {
    // Puts the marker file back before each case, so the target exists and the result does not
    // depend on what an earlier case did to it.
    WriteFileText(pcx, "keep me");
    std::vector<std::string> args = {"sprite2pcx"};
    if (c.option) args.push_back(c.option);
    args.push_back(file);
    ZarnResult r = Zarn(args);
    std::string name = c.option ? c.option : "(none)";
    // Declining to overwrite ends like a cancel, with status 1 and "Conversion aborted", also when
    // nobody could be asked.
    EXPECT_EQ(r.status, c.replaced ? 0 : 1) << name;
    EXPECT_EQ(Lines(r.out).back(), c.replaced ? " " : "Conversion aborted") << name;
    // Comparing two truth values checks both directions: the marker must survive a refusal and
    // must be gone after a replacement.
    EXPECT_EQ(ReadFileText(pcx) == "keep me", !c.replaced) << name;
    EXPECT_EQ(r.err.find(question + "[y/n] n (standard input is not a terminal") != std::string::npos,
              c.asked)
        << name << ": " << r.err;
  }
}

TEST_F(ZarnCommands, OverwriteQuestionOnATerminal) {
  std::string file = LumpFile("ARROWA0", "arrow.zlf");
  std::string pcx = dir / "arrow.PCX";
  std::string question = "File '" + pcx + "' allready exists, overwrite?      [y/n] ";
  // An unrecognised answer asks again, so "maybe" then "YES" shows the question twice, and
  // capitals are accepted. The byte 0x04 is Ctrl-D, end of input on a terminal, and counts as no.
  struct Case {
    const char* typed;
    bool replaced;
    size_t asked;
  } cases[] = {{"y\n", true, 1}, {"n\n", false, 1}, {"maybe\nYES\n", true, 2},
               {"\x04", false, 1}};
  for (const Case& c : cases) {
    WriteFileText(pcx, "keep me");
    ZarnRun run;
    run.args = {"sprite2pcx", file};
    run.stdintty = true;
    run.stderrtty = true;
    run.input = c.typed;
    ZarnResult r = RunZarn(run);
    EXPECT_EQ(r.status, c.replaced ? 0 : 1) << c.typed;
    EXPECT_EQ(ReadFileText(pcx) == "keep me", !c.replaced) << c.typed;
    size_t asked = 0;
    // Counts the occurrences by restarting one character past each hit, which also guarantees that
    // the loop moves forward.
    for (size_t at = r.tty.find(question); at != std::string::npos; at = r.tty.find(question, at + 1)) asked++;
    EXPECT_EQ(asked, c.asked) << r.tty;
    EXPECT_NE(r.tty.find("typedef struct"), std::string::npos) << "header shown before the question";
    // The header and the question share the terminal, so their positions in r.tty give the order
    // in which the user sees them.
    EXPECT_LT(r.tty.find("typedef struct"), r.tty.find(question));
  }
}

TEST_F(ZarnCommands, ManyFilesRunOnceEachInOrder) {
  std::string a = LumpFile("BALLA0", "a.zlf"), b = LumpFile("PANEL3", "b.zlf"),
              c = LumpFile("TORCHA0", "c.zlf");
  ZarnResult ok = Zarn({"sprite2pcx", a, b, c});
  EXPECT_EQ(ok.status, 0);
  std::vector<std::string> saved;
  for (const std::string& line : Lines(ok.out)) {
    // 14 is the length of the prefix "PCX saved as '". Collecting just these lines shows the order
    // of the files without repeating each file's full log.
    if (line.compare(0, 14, "PCX saved as '") == 0) saved.push_back(line);
  }
  EXPECT_EQ(saved, (std::vector<std::string>{"PCX saved as '" + dir.path() + "/a.PCX'",
                                             "PCX saved as '" + dir.path() + "/b.PCX'",
                                             "PCX saved as '" + dir.path() + "/c.PCX'"}));
  EXPECT_EQ(Lines(ok.err).size(), 3u * 9u) << "one header block per file";
  // A missing file in the middle is said and fails the call; the rest run.
  std::string d = LumpFile("ARROWA0", "d.zlf");
  // a.PCX is left from the first call, so --yes is needed: otherwise the overwrite would be
  // refused and status 1 would not come from the missing file alone.
  ZarnResult mixed = Zarn({"sprite2pcx", "--yes", a, dir / "missing.zlf", d});
  EXPECT_EQ(mixed.status, 1);
  EXPECT_NE(mixed.err.find("zarn: no such file: " + dir.path() + "/missing.zlf\n"), std::string::npos);
  EXPECT_TRUE(FileExists(dir / "d.PCX"));
  EXPECT_EQ(Lines(mixed.out).front(), "Opening " + a);
}

TEST_F(ZarnCommands, AFailingRunFailsTheCall) {
  std::string notpcx = dir / "text.pcx";
  WriteFileText(notpcx, "not a picture");
  std::string pcx = dir / "small.pcx";
  WriteFileBytes(pcx, SmallPcx());
  // The bad file comes first, so the run must carry on to the good one and still return 1; a later
  // success does not reset the status. The complaint about the source appears on standard output,
  // in the log.
  ZarnResult r = Zarn({"pcx2sprite", notpcx, pcx});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"Opening " + notpcx, "Source is not a PCX picture!",
                                                     "Opening " + pcx,
                                                     "ZARN Sprite saved as '" + dir.path() + "/small.ZLF'",
                                                     "Conversion done", " "}));
  // The list names a missing lump: make says so and the call fails.
  WriteFileText(dir / "broken.lst", "gone.ZLF\r\n\r\n");
  ZarnResult m = Zarn({"make", dir / "broken.lst"});
  EXPECT_EQ(m.status, 1) << m.out;
}

TEST_F(ZarnCommands, RelativePathsWorkFromTheCurrentFolder) {
  // The second argument is the folder the process runs in. The log repeats the path as typed, not
  // an absolute one.
  ZarnResult r = Zarn({"break", "sample.wad"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Lines(r.out).front(), "Splitting 'sample.wad'");
  ZarnResult m = Zarn({"make", "WadRes/sample.lst"}, dir.path());
  EXPECT_EQ(m.status, 0);
  EXPECT_EQ(ReadFileBytes(dir / "WadRes/sample.wad"), wad);
}

// Pins the exit statuses: 0 for help, 2 for a wrong command line, 1 for a path that cannot be
// used. It needs no sample WAD, so it does not use the fixture.
TEST(ZarnUsage, HelpAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // expected at the start of standard output, or 0
    const char* err;  // expected somewhere in standard error, or 0
  } cases[] = {
      {{}, 2, 0, "usage: zarn COMMAND"},
      {{"--help"}, 0, "usage: zarn COMMAND [OPTIONS] ARGUMENTS...", 0},
      {{"help", "make"}, 0, "usage: zarn make LIST...", 0},
      {{"sprite2pcx", "--help"}, 0, "usage: zarn sprite2pcx [OPTIONS] LUMPFILE...", 0},
      {{"render", "-h"}, 0, "usage: zarn render [--palette FILE|--palette-lump NAME] WAD LUMP OUT.bmp|OUT.png", 0},
      {{"explode", "x"}, 2, 0, "zarn: unknown command explode"},
      {{"break"}, 2, 0, "zarn: no file given"},
      {{"break", "--yes", "x.wad"}, 2, 0, "zarn: unknown option --yes"},
      {{"list", "--cancel", "x.wad"}, 2, 0, "zarn: unknown option --cancel"},
      {{"pcx2sprite", "--origsize"}, 2, 0, "zarn: a value is missing after --origsize"},
      {{"pcx2sprite", "--yes", "--no", "x.pcx"}, 2, 0, "zarn: --yes and --no together"},
      {{"render", "x.wad", "0"}, 2, 0, "zarn: render takes a WAD, a lump and a BMP or PNG path"},
      {{"make", "--frobnicate", "x.lst"}, 2, 0, "unknown option --frobnicate"},
      {{"break", "/no/such/folder/x.wad"}, 1, 0, "zarn: no such file: /no/such/folder/x.wad"},
      {{"sprite2pcx", "/tmp"}, 1, 0, "zarn: a folder, not a file: /tmp"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    ZarnResult r = Zarn(args);
    std::string name = args.empty() ? "(none)" : args[0] + (args.size() > 1 ? " " + args[1] : "");
    EXPECT_EQ(r.status, c.status) << name;
    if (c.out) {
      // Comparing as many characters as the expected text has makes this a prefix test; output
      // shorter than that fails too.
      EXPECT_EQ(r.out.compare(0, strlen(c.out), c.out), 0) << name << ": " << r.out;
    }
    if (c.err) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << name << ": " << r.err;
    }
    // Usage errors leave standard output empty, so their message cannot be mistaken for a
    // command's result.
    if (c.status == 2) {
      EXPECT_EQ(r.out, "") << name;
    }
  }
  // "--" ends the options: a file may begin with a dash.
  TempDir d;
  // The process runs inside the folder so that the argument itself starts with a dash. The file is
  // empty, and the check stops at the first log line, which already shows that the name was taken
  // as a file.
  WriteFileText(d / "-odd.zlf", "");
  ZarnResult r = Zarn({"sprite2pcx", "--", "-odd.zlf"}, d.path());
  EXPECT_EQ(Lines(r.out).front(), "Opening -odd.zlf");
}

// The README's table of commands (between its two markers) names the
// commands that `zarn --help` gives from the command table, in the same
// order and the same words: a command added, renamed or given another
// option changes both or fails here.
TEST(ZarnUsage, TheReadmesTableOfCommandsIsTheCommandTable) {
  std::string readme = ReadFileText(std::string(ZARN_SOURCE_DIR) + "/README.md");
  size_t begin = readme.find("<!-- zarn commands: begin -->");
  size_t end = readme.find("<!-- zarn commands: end -->");
  // Fatal, because substr throws when its start is npos.
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::vector<std::string> rows;
  for (const std::string& line : Lines(readme.substr(begin, end - begin))) {
    // Keeps table rows whose first cell is code; the heading and the separator row do not start
    // this way.
    if (line.compare(0, 3, "| `") != 0) continue;
    // Takes the text between the opening backquote, at index 2, and the closing one, so the row "|
    // `zarn make LIST...` | ..." gives "zarn make LIST...".
    std::string cell = line.substr(3, line.find("` |") - 3);
    // After the backslash is erased, the position points at the bar itself, so the search can go
    // on from there without meeting the same pair again.
    for (size_t at = cell.find("\\|"); at != std::string::npos; at = cell.find("\\|", at)) {
      cell.erase(at, 1);  // a bar inside a table cell is written \|
    }
    rows.push_back(cell);
  }
  ZarnResult help = Zarn({"--help"});
  ASSERT_EQ(help.status, 0);
  std::vector<std::string> synopses;
  for (const std::string& line : Lines(help.out)) {
    // Command lines in the help are indented by two blanks, which are cut off to match the README
    // cells. The --version line is left out because the table has no row for it.
    if (line.compare(0, 7, "  zarn ") == 0 && line != "  zarn --version") {
      synopses.push_back(line.substr(2));
    }
  }
  // Two empty lists would compare equal, so a change in the help layout that matched no line would
  // otherwise pass unnoticed.
  EXPECT_GE(synopses.size(), 9u) << help.out;
  EXPECT_EQ(rows, synopses);
}

}  // namespace
