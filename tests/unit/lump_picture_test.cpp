// Walls upright and sprites with real transparency, as zarn's pictures.
#include <gtest/gtest.h>

#include "lumps/lump_picture.h"

TEST(LumpPicture, WallIsUprightAsTheViewerDrawsIt) {
  std::vector<unsigned char> wall(4096);
  for (int k = 0; k < 4096; k++) wall[k] = (unsigned char)(k * 7 + k / 64);
  IndexedPicture picture;
  WallPicture(wall.data(), &picture);
  ASSERT_EQ(picture.width, 64);
  ASSERT_EQ(picture.height, 64);
  EXPECT_EQ(picture.pixels[0 * 64 + 1], wall[1 * 64 + 0]);   // (1, 0) is byte 64
  EXPECT_EQ(picture.pixels[5 * 64 + 3], wall[3 * 64 + 5]);   // (3, 5) is byte 197
  EXPECT_EQ(picture.opaque.size(), 4096u);
}

TEST(LumpPicture, SpritePostsAreOpaqueAndGapsTransparent) {
  // 2 x 3: column 0 has a post of two pixels (indices 0 and 255) from row
  // 1; column 1 has none.
  std::vector<unsigned char> lump = {128, 0, 2, 0, 3, 0, 0, 0, 0, 0,  // header
                                     14, 0, 19, 0,                  // column offsets
                                     1, 2, 0, 255, 0xFF,            // column 0
                                     0xFF};                         // column 1
  IndexedPicture picture;
  ASSERT_EQ(SpritePicture(lump.data(), lump.size(), &picture), 1);
  ASSERT_EQ(picture.width, 2);
  ASSERT_EQ(picture.height, 3);
  std::vector<unsigned char> opaque = {0, 0, 1, 0, 1, 0};
  std::vector<unsigned char> pixels = {0, 0, 0, 0, 255, 0};
  EXPECT_EQ(picture.opaque, opaque);
  EXPECT_EQ(picture.pixels, pixels);
}
