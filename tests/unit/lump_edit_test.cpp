// lump_edit_test.cpp: put and rm when the disk fills while the WAD is
// written anew: the old WAD stays byte for byte and nothing is left beside
// it, whatever byte the failure strikes at.
#include <gtest/gtest.h>

#include "mods/lump_edit.h"
#include "platform/palette.h"
#include "wadtest.h"

namespace {

class LumpEditTest : public WadTest {};

TEST_F(LumpEditTest, AFullDiskLeavesTheOldWadByteForByte) {
  std::vector<TestLump> lumps = {{"S_START", {}}, {"A", Pattern(70000, 1)}, {"B", Pattern(300, 2)},
                                 {"S_END", {}},   {"C", Pattern(5000, 3)}};
  Bytes wad = BuildWad(lumps);
  std::string path = dir / "a.wad";
  WriteFileBytes(path, wad);
  WriteFileBytes(dir / "new.lmp", Pattern(9000, 4));
  // Each failing write point: in the header, in the first lump, in a
  // later block of it, in the directory (behind 84,012 bytes of put's WAD
  // and 70,312 of rm's).
  for (int put = 0; put < 2; put++) {
    for (long long after : {0LL, 5LL, 20LL, 65600LL, put ? 84020LL : 70320LL}) {
      SCOPED_TRACE(std::string(put ? "put " : "rm ") + std::to_string(after));
      LumpEditReport report;
      Problem problem;
      FileIoFailWritesAfter(after);
      if (put) {
        EXPECT_FALSE(PutLump(path.c_str(), "S/B", (dir / "new.lmp").c_str(), 0, NEW_SPRITE,
                             GamePalette(), &report, &problem));
      } else {
        EXPECT_FALSE(RemoveLumps(path.c_str(), {"C"}, 0, &report, &problem));
      }
      FileIoFailWritesAfter(-1);
      std::string error = ProblemText(problem);
      EXPECT_NE(error.find("the disk is full"), std::string::npos) << error;
      EXPECT_EQ(ReadFileBytes(path), wad);
      EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>({"a.wad", "new.lmp"}));
    }
  }
  LumpEditReport report;
  Problem error;
  ASSERT_TRUE(PutLump(path.c_str(), "S/B", (dir / "new.lmp").c_str(), 0, NEW_SPRITE,
                      GamePalette(), &report, &error)) << ProblemText(error);
  lumps[2].data = Pattern(9000, 4);
  EXPECT_EQ(ReadFileBytes(path), BuildWad(lumps));
}

}  // namespace
