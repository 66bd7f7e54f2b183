// cli_archive_test.cpp: zarn extract and zarn build as a user runs them. A
// WAD of every kind of lump comes back byte for byte in both picture
// formats; edits made with Pillow and in the manifest come through exactly;
// every failure is one line naming the manifest line, exit status 1, and
// nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <functional>
#include <sstream>

#include "platform/palette.h"
#include "wadfolder/wadfolder.h"
#include "archive_fixture.h"
#include "cli_process.h"
#include "formats/palette_file.h"
#include "formats/pcx.h"
#include "formats/sprite.h"

namespace {

typedef std::vector<std::string> Names;

const char kPython[] = "/usr/bin/python3";
const std::string kPngScript = std::string(ZARN_SOURCE_DIR) + "/tests/interop/png_pillow.py";

bool HavePillow() {
  return system((std::string(kPython) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0;
}

// Every path below dir, relative to it, sorted; folders end with '/'.
Names Tree(const std::string& dir) {
  Names names;
  std::string cmd = "cd '" + dir + "' && find . -mindepth 1 -printf '%P%y\\n' | sort";
  FILE* list = popen(cmd.c_str(), "r");
  char line[1024];
  while (list && fgets(line, sizeof(line), list)) {
    std::string name(line, strcspn(line, "\n"));
    char type = name.back();
    name.pop_back();
    names.push_back(type == 'd' ? name + "/" : name);
  }
  if (list) pclose(list);
  return names;
}

std::string ManifestLine(const std::string& dir, const std::string& start) {
  for (const std::string& line : Lines(ReadFileText(dir + "/manifest.txt"))) {
    if (line.compare(0, start.size(), start) == 0) return line;
  }
  return "";
}

void ReplaceInFile(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = ReadFileText(path);
  size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  WriteFileText(path, text);
}

// Transparent pixels hold index 0, as decoding gives them.
void ClearTransparent(IndexedPicture* picture) {
  for (size_t i = 0; i < picture->pixels.size(); i++) {
    if (!picture->opaque[i]) picture->pixels[i] = 0;
  }
}

IndexedPicture LumpPicture(const Bytes& lump) {
  IndexedPicture picture;
  if (lump.size() == WALL_LUMP_SIZE) {
    WallPicture(lump.data(), &picture);
  } else {
    SpritePicture(lump.data(), lump.size(), &picture);
  }
  return picture;
}

// The same pixels: transparency alike, colours equal through the palette.
// A picture in its own colour order or in RGBA gives colours, and the game
// palette has black twice (0 and 100): either index is the edit.
bool LooksAlike(const IndexedPicture& a, const IndexedPicture& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (size_t i = 0; i < a.pixels.size(); i++) {
    if (a.opaque[i] != b.opaque[i]) return false;
    if (a.opaque[i] && memcmp(kGamePaletteData + 3 * a.pixels[i],
                              kGamePaletteData + 3 * b.pixels[i], 3) != 0) {
      return false;
    }
  }
  return true;
}

// Saves picture with Pillow (png_pillow.py) as kind, its indices taken as
// colours of palette.
void SaveWithPillow(const IndexedPicture& picture, const std::string& kind, const std::string& out,
                    const TempDir& scratch,
                    const Bytes& palette = Bytes(kGamePaletteData, kGamePaletteData + 768)) {
  Bytes raw(picture.pixels.begin(), picture.pixels.end());
  raw.insert(raw.end(), picture.opaque.begin(), picture.opaque.end());
  WriteFileBytes(scratch / "edit.raw", raw);
  WriteFileBytes(scratch / "game.pal", palette);
  std::string cmd = std::string(kPython) + " '" + kPngScript + "' make " + kind + " '" +
                    scratch / "edit.raw" + "' " + std::to_string(picture.width) + " " +
                    std::to_string(picture.height) + " '" + scratch / "game.pal" + "' '" + out + "'";
  ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
}

std::map<std::string, Bytes> LumpsByName(const Bytes& wad) {
  std::map<std::string, Bytes> lumps;
  for (const DiskEntry& e : ReadWadEntries(wad)) lumps.emplace(e.name, LumpBytes(wad, e));
  return lumps;
}

class Archive : public ::testing::Test {
 protected:
  void SetUp() override {
    wadpath = dir / "every.wad";
    original = BuildWad(EveryKindOfLump());
    WriteFileBytes(wadpath, original);
  }
  ZarnResult Extract(const std::string& format, const std::string& into) {
    return Zarn({"extract", "--format", format, wadpath, into});
  }
  TempDir dir;
  std::string wadpath;
  Bytes original;
};

TEST_F(Archive, EveryKindOfLumpComesBackByteForByteInBothFormats) {
  for (std::string format : {"png", "pcx"}) {
    SCOPED_TRACE(format);
    std::string out = dir / ("x-" + format);
    ZarnResult extracted = Extract(format, out);
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(extracted.out, "28 lumps extracted into " + out +
                                 ": 7 walls, 10 sprites, 6 raw, 5 empty\n");
    // In PCX, index 1 is transparent: the sprite that paints it is told,
    // in one line for all such sprites, with its count of pixels.
    IndexedPicture vile = PatternPicture(20, 30, 5, true, true);
    long ones = 0;
    for (size_t i = 0; i < vile.pixels.size(); i++) ones += vile.opaque[i] && vile.pixels[i] == 1;
    EXPECT_EQ(extracted.err,
              format == "pcx" ? "zarn: warning: " + std::to_string(ones) +
                                    " pixels of 1 sprite (S/VILE%5C1.pcx) have colour index 1, which a "
                                    "PCX picture shows as transparent; each stays exact unless its "
                                    "picture is edited\n"
                              : "");

    std::string ext = "." + format;
    Names tree = Tree(out);
    // The entries of W_START ... W_END in W/, of S_START ... S_END in S/,
    // their originals in the same folders under originals/.
    for (const std::string& name : Names{"manifest.txt", "palette.pal", "originals/", "W/", "S/",
          "W/BRICK1" + ext, "W/Door" + ext, "W/DOOR~2" + ext, "S/VILE%5C1" + ext, "S/a%22b" + ext,
          "S/A%20B" + ext, "S/%01CTL" + ext, "S/%C9%E9t%E9" + ext, "%43ON.lmp", "WIDE" + ext,
          "CUT.lmp", "TEXTWALL" + ext, "(unnamed).lmp", "DUP" + ext, "DUP~2" + ext, "DUP~3.lmp",
          "DUP~9.lmp", "originals/W/", "originals/S/", "originals/S/VILE%5C1.lmp",
          "originals/W/Door.lmp", "originals/WIDE.lmp"}) {
      EXPECT_NE(std::find(tree.begin(), tree.end(), name), tree.end()) << name;
    }
    EXPECT_EQ(ManifestLine(out, "\"VILE\\\\1\""),
              "\"VILE\\\\1\"   sprite  S/VILE%5C1" + ext + " origsize=41 leftoffset=-20 topoffset=60");
    EXPECT_EQ(ManifestLine(out, "CON "), "CON         raw     %43ON.lmp");
    EXPECT_EQ(ManifestLine(out, "\"\" "), "\"\"          raw     (unnamed).lmp");
    EXPECT_EQ(ManifestLine(out, "\"\\xC9"),
              "\"\\xC9\\xE9t\\xE9\" sprite S/%C9%E9t%E9" + ext + " origsize=128 leftoffset=0 topoffset=0");

    // The folder is all that build needs: moved, and the WAD gone.
    std::string moved = dir / ("moved-" + format);
    ASSERT_EQ(rename(out.c_str(), moved.c_str()), 0);
    ASSERT_EQ(unlink(wadpath.c_str()), 0);
    ZarnResult built = Zarn({"build", moved, dir / "back.wad"});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.out, dir / "back.wad" +
                             " built with 28 lumps: 7 walls, 10 sprites, 6 raw, 5 empty\n"
                             "17 pictures as extracted, 0 encoded anew\n");
    EXPECT_TRUE(ReadFileBytes(dir / "back.wad") == original);
    Names left = Tree(dir.path());
    EXPECT_EQ(std::count_if(left.begin(), left.end(),
                            [](const std::string& n) { return n.find("zarn-part") != std::string::npos; }),
              0);
    WriteFileBytes(wadpath, original);
  }
}

TEST_F(Archive, PillowEditsAndManifestEditsComeThroughExactly) {
  if (!HavePillow()) GTEST_SKIP() << "no Pillow for " << kPython;
  std::string out = dir / "x";
  ASSERT_EQ(Extract("png", out).status, 0);
  std::map<std::string, Bytes> before = LumpsByName(original);

  // Pixels changed and made transparent, saved by Pillow in its own colour
  // order; the sprite that paints index 1, saved as RGBA with index 1 kept.
  IndexedPicture ball = LumpPicture(before["BALLA0"]);
  for (int x = 0; x < 32; x++) {
    ball.pixels[16 * 32 + x] = 200;
    ball.opaque[16 * 32 + x] = 1;
    ball.opaque[5 * 32 + x] = 0;
  }
  ClearTransparent(&ball);
  SaveWithPillow(ball, "p-reversed", out + "/S/BALLA0.png", dir);
  IndexedPicture vile = LumpPicture(before["VILE\\1"]);
  vile.pixels[0] = 1;
  vile.opaque[0] = 1;
  vile.opaque[vile.pixels.size() - 1] = 0;
  ClearTransparent(&vile);
  SaveWithPillow(vile, "rgba", out + "/S/VILE%5C1.png", dir);
  // Walls saved interlaced and with 16 bits a sample: read to exactly their colours.
  IndexedPicture brick = LumpPicture(before["BRICK1"]);
  for (size_t i = 0; i < brick.pixels.size(); i++) brick.pixels[i] = (unsigned char)(i % 7 == 0 ? 5 : 4);
  SaveWithPillow(brick, "rgb-interlaced", out + "/W/BRICK1.png", dir);
  IndexedPicture door = LumpPicture(before["DOOR"]);
  door.pixels[64 * 63 + 63] = 77;
  SaveWithPillow(door, "rgb16", out + "/W/DOOR~2.png", dir);

  // Offsets changed, BRICK1 moved last, CUT dropped, two lines added.
  ReplaceInFile(out + "/manifest.txt", "origsize=7 leftoffset=1 topoffset=2",
                "topoffset=-9 origsize=99");
  std::string brickline = ManifestLine(out, "BRICK1 ") + "\n";
  ReplaceInFile(out + "/manifest.txt", brickline, "");
  ReplaceInFile(out + "/manifest.txt", ManifestLine(out, "CUT ") + "\n", "");
  std::string text = ReadFileText(out + "/manifest.txt");
  text += "NEWBALL\tsprite\tnew/ball.png\n" + brickline + "NEWRAW raw new/raw.bin\n";
  WriteFileText(out + "/manifest.txt", text);
  ASSERT_EQ(mkdir((out + "/new").c_str(), 0700), 0);
  ASSERT_EQ(system(("cp '" + out + "/S/BALLA0.png' '" + out + "/new/ball.png'").c_str()), 0);
  WriteFileText(out + "/new/raw.bin", "added");

  ZarnResult built = Zarn({"build", out, dir / "edited.wad"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_NE(built.out.find("12 pictures as extracted, 6 encoded anew"), std::string::npos)
      << built.out;
  Bytes wad = ReadFileBytes(dir / "edited.wad");
  std::vector<DiskEntry> entries = ReadWadEntries(wad);
  ASSERT_EQ(entries.size(), 29u);
  EXPECT_EQ(entries[1].name, "Door");
  EXPECT_EQ(entries[entries.size() - 3].name, "NEWBALL");
  EXPECT_EQ(entries[entries.size() - 2].name, "BRICK1");
  EXPECT_EQ(entries.back().name, "NEWRAW");
  std::map<std::string, Bytes> after = LumpsByName(wad);
  EXPECT_EQ(after.count("CUT"), 0u);

  Bytes newball = after["BALLA0"];
  EXPECT_TRUE(LooksAlike(LumpPicture(newball), ball));
  EXPECT_EQ(Get16(newball, 6), 16u);
  EXPECT_EQ(Get16(newball, 8), 32u);
  EXPECT_EQ(Get16(newball, 10), 10u + 2 * 32);  // the conversion's layout
  EXPECT_TRUE(LooksAlike(LumpPicture(after["VILE\\1"]), vile));
  EXPECT_EQ(after["VILE\\1"][10 + 2 * 20 + 2], 1);  // index 1 painted, first pixel of the first post
  EXPECT_EQ(after["BRICK1"].size(), 4096u);
  EXPECT_TRUE(LooksAlike(LumpPicture(after["BRICK1"]), brick));
  EXPECT_TRUE(LooksAlike(LumpPicture(after["DOOR"]), door));

  Bytes ctl = after["\x01" "CTL"];
  EXPECT_EQ((int16_t)Get16(ctl, 0), 99);
  EXPECT_EQ((int16_t)Get16(ctl, 6), 0);  // not given: the dialog's proposal
  EXPECT_EQ((int16_t)Get16(ctl, 8), -9);
  EXPECT_EQ(LumpPicture(ctl).pixels, LumpPicture(before["\x01" "CTL"]).pixels);
  Bytes added = after["NEWBALL"];
  EXPECT_EQ(Get16(added, 0), 128u);
  EXPECT_EQ(Get16(added, 6), 0u);
  EXPECT_EQ(Get16(added, 8), 0u);
  EXPECT_TRUE(LooksAlike(LumpPicture(added), ball));
  EXPECT_EQ(after["NEWRAW"], Text("added"));
  for (const char* same : {"Door", "a\"b", "A B", "CON", "TEXTWALL", "WIDE", ""}) {
    EXPECT_TRUE(after[same] == before[same]) << same;
  }
}

TEST_F(Archive, AColourOutsideThePaletteTakesTheNearestAndIsCounted) {
  if (!HavePillow()) GTEST_SKIP() << "no Pillow for " << kPython;
  std::string out = dir / "x";
  ASSERT_EQ(Extract("png", out).status, 0);
  // A wall of index 4 whose corner is index 5's colour with one more red.
  Bytes palette(kGamePaletteData, kGamePaletteData + 768);
  unsigned char off[3] = {(unsigned char)(palette[15] + 1), palette[16], palette[17]};
  for (int i = 0; i < 256; i++) ASSERT_NE(memcmp(&palette[3 * i], off, 3), 0) << i;
  memcpy(&palette[3 * 250], off, 3);
  IndexedPicture wall = PatternPicture(64, 64, 1, false);
  std::fill(wall.pixels.begin(), wall.pixels.end(), 4);
  wall.pixels[0] = 250;
  SaveWithPillow(wall, "rgb", out + "/W/BRICK1.png", dir, palette);
  ZarnResult built = Zarn({"build", out, dir / "new.wad"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_NE(built.out.find("\n1 pixel had no exact colour in the palette and took the nearest, in "
                           "W/BRICK1.png (1)\n"),
            std::string::npos) << built.out;
  Bytes brick = LumpsByName(ReadFileBytes(dir / "new.wad"))["BRICK1"];
  ASSERT_EQ(brick.size(), 4096u);
  EXPECT_EQ(brick[0], 5);
  EXPECT_EQ(std::count(brick.begin(), brick.end(), 4), 4095);
  // The same file over that WAD's extract maps to what it holds: the
  // picture is kept, and its mapped pixel is said all the same.
  std::string again = dir / "y";
  ASSERT_EQ(Zarn({"extract", dir / "new.wad", again}).status, 0);
  SaveWithPillow(wall, "rgb", again + "/W/BRICK1.png", dir, palette);
  built = Zarn({"build", again, dir / "again.wad"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_NE(built.out.find(" pictures as extracted, 0 encoded anew\n1 pixel had no exact colour "
                           "in the palette and took the nearest, in W/BRICK1.png (1)\n"),
            std::string::npos) << built.out;
  EXPECT_EQ(ReadFileBytes(dir / "again.wad"), ReadFileBytes(dir / "new.wad"));
}

TEST_F(Archive, AnEditedPcxSpriteTakesIndexOneAsTransparent) {
  std::string out = dir / "x";
  ASSERT_EQ(Extract("pcx", out).status, 0);
  IndexedPicture ball = LumpPicture(LumpsByName(original)["BALLA0"]);
  for (size_t i = 0; i < ball.pixels.size(); i++) {
    if (!ball.opaque[i] || i % 32 == 3) ball.pixels[i] = 1;
    ball.opaque[i] = ball.pixels[i] != 1;
  }
  std::vector<unsigned char> pcx;
  ASSERT_TRUE(BuildPcxFile(ball.pixels.data(), 32, 32, kGamePaletteData, &pcx));
  WriteFileBytes(out + "/S/BALLA0.pcx", Bytes(pcx.begin(), pcx.end()));
  ZarnResult built = Zarn({"build", out, dir / "edited.wad"});
  ASSERT_EQ(built.status, 0) << built.err;
  IndexedPicture back = LumpPicture(LumpsByName(ReadFileBytes(dir / "edited.wad"))["BALLA0"]);
  EXPECT_EQ(back.opaque, ball.opaque);
  EXPECT_TRUE(LooksAlike(back, ball));
}

// A picture file of width x height made by the tool's PCX writer.
void WritePcxPicture(const std::string& path, int width, int height, unsigned char index) {
  Bytes pixels((size_t)width * height, index);
  std::vector<unsigned char> pcx;
  ASSERT_TRUE(BuildPcxFile(pixels.data(), width, height, kGamePaletteData, &pcx));
  WriteFileBytes(path, Bytes(pcx.begin(), pcx.end()));
}

TEST_F(Archive, EachBuildFailureIsOneLineWithTheManifestLineAndWritesNothing) {
  std::string png = dir / "png";
  ASSERT_EQ(Extract("png", png).status, 0);
  std::string pristine = ReadFileText(png + "/manifest.txt");
  // The manifest's line 11 is BALLA0's (behind the format line, two settings and the heading): each case breaks it or its file.
  ASSERT_EQ(Lines(pristine)[10].substr(0, 7), "BALLA0 ");
  IndexedPicture wall = PatternPicture(64, 64, 9, false);
  wall.opaque[64 * 10 + 3] = 0;
  struct Case {
    const char* what;
    std::string line;                   // BALLA0's line becomes this ("" keeps it)
    std::function<void(const std::string&)> damage;  // the folder's files
    std::string cause;
  } cases[] = {
      {"a line that cannot be parsed", "BALLA0 sprite", nullptr, " line 11: a line needs NAME, KIND and FILE"},
      {"a name of 9 bytes", "BALLA0XYZ sprite BALLA0.png", nullptr,
       " line 11: 'BALLA0XYZ' is 9 bytes long; a lump name has at most 8"},
      {"a control byte in a name", "\x1B]0;owned\x07 sprite BALLA0.png", nullptr,
       " line 11: '\\x1B]0;owned\\x07' is no lump name"},
      {"a line of 100,000 bytes", std::string(100000, 'B') + " raw INFO.lmp", nullptr,
       " line 11: '" + std::string(40, 'B') + "...' is 100000 bytes long"},
      {"a missing file", "BALLA0 sprite GONE.png", nullptr, " line 11: GONE.png: no such file"},
      {"a folder for a file", "BALLA0 raw originals", nullptr, " line 11: originals: a folder, not a file"},
      {"a link out of the folder", "BALLA0 raw L.lmp",
       [](const std::string& d) { ASSERT_EQ(symlink((d + "/../every.wad").c_str(), (d + "/L.lmp").c_str()), 0); },
       " line 11: L.lmp: not a plain file of the folder"},
      {"a link out of the folder in a subfolder", "BALLA0 raw S/L.lmp",
       [](const std::string& d) { ASSERT_EQ(symlink((d + "/../every.wad").c_str(), (d + "/S/L.lmp").c_str()), 0); },
       " line 11: S/L.lmp: not a plain file of the folder"},
      {"a subfolder that is a link out of the folder", "BALLA0 raw O/every.wad",
       [](const std::string& d) { ASSERT_EQ(symlink((d + "/..").c_str(), (d + "/O").c_str()), 0); },
       " line 11: O/every.wad: not a plain file of the folder"},
      {"a way out through a subfolder", "BALLA0 raw S/../../every.wad", nullptr,
       " line 11: 'S/../../every.wad' is no file name inside the folder"},
      {"a device name in a subfolder", "BALLA0 raw S/con.lmp", nullptr,
       " line 11: 'S/con.lmp' is no file name inside the folder"},
      {"a pipe, which would never end", "BALLA0 raw P.lmp",
       [](const std::string& d) { ASSERT_EQ(mkfifo((d + "/P.lmp").c_str(), 0600), 0); },
       " line 11: P.lmp: not a plain file of the folder"},
      {"a manifest that is a link out of the folder", "",
       [](const std::string& d) {
         unlink((d + "/manifest.txt").c_str());
         ASSERT_EQ(symlink((d + "/../every.wad").c_str(), (d + "/manifest.txt").c_str()), 0);
       },
       ": not a plain file of the folder"},
      {"a cut-short PCX", "BALLA0 sprite B.pcx",
       [](const std::string& d) {
         WritePcxPicture(d + "/B.pcx", 8, 8, 7);
         ASSERT_EQ(truncate((d + "/B.pcx").c_str(), 130), 0);
       },
       " line 11: B.pcx: the PCX file is cut short"},
      {"a file outside the folder", "BALLA0 raw ../every.wad", nullptr, " line 11: '../every.wad' is no file name inside the folder"},
      {"no picture", "", [](const std::string& d) { WriteFileText(d + "/S/BALLA0.png", "hello"); },
       " line 11: S/BALLA0.png: neither a PNG nor a PCX picture"},
      {"a truncated PNG", "",
       [](const std::string& d) {
         Bytes png = ReadFileBytes(d + "/S/BALLA0.png");
         png.resize(png.size() / 2);
         WriteFileBytes(d + "/S/BALLA0.png", png);
       },
       " line 11: S/BALLA0.png: "},
      {"a wall of 10 x 10", "BALLA0 wall B.pcx", [](const std::string& d) { WritePcxPicture(d + "/B.pcx", 10, 10, 7); },
       " line 11: B.pcx: a wall must be 64 x 64 pixels, this picture is 10 x 10"},
      {"a wall with a transparent pixel", "BALLA0 wall B.png",
       [&wall](const std::string& d) {
         std::vector<unsigned char> png;
         Problem error;
         ASSERT_TRUE(EncodePng(wall, kGamePaletteData, &png, &error));
         WriteFileBytes(d + "/B.png", Bytes(png.begin(), png.end()));
       },
       " line 11: B.png: a wall has no transparent pixels, this picture has one at (3, 10)"},
      {"a sprite of 256 rows", "BALLA0 sprite B.pcx", [](const std::string& d) { WritePcxPicture(d + "/B.pcx", 2, 256, 7); },
       " line 11: B.pcx: a sprite is at most 255 rows high, this picture has 256"},
      {"a sprite too wide", "BALLA0 sprite B.pcx", [](const std::string& d) { WritePcxPicture(d + "/B.pcx", 21846, 1, 7); },
       " line 11: B.pcx: the picture is too wide for a sprite's 16-bit column offsets (21846 columns)"},
      {"no manifest", "", [](const std::string& d) { unlink((d + "/manifest.txt").c_str()); },
       ": no such file"},
      {"a manifest of binary bytes", "",
       [](const std::string& d) { WriteFileBytes(d + "/manifest.txt", Bytes{'#', '\n', 0xFF, 0, 0x89, '\n'}); },
       " line 2: the line holds a NUL byte"},
      {"a WAD past 2 GiB", "BALLA0 raw big.lmp", nullptr,
       " line 11: big.lmp: the WAD would pass 2 GiB with this lump"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string case_dir = dir / "case";
    ASSERT_EQ(system(("rm -rf '" + case_dir + "' && cp -r '" + png + "' '" + case_dir + "'").c_str()), 0);
    if (!c.line.empty()) {
      Names lines = Lines(pristine);
      lines[10] = c.line;
      std::string text;
      for (const std::string& l : lines) text += l + "\n";
      WriteFileText(case_dir + "/manifest.txt", text);
    }
    if (std::string(c.what) == "a WAD past 2 GiB") {
      FILE* big = fopen((case_dir + "/big.lmp").c_str(), "wb");
      ASSERT_TRUE(big);
      fclose(big);
      ASSERT_EQ(truncate((case_dir + "/big.lmp").c_str(), 0x7FFFFFF0LL), 0);
    } else if (c.damage) {
      c.damage(case_dir);
    }
    WriteFileText(dir / "out.wad", "the earlier WAD");
    ZarnResult built = Zarn({"build", case_dir, dir / "out.wad"});
    EXPECT_EQ(built.status, 1);
    EXPECT_EQ(built.out, "");
    EXPECT_EQ(Lines(built.err).size(), 1u) << built.err;
    EXPECT_LT(built.err.size(), 300u);
    EXPECT_EQ(built.err.find("zarn: build: " + case_dir + "/manifest.txt" + c.cause), 0u) << built.err;
    EXPECT_EQ(ReadFileText(dir / "out.wad"), "the earlier WAD");
    EXPECT_FALSE(FileExists(dir / "out.wad.zarn-part"));
  }
}

// OUT.wad is moved into place by a rename, which would get round what a
// write respects: no file that the build reads, no read-only file and
// nothing that a link of the temporary file's name points at is replaced.
TEST_F(Archive, BuildReplacesNoFileOfTheFolderNorAGuardedOne) {
  std::string png = dir / "png";
  ASSERT_EQ(Extract("png", png).status, 0);
  WriteFileText(dir / "readonly.wad", "kept");
  ASSERT_EQ(chmod((dir / "readonly.wad").c_str(), 0444), 0);
  ASSERT_EQ(mkfifo((dir / "pipe.wad").c_str(), 0600), 0);
  WriteFileText(dir / "precious.txt", "kept");
  ASSERT_EQ(symlink((dir / "precious.txt").c_str(), (dir / "linked.wad.zarn-part").c_str()), 0);
  struct Case {
    std::string out;
    std::string guarded;  // the file that must stay as it was
    std::string cause;
  } cases[] = {
      {png + "/manifest.txt", png + "/manifest.txt", "is the folder's manifest.txt"},
      {png + "/palette.pal", png + "/palette.pal", "is the folder's palette.pal"},
      {png + "/S/BALLA0.png", png + "/S/BALLA0.png", png + "/manifest.txt line 11: S/BALLA0.png is "},
      {png + "/originals/S/BALLA0.lmp", png + "/originals/S/BALLA0.lmp",
       png + "/manifest.txt line 11: S/BALLA0.png is "},
      {dir / "readonly.wad", dir / "readonly.wad", "is read-only; it is not replaced"},
      {dir / "pipe.wad", dir / "pipe.wad", "is a device or a pipe, not a file; it is not replaced"},
  };
  // A pipe is looked at, not read: reading it would wait for a writer.
  auto look = [](const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) return std::string("a pipe");
    return ReadFileText(path);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    std::string before = look(c.guarded);
    ZarnResult built = Zarn({"build", png, c.out});
    EXPECT_EQ(built.status, 1);
    EXPECT_EQ(Lines(built.err).size(), 1u) << built.err;
    EXPECT_NE(built.err.find(c.cause), std::string::npos) << built.err;
    EXPECT_EQ(look(c.guarded), before);
    EXPECT_FALSE(FileExists(c.out + ".zarn-part"));
  }
  // A link under the temporary name, as an interrupted build's leftover
  // would be: the link goes, what it points at stays as it was.
  ASSERT_EQ(Zarn({"build", png, dir / "linked.wad"}).status, 0);
  EXPECT_EQ(ReadFileText(dir / "precious.txt"), "kept");
  EXPECT_EQ(ReadFileBytes(dir / "linked.wad"), original);
  EXPECT_FALSE(FileExists(dir / "linked.wad.zarn-part"));
  // A manifest saved by a Windows editor, CR LF and a byte-order mark,
  // builds the same WAD.
  std::string text = ReadFileText(png + "/manifest.txt");
  std::string crlf = "\xEF\xBB\xBF";
  for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  WriteFileText(png + "/manifest.txt", crlf);
  ASSERT_EQ(Zarn({"build", png, dir / "again.wad"}).status, 0);
  EXPECT_EQ(ReadFileBytes(dir / "again.wad"), original);
}

// Nor any file it reads from elsewhere (--palette), nor one that stands
// under OUT's temporary name, which would be cleared as a leftover.
TEST_F(Archive, BuildReplacesNoFileItReadsNorClearsOneUnderItsTemporaryName) {
  std::string png = dir / "png";
  ASSERT_EQ(Extract("png", png).status, 0);
  Bytes palette = ReadFileBytes(png + "/palette.pal");
  WriteFileBytes(dir / "game.pal", palette);
  WriteFileBytes(dir / "p.wad.zarn-part", palette);
  ASSERT_EQ(link((png + "/S/BALLA0.png").c_str(), (dir / "e.wad.zarn-part").c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    std::string guarded;  // the file that must stay as it was
    std::string cause;
  } cases[] = {
      {{"build", "--palette", dir / "game.pal", png, dir / "game.pal"}, dir / "game.pal",
       dir / "game.pal is the --palette file; the WAD does not replace it"},
      {{"build", "--palette=" + dir / "p.wad.zarn-part", png, dir / "p.wad"}, dir / "p.wad.zarn-part",
       dir / "p.wad.zarn-part, the temporary name of the WAD, is the --palette file; it is not removed"},
      {{"build", png, dir / "e.wad"}, dir / "e.wad.zarn-part",
       png + "/manifest.txt line 11: S/BALLA0.png is " + dir / "e.wad.zarn-part" +
           ", the temporary name of the WAD; it is not removed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guarded);
    Bytes before = ReadFileBytes(c.guarded);
    ZarnResult built = Zarn(c.args);
    EXPECT_EQ(built.status, 1);
    EXPECT_EQ(built.err, "zarn: build: " + c.cause + "\n");
    EXPECT_EQ(ReadFileBytes(c.guarded), before);
  }
  EXPECT_FALSE(FileExists(dir / "p.wad"));
  EXPECT_FALSE(FileExists(dir / "e.wad"));
}

TEST_F(Archive, HostilePngsAreRefusedInOneLine) {
  std::string png = dir / "png";
  ASSERT_EQ(Extract("png", png).status, 0);
  // A header of 100000 x 100000 pixels with a right checksum, and no data.
  Bytes huge = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 3, 0, 0, 0};
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 12; i < huge.size(); i++) {
    crc ^= huge[i];
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  crc ^= 0xFFFFFFFFu;
  for (int shift = 24; shift >= 0; shift -= 8) huge.push_back((unsigned char)(crc >> shift));
  Bytes truncated = ReadFileBytes(png + "/W/BRICK1.png");
  truncated.resize(40);
  for (const Bytes& bad : {huge, truncated}) {
    WriteFileBytes(png + "/S/BALLA0.png", bad);
    ZarnResult built = Zarn({"build", png, dir / "out.wad"});
    EXPECT_EQ(built.status, 1);
    EXPECT_EQ(Lines(built.err).size(), 1u) << built.err;
    EXPECT_NE(built.err.find("manifest.txt line 11: S/BALLA0.png: "), std::string::npos) << built.err;
    EXPECT_FALSE(FileExists(dir / "out.wad"));
  }
}

TEST_F(Archive, ExtractFailuresLeaveNothingBehind) {
  WriteFileBytes(dir / "bad.pal", Bytes(700, 3));
  Bytes damaged = original;
  damaged[11] = 0x7F;  // the directory far behind the end
  WriteFileBytes(dir / "damaged.wad", damaged);
  ASSERT_EQ(mkdir((dir / "full").c_str(), 0700), 0);
  WriteFileText(dir / "full/mine.txt", "the user's");
  WriteFileText(dir / "A\x1B[2JB", "a file whose name the terminal would obey");
  struct Case {
    std::vector<std::string> args;
    std::string cause;
  } cases[] = {
      {{"extract", wadpath, dir / "full"}, "zarn: extract: " + dir / "full" + " exists and is not an empty folder"},
      {{"extract", wadpath, dir / "bad.pal"}, "zarn: extract: " + dir / "bad.pal" + " is a file, not a folder"},
      {{"extract", wadpath, dir / "A\x1B[2JB"}, "zarn: extract: " + dir / "A\\x1B[2JB is a file, not a folder"},
      {{"extract", dir / "damaged.wad", dir / "new"},
       "zarn: extract: " + dir / "damaged.wad" + ": the header's directory of "},
      {{"extract", dir / "none.wad", dir / "new"}, "zarn: extract: cannot open the WAD"},
      {{"extract", "--palette", dir / "bad.pal", wadpath, dir / "new"}, "zarn: extract: " + dir / "bad.pal" + ": not a palette: 700 bytes"},
  };
  for (const Case& c : cases) {
    ZarnResult run = Zarn(c.args);
    EXPECT_EQ(run.status, 1) << c.cause;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.find(c.cause), 0u) << run.err;
    EXPECT_EQ(run.err.find('\x1B'), std::string::npos) << run.err;
    EXPECT_FALSE(FileExists(dir / "new"));
    EXPECT_EQ(Tree(dir / "full"), Names{"mine.txt"});
  }
  // An empty folder is taken; a write that fails part-way takes back all.
  ASSERT_EQ(mkdir((dir / "empty").c_str(), 0700), 0);
  EXPECT_EQ(Zarn({"extract", wadpath, dir / "empty"}).status, 0);
  ASSERT_EQ(mkdir((dir / "ro").c_str(), 0500), 0);
  if (geteuid() != 0) {
    EXPECT_EQ(Zarn({"extract", wadpath, dir / "ro"}).status, 1);
    EXPECT_TRUE(Tree(dir / "ro").empty());
  }
}

// A WAD of marker sections as modders have them: nested (P1 in P, whose
// end marker holds bytes), a
// section closed with the one left open inside it (F_END closes F1 too),
// case twins (S_START ... S_END, later s_start ... s_end), an X_END that
// closes nothing (Q_END inside S, CON_END outside), a section whose name
// must be escaped (A._START), sections nested deeper than a folder path
// may grow, and one that never closes (Q_START at the end).
std::vector<TestLump> SectionLumps() {
  std::vector<TestLump> lumps = {
      {"TITLE", Text("outside every section")},
      {"S", Text("a lump named as a folder")},
      {"P_START", {}},
      {"P1_START", {}},
      {"WALLA", Pattern(4096, 1)},
      {"P1_END", Text("a marker with bytes, in the folder around its section")},
      {"WALLB", Pattern(4096, 2)},
      {"P_END", {}},
      {"F_START", {}},
      {"F1_START", {}},
      {"FLAT1", Pattern(4096, 3)},
      {"F_END", {}},
      {"AFTERF", Text("after F_END, outside again")},
      {"S_START", {}},
      {"TROOA1", SpriteOf(PatternPicture(12, 20, 4, true), 128, 6, 20)},
      {"CON", Text("a device's name in a section")},
      {"Q_END", Text("an end of no open section")},
      {"S_END", {}},
      {"s_start", {}},
      {"troOA1", SpriteOf(PatternPicture(9, 14, 5, true), 64, -3, 14)},
      {"s_end", {}},
      {"CON_END", {}},
      {"A._START", {}},
      {"DOT", Text("in a section whose name ends in a dot")},
      {"A._END", {}},
  };
  for (int i = 0; i < 10; i++) lumps.push_back({".._START", {}});
  lumps.push_back({"DEEP", SpriteOf(PatternPicture(5, 7, 6, true), 128, 2, 7)});
  for (int i = 0; i < 10; i++) lumps.push_back({".._END", {}});
  lumps.push_back({"Q_START", {}});
  lumps.push_back({"QLUMP", Text(std::string(64 << 10, 'q'))});
  lumps.push_back({"QWALL", Pattern(4096, 7)});
  return lumps;
}

// FILE of the first manifest line of the lump name (as the manifest writes
// it), "" when none.
std::string FileOf(const std::string& dir, const std::string& name) {
  for (const std::string& line : Lines(ReadFileText(dir + "/manifest.txt"))) {
    std::istringstream fields(line);
    std::string field, kind, file;
    if (fields >> field >> kind >> file && field == name) return file;
  }
  return "";
}

// The folder as a release before the section folders wrote it: every file
// straight in DIR (its path's '/' made '-'), originals/ flat, the digests
// naming the flat files, a manifest of format 2.
void Flatten(const std::string& dir) {
  std::string text;
  for (std::string line : Lines(ReadFileText(dir + "/manifest.txt"))) {
    std::istringstream fields(line);
    std::string name, kind, file;
    if (line.compare(0, 17, "# zarn manifest 3") == 0) line.replace(16, 1, "2");
    if (line[0] != '#' && fields >> name >> kind >> file && file.find('/') != std::string::npos) {
      std::string flat = file;
      std::replace(flat.begin(), flat.end(), '/', '-');
      ASSERT_EQ(rename((dir + "/" + file).c_str(), (dir + "/" + flat).c_str()), 0) << file;
      if (kind == "wall" || kind == "sprite") {
        std::string original = "/originals/" + file.substr(0, file.rfind('.')) + ".lmp";
        std::string flatoriginal = "/originals/" + flat.substr(0, flat.rfind('.')) + ".lmp";
        ASSERT_EQ(rename((dir + original).c_str(), (dir + flatoriginal).c_str()), 0) << original;
      }
      line.replace(line.find(file, name.size()), file.size(), flat);
    }
    text += line + "\n";
  }
  WriteFileText(dir + "/manifest.txt", text);
  std::string sums = ReadFileText(dir + "/originals/pictures.sum");
  std::replace(sums.begin() + (long)sums.find("\n", sums.find("palette ")), sums.end(), '/', '-');
  WriteFileText(dir + "/originals/pictures.sum", sums);
  ASSERT_EQ(system(("find '" + dir + "' -mindepth 1 -depth -type d -empty -delete").c_str()), 0);
}

TEST(ArchiveSections, EachSectionIsAFolderAndTheWadComesBackByteForByte) {
  TempDir dir;
  Bytes wad = BuildWad(SectionLumps());
  WriteFileBytes(dir / "sections.wad", wad);
  std::string out = dir / "x";
  ZarnResult extracted = Zarn({"extract", dir / "sections.wad", out});
  ASSERT_EQ(extracted.status, 0) << extracted.err;

  // Folders named after their sections, escaped as file names are; a
  // section met again, letter case ignored, goes on in the same folder and
  // its names stay unique there; past 64 bytes of folder path a section
  // keeps its entries in the folder around it. Originals mirror the
  // folders that hold pictures.
  std::string deep;
  Names expected = {"manifest.txt", "palette.pal", "originals/", "originals/pictures.sum",
                    "TITLE.lmp", "S.lmp", "AFTERF.lmp",
                    "P/", "P/P1/", "P/P1/WALLA.png", "P/P1_END.lmp", "P/WALLB.png",
                    "F/", "F/F1/", "F/F1/FLAT1.png",
                    "S/", "S/TROOA1.png", "S/%43ON.lmp", "S/Q_END.lmp", "S/troOA1~2.png",
                    "A%2E/", "A%2E/DOT.lmp", "Q/", "Q/QLUMP.lmp", "Q/QWALL.png",
                    "originals/P/", "originals/P/P1/", "originals/P/P1/WALLA.lmp",
                    "originals/P/WALLB.lmp", "originals/F/", "originals/F/F1/",
                    "originals/F/F1/FLAT1.lmp", "originals/S/", "originals/S/TROOA1.lmp",
                    "originals/S/troOA1~2.lmp", "originals/Q/", "originals/Q/QWALL.lmp"};
  for (int i = 0; i < 9; i++) {
    deep += "%2E%2E/";
    expected.push_back(deep);
    expected.push_back("originals/" + deep);
  }
  ASSERT_EQ(deep.size(), 63u);
  expected.push_back(deep + "DEEP.png");
  expected.push_back("originals/" + deep + "DEEP.lmp");
  Names tree = Tree(out);
  std::sort(tree.begin(), tree.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tree, expected);

  // The manifest names each file by its path; markers stay empty lines.
  const struct {
    const char* name;
    std::string file;
  } lines[] = {
      {"TITLE", "TITLE.lmp"},   {"WALLA", "P/P1/WALLA.png"}, {"P1_END", "P/P1_END.lmp"},
      {"WALLB", "P/WALLB.png"},
      {"FLAT1", "F/F1/FLAT1.png"}, {"AFTERF", "AFTERF.lmp"}, {"TROOA1", "S/TROOA1.png"},
      {"CON", "S/%43ON.lmp"},   {"Q_END", "S/Q_END.lmp"},  {"troOA1", "S/troOA1~2.png"},
      {"CON_END", "-"},         {"DOT", "A%2E/DOT.lmp"},   {"DEEP", deep + "DEEP.png"},
      {"QLUMP", "Q/QLUMP.lmp"}, {"QWALL", "Q/QWALL.png"},  {"S_START", "-"},
      {"s_start", "-"},         {"A._START", "-"},         {".._END", "-"},
  };
  for (const auto& line : lines) EXPECT_EQ(FileOf(out, line.name), line.file) << line.name;
  EXPECT_NE(ReadFileText(out + "/originals/pictures.sum").find(" S/troOA1~2.png\n"), std::string::npos);

  // Back byte for byte, every picture given back by its digest; links
  // within the folder are followed in subfolders too (a file, a folder).
  ASSERT_EQ(mkdir((out + "/kept").c_str(), 0700), 0);
  ASSERT_EQ(rename((out + "/S/Q_END.lmp").c_str(), (out + "/kept/Q_END.lmp").c_str()), 0);
  ASSERT_EQ(symlink("../kept/Q_END.lmp", (out + "/S/Q_END.lmp").c_str()), 0);
  ASSERT_EQ(rename((out + "/Q").c_str(), (out + "/Qreal").c_str()), 0);
  ASSERT_EQ(symlink("Qreal", (out + "/Q").c_str()), 0);
  ZarnResult built = Zarn({"build", out, dir / "back.wad"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.out, dir / "back.wad" + " built with 49 lumps: 4 walls, 3 sprites, 8 raw, 34 empty\n"
                                          "7 pictures as extracted, 0 encoded anew\n");
  EXPECT_TRUE(ReadFileBytes(dir / "back.wad") == wad);
  ASSERT_EQ(unlink((out + "/Q").c_str()), 0);
  ASSERT_EQ(rename((out + "/Qreal").c_str(), (out + "/Q").c_str()), 0);
  ASSERT_EQ(unlink((out + "/S/Q_END.lmp").c_str()), 0);
  ASSERT_EQ(rename((out + "/kept/Q_END.lmp").c_str(), (out + "/S/Q_END.lmp").c_str()), 0);

  // A manifest of the format before the mirror is read as it always was:
  // a picture in a subfolder has no original there, and is encoded anew.
  std::string older = dir / "older";
  ASSERT_EQ(system(("cp -r '" + out + "' '" + older + "'").c_str()), 0);
  ReplaceInFile(older + "/manifest.txt", "# zarn manifest 3", "# zarn manifest 2");
  built = Zarn({"build", older, dir / "older.wad"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_NE(built.out.find("\n0 pictures as extracted, 7 encoded anew\n"), std::string::npos) << built.out;

  // The folder of the flat layout, as an earlier release extracted it,
  // builds the same WAD by its flat originals and digests.
  Flatten(out);
  Names flat = Tree(out);
  EXPECT_EQ(std::count_if(flat.begin(), flat.end(), [](const std::string& n) { return n.back() == '/'; }),
            1) << "originals/ alone";
  built = Zarn({"build", out, dir / "flat.wad"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_NE(built.out.find("\n7 pictures as extracted, 0 encoded anew\n"), std::string::npos) << built.out;
  EXPECT_TRUE(ReadFileBytes(dir / "flat.wad") == wad);
}

// A failure after the folders were made takes back the whole extract, its
// folders too (newest first: a folder's files, then the folder): a file
// size limit below QLUMP, which stands in the last section.
TEST(ArchiveSections, AFailureTakesBackTheFoldersToo) {
  TempDir dir;
  WriteFileBytes(dir / "sections.wad", BuildWad(SectionLumps()));
  ASSERT_EQ(mkdir((dir / "given").c_str(), 0700), 0);
  for (const char* into : {"made", "given"}) {
    SCOPED_TRACE(into);
    ZarnRun run;
    run.args = {"extract", dir / "sections.wad", dir / into};
    run.filesizelimit = 32 << 10;
    ZarnResult r = RunZarn(run);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zarn: extract: cannot write " + dir / into +
                         "/Q/QLUMP.lmp (the file would be larger than this process may write)\n");
    EXPECT_EQ(FileExists(dir / into), std::string(into) == "given");
    if (FileExists(dir / into)) {
      EXPECT_TRUE(Tree(dir / into).empty());
    }
  }
}

TEST_F(Archive, AnotherPaletteColoursThePicturesAndTravelsWithTheFolder) {
  Bytes palette(768);
  for (size_t i = 0; i < 768; i++) palette[i] = (unsigned char)(255 - i / 3);
  WriteFileBytes(dir / "mine.pal", palette);
  std::string out = dir / "x";
  ZarnResult extracted = Zarn({"extract", "--palette", dir / "mine.pal", wadpath, out});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_TRUE(ReadFileBytes(out + "/palette.pal") == palette);
  // Without originals every picture is encoded anew from its colours, which
  // only the folder's palette gives back as the WAD's indices.
  ASSERT_EQ(system(("rm -r '" + out + "/originals'").c_str()), 0);
  ZarnResult built = Zarn({"build", out, dir / "back.wad"});
  ASSERT_EQ(built.status, 0) << built.err;
  std::map<std::string, Bytes> before = LumpsByName(original);
  std::map<std::string, Bytes> after = LumpsByName(ReadFileBytes(dir / "back.wad"));
  EXPECT_TRUE(after["BRICK1"] == before["BRICK1"]);
  EXPECT_TRUE(after["BALLA0"] == before["BALLA0"]);
}

// The line of pictures.sum for file with the stamp the file has now, as
// extract would have written it.
void StampInSum(const std::string& dir, const std::string& file) {
  struct stat st;
  ASSERT_EQ(stat((dir + "/" + file).c_str(), &st), 0);
  std::string sum;
  for (const std::string& line : Lines(ReadFileText(dir + "/originals/pictures.sum"))) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    if (f.size() == 8 && f[7] == file) {
      char stamp[160];
      snprintf(stamp, sizeof(stamp), "%016llx %016llx %lld %lld %lld", (unsigned long long)st.st_dev,
               (unsigned long long)st.st_ino, (long long)st.st_size,
               (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
               (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec);
      sum += f[0] + " " + f[1] + " " + stamp + " " + file + "\n";
    } else {
      sum += line + "\n";
    }
  }
  WriteFileText(dir + "/originals/pictures.sum", sum);
}

// Dates the sum at seconds from the file's own change time.
void DateSum(const std::string& dir, const std::string& file, long seconds) {
  struct stat st;
  ASSERT_EQ(stat((dir + "/" + file).c_str(), &st), 0);
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = st.st_ctim.tv_sec + seconds;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/originals/pictures.sum").c_str(), times, 0), 0);
}

TEST(ArchiveSums, APictureIsReadUnlessItsStampIsAsSummedBeforeTheSumsOwnSecond) {
  TempDir dir;
  Bytes sprite = SpriteOf(PatternPicture(8, 8, 2, true), 128, 1, 2);
  WriteFileBytes(dir / "a.wad", BuildWad(std::vector<TestLump>{{"S_START", {}}, {"SPR", sprite}, {"S_END", {}}}));
  std::string x = dir / "x";
  ASSERT_EQ(Zarn({"extract", dir / "a.wad", x}).status, 0);
  EXPECT_EQ(ReadFileText(x + "/originals/pictures.sum").substr(0, 17), "# zarn digests 2:");
  // The picture edited; the sum made to hold the edited file's stamp.
  IndexedPicture edited = PatternPicture(8, 8, 3, true);
  edited.hasoffsets = 1;
  edited.leftoffset = 1;
  edited.topoffset = 2;
  Bytes png;
  Problem error;
  ASSERT_TRUE(EncodePng(edited, kGamePaletteData, &png, &error));
  WriteFileBytes(x + "/S/SPR.png", png);
  StampInSum(x, "S/SPR.png");
  struct Case {
    const char* what;
    std::function<void()> before;
    const char* counts;  // the second line of build's output
  } cases[] = {
      {"the stamp as summed, before the sum's second: trusted, not read", [&] { DateSum(x, "S/SPR.png", 2); },
       "1 picture as extracted, 0 encoded anew"},
      {"the stamp taken in the sum's own second: read", [&] { DateSum(x, "S/SPR.png", 0); },
       "0 pictures as extracted, 1 encoded anew"},
      {"copied in with its times kept: another file, read",
       [&] {
         ASSERT_EQ(system(("cp -p '" + x + "/S/SPR.png' '" + dir / "copy.png' && rm '" + x + "/S/SPR.png' && cp -p '" +
                           dir / "copy.png' '" + x + "/S/SPR.png'").c_str()), 0);
         DateSum(x, "S/SPR.png", 2);
       },
       "0 pictures as extracted, 1 encoded anew"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    ZarnResult built = Zarn({"build", x, dir / "b.wad"});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(Lines(built.out)[1], c.counts);
  }
  // Read and found unchanged, a picture is stamped anew for the next build.
  ASSERT_EQ(system(("rm -r '" + x + "' '" + dir / "b.wad'").c_str()), 0);
  ASSERT_EQ(Zarn({"extract", dir / "a.wad", x}).status, 0);
  std::string pristine = ReadFileText(x + "/originals/pictures.sum");
  DateSum(x, "S/SPR.png", 0);
  ZarnResult built = Zarn({"build", x, dir / "b.wad"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(Lines(built.out)[1], "1 picture as extracted, 0 encoded anew");
  EXPECT_EQ(ReadFileBytes(dir / "b.wad"), ReadFileBytes(dir / "a.wad"));
  // The old form, without stamps, builds the same WAD and is written anew.
  std::string old = "# zarn digests 1: the picture files and originals as extract wrote them\n";
  for (const std::string& line : Lines(pristine)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    if (f.size() == 2 && f[0] == "palette") old += line + "\n";
    if (f.size() == 8) old += f[0] + " " + f[1] + " " + f[7] + "\n";
  }
  WriteFileText(x + "/originals/pictures.sum", old);
  built = Zarn({"build", x, dir / "c.wad"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(Lines(built.out)[1], "1 picture as extracted, 0 encoded anew");
  EXPECT_EQ(ReadFileBytes(dir / "c.wad"), ReadFileBytes(dir / "a.wad"));
  EXPECT_EQ(ReadFileText(x + "/originals/pictures.sum").substr(0, 17), "# zarn digests 2:");
}

TEST(ArchiveKey, AKeyColourIsTransparentInSpritesThatCarryNoTransparency) {
  if (!HavePillow()) GTEST_SKIP() << "no Pillow for " << kPython;
  TempDir dir;
  const unsigned char* palette = kGamePaletteData;
  const int kKey = 200, kOther = 3;
  ASSERT_NE(palette[3 * kKey], palette[3 * kOther]) << "the grey picture tells them apart";
  // A 16 x 16 sprite of kOther with a 4 x 4 block of the key's colour, a wall
  // holding the same colour.
  IndexedPicture sprite = PatternPicture(16, 16, 1, false);
  std::fill(sprite.pixels.begin(), sprite.pixels.end(), kOther);
  auto inblock = [](size_t i) { return i % 16 >= 6 && i % 16 < 10 && i / 16 >= 6 && i / 16 < 10; };
  for (size_t i = 0; i < sprite.pixels.size(); i++) {
    if (inblock(i)) sprite.pixels[i] = kKey;
  }
  Bytes wall(4096, kOther);
  wall[0] = kKey;
  IndexedPicture holed = sprite;
  holed.opaque[0] = 0;
  WriteFileBytes(dir / "a.wad", BuildWad(std::vector<TestLump>{
                                    {"S_START", {}}, {"SPR", SpriteOf(holed, 128, 8, 16)}, {"S_END", {}}, {"WALL", wall}}));
  std::string out = dir / "x";
  ASSERT_EQ(Zarn({"extract", dir / "a.wad", out}).status, 0);
  char key[32];
  snprintf(key, sizeof(key), "%d,%d,%d", palette[3 * kKey], palette[3 * kKey + 1], palette[3 * kKey + 2]);
  char grey[32];
  snprintf(grey, sizeof(grey), "%d,%d,%d", palette[3 * kKey], palette[3 * kKey], palette[3 * kKey]);
  struct Case {
    const char* kind;
    bool owntransparency;  // the file says where it is transparent: the key is not taken
    const char* key;
  } cases[] = {{"rgb", false, key}, {"p", false, key}, {"l", false, grey},
               {"rgba", true, key}, {"rgb-trns", true, key}, {"p", true, key}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + (c.owntransparency ? " with transparency" : ""));
    SaveWithPillow(c.owntransparency ? holed : sprite, c.kind, out + "/S/SPR.png", dir);
    ASSERT_EQ(Zarn({"build", "--key", c.key, out, dir / "b.wad"}).status, 0);
    IndexedPicture built = LumpPicture(LumpsByName(ReadFileBytes(dir / "b.wad"))["SPR"]);
    ASSERT_EQ(built.pixels.size(), 256u);
    for (size_t i = 0; i < 256; i++) {
      bool clear = c.owntransparency ? i == 0 : inblock(i);
      ASSERT_EQ(built.opaque[i] == 0, clear) << i;
    }
  }
  // The manifest's key line does what the option does; walls keep the colour.
  SaveWithPillow(sprite, "rgb", out + "/S/SPR.png", dir);
  ZarnResult plain = Zarn({"build", out, dir / "plain.wad"});
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "zarn: warning: line 6: S/SPR.png: the sprite had transparent pixels and comes back "
                       "with none (a picture saved without alpha, as RGB, is opaque throughout; --key "
                       "R,G,B makes a colour of it transparent)\n");
  ReplaceInFile(out + "/manifest.txt", "#= palette", std::string("#= key ") + key + "\n#= palette");
  ZarnResult keyed = Zarn({"build", out, dir / "keyed.wad"});
  ASSERT_EQ(keyed.status, 0) << keyed.err;
  EXPECT_EQ(keyed.err, "");
  std::map<std::string, Bytes> lumps = LumpsByName(ReadFileBytes(dir / "keyed.wad"));
  IndexedPicture built = LumpPicture(lumps["SPR"]);
  for (size_t i = 0; i < 256; i++) ASSERT_EQ(built.opaque[i] == 0, inblock(i)) << i;
  EXPECT_EQ(lumps["WALL"], wall);
  // put takes the key the same way.
  ZarnResult put = Zarn({"put", "--key", key, dir / "a.wad", "SPR", out + "/S/SPR.png"});
  ASSERT_EQ(put.status, 0) << put.err;
  built = LumpPicture(LumpsByName(ReadFileBytes(dir / "a.wad"))["SPR"]);
  for (size_t i = 0; i < 256; i++) ASSERT_EQ(built.opaque[i] == 0, inblock(i)) << i;
  // A key that is no colour is a usage error.
  for (const char* bad : {"255,0", "256,0,0", "a,b,c", ""}) {
    ZarnResult r = Zarn({"build", "--key", bad, out, dir / "c.wad"});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(Lines(r.err)[0], std::string("zarn: --key takes R,G,B, three numbers from 0 to 255, not ") + bad);
  }
}

TEST(ArchivePalette, TheNearestColourLineNamesItsPicturesAndAnotherPaletteSaysWhatItEncodesAnew) {
  TempDir dir;
  std::vector<TestLump> lumps = {{"W_START", {}}};
  for (int k = 1; k <= 7; k++) lumps.push_back({"W" + std::to_string(k), Pattern(4096, (unsigned)k)});
  lumps.push_back({"W_END", {}});
  WriteFileBytes(dir / "walls.wad", BuildWad(lumps));
  std::string out = dir / "x";
  ASSERT_EQ(Zarn({"extract", dir / "walls.wad", out}).status, 0);
  // Wall k: index 4 but for k pixels of a colour the palette lacks.
  Bytes off(kGamePaletteData, kGamePaletteData + 768);
  unsigned char colour[3] = {(unsigned char)(off[15] + 1), off[16], off[17]};
  memcpy(&off[3 * 250], colour, 3);
  for (int k = 1; k <= 7; k++) {
    IndexedPicture wall = PatternPicture(64, 64, 1, false);
    std::fill(wall.pixels.begin(), wall.pixels.end(), 4);
    for (int i = 0; i < k; i++) wall.pixels[(size_t)i] = 250;
    Bytes png;
    Problem error;
    ASSERT_TRUE(EncodePng(wall, off.data(), &png, &error)) << ProblemText(error);
    WriteFileBytes(out + "/W/W" + std::to_string(k) + ".png", png);
  }
  ZarnResult built = Zarn({"build", out, dir / "new.wad"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(Lines(built.out).back(),
            "28 pixels had no exact colour in the palette and took the nearest, in 7 pictures: "
            "W/W1.png (1), W/W2.png (2), W/W3.png (3), W/W4.png (4), W/W5.png (5) and 2 more pictures");
  // A palette other than the folder's reads every picture anew, and says so.
  std::string fresh = dir / "y";
  ASSERT_EQ(Zarn({"extract", dir / "walls.wad", fresh}).status, 0);
  Bytes mine(768);
  for (size_t i = 0; i < 768; i++) mine[i] = (unsigned char)(255 - i / 3);
  WriteFileBytes(dir / "mine.pal", mine);
  ZarnResult other = Zarn({"build", "--palette", dir / "mine.pal", fresh, dir / "other.wad"});
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(Lines(other.out)[1], "0 pictures as extracted, 7 encoded anew");
  EXPECT_EQ(other.err, "zarn: palette: the palette of " + dir / "mine.pal" +
                           "\nzarn: palette: --palette is not palette.pal, the palette the folder's "
                           "pictures are in: 7 pictures encoded anew in it\n");
  // The folder's own palette given again is no other palette.
  ZarnResult same = Zarn({"build", "--palette", fresh + "/palette.pal", fresh, dir / "same.wad"});
  ASSERT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.err, "");
}

}  // namespace
