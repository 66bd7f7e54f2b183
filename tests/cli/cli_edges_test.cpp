// cli_edges_test.cpp: the smaller holes around zarn's outputs, as a user
// meets them: build onto a file it reads, put and rm on a WAD with other
// names, standard output that cannot be written, manifests of a format or
// signature build does not read, PNG offsets and colour tables of the
// wrong form (build and put alike). Each case: the line, the status and
// what is left on the disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "cli_process.h"

namespace {

// Runs a table of cases against zarn, each in a temporary folder of its own. MakeFolder lays down
// the same WAD, extracted folder and picture for every case; the case's setup then changes what it
// needs, zarn runs once, and the exit status, the whole of standard error and, where given, the
// disk are compared. The PNG helpers take a picture apart into chunks, swap one and write it back
// with right checksums, so that zarn's complaint is about the chunk's contents. SmallWad is both
// the input and the expected value, so the entry counts, indexes and manifest line numbers in the
// cases hang on it.
typedef std::vector<std::string> Texts;

// Holds no length and no checksum: PngOf works both out again, so data can be changed freely.
struct PngChunk {
  std::string type;
  Bytes data;
};

// Expects a whole PNG: the lengths it reads are taken as they stand.
std::vector<PngChunk> PngChunks(const Bytes& png) {
  std::vector<PngChunk> chunks;
  // Starts behind the 8 byte signature. A chunk takes 12 bytes besides its data (length, type and
  // checksum, 4 each), so one without data still fits the condition and is kept.
  for (size_t at = 8; at + 12 <= png.size();) {
    size_t length = ((size_t)png[at] << 24) | ((size_t)png[at + 1] << 16) | ((size_t)png[at + 2] << 8) | png[at + 3];
    PngChunk chunk;
    chunk.type.assign(png.begin() + (long)at + 4, png.begin() + (long)at + 8);
    chunk.data.assign(png.begin() + (long)at + 8, png.begin() + (long)(at + 8 + length));
    chunks.push_back(chunk);
    at += 12 + length;
  }
  return chunks;
}

// Highest byte first, as PNG stores its numbers: 771 is written as 00 00 03 03.
void PutBE32(Bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back((unsigned char)(v >> shift));
}

// The PNG of chunks, each with its right checksum.
Bytes PngOf(const std::vector<PngChunk>& chunks) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const PngChunk& c : chunks) {
    PutBE32(png, (uint32_t)c.data.size());
    // The checksum covers the type and the data but not the length, so these two are joined first
    // and the length is written on its own.
    Bytes body(c.type.begin(), c.type.end());
    body.insert(body.end(), c.data.begin(), c.data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutBE32(png, (uint32_t)crc32(0, body.data(), (uInt)body.size()));
  }
  return png;
}

// The PNG with chunk of type (a new one before IDAT when it has none)
// given data; a second one of that type after it when again is not empty.
Bytes WithChunk(const Bytes& png, const std::string& type, const Bytes& data, const Bytes& again = {}) {
  // Input without a chunk of type and without IDAT comes back with nothing added.
  std::vector<PngChunk> chunks, in = PngChunks(png);
  bool done = false;
  for (const PngChunk& c : in) {
    // Whichever comes first, the chunk of type or IDAT, sets the place, so the new chunk is in
    // front of the pixel data either way. done keeps a second IDAT from getting another copy.
    if (!done && (c.type == type || c.type == "IDAT")) {
      chunks.push_back({type, data});
      // Only again is left out when empty. Empty data still gives a chunk, of length 0, which the
      // cases with a colour table of no entry need.
      if (!again.empty()) chunks.push_back({type, again});
      done = true;
      // The old chunk is dropped here; an IDAT goes on to the line below and is kept behind the
      // new chunk.
      if (c.type == type) continue;
    }
    // Further chunks of type in the input are dropped too, so the result holds just the one or two
    // given here.
    if (c.type != type) chunks.push_back(c);
  }
  return PngOf(chunks);
}

// The 8 bytes of a grAb chunk: x, then y. Offsets(2, 5) is 00 00 00 02 00 00 00 05; a negative
// value goes out as its two's complement.
Bytes Offsets(int32_t x, int32_t y) {
  Bytes b;
  PutBE32(b, (uint32_t)x);
  PutBE32(b, (uint32_t)y);
  return b;
}

// Four entries, with the sprite at index 1 and INFO last: put of a new name makes 5, rm of INFO
// leaves 3. The sprite's 2 and 5 are the values that the case with equal offsets writes again, so
// its lump must come back unchanged.
std::vector<TestLump> SmallWad() {
  return {
      {"S_START", {}},
      {"SPR1", SpriteOf(PatternPicture(8, 6, 3, true), 16, 2, 5)},
      {"S_END", {}},
      {"INFO", Text("some words")},
  };
}

// The folder: w.wad and, extracted from it, D/ (D/S/SPR1.png its sprite's
// picture) and spr.png, the sprite taken out with get.
void MakeFolder(const TempDir& dir) {
  // The checks build this WAD again and compare bytes, so both sides must use SmallWad with
  // BuildWad's default signature.
  WriteFileBytes(dir / "w.wad", BuildWad(SmallWad()));
  ZarnRun run;
  run.cwd = dir.path();
  run.args = {"extract", "w.wad", "D"};
  ASSERT_EQ(RunZarn(run).status, 0);
  run.args = {"get", "w.wad", "S/SPR1", "spr.png"};
  ASSERT_EQ(RunZarn(run).status, 0);
}

// Replaces line number (from 1) of the manifest.
void SetManifestLine(const TempDir& dir, int number, const std::string& line) {
  Texts lines = Lines(ReadFileText(dir / "D/manifest.txt"));
  lines[(size_t)number - 1] = line;
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  WriteFileText(dir / "D/manifest.txt", text);
}

// Changes the picture in place: D/S/SPR1.png for the build cases, spr.png for the put cases.
void EditPicture(const TempDir& dir, const std::string& path, const std::string& type,
                 const Bytes& data, const Bytes& again = {}) {
  WriteFileBytes(dir / path, WithChunk(ReadFileBytes(dir / path), type, data, again));
}

// A 0 in place of setup or disk makes an empty function, which the loop skips.
struct EdgeCase {
  const char* what;
  std::function<void(const TempDir&)> setup;  // after MakeFolder
  Texts args;
  std::string stdoutpath;  // "": captured
  // Trouble is 1 for most commands here but 2 for diff, whose 1 means that the WADs differ.
  int status;
  std::string err;         // standard error, whole
  std::function<void(const TempDir&)> disk;
};

void WadUntouched(const TempDir& dir) { EXPECT_EQ(ReadFileBytes(dir / "w.wad"), BuildWad(SmallWad())); }
// Looks for the temporary name as well, so a build that gave up halfway and left its part behind
// fails the case.
void NoOut(const TempDir& dir) {
  EXPECT_FALSE(FileExists(dir / "o.wad"));
  EXPECT_FALSE(FileExists(dir / "o.wad.zarn-part"));
}

// The four texts are without the command and path in front, as build names the manifest line and
// the picture while put names only the picture.
const char kDamagedGrab6[] = "the PNG file is damaged: its offsets (the grAb chunk) are 6 bytes long, not 8";
const char kDamagedGrabTwice[] =
    "the PNG file is damaged: its offsets (the grAb chunk) are given twice, with different values";
const char kDamagedTable0[] =
    "the PNG file is damaged: its colour table is 0 bytes long, not 1 to 256 entries of 3 bytes";
const char kDamagedTable257[] =
    "the PNG file is damaged: its colour table is 771 bytes long, not 1 to 256 entries of 3 bytes";

TEST(ZarnEdges, EachSmallerHoleIsOneLineWithItsStatusAndTheDiskAsItShouldBe) {
  // 257 entries of 3 bytes are 771, one entry over the limit. A case's lambda holds this by
  // reference, so it must live as long as the table.
  const Bytes table257(771, 7);
  const EdgeCase cases[] = {
      {"build onto the digests it reads", 0, {"build", "D", "D/originals/pictures.sum"}, "", 1,
       "zarn: build: D/originals/pictures.sum is the folder's originals/pictures.sum; the WAD does not "
       "replace it\n",
       [](const TempDir& dir) {
         // The 15 characters are the start of the digests' first line; a WAD written over the file
         // would begin with its signature instead.
         EXPECT_EQ(ReadFileText(dir / "D/originals/pictures.sum").compare(0, 15, "# zarn digests "), 0);
         EXPECT_FALSE(FileExists(dir / "D/originals/pictures.sum.zarn-part"));
       }},
      {"put on a WAD with another name",
       [](const TempDir& dir) {
         // Both names lead to the same file at first. A write in place would change other.wad too,
         // so its old bytes show that w.wad was replaced by a new file.
         ASSERT_EQ(link((dir / "w.wad").c_str(), (dir / "other.wad").c_str()), 0);
         WriteFileText(dir / "new.lmp", "new");
       },
       {"put", "w.wad", "NEW", "new.lmp"}, "", 0,
       "zarn: put: w.wad has other names (hard links): only this name gets the change; the others keep "
       "the WAD as it was\n",
       [](const TempDir& dir) {
         EXPECT_EQ(ReadFileBytes(dir / "other.wad"), BuildWad(SmallWad()));
         EXPECT_EQ(ReadWadEntries(ReadFileBytes(dir / "w.wad")).size(), 5u);
       }},
      {"rm on a WAD with another name",
       [](const TempDir& dir) { ASSERT_EQ(link((dir / "w.wad").c_str(), (dir / "other.wad").c_str()), 0); },
       {"rm", "w.wad", "INFO"}, "", 0,
       "zarn: rm: w.wad has other names (hard links): only this name gets the change; the others keep "
       "the WAD as it was\n",
       [](const TempDir& dir) {
         EXPECT_EQ(ReadFileBytes(dir / "other.wad"), BuildWad(SmallWad()));
         EXPECT_EQ(ReadWadEntries(ReadFileBytes(dir / "w.wad")).size(), 3u);
       }},
      {"put on a WAD of one name says nothing more", [](const TempDir& dir) { WriteFileText(dir / "new.lmp", "new"); },
       {"put", "w.wad", "NEW", "new.lmp"}, "", 0, "", 0},
      {"list onto a full disk", 0, {"list", "w.wad"}, "/dev/full", 1,
       "zarn: cannot write to standard output: the disk is full\n", WadUntouched},
      {"break onto a full disk", 0, {"break", "w.wad"}, "/dev/full", 1,
       "zarn: cannot write to standard output: the disk is full\n", 0},
      {"--version onto a full disk", 0, {"--version"}, "/dev/full", 1,
       "zarn: cannot write to standard output: the disk is full\n", 0},
      {"diff onto a full disk: its trouble status", 0, {"diff", "w.wad", "w.wad"}, "/dev/full", 2,
       "zarn: cannot write to standard output: the disk is full\n", 0},
      {"rm onto a full disk: the WAD is changed, the line is lost", 0, {"rm", "w.wad", "INFO"}, "/dev/full", 1,
       "zarn: cannot write to standard output: the disk is full\n",
       [](const TempDir& dir) { EXPECT_EQ(ReadWadEntries(ReadFileBytes(dir / "w.wad")).size(), 3u); }},
      {"manifest of format 0",
       [](const TempDir& dir) { SetManifestLine(dir, 1, "# zarn manifest 0: one line per lump, in WAD order"); },
       {"build", "D", "o.wad"}, "", 1,
       "zarn: build: D/manifest.txt line 1: the manifest is of format 0, which no release of zarn writes; "
       "this release reads formats 1 to 3\n",
       NoOut},
      {"manifest of format -3",
       [](const TempDir& dir) { SetManifestLine(dir, 1, "# zarn manifest -3: one line per lump, in WAD order"); },
       {"build", "D", "o.wad"}, "", 1,
       "zarn: build: D/manifest.txt line 1: the manifest is of format -3, which no release of zarn writes; "
       "this release reads formats 1 to 3\n",
       NoOut},
      {"signature of 3 bytes", [](const TempDir& dir) { SetManifestLine(dir, 2, "#= signature IWA"); },
       {"build", "D", "o.wad"}, "", 1,
       "zarn: build: D/manifest.txt line 2: 'IWA' is no signature (4 bytes, written as a lump name is, "
       "such as IWAD or PWAD)\n",
       NoOut},
      {"signature of 4 bytes, the last a NUL",
       [](const TempDir& dir) { SetManifestLine(dir, 2, "#= signature \"IWA\\x00\""); },
       {"build", "D", "o.wad"}, "", 0, "",
       [](const TempDir& dir) {
         Bytes wad = ReadFileBytes(dir / "o.wad");
         ASSERT_GE(wad.size(), 4u);
         // The length 4 is needed: without it the string would end at the NUL and hold only 3
         // characters.
         EXPECT_EQ(std::string(wad.begin(), wad.begin() + 4), std::string("IWA\0", 4));
       }},
      {"build: offsets of 6 bytes",
       [](const TempDir& dir) { EditPicture(dir, "D/S/SPR1.png", "grAb", Bytes(6, 0)); },
       {"build", "D", "o.wad"}, "", 1,
       std::string("zarn: build: D/manifest.txt line 6: S/SPR1.png: ") + kDamagedGrab6 + "\n", NoOut},
      {"put: offsets of 6 bytes", [](const TempDir& dir) { EditPicture(dir, "spr.png", "grAb", Bytes(6, 0)); },
       {"put", "w.wad", "S/SPR1", "spr.png"}, "", 1,
       std::string("zarn: put: spr.png: ") + kDamagedGrab6 + "\n", WadUntouched},
      {"build: offsets given twice, differing",
       [](const TempDir& dir) { EditPicture(dir, "D/S/SPR1.png", "grAb", Offsets(2, 5), Offsets(3, 5)); },
       {"build", "D", "o.wad"}, "", 1,
       std::string("zarn: build: D/manifest.txt line 6: S/SPR1.png: ") + kDamagedGrabTwice + "\n", NoOut},
      {"put: offsets given twice, differing",
       [](const TempDir& dir) { EditPicture(dir, "spr.png", "grAb", Offsets(2, 5), Offsets(3, 5)); },
       {"put", "w.wad", "S/SPR1", "spr.png"}, "", 1,
       std::string("zarn: put: spr.png: ") + kDamagedGrabTwice + "\n", WadUntouched},
      {"put: offsets given twice, the same: the lump as it was",
       [](const TempDir& dir) { EditPicture(dir, "spr.png", "grAb", Offsets(2, 5), Offsets(2, 5)); },
       {"put", "w.wad", "S/SPR1", "spr.png"}, "", 0, "",
       [](const TempDir& dir) {
         Bytes wad = ReadFileBytes(dir / "w.wad");
         // The put replaces the sprite where it stood, so it is still entry 1, behind S_START.
         EXPECT_EQ(LumpBytes(wad, ReadWadEntries(wad)[1]), SmallWad()[1].data);
       }},
      {"build: a colour table of no entry",
       [](const TempDir& dir) { EditPicture(dir, "D/S/SPR1.png", "PLTE", Bytes()); },
       {"build", "D", "o.wad"}, "", 1,
       std::string("zarn: build: D/manifest.txt line 6: S/SPR1.png: ") + kDamagedTable0 + "\n", NoOut},
      {"put: a colour table of no entry", [](const TempDir& dir) { EditPicture(dir, "spr.png", "PLTE", Bytes()); },
       {"put", "w.wad", "S/SPR1", "spr.png"}, "", 1,
       std::string("zarn: put: spr.png: ") + kDamagedTable0 + "\n", WadUntouched},
      {"put: a colour table of 257 entries", [&table257](const TempDir& dir) { EditPicture(dir, "spr.png", "PLTE", table257); },
       {"put", "w.wad", "S/SPR1", "spr.png"}, "", 1,
       std::string("zarn: put: spr.png: ") + kDamagedTable257 + "\n", WadUntouched},
      {"a count of one: a palette PNG of 1 colour",
       [](const TempDir& dir) { WriteFileBytes(dir / "one.png", WithChunk(ReadFileBytes(dir / "spr.png"), "PLTE", Bytes(3, 0))); },
       {"get", "--palette", "one.png", "w.wad", "INFO", "o.lmp"}, "", 1,
       "zarn: get: one.png: a PNG picture whose colour table has 1 colour, not 256\n",
       [](const TempDir& dir) { EXPECT_FALSE(FileExists(dir / "o.lmp")); }},
      {"a count of one: a palette file of 1 byte", [](const TempDir& dir) { WriteFileText(dir / "one.pal", "x"); },
       {"get", "--palette", "one.pal", "w.wad", "INFO", "o.lmp"}, "", 1,
       "zarn: get: one.pal: not a palette: 1 byte, neither a multiple of 768 bytes of red, green and "
       "blue nor a PCX or PNG picture with 256 colours\n",
       [](const TempDir& dir) { EXPECT_FALSE(FileExists(dir / "o.lmp")); }},
      {"a count of one: a WAD whose directory of 1 entry lies outside it",
       [](const TempDir& dir) {
         Bytes wad = BuildWad({{"INFO", Text("x")}});
         // The file is 12 bytes of header, 1 of lump and 16 of directory, 29 in all. Byte 8 is the
         // lowest of the directory's offset, which becomes 127.
         wad[8] = 0x7F;  // infotableofs far past the end
         WriteFileBytes(dir / "w.wad", wad);
       },
       {"rm", "w.wad", "INFO"}, "", 1,
       "zarn: rm: w.wad: the header's directory of 1 entry at offset 127 lies outside the file of 29 bytes\n", 0},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew in each round, so no case sees what another left on the disk.
    TempDir dir;
    MakeFolder(dir);
    if (c.setup) c.setup(dir);
    ZarnRun run;
    run.cwd = dir.path();
    run.args = c.args;
    // Every write to /dev/full fails as on a full disk, though opening it works.
    run.stdoutpath = c.stdoutpath;
    ZarnResult r = RunZarn(run);
    EXPECT_EQ(r.status, c.status) << r.err;
    // Compared whole, so an empty err also asserts that a run that succeeds says nothing there.
    EXPECT_EQ(r.err, c.err);
    if (c.disk) c.disk(dir);
  }
}

}  // namespace
