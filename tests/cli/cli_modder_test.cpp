// cli_modder_test.cpp: a modder's files through zarn extract and build, each
// case with the smallest folder or WAD that shows it: the palette a folder
// names, palettes as games and editors keep them, what a sprite is, the
// offsets other editors keep in a PNG's grAb chunk, the WAD's own
// signature, names with bytes after a NUL, a manifest of a million lines,
// file modes, and the words that go with them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/palette.h"
#include "wadfolder/manifest.h"
#include "lumps/picture_lump.h"
#include "cli_process.h"
#include "formats/picture_file.h"
// The unit tests' WAD reader; its list type takes another name here, as
// the CLI tests' Lines() splits text.
#define Lines WadTestLines
#include "wadtest.h"
#undef Lines

namespace {

const Bytes kGame(kGamePaletteData, kGamePaletteData + 768);

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A palette unlike the game's: entry i is (i, 255 - i, i / 2).
Bytes OtherPalette() {
  Bytes p;
  for (int i = 0; i < 256; i++) {
    p.push_back((unsigned char)i);
    p.push_back((unsigned char)(255 - i));
    p.push_back((unsigned char)(i / 2));
  }
  return p;
}

IndexedPicture Picture(int width, int height, std::function<int(int, int)> index) {
  IndexedPicture picture;
  picture.width = width;
  picture.height = height;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      int i = index(x, y);
      picture.pixels.push_back((unsigned char)(i < 0 ? 0 : i));
      picture.opaque.push_back(i >= 0);
    }
  }
  return picture;
}

// The picture as a PNG in the game palette, with grAb(left, top) when offsets.
Bytes Png(IndexedPicture picture, bool offsets = false, long left = 0, long top = 0) {
  picture.hasoffsets = offsets;
  picture.leftoffset = left;
  picture.topoffset = top;
  std::vector<unsigned char> out;
  Problem error;
  EXPECT_TRUE(EncodePng(picture, kGamePaletteData, &out, &error)) << ProblemText(error);
  return Bytes(out.begin(), out.end());
}

IndexedPicture ReadPng(const std::string& path) {
  Bytes data = ReadFileBytes(path);
  IndexedPicture picture;
  PictureMapping mapping;
  Problem error;
  EXPECT_TRUE(DecodePng(data.data(), data.size(), kGamePaletteData, 1 << 20, &picture, &mapping,
                        &error))
      << path << ": " << ProblemText(error);
  if (picture.opaque.empty()) picture.opaque.assign(picture.pixels.size(), 1);
  return picture;
}

// A sprite lump of picture, encoded as build encodes a new picture.
Bytes SpriteOfPicture(const IndexedPicture& picture, int left, int top) {
  std::vector<unsigned char> lump;
  int kept = 0;
  std::string error;
  SpriteHeaderValues header = {128, left, top};
  EXPECT_TRUE(PictureLump(picture, LUMP_SPRITE, PICTURE_PNG, header, kGamePaletteData, 0, 0, &lump,
                          &kept, &error))
      << error;
  return Bytes(lump.begin(), lump.end());
}

// A folder to build: its manifest and files.
void MakeFolder(const std::string& dir, const std::string& manifest,
                const std::vector<std::pair<std::string, Bytes>>& files) {
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0) << dir;
  WriteFileText(dir + "/manifest.txt", manifest);
  for (const auto& f : files) WriteFileBytes(dir + "/" + f.first, f.second);
}

std::string LineOf(const std::string& dir, const std::string& start) {
  std::istringstream in(ReadFileText(dir + "/manifest.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, start.size(), start) == 0) return line;
  }
  return "";
}

int Mode(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (int)(st.st_mode & 07777) : -1;
}

const IndexedPicture kChecker16 = Picture(16, 16, [](int x, int y) { return (x + y) % 2 ? 40 : 200; });
// A sprite the GUI viewer draws too: one column, its offset 12 below 1 x 16.
const IndexedPicture kThin = Picture(1, 16, [](int, int y) { return 5 + y; });

}  // namespace

// Which palette a build takes, and what it says.
TEST(Modder, AFolderBuildsInThePaletteItNames) {
  TempDir dir;
  const Bytes wall = Png(Picture(64, 64, [](int x, int y) { return (x * 3 + y) % 256; }));
  const Bytes other = OtherPalette();
  WriteFileBytes(dir / "other.pal", other);
  const std::string named = "# zarn manifest 2\n#= palette palette.pal\nW wall w.png\n";
  struct Case {
    const char* what;
    std::string manifest;
    std::vector<std::pair<std::string, Bytes>> files;
    std::vector<std::string> options;
    int status;
    std::string err;  // "DIR" stands for the folder
  } cases[] = {
      {"the named palette is missing", named, {{"w.png", wall}}, {}, 1,
       "zarn: build: DIR/manifest.txt line 2: palette.pal: no such file; the pictures are in this "
       "palette, so nothing is built (--palette FILE builds them in another)\n"},
      {"and --palette is given", named, {{"w.png", wall}}, {"--palette", dir / "other.pal"}, 0,
       "zarn: palette: the palette of " + dir / "other.pal" + "\n"},
      {"it is there and not the game's", named, {{"w.png", wall}, {"palette.pal", other}}, {}, 0,
       "zarn: palette: the palette of DIR/palette.pal\n"},
      {"it is there and the game's", named, {{"w.png", wall}, {"palette.pal", kGame}}, {}, 0, ""},
      {"none named and no palette.pal", "W wall w.png\n", {{"w.png", wall}}, {}, 0,
       "zarn: the manifest names no palette and DIR has no palette.pal: the pictures are read in "
       "the built-in palette\n"},
      {"no pictures need no palette", "# zarn manifest 2\n#= palette palette.pal\nR raw r.lmp\n",
       {{"r.lmp", TextBytes("raw")}}, {}, 0, ""},
      {"a palette that is none", named, {{"w.png", wall}, {"palette.pal", TextBytes("hello")}}, {}, 1,
       "zarn: build: DIR/manifest.txt line 2: DIR/palette.pal: not a palette: 5 bytes, neither a "
       "multiple of 768 bytes of red, green and blue nor a PCX or PNG picture with 256 colours\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string folder = dir / ("f" + std::to_string(n)), out = dir / ("o" + std::to_string(n++) + ".wad");
    MakeFolder(folder, c.manifest, c.files);
    std::vector<std::string> args = {"build"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(folder);
    args.push_back(out);
    ZarnResult r = Zarn(args);
    std::string err = c.err;
    for (size_t at; (at = err.find("DIR")) != std::string::npos;) err.replace(at, 3, folder);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(FileExists(out), c.status == 0);
  }
}

// Palettes as games keep them (several in one lump), as a PNG's colour
// table, and as a lump of the WAD itself, named in any letter case.
TEST(Modder, PalettesAsModdersHaveThem) {
  TempDir dir;
  Bytes fourteen;
  for (int i = 0; i < 14; i++) {
    Bytes p = OtherPalette();
    for (unsigned char& b : p) b = (unsigned char)(b + i);
    fourteen.insert(fourteen.end(), p.begin(), p.end());
  }
  ASSERT_EQ(fourteen.size(), 10752u);
  const Bytes first(fourteen.begin(), fourteen.begin() + 768);
  WriteFileBytes(dir / "playpal.lmp", fourteen);
  IndexedPicture one = Picture(1, 1, [](int, int) { return 7; });
  std::vector<unsigned char> png;
  Problem error;
  ASSERT_TRUE(EncodePng(one, first.data(), &png, &error)) << ProblemText(error);  // its table: all 256 entries
  WriteFileBytes(dir / "table.png", Bytes(png.begin(), png.end()));
  const Bytes sprite = SpriteOfPicture(kChecker16, 0, 0);
  WriteFileBytes(dir / "game.wad",
                 BuildWad({{"PLAYPAL", fourteen}, {"CHECKA0", sprite}, {"THINA0", SpriteOfPicture(kThin, 0, 0)}}));

  struct Case {
    std::vector<std::string> options;
    std::string said;
  } cases[] = {
      {{"--palette", dir / "playpal.lmp"}, "the first of 14 palettes of " + dir / "playpal.lmp"},
      {{"--palette", dir / "table.png"}, "the colour table of " + dir / "table.png"},
      {{"--palette-lump", "playpal"}, "the first of 14 palettes of lump PLAYPAL of " + dir / "game.wad"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    std::string out = dir / ("x" + std::to_string(n++));
    std::vector<std::string> args = {"extract"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir / "game.wad");
    args.push_back(out);
    ZarnResult r = Zarn(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "zarn: palette: " + c.said + "\n");
    EXPECT_TRUE(ReadFileBytes(out + "/palette.pal") == first);
  }
  // The gallery and render take the lump too.
  ZarnResult g = Zarn({"gallery", "--palette-lump", "PlayPal", dir / "game.wad", dir / "g.html"});
  EXPECT_EQ(g.status, 0) << g.err;
  EXPECT_EQ(g.err, "zarn: palette: the first of 14 palettes of lump PLAYPAL of " + dir / "game.wad" + "\n");
  ZarnResult d = Zarn({"render", "--palette-lump", "playpal", dir / "game.wad", "THINA0", dir / "r.bmp"});
  EXPECT_EQ(d.status, 0) << d.err;
  ZarnResult none = Zarn({"render", "--palette-lump", "COLORMAP", dir / "game.wad", "CHECKA0", dir / "n.bmp"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "zarn: " + dir / "game.wad" + ": no lump named COLORMAP for the palette\n");
  EXPECT_FALSE(FileExists(dir / "n.bmp"));
  ZarnResult both = Zarn({"extract", "--palette", dir / "table.png", "--palette-lump", "PLAYPAL",
                          dir / "game.wad", dir / "both"});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("zarn: --palette and --palette-lump together"), std::string::npos);
}

// What extract calls a sprite: dense sprites that zarn build writes and
// the GUI viewer refuses come back as sprites; a lump that reads as a 1 x 1
// sprite with data left after its column is raw.
TEST(Modder, DenseSpritesComeBackAsSpritesAndRecordTablesAsRaw) {
  TempDir dir;
  const IndexedPicture opaque23 = Picture(23, 23, [](int x, int y) { return 2 + (x * 23 + y) % 250; });
  Bytes table = {0, 0, 1, 0, 3, 0, 0, 0, 0, 0, 12, 0, 0, 1, 7, 0xFF};
  Bytes records = Pattern(11352, 9);
  table.insert(table.end(), records.begin(), records.end());
  MakeFolder(dir / "made", "# zarn manifest 2\n#= palette palette.pal\n"
             "CHECK sprite check.png\nOPAQUE sprite opaque.png\nTABLE raw table.lmp\n",
             {{"check.png", Png(kChecker16)}, {"opaque.png", Png(opaque23)}, {"table.lmp", table},
              {"palette.pal", kGame}});
  ZarnResult built = Zarn({"build", dir / "made", dir / "made.wad"});
  ASSERT_EQ(built.status, 0) << built.err;
  ZarnResult r = Zarn({"extract", dir / "made.wad", dir / "x"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3 lumps extracted into " + dir / "x" + ": 0 walls, 2 sprites, 1 raw, 0 empty\n");
  EXPECT_EQ(LineOf(dir / "x", "CHECK "), "CHECK       sprite  CHECK.png     origsize=128 leftoffset=0 topoffset=0");
  EXPECT_EQ(LineOf(dir / "x", "OPAQUE "), "OPAQUE      sprite  OPAQUE.png    origsize=128 leftoffset=0 topoffset=0");
  EXPECT_EQ(LineOf(dir / "x", "TABLE "), "TABLE       raw     TABLE.lmp");
  // Whatever extract calls a sprite comes back unchanged.
  ASSERT_EQ(Zarn({"build", dir / "x", dir / "again.wad"}).status, 0);
  EXPECT_TRUE(ReadFileBytes(dir / "again.wad") == ReadFileBytes(dir / "made.wad"));

  // A sprite larger than the viewer draws is built, with a warning.
  MakeFolder(dir / "wide", "WIDE sprite wide.png\n",
             {{"wide.png", Png(Picture(321, 2, [](int x, int) { return 3 + x % 200; }))},
              {"palette.pal", kGame}});
  ZarnResult wide = Zarn({"build", dir / "wide", dir / "wide.wad"});
  EXPECT_EQ(wide.status, 0);
  EXPECT_EQ(wide.err, "zarn: warning: line 1: wide.png: a sprite of 321 x 2 is larger than the GUI "
                      "viewer draws (320 x 200); it shows nothing there\n");
  EXPECT_EQ(wide.out, dir / "wide.wad" + " built with 1 lump: 0 walls, 1 sprite, 0 raw, 0 empty\n"
                          "0 pictures as extracted, 1 encoded anew\n");
}

// Sprite offsets travel in the PNG's grAb chunk: extract writes it, build
// reads it against the original's offsets.
TEST(Modder, OffsetsInTheGrabChunk) {
  TempDir dir;
  const IndexedPicture ball = Picture(8, 8, [](int x, int y) { return (x + y) % 3 ? 100 : -1; });
  WriteFileBytes(dir / "s.wad", BuildWad({{"BALLA0", SpriteOfPicture(ball, 16, 32)}}));
  ZarnResult r = Zarn({"extract", dir / "s.wad", dir / "x"});
  ASSERT_EQ(r.status, 0) << r.err;
  IndexedPicture extracted = ReadPng(dir / "x/BALLA0.png");
  EXPECT_EQ(extracted.hasoffsets, 1);
  EXPECT_EQ(extracted.leftoffset, 16);
  EXPECT_EQ(extracted.topoffset, 32);
  // Index 100 is black, as index 0 is: the lump keeps 100 wherever an
  // edited picture still shows black there.
  const std::string line = "BALLA0      sprite  BALLA0.png    origsize=128 leftoffset=16 topoffset=32";
  ASSERT_EQ(LineOf(dir / "x", "BALLA0 "), line);
  struct Case {
    const char* what;
    const char* values;  // the manifest line's header values
    long left, top;      // in the chunk
    int newleft, newtop; // what the lump gets; 0x7FFF: the build fails
  } cases[] = {
      {"neither changed", "origsize=128 leftoffset=16 topoffset=32", 16, 32, 16, 32},
      {"the manifest changed", "origsize=128 leftoffset=5 topoffset=6", 16, 32, 5, 6},
      {"the chunk changed", "origsize=128 leftoffset=16 topoffset=32", 7, 8, 7, 8},
      {"both changed alike", "origsize=128 leftoffset=9 topoffset=9", 9, 9, 9, 9},
      {"both changed, differently", "origsize=128 leftoffset=1 topoffset=2", 3, 4, 0x7FFF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = ReadFileText(dir / "x/manifest.txt");
    std::string edited = text;
    edited.replace(edited.find(line), line.size(),
                   "BALLA0      sprite  BALLA0.png    " + std::string(c.values));
    WriteFileText(dir / "x/manifest.txt", edited);
    IndexedPicture changed = extracted;
    ASSERT_EQ(changed.pixels[1], 100);
    changed.pixels[1] = 0;  // black as it was, under its lowest index
    WriteFileBytes(dir / "x/BALLA0.png", Png(changed, true, c.left, c.top));
    ZarnResult b = Zarn({"build", dir / "x", dir / "b.wad"});
    WriteFileText(dir / "x/manifest.txt", text);
    if (c.newleft == 0x7FFF) {
      EXPECT_EQ(b.status, 1);
      EXPECT_EQ(b.err, "zarn: build: " + dir / "x/manifest.txt" + " line 5: BALLA0.png: the offsets "
                       "differ between the manifest (1, 2) and the picture's grAb chunk (3, 4); "
                       "make them agree\n");
      continue;
    }
    ASSERT_EQ(b.status, 0) << b.err;
    Bytes lump = ParseLumpBytes(ReadFileBytes(dir / "b.wad"), 0);
    EXPECT_EQ((int16_t)Get16(lump, 6), c.newleft);
    EXPECT_EQ((int16_t)Get16(lump, 8), c.newtop);
    EXPECT_TRUE(lump == SpriteOfPicture(ball, c.newleft, c.newtop));
  }
  // A new picture: whichever is given is taken; two that differ fail.
  MakeFolder(dir / "new", "NEW sprite new.png\nBAD sprite bad.png leftoffset=1\n",
             {{"new.png", Png(ball, true, 17, 50)}, {"bad.png", Png(ball, true, 17, 50)},
              {"palette.pal", kGame}});
  ZarnResult bad = Zarn({"build", dir / "new", dir / "n.wad"});
  EXPECT_EQ(bad.err, "zarn: build: " + dir / "new/manifest.txt" + " line 2: bad.png: the offsets "
                     "differ between the manifest (1, 0) and the picture's grAb chunk (17, 50); make "
                     "them agree\n");
  WriteFileText(dir / "new/manifest.txt", "NEW sprite new.png\n");
  ASSERT_EQ(Zarn({"build", dir / "new", dir / "n.wad"}).status, 0);
  Bytes lump = ParseLumpBytes(ReadFileBytes(dir / "n.wad"), 0);
  EXPECT_EQ(Get16(lump, 6), 17u);
  EXPECT_EQ(Get16(lump, 8), 50u);
}

// The WAD as it was: its signature, and names with bytes after a NUL.
TEST(Modder, SignatureAndWholeNamesComeBackByteForByte) {
  TempDir dir;
  const std::vector<TestLump> lumps = {
      {std::string("A\0B\0CD", 6), TextBytes("a name with bytes after its NUL")},
      {"A", TextBytes("the same name up to its NUL")},
      {std::string("M\0\0\0\0\0\0Z", 8), {}},
      {"BALLA0", SpriteOfPicture(kChecker16, 3, 4)},
  };
  const Bytes pwad = BuildWad(lumps, "PWAD");
  WriteFileBytes(dir / "p.wad", pwad);
  ASSERT_EQ(Zarn({"extract", dir / "p.wad", dir / "x"}).status, 0);
  EXPECT_EQ(LineOf(dir / "x", "#= signature"), "#= signature PWAD");
  EXPECT_EQ(LineOf(dir / "x", "\"A\\x00"), "\"A\\x00B\\x00CD\" raw  A.lmp");
  ASSERT_EQ(Zarn({"build", dir / "x", dir / "back.wad"}).status, 0);
  EXPECT_TRUE(ReadFileBytes(dir / "back.wad") == pwad);
  // --pwad writes PWAD whatever the manifest says; a manifest that names
  // none gives IWAD.
  WriteFileBytes(dir / "i.wad", BuildWad(lumps));
  ASSERT_EQ(Zarn({"extract", dir / "i.wad", dir / "y"}).status, 0);
  ASSERT_EQ(Zarn({"build", "--pwad", dir / "y", dir / "forced.wad"}).status, 0);
  EXPECT_TRUE(ReadFileBytes(dir / "forced.wad") == pwad);
  MakeFolder(dir / "hand", "r raw r.lmp\n", {{"r.lmp", TextBytes("x")}});
  ASSERT_EQ(Zarn({"build", dir / "hand", dir / "hand.wad"}).status, 0);
  Bytes hand = ReadFileBytes(dir / "hand.wad");
  EXPECT_EQ(std::string(hand.begin(), hand.begin() + 4), "IWAD");
  EXPECT_EQ(ParseWadBytes(hand).entries.at(0).name, "r");  // a lower-case name is taken as written
}

// A manifest of a million lines: no size limit that extract could pass.
TEST(Modder, AManifestOfAMillionLinesIsBuilt) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "big").c_str(), 0755), 0);
  {
    std::string text = "# zarn manifest 2\n";
    text.reserve(13 * 1000000 + 32);
    for (int i = 0; i < 1000000; i++) text += "M_START empty -\n";
    WriteFileText(dir / "big/manifest.txt", text);
  }
  ZarnResult r = Zarn({"build", dir / "big", dir / "big.wad"});
  ASSERT_EQ(r.status, 0) << r.err;
  Bytes wad = ReadFileBytes(dir / "big.wad");
  EXPECT_EQ(wad.size(), 12u + 16u * 1000000u);
  EXPECT_EQ(Get32(wad, 4), 1000000);
}

// Files get the usual permissions: 0666 less the umask for a new file, and
// a replaced file keeps its mode.
TEST(Modder, OutputsTakeTheUsualModeUnderUmask022) {
  TempDir dir;
  mode_t old = umask(022);
  WriteFileBytes(dir / "s.wad", BuildWad({{"BALLA0", SpriteOfPicture(kThin, 0, 0)}, {"R", TextBytes("raw")}}));
  EXPECT_EQ(Zarn({"extract", dir / "s.wad", dir / "x"}).status, 0);
  EXPECT_EQ(Zarn({"build", dir / "x", dir / "b.wad"}).status, 0);
  WriteFileBytes(dir / "kept.wad", TextBytes("old"));
  ASSERT_EQ(chmod((dir / "kept.wad").c_str(), 0640), 0);
  EXPECT_EQ(Zarn({"build", dir / "x", dir / "kept.wad"}).status, 0);
  EXPECT_EQ(Zarn({"gallery", dir / "s.wad", dir / "g.html"}).status, 0);
  EXPECT_EQ(Zarn({"render", dir / "s.wad", "BALLA0", dir / "r.png"}).status, 0);
  WriteFileBytes(dir / "B.ZLF", SpriteOfPicture(kChecker16, 0, 0));
  EXPECT_EQ(Zarn({"sprite2pcx", dir / "B.ZLF"}).status, 0);
  ASSERT_EQ(rename((dir / "B.ZLF").c_str(), (dir / "was.ZLF").c_str()), 0);
  EXPECT_EQ(Zarn({"pcx2sprite", dir / "B.PCX"}).status, 0);
  EXPECT_EQ(Zarn({"break", dir / "s.wad"}).status, 0);
  EXPECT_EQ(Zarn({"make", dir / "WadRes/s.lst"}).status, 0);
  umask(old);
  for (const std::string& file :
       {std::string("x/manifest.txt"), std::string("x/palette.pal"), std::string("x/BALLA0.png"),
        std::string("x/R.lmp"), std::string("x/originals/BALLA0.lmp"), std::string("b.wad"),
        std::string("g.html"), std::string("r.png"), std::string("B.PCX"), std::string("B.ZLF"),
        std::string("WadRes/BALLA0.ZLF"), std::string("WadRes/s.lst"), std::string("WadRes/s.wad")}) {
    EXPECT_EQ(Mode(dir / file), 0644) << file;
  }
  EXPECT_EQ(Mode(dir / "x"), 0755);
  EXPECT_EQ(Mode(dir / "kept.wad"), 0640);
}

// The words that go with a modder's files.
TEST(Modder, WordsForWhatTheyDo) {
  TempDir dir;
  // sprite2pcx counts the pixels of colour index 1, which the PCX route
  // turns transparent; the GUI's log lines stay as they are.
  const IndexedPicture ones = Picture(4, 4, [](int x, int y) { return x == y ? 1 : 9; });
  WriteFileBytes(dir / "ONE.ZLF", SpriteOfPicture(ones, 0, 0));
  ZarnResult r = Zarn({"sprite2pcx", dir / "ONE.ZLF"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("zarn: " + dir / "ONE.ZLF" + ": 4 pixels have colour index 1, which the PCX "
                       "picture shows as transparent (pcx2sprite leaves them out of the sprite)\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("colour index"), std::string::npos);

  // A picture saved without alpha is opaque throughout: said when the sprite had holes.
  const IndexedPicture holes = Picture(4, 4, [](int x, int) { return x == 0 ? -1 : 9; });
  WriteFileBytes(dir / "h.wad", BuildWad({{"HOLE", SpriteOfPicture(holes, 0, 0)}}));
  ASSERT_EQ(Zarn({"extract", dir / "h.wad", dir / "h"}).status, 0);
  Bytes rgb;
  for (int i = 0; i < 16; i++) rgb.insert(rgb.end(), kGamePaletteData + 27, kGamePaletteData + 30);
  std::vector<unsigned char> png;
  Problem error;
  ASSERT_TRUE(EncodePngRgb(4, 4, rgb.data(), &png, &error)) << ProblemText(error);
  WriteFileBytes(dir / "h/HOLE.png", Bytes(png.begin(), png.end()));
  ZarnResult b = Zarn({"build", dir / "h", dir / "hb.wad"});
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(b.err, "zarn: warning: line 5: HOLE.png: the sprite had transparent pixels and comes "
                   "back with none (a picture saved without alpha, as RGB, is opaque throughout; --key R,G,B "
            "makes a colour of it transparent)\n");
  // The colour's lowest index where there was a hole, the original's 9 elsewhere.
  int lowest = 0;
  while (memcmp(kGamePaletteData + 3 * lowest, kGamePaletteData + 27, 3) != 0) lowest++;
  EXPECT_TRUE(ParseLumpBytes(ReadFileBytes(dir / "hb.wad"), 0) ==
              SpriteOfPicture(Picture(4, 4, [&](int x, int) { return x == 0 ? lowest : 9; }), 0, 0));

  // Blanks around '=', a manifest from a newer release, a folder that cannot be made.
  MakeFolder(dir / "blank", "S sprite s.png leftoffset = 17\n", {});
  ZarnResult blank = Zarn({"build", dir / "blank", dir / "x.wad"});
  EXPECT_EQ(blank.err, "zarn: build: " + dir / "blank/manifest.txt" + " line 1: 'leftoffset = 17': no "
                       "blanks may stand around '=' (write 'leftoffset=17')\n");
  MakeFolder(dir / "newer", "# zarn manifest 9: one line per lump\n#= tiles 8\n", {});
  ZarnResult newer = Zarn({"build", dir / "newer", dir / "x.wad"});
  EXPECT_EQ(newer.err, "zarn: build: " + dir / "newer/manifest.txt" + " line 1: the manifest is of "
                       "format 9, written by a newer release of zarn; this release reads formats 1 to 3\n");
  ZarnResult folder = Zarn({"extract", dir / "h.wad", dir / "none/deeper"});
  EXPECT_EQ(folder.err, "zarn: extract: cannot make the folder " + dir / "none/deeper" +
                            " (no such file or folder)\n");
}
