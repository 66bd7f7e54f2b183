// cli_bounds_test.cpp: zarn in bounded memory. Under an address-space limit
// well below what holding the input would take (a directory of a million
// entries, a lump larger than the limit), list, gallery, extract and build
// finish and write what they always wrote; where memory does run out, the
// run ends with one line and status 1 and leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "platform/palette.h"
#include "archive_fixture.h"
#include "cli_process.h"
#include "tests/common/wad_builder.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
const bool kSanitized = true;  // the sanitizer's shadow memory needs the address space
#else
const bool kSanitized = false;
#endif

const long long kLimit = 40LL << 20;

long long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

// The bytes of two files are the same, read in pieces.
bool SameBytes(const std::string& a, const std::string& b) {
  FILE* fa = fopen(a.c_str(), "rb");
  FILE* fb = fopen(b.c_str(), "rb");
  bool same = fa && fb;
  std::vector<char> x(1 << 16), y(1 << 16);
  while (same) {
    size_t n = fread(x.data(), 1, x.size(), fa), m = fread(y.data(), 1, y.size(), fb);
    same = n == m && memcmp(x.data(), y.data(), n) == 0;
    if (n == 0) break;
  }
  if (fa) fclose(fa);
  if (fb) fclose(fb);
  return same;
}

ZarnResult Limited(const std::vector<std::string>& args, long long limit = kLimit) {
  ZarnRun run;
  run.args = args;
  run.addressspacelimit = limit;
  return RunZarn(run);
}

std::string WriteWad(const TempDir& dir, const std::string& name, long long entries, long long lumpmib) {
  std::string path = dir / name;
  WadWriter wad(path);
  for (long long i = 0; i < entries; i++) wad.EndLump("E" + std::to_string(i % 10000000));
  if (lumpmib > 0) {
    wad.Zeros(lumpmib << 20);
    wad.EndLump("BIGLUMP");
  }
  EXPECT_TRUE(wad.Finish());
  return path;
}

TEST(ZarnBounds, AMillionEntriesAndALumpLargerThanTheMemoryAllowed) {
  if (kSanitized) GTEST_SKIP() << "an address-space limit cannot be run under the sanitizer";
  TempDir dir;
  std::string entries = WriteWad(dir, "entries.wad", 1000000, 0);
  std::string big = WriteWad(dir, "big.wad", 0, 48);

  ZarnResult r = Limited({"list", entries});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 1000000u);
  EXPECT_EQ(lines.back(), "999999  E999999            0           0");

  r = Limited({"gallery", entries, dir / "entries.html"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string page = SlurpFile(dir / "entries.html");
  EXPECT_NE(page.find("1,000,000 lumps &middot; 0 walls"), std::string::npos);
  EXPECT_NE(page.find("<span class=\"idx\">999999</span> <span class=\"name\">E999999</span></h2>"),
            std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");

  r = Limited({"extract", entries, dir / "entries"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The lines above the lump lines start with '#'; one line per entry.
  size_t lumplines = 0;
  for (const std::string& line : Lines(SlurpFile(dir / "entries/manifest.txt"))) {
    lumplines += !line.empty() && line[0] != '#';
  }
  EXPECT_EQ(lumplines, 1000000u);
  r = Limited({"build", dir / "entries", dir / "entries-back.wad"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(SameBytes(entries, dir / "entries-back.wad"));

  // A million markers: half of them sections each inside the one before,
  // then their ends, each closing the innermost. The folders nest as deep
  // as a folder path may grow (64 bytes: 32 of S/), the sections below
  // them keep their entries there, and what is kept per section open is a
  // few numbers.
  std::string nested = dir / "nested.wad";
  {
    WadWriter wad(nested);
    for (int i = 0; i < 500000; i++) wad.EndLump("S_START");
    for (int i = 0; i < 500000; i++) wad.EndLump("S_END");
    ASSERT_TRUE(wad.Finish());
  }
  r = Limited({"extract", nested, dir / "nested"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string deepest = dir / "nested";
  for (int i = 0; i < 32; i++) deepest += "/S";
  EXPECT_GE(FileSize(deepest), 0);
  EXPECT_EQ(FileSize(deepest + "/S"), -1);
  lumplines = 0;
  for (const std::string& line : Lines(SlurpFile(dir / "nested/manifest.txt"))) {
    lumplines += !line.empty() && line[0] != '#';
  }
  EXPECT_EQ(lumplines, 1000000u);

  r = Limited({"list", big});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "    0  BIGLUMP     50331648          12\n");
  r = Limited({"gallery", big, dir / "big.html"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Outside a section that holds sprites, shown raw by its first bytes, with
  // no reason why it is no sprite.
  std::string bigpage = SlurpFile(dir / "big.html");
  EXPECT_NE(bigpage.find("50,331,648 bytes &middot; other</p><pre class=\"raw "), std::string::npos);
  EXPECT_EQ(bigpage.find("not drawn"), std::string::npos);
  r = Limited({"extract", big, dir / "big"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FileSize(dir / "big/BIGLUMP.lmp"), 48LL << 20);
  r = Limited({"build", dir / "big", dir / "back.wad"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(SameBytes(big, dir / "back.wad"));
}

// The WAD of a million entries E0 ... E999999 less the entries removed, one
// given bytes, and entries put behind them.
std::string WriteEdited(const TempDir& dir, const std::string& name, const std::set<long long>& removed,
                        long long changed, const Bytes& bytes, const std::vector<TestLump>& behind) {
  std::string path = dir / name;
  WadWriter wad(path);
  for (long long i = 0; i < 1000000; i++) {
    if (removed.count(i)) continue;
    if (i == changed) wad.Data(bytes);
    wad.EndLump("E" + std::to_string(i));
  }
  for (const TestLump& lump : behind) wad.Lump(lump.name, lump.data);
  EXPECT_TRUE(wad.Finish());
  return path;
}

// diff, merge, get, put and rm on a million entries, under the same limit:
// none holds the directory. get, put, rm and merge walk it an entry at a
// time and keep a few numbers for each edit; diff keeps the most, a few
// bytes for each entry of both WADs, and while it pairs them or counts the
// occurrences its addresses tell, a record of 16 bytes for each entry of
// one of them (about 36 MiB of address space at its peak here).
TEST(ZarnBounds, TheModsCommandsOnAMillionEntries) {
  if (kSanitized) GTEST_SKIP() << "an address-space limit cannot be run under the sanitizer";
  TempDir dir;
  std::string a = WriteWad(dir, "a.wad", 1000000, 0), b = dir / "b.wad";
  ASSERT_EQ(system(("cp '" + a + "' '" + b + "'").c_str()), 0);
  WriteFileText(dir / "n.txt", "new");
  ZarnResult r = Limited({"diff", "-q", a, b});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");

  // One lump changed, one removed, one put into a new section.
  r = Limited({"put", b, "E500000", dir / "n.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "replaced E500000: 0 -> 3 bytes\n");
  r = Limited({"rm", b, "E1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "removed 1 entry from " + b + ", 999999 left\n");
  r = Limited({"put", b, "S/NEW", dir / "n.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "added S/NEW: 3 bytes, in a new section\n");
  const Bytes bytes = {'n', 'e', 'w'};
  const std::vector<TestLump> section = {{"S_START", {}}, {"NEW", bytes}, {"S_END", {}}};
  EXPECT_TRUE(SameBytes(b, WriteEdited(dir, "b-expected.wad", {1}, 500000, bytes, section)));

  r = Limited({"diff", a, b});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "removed E1: 0 bytes\nchanged E500000: 0 bytes -> 3 bytes\nadded S_START: 0 bytes\n"
                   "added S/NEW: 3 bytes\nadded S_END: 0 bytes\n"
                   "3 added, 1 removed, 1 changed, 0 moved; 1000000 entries in " + a + ", 1000002 in " + b + "\n");
  EXPECT_EQ(r.err, "");
  std::string patch = dir / "p.wad", merged = dir / "m.wad";
  r = Limited({"diff", "-q", "--patch", patch, a, b});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "zarn: diff: the patch cannot say that " + b + " removes E1\n");
  r = Zarn({"list", patch});
  EXPECT_EQ(Lines(r.out).size(), 4u) << r.out;
  r = Limited({"merge", a, patch, merged});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, merged + " merged from " + a + " and 1 patch: 1 replaced, 1 added (1 section added), 0 already the same, "
                   "1000003 entries\n");
  EXPECT_TRUE(SameBytes(merged, WriteEdited(dir, "m-expected.wad", {}, 500000, bytes, section)));
  r = Limited({"diff", merged, b});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(Lines(r.out).front(), "removed E1: 0 bytes");
  EXPECT_EQ(Lines(r.out).size(), 2u);

  r = Limited({"get", b, "E500000", dir / "got.lmp"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "got E500000: 3 bytes\n");
  EXPECT_EQ(SlurpFile(dir / "got.lmp"), "new");
  r = Limited({"get", b, "S/NEW", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "new");
  EXPECT_EQ(r.err, "got S/NEW: 3 bytes\n");
  r = Limited({"rm", "--section", b, "S_START", "999998"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "removed 4 entries from " + b + ", 999998 left\n");
  EXPECT_TRUE(SameBytes(b, WriteEdited(dir, "rm-expected.wad", {1, 999999}, 500000, bytes, {})));
}

TEST(ZarnBounds, MemoryThatRunsOutIsOneLineAndNothingLeft) {
  if (kSanitized) GTEST_SKIP() << "an address-space limit cannot be run under the sanitizer";
  TempDir dir;
  // Lumps up to 32 MiB are read whole to be told pictures from raw lumps:
  // one of 30 MiB under a limit of 24.
  std::string wad = WriteWad(dir, "raw.wad", 0, 30);
  ZarnResult r = Limited({"extract", wad, dir / "out"}, 24LL << 20);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zarn: extract: there is not enough memory for lump 0 (BIGLUMP)\n");
  EXPECT_EQ(FileSize(dir / "out"), -1);
  // With the memory it needs, the same extract is whole.
  r = Zarn({"extract", wad, dir / "out"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FileSize(dir / "out/BIGLUMP.lmp"), 30LL << 20);
}

// build gives back an unchanged picture's original without decoding it,
// by the digests extract kept in originals/pictures.sum. Whatever the folder
// holds, the WAD is the one build makes when it decodes every picture (the
// digests removed): unchanged, a manifest line edited, another palette, a
// picture or an original changed, both picture formats.
TEST(ZarnBounds, BuildByTheDigestsIsTheBuildThatDecodes) {
  TempDir dir;
  std::string wad = dir / "every.wad";
  ASSERT_TRUE(WriteWadFile(wad, BuildWad(EveryKindOfLump())));
  Bytes reversed(768);
  for (size_t i = 0; i < 768; i++) reversed[i] = kGamePaletteData[767 - i];
  ASSERT_TRUE(WriteWadFile(dir / "reversed.pal", reversed));
  struct Edit {
    const char* what;
    std::string command;  // run in the folder, %d the picture format's extension
  };
  const Edit edits[] = {
      {"nothing", ""},
      {"a sprite's origsize", "sed -i 's/^BALLA0 .*origsize=128/&0/' manifest.txt"},
      {"a picture replaced by another", "cp W/BRICK1.%s W/Door.%s"},
      {"an original", "printf x | dd of=originals/W/BRICK1.lmp bs=1 seek=9 conv=notrunc 2>/dev/null"},
      {"the palette", ""},
  };
  for (const char* format : {"png", "pcx"}) {
    for (const Edit& edit : edits) {
      std::string label = std::string(format) + ", " + edit.what;
      std::string out = dir / "out";
      ASSERT_EQ(system(("rm -rf '" + out + "'").c_str()), 0);
      ZarnResult r = Zarn({"extract", "--format", format, wad, out});
      ASSERT_EQ(r.status, 0) << label << ": " << r.err;
      std::string command = edit.command;
      for (size_t at; (at = command.find("%s")) != std::string::npos;) command.replace(at, 2, format);
      if (!command.empty()) {
        ASSERT_EQ(system(("cd '" + out + "' && " + command).c_str()), 0) << label;
      }
      std::vector<std::string> args = {"build"};
      if (std::string(edit.what) == "the palette") args = {"build", "--palette", dir / "reversed.pal"};
      args.insert(args.end(), {out, dir / "built.wad"});
      ZarnResult fast = Zarn(args);
      Bytes fastwad = ReadFileBytes(dir / "built.wad");
      ASSERT_EQ(system(("rm -f '" + out + "/originals/pictures.sum' '" + dir / "built.wad'").c_str()), 0);
      ZarnResult slow = Zarn(args);
      EXPECT_EQ(fast.status, slow.status) << label;
      EXPECT_EQ(fast.out, slow.out) << label;
      EXPECT_EQ(fast.err, slow.err) << label;
      EXPECT_EQ(fastwad, ReadFileBytes(dir / "built.wad")) << label;
      if (std::string(edit.what) == "nothing") {
        EXPECT_EQ(fastwad, ReadFileBytes(wad)) << label;
      }
    }
  }
}

}  // namespace
