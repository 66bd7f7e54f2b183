// The lump viewer's portable half: listing a WAD's directory, loading lumps
// that may not be right, the wall and sprite decisions, and which colour
// lands on which screen pixel of the drawing surface.
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fileio.h"
#include "platform/headless.h"
#include "platform/shell.h"
#include "testutil.h"
#include "commands/lump_view.h"

namespace {

// Builds sprites, walls and WADs byte by byte, passes them to the viewer's directory reader, lump
// loader and decision code, and compares the outcome with values worked out here. Bytes reach the
// decision by two paths: InMemory wraps a vector directly, while OpenWad writes a file and goes
// through its descriptor, where Read has to fill the entries before Decide can use one. A decision
// that succeeds yields a ViewPicture, which the drawing tests then paint through a recording
// callback or into an RGB buffer. Pictures are released with FreeViewPicture, lumps loaded from a
// file with FreeViewLump.
typedef std::vector<std::string> Lines;

// A WAD of the given header values with the entries right behind the
// header, wherever infotableofs points.
Bytes RawWad(int32_t numlumps, int32_t infotableofs, const std::vector<RawEntry>& entries) {
  return Concat({WadHeaderBytes(numlumps, infotableofs), WadDirectoryBytes(entries)});
}

// A sprite lump: header, offset table, then the given column data; each
// column's offset is where its bytes start (columns given once per column).
Bytes BuildSprite(int width, int height, const std::vector<Bytes>& columns) {
  return SpriteLump(7, width, height, 3, 4, columns);  // origsize: carried, never decoded
}

// A sprite whose header says width x height and whose every column offset
// is 0: byte 0 (origsize's low byte) holds 0xFF, so every column is empty and
// passes the offset check whenever width x height is at least 1.
Bytes EmptyColumnsSprite(int width, int height) {
  Bytes lump;
  Put16(lump, 0xFF);
  // The mask keeps a negative size as its 16-bit pattern, so -1 is stored as 0xFFFF and has to be
  // read back as signed.
  Put16(lump, (unsigned)(width & 0xFFFF));
  Put16(lump, (unsigned)(height & 0xFFFF));
  Put16(lump, 0);
  Put16(lump, 0);
  // A width of 0 or less writes no table at all, which leaves a lump of just the 10 header bytes.
  for (int x = 0; x < width; x++) Put16(lump, 0);
  return lump;
}

// 8 x 8: column x holds one post of one pixel at row x, index 40 + x.
Bytes DiagonalSprite() {
  std::vector<Bytes> columns;
  // A post is its row, its pixel count and its pixels; 0xFF ends the column. Each column is
  // therefore 4 bytes, which keeps all eight offsets below 8 x 8 = 64, the limit DecideLumpView
  // sets.
  for (int x = 0; x < 8; x++) columns.push_back({(unsigned char)x, 1, (unsigned char)(40 + x), 0xFF});
  return BuildSprite(8, 8, columns);
}

// EXPECT rather than ASSERT, because a gtest ASSERT can't be used in a function that returns a
// value. A null palette is thus reported but still handed to the caller.
const unsigned char* Palette() {
  const unsigned char* palette = GamePalette();
  EXPECT_NE(palette, nullptr);
  return palette;
}

// The lump borrows the vector's storage, so the vector must outlive it and must not be resized
// meanwhile, and the lump must not go to FreeViewLump. Length (bytes held) and size (bytes
// claimed) are equal here; they differ when LoadLumpForView cuts a lump short.
ViewLump InMemory(Bytes& bytes) {
  ViewLump lump = {bytes.empty() ? 0 : bytes.data(), bytes.size(), (long long)bytes.size()};
  return lump;
}

// A WAD on disk, opened for update as the viewer opens it, with its lists.
class OpenWad {
 public:
  // The file is written and closed before it is opened. The name is fixed, so a second OpenWad in
  // the same folder would overwrite the first one's file. Declare the TempDir before the OpenWad:
  // destruction then closes the descriptor before the folder is removed.
  OpenWad(const TempDir& dir, const Bytes& bytes) : path_(dir / "test.wad") {
    WriteFileBytes(path_, bytes);
    fd_ = LowOpenUpdate(path_.c_str());
    sizes_ = CreateStringList();
    offsets_ = CreateStringList();
    names_ = CreateStringList();
  }
  ~OpenWad() {
    DestroyStringList(names_);
    DestroyStringList(offsets_);
    DestroyStringList(sizes_);
    LowClose(fd_);
  }
  // Fills the three lists and entries_ in one pass; the list accessors and Decide show nothing
  // useful before it has run.
  int Read() { return ReadWadDirectory(fd_, sizes_, offsets_, names_, &entries_); }
  // at() throws for an index outside the entries, which includes every index before a successful
  // Read.
  int Decide(int index, ViewPicture* out) { return DecideListedLump(fd_, &entries_.at((size_t)index), out); }
  Lines Items(StringList* list) const {
    Lines items;
    // Ample for what the lists hold: names of at most 8 characters and 32-bit decimals of at most
    // 11.
    char buf[64];
    for (int i = 0; i < StringListCount(list); i++) {
      StringListGet(list, i, buf, sizeof(buf));
      items.push_back(buf);
    }
    return items;
  }
  Lines Names() const { return Items(names_); }
  Lines Sizes() const { return Items(sizes_); }
  Lines Offsets() const { return Items(offsets_); }
  int fd() const { return fd_; }

 private:
  std::string path_;
  int fd_;
  StringList* sizes_;
  StringList* offsets_;
  StringList* names_;
  // The entries as read, in the same order as the lists, so one index serves both.
  std::vector<WadEntry> entries_;
};

// Every setpixel call of a drawing, in order.
struct PixelCall {
  int x, y;
  unsigned long colour;
};
// The context is the vector to append to; a pointer to any other type would be undefined
// behaviour.
void RecordPixel(void* context, int x, int y, unsigned long colour) {
  static_cast<std::vector<PixelCall>*>(context)->push_back({x, y, colour});
}

// The screen as the drawing leaves it, worked out without replaying the
// drawing: every screen pixel of the covered area shows the picture pixel
// whose 2 x 2 square it lies in, the last column and row taking the 2 extra.
std::vector<unsigned char> ExpectedScreen(const ViewPicture& pic, const unsigned char* palette) {
  // Each pixel is drawn as a 4 x 4 block, 2 apart from the next, so a picture 8 wide covers 2 * 8
  // + 2 = 18 screen pixels.
  int w = 2 * pic.width + 2, h = 2 * pic.height + 2;
  std::vector<unsigned char> rgb((size_t)w * h * 3);
  for (int sy = 0; sy < h; sy++) {
    for (int sx = 0; sx < w; sx++) {
      // The clamp gives the extra two to the last pixel: at width 8, sx 16 and 17 halve to 8 and
      // become 7, so column 7 shows at sx 14 to 17.
      int x = std::min(sx / 2, pic.width - 1), y = std::min(sy / 2, pic.height - 1);
      const unsigned char* entry = palette + 3 * pic.pixels[(size_t)y * pic.width + x];
      memcpy(&rgb[3 * ((size_t)sy * w + sx)], entry, 3);
    }
  }
  return rgb;
}

std::vector<unsigned char> Render(const ViewPicture& pic, int* w, int* h) {
  ViewCoveredSize(&pic, w, h);
  // Prefilled with 0xEE so that a screen pixel the rendering skips keeps that value instead of
  // passing for black.
  std::vector<unsigned char> rgb((size_t)(*w) * (*h) * 3, 0xEE);
  EXPECT_EQ(1, RenderViewRgb(&pic, Palette(), rgb.data(), *w, *h));
  return rgb;
}

}  // namespace

// ---- The directory ---------------------------------------------------------

TEST(ReadWadDirectory, ListsEveryEntryInDirectoryOrderWithExactNames) {
  HeadlessReset();
  TempDir dir;
  Bytes a = {1, 2, 3, 4, 5}, b, c = {9, 9, 9};
  // The explicit length 8 keeps the bytes after the NUL in the name field; the listed name must
  // still stop at the NUL and read "AB".
  Bytes wad = BuildWad({{"WALL8CHR", a}, {std::string("AB\0xyzuv", 8), b}, {"", c}, {"wall8chr", a}});
  OpenWad open(dir, wad);
  EXPECT_EQ(1, open.Read());
  EXPECT_EQ(open.Names(), (Lines{"WALL8CHR", "AB", "", "wall8chr"}));
  EXPECT_EQ(open.Sizes(), (Lines{"5", "0", "3", "5"}));
  // Lump data begins behind the 12-byte header: 12, then 12 + 5 = 17, then 17 + 3 = 20. The empty
  // lump has filepos 0 and takes no room.
  EXPECT_EQ(open.Offsets(), (Lines{"12", "0", "17", "20"}));
  EXPECT_TRUE(HeadlessLogLines().empty());
}

TEST(ReadWadDirectory, AnyIdentificationIsListedAlike) {
  const char* ids[] = {"IWAD", "PWAD", "\0\0\0\0", "zarn", "\xFF\xFE\x01\x02"};
  for (const char* id : ids) {
    HeadlessReset();
    TempDir dir;
    // The second lump is 4096 bytes so that the decision below is a wall, showing that the
    // identification affects neither listing nor loading.
    OpenWad open(dir, BuildWad({{"ONE", Bytes{1, 2}}, {"TWO", Bytes(4096, 7)}}, id));
    EXPECT_EQ(1, open.Read());
    EXPECT_EQ(open.Names(), (Lines{"ONE", "TWO"}));
    EXPECT_EQ(open.Sizes(), (Lines{"2", "4096"}));
    ViewPicture pic;
    EXPECT_EQ(1, open.Decide(1, &pic));
    EXPECT_EQ(VIEW_WALL, pic.result);
    FreeViewPicture(&pic);
  }
}

TEST(ReadWadDirectory, EntryValuesAreListedAsSignedDecimalWhateverTheyHold) {
  HeadlessReset();
  TempDir dir;
  // Each entry is filepos, size, name. None of these ranges fits the file, yet Read accepts them:
  // it judges the directory's own place, and a bad entry is turned down later, when it is decided.
  std::vector<RawEntry> entries = {{-5, 10, "NEGPOS"}, {12, -1, "NEGSIZE"}, {2147483647, 2147483647, "HUGE"}};
  OpenWad open(dir, RawWad(3, 12, entries));
  EXPECT_EQ(1, open.Read());
  EXPECT_EQ(open.Sizes(), (Lines{"10", "-1", "2147483647"}));
  EXPECT_EQ(open.Offsets(), (Lines{"-5", "12", "2147483647"}));
}

TEST(ReadWadDirectory, AnEmptyOrMadePartWayWadListsNothing) {
  // A file of no bytes counts as an empty WAD, as does a header with zero lumps wherever its
  // directory offset points. A header that is begun but cut short is damaged instead, as the next
  // test has it.
  const Bytes wads[] = {Bytes{}, RawWad(0, 0, {}), RawWad(0, 12, {})};
  for (const Bytes& wad : wads) {
    HeadlessReset();
    TempDir dir;
    OpenWad open(dir, wad);
    EXPECT_EQ(1, open.Read());
    EXPECT_TRUE(open.Names().empty());
    EXPECT_TRUE(HeadlessLogLines().empty());
  }
}

TEST(ReadWadDirectory, ADamagedWadIsLoggedAndListsNothing) {
  std::vector<RawEntry> one = {{12, 0, "A"}};
  struct Case {
    const char* what;
    Bytes wad;
  } cases[] = {
      {"negative numlumps", RawWad(-1, 12, one)},
      {"negative infotableofs", RawWad(1, -16, one)},
      {"directory one byte past the end", RawWad(2, 12, {{0, 0, "A"}, {0, 0, "B"}})},
      {"directory beginning past the end", RawWad(1, 1000, one)},
      {"huge numlumps", RawWad(0x7FFFFFFF, 12, one)},
      {"header cut short", Bytes{'I', 'W', 'A', 'D', 5, 0}},
  };
  // The header and two entries take 12 + 2 * 16 = 44 bytes; dropping one leaves 43, so the
  // directory ends exactly one byte outside the file.
  cases[2].wad.pop_back();
  for (const Case& c : cases) {
    // Reset for each case, since the log is compared as a whole below and must hold this case's
    // single line.
    HeadlessReset();
    TempDir dir;
    OpenWad open(dir, c.wad);
    // Timed for the huge numlumps: the reader has to reject the count against the file's size
    // rather than work through two thousand million entries.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, open.Read()) << c.what;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0) << c.what;  // a stall would take minutes
    EXPECT_EQ(HeadlessLogLines(), (Lines{"ZARN WAD file is damaged!"})) << c.what;
    EXPECT_TRUE(open.Names().empty()) << c.what;
    EXPECT_TRUE(open.Sizes().empty()) << c.what;
    EXPECT_TRUE(open.Offsets().empty()) << c.what;
  }
}

// ---- Walls -------------------------------------------------------------------

TEST(DecideLumpView, A4096ByteLumpIsAWallEvenWhenItReadsAsASprite) {
  // Its first bytes make a 1 x 1 sprite that passes every check.
  Bytes lump = EmptyColumnsSprite(1, 200);
  lump.resize(4096);
  // Stops at 16 to leave the header and the column offset in bytes 0 to 11 as they are, so the
  // lump still reads as a sprite.
  for (size_t k = lump.size() - 1; k >= 16; k--) lump[k] = (unsigned char)(k * 7);
  // Byte 1 is the high byte of origsize. The column offset is 0 and byte 0 still holds 0xFF, so
  // changing it doesn't spoil the sprite reading, while it gives the second wall pixel a value to
  // look for below.
  lump[1] = 99;
  ViewLump in = InMemory(lump);
  ViewPicture pic;
  ASSERT_EQ(1, DecideLumpView(&in, &pic));
  EXPECT_EQ(VIEW_WALL, pic.result);
  EXPECT_EQ(64, pic.width);
  EXPECT_EQ(64, pic.height);
  // A wall lump is stored column by column, the picture row by row. Byte 70 is column 70 / 64 = 1,
  // row 70 % 64 = 6, and so lands at 6 * 64 + 1 = 385.
  for (int k = 0; k < 4096; k++) ASSERT_EQ(lump[k], pic.pixels[(k % 64) * 64 + k / 64]) << k;

  // Byte 1 is column 0, row 1, the second pixel drawn; its block's corner is
  // at (130, 14).
  int x, y;
  ViewPixelAt(&pic, 1, &x, &y);
  EXPECT_EQ(0, x);
  EXPECT_EQ(1, y);
  std::vector<PixelCall> calls;
  DrawViewPicture(&pic, Palette(), RecordPixel, &calls);
  // Sixteen calls for each picture pixel, one for each cell of its 4 x 4 block, so the calls of
  // pixel n start at index 16 * n.
  ASSERT_EQ(4096u * 16, calls.size());
  EXPECT_EQ(130, calls[16].x);
  EXPECT_EQ(14, calls[16].y);
  EXPECT_EQ(ViewColour(Palette(), 99), calls[16].colour);
  // Walls go column by column: the 65th pixel drawn is column 1, row 0.
  EXPECT_EQ(132, calls[64 * 16].x);
  EXPECT_EQ(12, calls[64 * 16].y);
  FreeViewPicture(&pic);
}

TEST(DecideLumpView, LumpsOneByteOffAWallAreReadAsSprites) {
  // The size must be exactly 4096 to make a wall. The zeros added here lie behind the sprite's 12
  // bytes and don't alter its one empty column.
  for (size_t size : {4095u, 4097u}) {
    Bytes lump = EmptyColumnsSprite(1, 200);
    lump.resize(size);
    ViewLump in = InMemory(lump);
    ViewPicture pic;
    EXPECT_EQ(1, DecideLumpView(&in, &pic)) << size;
    EXPECT_EQ(VIEW_SPRITE, pic.result) << size;
    EXPECT_EQ(1, pic.width);
    EXPECT_EQ(200, pic.height);
    FreeViewPicture(&pic);
  }
}

// ---- Sprite checks -----------------------------------------------------------

TEST(DecideLumpView, SpriteChecksInTheirOrder) {
  // The pairs that break two rules fix the order: too wide comes before too high (321 x 201), too
  // high before too narrow (0 x 201), and the column offsets come last. With a height of 0 or
  // less, width x height is at most 0, so even offset 0 isn't below it and the column counts as
  // outside.
  struct Case {
    int width, height, result;
  } cases[] = {
      {320, 200, VIEW_SPRITE},       {1, 1, VIEW_SPRITE},
      {321, 200, VIEW_TOO_WIDE},     {320, 201, VIEW_TOO_HIGH},
      {321, 201, VIEW_TOO_WIDE},     {0, 201, VIEW_TOO_HIGH},
      {0, 5, VIEW_TOO_NARROW},       {-1, 5, VIEW_TOO_NARROW},
      {-32768, -32768, VIEW_TOO_NARROW}, {5, 0, VIEW_COLUMN_OUTSIDE},
      {5, -1, VIEW_COLUMN_OUTSIDE},  {320, -200, VIEW_COLUMN_OUTSIDE},
  };
  for (const Case& c : cases) {
    Bytes lump = EmptyColumnsSprite(c.width, c.height);
    ViewLump in = InMemory(lump);
    ViewPicture pic;
    EXPECT_EQ(c.result == VIEW_SPRITE ? 1 : 0, DecideLumpView(&in, &pic)) << c.width << "x" << c.height;
    EXPECT_EQ(c.result, pic.result) << c.width << "x" << c.height;
    // A refused lump leaves the pixels null, and freeing such a picture is still allowed, so the
    // loop needs no special case.
    EXPECT_EQ(c.result == VIEW_SPRITE, pic.pixels != 0);
    FreeViewPicture(&pic);
  }
}

TEST(DecideLumpView, ColumnOffsetsAreComparedWithThePictureNotTheLump) {
  // 4 x 4, first column right after the table at 18: 18 is not below 16.
  std::vector<Bytes> four(4, Bytes{0, 1, 50, 0xFF});
  // The table ends at 10 + 2 * 4 = 18, while the limit is 4 * 4 = 16 picture pixels, so the sprite
  // is refused although every column lies inside the lump.
  Bytes small = BuildSprite(4, 4, four);
  ASSERT_EQ(18u, Get16(small, 10));
  ViewLump in = InMemory(small);
  ViewPicture pic;
  EXPECT_EQ(0, DecideLumpView(&in, &pic));
  EXPECT_EQ(VIEW_COLUMN_OUTSIDE, pic.result);

  // 8 x 8, one post of one pixel a column: offsets 26, 30, ..., 54 < 64.
  Bytes eight = DiagonalSprite();
  for (int x = 0; x < 8; x++) ASSERT_EQ(26u + 4 * x, Get16(eight, 10 + 2 * x));
  in = InMemory(eight);
  // The picture can be reused without freeing, because the refusal above left it no pixels.
  ASSERT_EQ(1, DecideLumpView(&in, &pic));
  EXPECT_EQ(VIEW_SPRITE, pic.result);
  FreeViewPicture(&pic);

  // 64 x 64 without transparent pixels: columns of 67 bytes put column 60
  // at 4158, not below 4096.
  std::vector<Bytes> full;
  for (int x = 0; x < 64; x++) {
    Bytes col = {0, 64};
    col.insert(col.end(), 64, (unsigned char)(x + 2));
    col.push_back(0xFF);
    full.push_back(col);
  }
  Bytes solid = BuildSprite(64, 64, full);
  // The first column is at 10 + 2 * 64 = 138 and column 60 at 138 + 60 * 67 = 4158. Column 59, at
  // 4091, is the last one still below 4096.
  ASSERT_EQ(4158u, Get16(solid, 10 + 2 * 60));
  in = InMemory(solid);
  EXPECT_EQ(0, DecideLumpView(&in, &pic));
  EXPECT_EQ(VIEW_COLUMN_OUTSIDE, pic.result);
}

TEST(DecideLumpView, AnOffsetTableRunningPastTheLumpDrawsNothing) {
  Bytes lump = EmptyColumnsSprite(8, 8);
  // The seven entries left are all 0 and valid, so the refusal can come only from the table's
  // missing end.
  lump.resize(10 + 2 * 7);  // the eighth entry is missing
  ViewLump in = InMemory(lump);
  ViewPicture pic;
  EXPECT_EQ(0, DecideLumpView(&in, &pic));
  EXPECT_EQ(VIEW_COLUMN_OUTSIDE, pic.result);
}

TEST(DecideLumpView, UncoveredSpritePixelsAreBlackIndexZero) {
  Bytes lump = DiagonalSprite();
  ViewLump in = InMemory(lump);
  ViewPicture pic;
  ASSERT_EQ(1, DecideLumpView(&in, &pic));
  for (int y = 0; y < 8; y++) {
    for (int x = 0; x < 8; x++) {
      EXPECT_EQ(x == y ? 40 + x : 0, pic.pixels[y * 8 + x]) << x << "," << y;
    }
  }
  const unsigned char* palette = Palette();
  EXPECT_EQ(0u, ViewColour(palette, 0));  // black, as the palette has it
  int w, h;
  std::vector<unsigned char> rgb = Render(pic, &w, &h);
  // Screen pixel of picture pixel (1, 0), covered by no post.
  const unsigned char* p = &rgb[3 * (0 * w + 2)];
  EXPECT_EQ(0, p[0] | p[1] | p[2]);
  FreeViewPicture(&pic);
}

// ---- Screen geometry ---------------------------------------------------------

TEST(ViewGeometry, CoveredAreaIsTwiceThePictureAndTwoMore) {
  struct Case {
    Bytes lump;
    int w, h;
  } cases[] = {
      {Bytes(4096, 3), 130, 130},
      {EmptyColumnsSprite(320, 200), 642, 402},
      {EmptyColumnsSprite(1, 1), 4, 4},
      {EmptyColumnsSprite(3, 17), 8, 36},
  };
  for (Case& c : cases) {
    ViewLump in = InMemory(c.lump);
    ViewPicture pic;
    ASSERT_EQ(1, DecideLumpView(&in, &pic));
    int w, h;
    ViewCoveredSize(&pic, &w, &h);
    EXPECT_EQ(c.w, w);
    EXPECT_EQ(c.h, h);
    // Every call of the drawing lands inside that area.
    std::vector<PixelCall> calls;
    DrawViewPicture(&pic, Palette(), RecordPixel, &calls);
    EXPECT_EQ((size_t)ViewPixelCount(&pic) * 16, calls.size());
    // Starting values beyond any real coordinate, so the first call replaces all four.
    int minx = 1 << 30, miny = 1 << 30, maxx = -1, maxy = -1;
    for (const PixelCall& call : calls) {
      minx = std::min(minx, call.x), miny = std::min(miny, call.y);
      maxx = std::max(maxx, call.x), maxy = std::max(maxy, call.y);
    }
    // The drawing starts at (130, 12). A wall covers 130 x 130, so its last screen pixel is at
    // (259, 141).
    EXPECT_EQ(130, minx);
    EXPECT_EQ(12, miny);
    EXPECT_EQ(130 + c.w - 1, maxx);
    EXPECT_EQ(12 + c.h - 1, maxy);
    FreeViewPicture(&pic);
  }
  ViewPicture none = {VIEW_EMPTY_LUMP, 0, 0, 0, 0};
  // Set to -1 so that the zeros below prove the call writes both sizes even when there is no
  // picture.
  int w = -1, h = -1;
  ViewCoveredSize(&none, &w, &h);
  EXPECT_EQ(0, w);
  EXPECT_EQ(0, h);
}

TEST(ViewGeometry, EachPixelShowsAsATwoByTwoSquareTheLastRowAndColumnFour) {
  Bytes wall(4096);
  // Going down one row changes the index by 37, going right one column by 64 * 37 + 1 = 2369,
  // which is 65 modulo 256. Neighbours therefore differ both ways, and a shifted or transposed
  // picture doesn't match.
  for (int k = 0; k < 4096; k++) wall[k] = (unsigned char)((k * 37 + k / 64) & 0xFF);
  std::vector<Bytes> columns;
  for (int x = 0; x < 5; x++) {
    // Two posts leave gaps: rows 0 to 2 and rows 5 and 6 are painted, the others stay index 0. A
    // column takes 10 bytes.
    columns.push_back({0, 3, (unsigned char)(60 + x), (unsigned char)(70 + x), (unsigned char)(80 + x),
                       5, 2, (unsigned char)(90 + x), (unsigned char)(100 + x), 0xFF});
  }
  // The height of 20 is needed for the offsets: the last column is at 20 + 4 * 10 = 60, which is
  // below 5 * 20 = 100 but would fail with a height of 7.
  Bytes sprite = BuildSprite(5, 20, columns);
  for (Bytes* lump : {&wall, &sprite}) {
    ViewLump in = InMemory(*lump);
    ViewPicture pic;
    ASSERT_EQ(1, DecideLumpView(&in, &pic));
    int w, h;
    std::vector<unsigned char> rgb = Render(pic, &w, &h);
    EXPECT_EQ(ExpectedScreen(pic, Palette()), rgb);
    FreeViewPicture(&pic);
  }
}

TEST(ViewGeometry, ColoursAreRedGreenBlueInTheLowBytes) {
  unsigned char palette[768] = {0};
  palette[3 * 200 + 0] = 0x12;
  palette[3 * 200 + 1] = 0x34;
  palette[3 * 200 + 2] = 0x56;
  // Red goes in bits 0 to 7, green in 8 to 15, blue in 16 to 23, so 0x12, 0x34, 0x56 read
  // backwards in the hex value.
  EXPECT_EQ(0x563412ul, ViewColour(palette, 200));
}

TEST(ViewGeometry, RenderingClipsToTheImageAndRefusesNothingToDraw) {
  Bytes lump = DiagonalSprite();
  ViewLump in = InMemory(lump);
  ViewPicture pic;
  ASSERT_EQ(1, DecideLumpView(&in, &pic));
  // Much smaller than the 18 x 18 the picture covers, so writing must stop at the image's edges to
  // stay inside this buffer.
  std::vector<unsigned char> small(3 * 3 * 3, 0xEE);
  EXPECT_EQ(1, RenderViewRgb(&pic, Palette(), small.data(), 3, 3));
  std::vector<unsigned char> whole = ExpectedScreen(pic, Palette());
  for (int y = 0; y < 3; y++) {
    for (int x = 0; x < 3; x++) {
      // The rows have different strides: 3 pixels in the clipped image, 18 in the whole one. The
      // clipped image is the top left corner, not a scaled picture.
      EXPECT_EQ(0, memcmp(&small[3 * (y * 3 + x)], &whole[3 * (y * 18 + x)], 3));
    }
  }
  FreeViewPicture(&pic);
  ViewPicture none = {VIEW_TOO_WIDE, 0, 0, 0, 0};
  EXPECT_EQ(0, RenderViewRgb(&none, Palette(), small.data(), 3, 3));
}

// ---- DrawLump's decisions on listed entries ---------------------------------

TEST(DecideListedLump, AZeroSizeLumpLeavesTheRectangleEmpty) {
  HeadlessReset();
  TempDir dir;
  OpenWad open(dir, BuildWad({{"EMPTY", Bytes{}}, {"SPRITE", DiagonalSprite()}}));
  ASSERT_EQ(1, open.Read());
  ViewPicture pic;
  EXPECT_EQ(0, open.Decide(0, &pic));
  EXPECT_EQ(VIEW_EMPTY_LUMP, pic.result);
  EXPECT_EQ(0, ViewPixelCount(&pic));
  std::vector<PixelCall> calls;
  // Drawing is allowed for a picture without pixels and makes no calls.
  DrawViewPicture(&pic, Palette(), RecordPixel, &calls);
  EXPECT_TRUE(calls.empty());

  EXPECT_EQ(1, open.Decide(1, &pic));
  EXPECT_EQ(VIEW_SPRITE, pic.result);
  // Row 5, column 5 lies on the diagonal: 40 + 5.
  EXPECT_EQ(45, pic.pixels[5 * 8 + 5]);
  FreeViewPicture(&pic);
}

TEST(DecideListedLump, NegativeSizeOrFileposDrawsNothing) {
  HeadlessReset();
  TempDir dir;
  // The directory itself is sound, so Read succeeds and the negative values are met only when each
  // entry is decided. The lowest filepos is written as a subtraction because 2147483648 doesn't
  // fit an int.
  std::vector<RawEntry> entries = {{12, -4096, "NEGSIZE"}, {-1, 4096, "NEGPOS"},
                                   {-2147483647 - 1, 8, "MINPOS"}};
  OpenWad open(dir, RawWad(3, 12, entries));
  ASSERT_EQ(1, open.Read());
  for (int i = 0; i < 3; i++) {
    ViewPicture pic;
    EXPECT_EQ(0, open.Decide(i, &pic)) << i;
    EXPECT_EQ(VIEW_BAD_ENTRY, pic.result) << i;
    EXPECT_EQ(0, pic.pixels);
  }
}

TEST(DecideListedLump, BytesPastTheEndOfTheFileCountAsZero) {
  HeadlessReset();
  TempDir dir;
  // A wall of which the file holds only 100 bytes, a wall wholly past the
  // end, and the 8 x 8 sprite claiming far more bytes than the file holds.
  Bytes sprite = DiagonalSprite();
  Bytes data(100);
  for (int k = 0; k < 100; k++) data[k] = (unsigned char)(k + 1);
  // The sprite follows the 12-byte header and three 16-byte entries, at 60. It is 10 + 16 + 32 =
  // 58 bytes long, so the wall is at 118 and the file ends at 218.
  int64_t spriteat = 12 + 3 * 16, wallat = spriteat + (int64_t)sprite.size(), end = wallat + 100;
  std::vector<RawEntry> entries = {
      {wallat, 4096, "NNNNNNNN"}, {end + 5000, 4096, "NNNNNNNN"}, {spriteat, 0x7FFFFFFF, "NNNNNNNN"}};
  Bytes wad = Concat({WadHeaderBytes(3, 12), WadDirectoryBytes(entries), sprite, data});
  OpenWad open(dir, wad);
  ASSERT_EQ(1, open.Read());
  EXPECT_EQ(open.Sizes(), (Lines{"4096", "4096", "2147483647"}));

  ViewPicture pic;
  ASSERT_EQ(1, open.Decide(0, &pic));
  EXPECT_EQ(VIEW_WALL, pic.result);
  // The wall keeps its claimed 4096 bytes: the 100 in the file give 1 to 100 and the rest are
  // zeros.
  for (int k = 0; k < 4096; k++) ASSERT_EQ(k < 100 ? k + 1 : 0, pic.pixels[(k % 64) * 64 + k / 64]) << k;
  FreeViewPicture(&pic);

  ASSERT_EQ(1, open.Decide(1, &pic));
  for (int k = 0; k < 4096; k++) ASSERT_EQ(0, pic.pixels[k]) << k;
  FreeViewPicture(&pic);

  // This sprite's claimed range runs on into the wall's bytes. They don't show, because each
  // column ends at its own 0xFF, so the picture equals the one decoded from the sprite alone.
  ASSERT_EQ(1, open.Decide(2, &pic));
  EXPECT_EQ(VIEW_SPRITE, pic.result);
  ViewLump exact = InMemory(sprite);
  ViewPicture expected;
  ASSERT_EQ(1, DecideLumpView(&exact, &expected));
  EXPECT_EQ(0, memcmp(expected.pixels, pic.pixels, 64));
  FreeViewPicture(&expected);
  FreeViewPicture(&pic);
}

TEST(LoadLumpForView, NeverAllocatesMoreThanTheFileHoldsAndAShortTail) {
  TempDir dir;
  Bytes file(1000, 0x33);
  // Not a WAD at all: the loader works on the descriptor and a range, so Read isn't called.
  OpenWad open(dir, file);
  // The length is the smaller of the claimed size and the bytes the file holds from filepos plus
  // 4096. From 900 the file holds 100, so a claim of 2147483647 loads 4196 bytes while a claim of
  // 4096 loads all 4096.
  struct Case {
    long long filepos, size;
    size_t length;
    size_t held;
  } cases[] = {
      {0, 1000, 1000, 1000},           {900, 50, 50, 50},
      {900, 4096, 4096, 100},          {900, 2147483647LL, 100 + 4096, 100},
      {5000, 2147483647LL, 4096, 0},   {0, 2147483647LL, 1000 + 4096, 1000},
      {1000, 10, 10, 0},
  };
  for (const Case& c : cases) {
    ViewLump lump;
    ASSERT_EQ(1, LoadLumpForView(open.fd(), c.filepos, c.size, &lump)) << c.filepos << "+" << c.size;
    // The claimed size is kept even when fewer bytes are loaded.
    EXPECT_EQ(c.size, lump.size);
    EXPECT_EQ(c.length, lump.length) << c.filepos << "+" << c.size;
    for (size_t k = 0; k < lump.length; k++) {
      ASSERT_EQ(k < c.held ? 0x33 : 0, lump.bytes[k]) << c.filepos << "+" << c.size << " @" << k;
    }
    FreeViewLump(&lump);
  }
  ViewLump lump;
  EXPECT_EQ(0, LoadLumpForView(open.fd(), -1, 10, &lump));
  EXPECT_EQ(0, lump.bytes);
  EXPECT_EQ(0, LoadLumpForView(open.fd(), 0, -10, &lump));
  // A size of 0 succeeds with nothing loaded, unlike the negative values above.
  EXPECT_EQ(1, LoadLumpForView(open.fd(), 0, 0, &lump));
  EXPECT_EQ(0u, lump.length);
}

TEST(LoadLumpForView, ALongLumpCutAtTheFileEndDecodesAsIfAllItsBytesWereThere) {
  // Column 0: a post of 5 pixels, then a post of 3 whose pixels lie past
  // the file's end (so they paint 0 over rows 2 to 4); column 1 starts in
  // the zeros. The lump claims 20000 bytes.
  Bytes lump;
  Put16(lump, 0);
  Put16(lump, 2);
  // With height 20 the offset limit is 2 * 20 = 40, so column 1's offset 30 passes although the
  // file has only 14 + 9 = 23 bytes.
  Put16(lump, 20);
  Put16(lump, 0);
  Put16(lump, 0);
  Put16(lump, 14);
  Put16(lump, 30);
  Bytes posts = {0, 5, 11, 12, 13, 14, 15, 2, 3};
  lump.insert(lump.end(), posts.begin(), posts.end());
  TempDir dir;
  OpenWad open(dir, lump);

  ViewLump cut;
  ASSERT_EQ(1, LoadLumpForView(open.fd(), 0, 20000, &cut));
  // The loaded length is 23 + 4096 = 4119, far short of the claim.
  EXPECT_LT(cut.length, 20000u);
  ViewPicture got;
  ASSERT_EQ(1, DecideLumpView(&cut, &got));
  Bytes whole = lump;
  // The reference: the same bytes with real zeros up to the claimed size, decoded without any cut.
  whole.resize(20000);
  ViewLump full = InMemory(whole);
  ViewPicture want;
  ASSERT_EQ(1, DecideLumpView(&full, &want));
  EXPECT_EQ(0, memcmp(want.pixels, got.pixels, 40));
  EXPECT_EQ(11, got.pixels[0 * 2]);
  EXPECT_EQ(12, got.pixels[1 * 2]);
  // Rows 2 to 4 first got 13, 14 and 15 from the first post, then zeros from the second; the rows
  // from 5 down are covered by neither.
  for (int row = 2; row < 20; row++) EXPECT_EQ(0, got.pixels[row * 2]) << row;
  for (int row = 0; row < 20; row++) EXPECT_EQ(0, got.pixels[row * 2 + 1]) << row;
  FreeViewPicture(&got);
  FreeViewPicture(&want);
  // Only the loaded lump is freed; the other one borrows its bytes from the vector.
  FreeViewLump(&cut);
}
