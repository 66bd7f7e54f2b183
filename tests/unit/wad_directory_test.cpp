// wad_directory_test.cpp: the one reader of a WAD's directory, in order and
// by index, and its one check that every entry lies inside the file.
#include <gtest/gtest.h>
#include <string.h>

#include "formats/wad_directory.h"
#include "lumps/entry_list.h"
#include "platform/fileio.h"
#include "testutil.h"

namespace {

// A WAD of count one-byte lumps named L0, L1, ...: more than two blocks of
// the directory when count is.
Bytes ManyLumps(int count) {
  std::vector<TestLump> lumps;
  for (int i = 0; i < count; i++) lumps.push_back({"L" + std::to_string(i), {(unsigned char)i}});
  return BuildWad(lumps);
}

TEST(WadDirectory, ByIndexInAnyOrderGivesWhatTheWalkGives) {
  const int kCount = 2 * WAD_ENTRIES_PER_READ + 7;
  TempDir dir;
  WriteFileBytes(dir / "many.wad", ManyLumps(kCount));
  int fd = LowOpenRead((dir / "many.wad").c_str());
  ASSERT_GE(fd, 0);
  WadSource source = WadSourceFromHandle(fd);
  WadDirectory head;
  ASSERT_EQ(ReadWadHeader(&source, &head), WAD_SOUND);
  std::vector<WadEntry> walked;
  ASSERT_EQ(LoadWadEntries(&source, &head, &walked), WAD_SOUND);
  ASSERT_EQ(walked.size(), (size_t)kCount);

  WadEntryWalk walk;
  BeginWadEntries(&walk, &source, &head);
  std::vector<int32_t> order;
  for (int32_t i = kCount; i-- > 0;) order.push_back(i);                  // backwards
  for (int32_t i = 0; i < kCount; i += 97) order.push_back(i);            // jumps
  order.push_back(kCount - 1), order.push_back(0), order.push_back(WAD_ENTRIES_PER_READ);
  for (int32_t i : order) {
    WadEntry entry;
    ASSERT_EQ(WadEntryAt(&walk, i, &entry), 1) << i;
    EXPECT_EQ(entry.filepos, walked[(size_t)i].filepos) << i;
    EXPECT_EQ(entry.size, walked[(size_t)i].size) << i;
    EXPECT_EQ(FormatLumpName(entry.name), "L" + std::to_string(i)) << i;
  }
  LowClose(fd);
}

TEST(WadDirectory, TheFirstEntryOutsideTheFileIsTheOneNamed) {
  struct Case {
    const char* what;
    int entry;          // the entry made to reach outside
    int32_t filepos, size;
    const char* cause;  // "" when every entry fits
  } cases[] = {
      {"all inside", -1, 0, 0, ""},
      {"one byte too long", 1, 13, 51, "lump 1 \"B\" (offset 13, size 51) lies outside the file of 63 bytes"},
      {"negative size", 0, 12, -1, "lump 0 \"A\" (offset 12, size -1) lies outside the file of 63 bytes"},
      {"far offset", 2, 0x7FFFFFF0, 1, "lump 2 \"C\" (offset 2147483632, size 1) lies outside the file of 63 bytes"},
      {"size 0 anywhere fits", 2, -5, 0, ""},
  };
  for (const Case& c : cases) {
    Bytes wad = BuildWad({{"A", {1}}, {"B", {2}}, {"C", {3}}});
    if (c.entry >= 0) {
      size_t at = 15 + 16 * (size_t)c.entry;
      WriteLE32(&wad[at], (uint32_t)c.filepos);
      WriteLE32(&wad[at + 4], (uint32_t)c.size);
    }
    TempDir dir;
    WriteFileBytes(dir / "x.wad", wad);
    int fd = LowOpenRead((dir / "x.wad").c_str());
    ASSERT_GE(fd, 0);
    WadSource source = WadSourceFromHandle(fd);
    WadDirectory head;
    ASSERT_EQ(ReadWadHeader(&source, &head), WAD_SOUND) << c.what;
    enum WadProblem problem = CheckWadEntries(&source, &head);
    char cause[256];
    WadProblemText(&head, cause, sizeof(cause));
    EXPECT_EQ(problem, *c.cause ? WAD_LUMP_OUTSIDE : WAD_SOUND) << c.what;
    if (*c.cause) {
      EXPECT_STREQ(cause, c.cause) << c.what;
    }
    // The mods commands' list of entries refuses the WAD in the same words.
    EntryList list;
    Problem listed;
    EXPECT_EQ(ListWadEntries(&list, fd, 0, &listed), *c.cause ? 0 : 1) << c.what;
    std::string error = ProblemText(listed);
    EXPECT_EQ(error, c.cause) << c.what;
    LowClose(fd);
  }
}

}  // namespace
