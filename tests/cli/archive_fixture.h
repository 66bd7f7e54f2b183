// archive_fixture.h: the WAD that the extract and build tests take apart:
// every kind of lump and every kind of name, laid out as the maker lays a
// WAD out, so that a lossless round trip gives it back byte for byte.
#ifndef ZARN_TESTS_CLI_ARCHIVE_FIXTURE_H
#define ZARN_TESTS_CLI_ARCHIVE_FIXTURE_H

#include <string>
#include <vector>

#include "lumps/lump_picture.h"
#include "formats/sprite_encode.h"
// The unit tests' lump patterns (and through them the WAD builder); their
// list type takes another name here, as the CLI tests' Lines() splits text.
#define Lines WadTestLines
#include "wadtest.h"
#undef Lines

// A sprite lump of picture (transparent where opaque is 0), encoded as the
// conversion encodes.
inline Bytes SpriteOf(const IndexedPicture& picture, int origsize, int left, int top) {
  size_t last = 0;
  size_t size = EncodeMaskedSpriteColumns(picture.pixels.data(), picture.opaque.data(),
                                          picture.width, picture.height, 0, 0, &last);
  Bytes lump(size);
  Bytes header = SpriteHeader(origsize, picture.width, picture.height, left, top);
  std::copy(header.begin(), header.end(), lump.begin());
  EncodeMaskedSpriteColumns(picture.pixels.data(), picture.opaque.data(), picture.width,
                            picture.height, lump.data(), size, &last);
  return lump;
}

// width x height pixels of a pattern (index 1 avoided unless withindex1),
// with a transparent disc cut from the corners when holes.
inline IndexedPicture PatternPicture(int width, int height, unsigned seed, bool holes,
                                     bool withindex1 = false) {
  IndexedPicture picture;
  picture.width = width;
  picture.height = height;
  Bytes bytes = Pattern((size_t)width * height, seed);
  picture.pixels.assign(bytes.begin(), bytes.end());
  picture.opaque.assign(bytes.size(), 1);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      size_t i = (size_t)y * width + x;
      if (picture.pixels[i] == 1 && !withindex1) picture.pixels[i] = 2;
      if (withindex1 && (x + y) % 5 == 0) picture.pixels[i] = 1;
      int dx = 2 * x - width, dy = 2 * y - height;
      if (holes && dx * dx + dy * dy > width * height) picture.opaque[i] = 0;
    }
  }
  return picture;
}

// A header and column table with every column at the same data: one post
// over the whole height.
inline Bytes SharedColumnsSprite() {
  Bytes lump = SpriteHeader(100, 8, 8, 4, 8);
  for (int x = 0; x < 8; x++) Put16(lump, 26);
  lump.push_back(0);
  lump.push_back(8);
  for (int y = 0; y < 8; y++) lump.push_back((unsigned char)(40 + y));
  lump.push_back(0xFF);
  return lump;
}

// Posts the conversion would never write: bottom first, a post of length 0,
// and two zero bytes behind the last column, as the conversion appends to
// a lump file; both columns share them.
inline Bytes OddPostsSprite() {
  Bytes lump = SpriteHeader(128, 2, 8, 0, 0);
  Put16(lump, 14);
  Put16(lump, 14);
  const unsigned char column[] = {4, 2, 77, 78, 3, 0, 0, 2, 90, 91, 0xFF, 0, 0};
  lump.insert(lump.end(), column, column + sizeof(column));
  return lump;
}

inline Bytes CutShort(Bytes lump, size_t size) {
  lump.resize(size);
  return lump;
}

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline std::vector<TestLump> EveryKindOfLump() {
  std::vector<TestLump> lumps = {
      {"W_START", {}},
      {"BRICK1", Pattern(4096, 1)},
      {"Door", Pattern(4096, 2)},
      {"DOOR", Pattern(4096, 3)},
      {"W_END", {}},
      {"S_START", {}},
      {"BALLA0", SpriteOf(PatternPicture(32, 32, 4, true), 128, 16, 32)},
      {"VILE\\1", SpriteOf(PatternPicture(20, 30, 5, true, true), 41, -20, 60)},
      {"a\"b", SharedColumnsSprite()},
      {"A B", OddPostsSprite()},
      {"\x01" "CTL", SpriteOf(PatternPicture(3, 200, 6, false), 7, 1, 2)},
      {"\xC9\xE9t\xE9", SpriteOf(PatternPicture(8, 64, 7, true), 128, 0, 0)},
      {"S_END", {}},
      {"CON", Text("a lump named for a device")},
      {"WIDE", SpriteOf(PatternPicture(321, 2, 8, false), 128, 0, 0)},  // wider than the viewer draws
      {"CUT", CutShort(SharedColumnsSprite(), 30)},  // its posts run past the lump
      {"TEXTWALL", Text(std::string(4096, 'x'))},
      {"", Text("the empty name")},
      {"WAD_END", {}},
  };
  for (int i = 0; i < 9; i++) {
    if (i % 3 == 0) {
      lumps.push_back({"DUP", SpriteOf(PatternPicture(4, 40 + i, 20 + i, true), 128, i, -i)});
    } else if (i % 3 == 1) {
      lumps.push_back({"DUP", Pattern(4096, 30 + i)});
    } else {
      lumps.push_back({"DUP", Text("duplicate " + std::to_string(i))});
    }
  }
  return lumps;
}

#endif
