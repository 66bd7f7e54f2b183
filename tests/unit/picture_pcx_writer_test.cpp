// The PCX writer: header, run-length rows, palette, and the low-level writes
// with their failure lines.
#include <sys/stat.h>

#include "platform/fileio.h"
#include "formats/pcx.h"
#include "picture_testutil.h"

class PcxWriter : public PictureTest {
 protected:
  // The encoded rows of picture as WritePcx writes them.
  Bytes Encoded(const Bytes& picture, int width, int height) {
    std::string path = dir / "p.pcx";
    EXPECT_EQ(WritePcx(path.c_str(), picture.data(), width, height, GamePalette()), 1);
    Bytes file = ReadFileBytes(path);
    EXPECT_GE(file.size(), 897u);
    return Bytes(file.begin() + 128, file.end() - 769);
  }
};

struct PcxRowCase {
  const char* name;
  Bytes row;
  Bytes encoded;
};

// A count byte is 0xC0 plus a length of at most 63, so 64 equal pixels become 0xFF 0x10 and a
// leftover single. A single below 0xC0 stands as itself; from 0xC0 up it would read as a count, so
// it needs 0xC1 in front.
TEST_F(PcxWriter, RunLengthRule) {
  const PcxRowCase cases[] = {
      {"64 equal", Bytes(64, 0x10), {0xFF, 0x10, 0x10}},
      {"63 equal", Bytes(63, 0x10), {0xFF, 0x10}},
      {"126 equal", Bytes(126, 0x10), {0xFF, 0x10, 0xFF, 0x10}},
      {"65 equal", Bytes(65, 0x10), {0xFF, 0x10, 0xC2, 0x10}},
      {"lone C5", {0xC5}, {0xC1, 0xC5}},
      {"lone BF", {0xBF}, {0xBF}},
      {"lone C0", {0xC0}, {0xC1, 0xC0}},
      {"mixed", {7, 7, 0xC0, 3, 3, 3}, {0xC2, 0x07, 0xC1, 0xC0, 0xC3, 0x03}},
      {"64 of E0", Bytes(64, 0xE0), {0xFF, 0xE0, 0xC1, 0xE0}},
  };
  for (const PcxRowCase& c : cases) {
    EXPECT_EQ(Encoded(c.row, (int)c.row.size(), 1), c.encoded) << c.name;
  }
}

TEST_F(PcxWriter, RunsStopAtTheEndOfARow) {
  // Four equal pixels in two rows must give two runs of 2; a run carried across the row end would
  // give 0xC4 0x04.
  EXPECT_EQ(Encoded(Bytes(4, 4), 2, 2), (Bytes{0xC2, 0x04, 0xC2, 0x04}));
}

TEST_F(PcxWriter, WorstCaseIsTwoBytesAPixel) {
  // Every pixel 0xC0 or above and unlike its left neighbour.
  Bytes picture;
  for (int i = 0; i < 40 * 30; i++) picture.push_back((unsigned char)(0xC0 + (i % 2)));
  Bytes encoded = Encoded(picture, 40, 30);
  ASSERT_EQ(encoded.size(), 2u * 40 * 30);
  for (size_t i = 0; i < picture.size(); i++) {
    ASSERT_EQ(encoded[2 * i], 0xC1);
    ASSERT_EQ(encoded[2 * i + 1], picture[i]);
  }
}

TEST_F(PcxWriter, OnePixelFileIs898Bytes) {
  std::string path = dir / "one.pcx";
  unsigned char pixel = 5;
  ASSERT_EQ(WritePcx(path.c_str(), &pixel, 1, 1, GamePalette()), 1);
  Bytes file = ReadFileBytes(path);
  ASSERT_EQ(file.size(), 898u);
  Bytes header = {10, 5, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0};
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 16), header);
  const unsigned char colours[48] = {0,  2,  3,  63, 65, 66, 48, 50, 51, 44, 46, 47,
                                     40, 42, 43, 37, 39, 40, 34, 36, 37, 31, 33, 34,
                                     29, 31, 32, 26, 28, 29, 23, 25, 26, 20, 22, 23,
                                     18, 20, 21, 15, 17, 18, 12, 14, 15, 9,  11, 12};
  EXPECT_EQ(Bytes(file.begin() + 16, file.begin() + 64), Bytes(colours, colours + 48));
  EXPECT_EQ(file[64], 0);
  EXPECT_EQ(file[65], 1);
  EXPECT_EQ(Get16(file, 66), 1u);
  EXPECT_EQ(Bytes(file.begin() + 68, file.begin() + 128), Bytes(60, 0));
  EXPECT_EQ(file[128], 0x05);
  EXPECT_EQ(file[129], 0x0C);
  EXPECT_EQ(Bytes(file.begin() + 130, file.end()), Bytes(kGamePaletteData, kGamePaletteData + 768));
  EXPECT_EQ(HeadlessLogLines(), Lines{});
}

TEST_F(PcxWriter, OddWidthKeepsItsBytesPerLine) {
  std::string path = dir / "odd.pcx";
  Bytes picture = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(WritePcx(path.c_str(), picture.data(), 3, 2, GamePalette()), 1);
  Bytes file = ReadFileBytes(path);
  EXPECT_EQ(Get16(file, 8), 2u);
  EXPECT_EQ(Get16(file, 10), 1u);
  EXPECT_EQ(Get16(file, 12), 3u);
  EXPECT_EQ(Get16(file, 14), 2u);
  EXPECT_EQ(Get16(file, 66), 3u);
  EXPECT_EQ(Bytes(file.begin() + 128, file.end() - 769), picture);
}

// The old file stays until the new one is whole; the new one takes the old
// one's mode, or the usual mode of a new file.
TEST_F(PcxWriter, SafeOpenWriteKeepsTheOldFileUntilTheNewOneIsWhole) {
  std::string path = dir / "out.bin";
  WriteFileText(path, "old contents");
  // 0640 differs from the 0644 expected of a new file below, so the later check can tell a copied
  // mode from a default one.
  chmod(path.c_str(), 0640);
  OutputFile out;
  ASSERT_TRUE(SafeOpenWrite(path.c_str(), 0, &out));
  ASSERT_TRUE(WriteChunked(&out, (const unsigned char*)"new", 3));
  EXPECT_EQ(ReadFileText(path), "old contents");
  ASSERT_TRUE(SafeCloseWrite(&out, 1));
  EXPECT_EQ(ReadFileText(path), "new");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::string fresh = dir / "fresh.bin";
  // The mode of a new file depends on the umask, so it is fixed here: 0666 without 022 is 0644.
  mode_t umasked = umask(022);
  ASSERT_TRUE(SafeOpenWrite(fresh.c_str(), 0, &out));
  ASSERT_TRUE(SafeCloseWrite(&out, 1));
  umask(umasked);
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(HeadlessLogLines(), Lines{});
}

TEST_F(PcxWriter, WriteChunkedUsesPiecesOf32768) {
  Bytes data(70000);
  for (size_t i = 0; i < data.size(); i++) data[i] = (unsigned char)(i * 7);
  struct Case {
    long long budget;
    size_t lines;
    size_t ondisk;  // under the temporary name, before the close
  };
  // A budget one short of a piece spoils that piece and every later one; a
  // budget of exactly one piece spoils only the later ones.
  const Case cases[] = {{-1, 0, 70000}, {32768, 2, 32768}, {32767, 3, 32767},
                        {65536, 1, 65536}, {0, 3, 0}};
  for (const Case& c : cases) {
    HeadlessReset();
    std::string path = dir / "chunks.bin";
    WriteFileText(path, "old");
    OutputFile out;
    ASSERT_TRUE(SafeOpenWrite(path.c_str(), 0, &out));
    FileIoFailWritesAfter(c.budget);
    EXPECT_EQ(WriteChunked(&out, data.data(), data.size()), c.lines == 0 ? 1 : 0);
    // The limit is lifted before the close, so the result there depends on the flag passed to it:
    // 1 puts the new file in place, 0 drops it and keeps the old one.
    FileIoFailWritesAfter(-1);
    Bytes file = ReadFileBytes(out.temppath);
    ASSERT_EQ(file.size(), c.ondisk) << c.budget;
    EXPECT_TRUE(std::equal(file.begin(), file.end(), data.begin()));
    EXPECT_EQ(SafeCloseWrite(&out, c.lines == 0), c.lines == 0 ? 1 : 0);
    EXPECT_EQ(HeadlessLogLines(), Lines(c.lines, "File write failure!")) << c.budget;
    EXPECT_EQ(ReadFileText(path), c.lines == 0 ? std::string(data.begin(), data.end()) : "old") << c.budget;
    EXPECT_FALSE(FileExists(out.temppath));
  }
}

TEST_F(PcxWriter, ZeroLengthMakesNoWriteCall) {
  // A write call while every write fails would log a failure.
  std::string path = dir / "empty.bin";
  OutputFile out;
  ASSERT_TRUE(SafeOpenWrite(path.c_str(), 0, &out));
  // The budget of 0 also covers the close, which must succeed without writing any data.
  FileIoFailWritesAfter(0);
  EXPECT_EQ(WriteChunked(&out, 0, 0), 1);
  EXPECT_EQ(SafeCloseWrite(&out, 1), 1);
  EXPECT_EQ(HeadlessLogLines(), Lines{});
  EXPECT_EQ(ReadFileBytes(path).size(), 0u);
}

TEST_F(PcxWriter, UncreatableFileLogsEveryFailedWrite) {
  std::string path = dir / "no-such-folder/x.pcx";
  Bytes picture(64 * 64, 9);
  EXPECT_EQ(WritePcx(path.c_str(), picture.data(), 64, 64, GamePalette()), 0);
  EXPECT_EQ(HeadlessLogLines(),
            (Lines{"Error SafeOpenWrite!", "File write failure!", "File write failure!",
                   "File write failure!", "File write failure!", "File write failure!"}));
  EXPECT_FALSE(FileExists(path));
}

TEST_F(PcxWriter, ShortWriteIsLoggedAndWritingGoesOn) {
  std::string path = dir / "short.pcx";
  Bytes picture(10, 3);
  // The 68 header bytes go through, the 60 zero bytes do not, and nothing
  // after them.
  WriteFileText(path, "the old picture");
  FileIoFailWritesAfter(68);
  EXPECT_EQ(WritePcx(path.c_str(), picture.data(), 10, 1, GamePalette()), 0);
  EXPECT_EQ(HeadlessLogLines(), Lines(4, "File write failure!"));
  EXPECT_EQ(ReadFileText(path), "the old picture");
  EXPECT_FALSE(FileExists(path + ".zarn-part"));
}

TEST_F(PcxWriter, LargeEncodingIsWrittenInPieces) {
  // 300 x 399 pixels of alternating high values encode into 239400 bytes:
  // eight pieces, of which a budget ending inside the third spoils six.
  Bytes picture(300 * 399);
  for (size_t i = 0; i < picture.size(); i++) picture[i] = (unsigned char)(0xC0 + (i & 1));
  std::string path = dir / "big.pcx";
  FileIoFailWritesAfter(128 + 2 * 32768 + 5);
  EXPECT_EQ(WritePcx(path.c_str(), picture.data(), 300, 399, GamePalette()), 0);
  EXPECT_EQ(HeadlessLogLines(), Lines(8, "File write failure!"));
  EXPECT_FALSE(FileExists(path));
  EXPECT_FALSE(FileExists(path + ".zarn-part"));
}
