// cli_full_disk_test.cpp: outputs replaced only when whole. A disk fills
// while zarn writes a page, a picture or a converted file over one that was
// there: for real on a small tmpfs when the tests run as root, else with a
// file size limit that fails writes past it as a full disk does. Every case
// runs one way or the other, none is skipped. The old file stays byte for
// byte and nothing else is left.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <algorithm>

#include "cli_process.h"
// The unit tests' lump bytes; their list type takes another name here, as
// the CLI tests' Lines() splits text.
#define Lines WadTestLines
#include "wadtest.h"
#undef Lines

namespace {

// A folder on a disk that can be filled: a tmpfs of its own when one can be
// mounted, else an ordinary folder whose runs get a file size limit.
class FullDisk {
 public:
  FullDisk() : dir_(base_ / "disk") {
    mkdir(dir_.c_str(), 0755);
    mounted_ = geteuid() == 0 && mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=2m") == 0;
  }
  ~FullDisk() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  const std::string& dir() const { return dir_; }
  std::string operator/(const std::string& name) const { return dir_ + "/" + name; }
  bool real() const { return mounted_; }

  // Runs zarn in the folder with about room bytes left for what it writes:
  // the tmpfs filled up to room, or a file size limit of room.
  ZarnResult RunWithRoom(const std::vector<std::string>& args, long long room) {
    ZarnRun run;
    run.args = args;
    run.cwd = dir_;
    if (mounted_) {
      Fill(room);
    } else {
      run.filesizelimit = room;
    }
    ZarnResult result = RunZarn(run);
    unlink(Filler().c_str());  // the room back for what comes next
    return result;
  }

  std::vector<std::string> Names() const { return FolderNames(dir_); }

 private:
  // On the disk, with a dot: Names() is compared without it.
  std::string Filler() const { return dir_ + "/.filler"; }
  // Writes the filler until the tmpfs is full, then gives back room bytes
  // (whole pages).
  void Fill(long long room) {
    std::string filler = Filler();
    FILE* f = fopen(filler.c_str(), "wb");
    std::vector<char> block(4096, 'f');
    while (f && fwrite(block.data(), 1, block.size(), f) == block.size() && fflush(f) == 0) {
    }
    if (f) fclose(f);
    struct stat st;
    if (stat(filler.c_str(), &st) == 0) {
      long long keep = st.st_size - room > 0 ? st.st_size - room : 0;
      if (truncate(filler.c_str(), keep) != 0) {
      }
    }
  }

  TempDir base_;
  std::string dir_;
  bool mounted_ = false;
};

std::vector<std::string> Without(std::vector<std::string> names, const std::string& name) {
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
  return names;
}

// A WAD of many small lumps, whose page is far larger than the room left.
Bytes ManyLumps(void) {
  std::vector<TestLump> lumps;
  for (int i = 0; i < 400; i++) lumps.push_back({"LUMP" + std::to_string(i), Bytes(3, (unsigned char)i)});
  lumps.push_back({"W", Bytes(4096, 0xC1)});
  return BuildWad(lumps);
}

// A wall whose PCX doubles every pixel (values of 0xC0 and above take a
// byte of their own before them): about 9 KB.
Bytes WallLump(void) {
  Bytes wall(4096);
  for (size_t i = 0; i < wall.size(); i++) wall[i] = (unsigned char)(0xC0 + i % 40);
  return wall;
}

// A PCX of width x height with every pixel written as it is (no runs):
// values below 0xC0 only.
Bytes PlainPcx(int width, int height) {
  Bytes pcx(128, 0);
  pcx[0] = 10;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 8;
  pcx[8] = (unsigned char)((width - 1) & 0xFF);
  pcx[9] = (unsigned char)((width - 1) >> 8);
  pcx[10] = (unsigned char)((height - 1) & 0xFF);
  pcx[11] = (unsigned char)((height - 1) >> 8);
  pcx[65] = 1;
  pcx[66] = (unsigned char)(width & 0xFF);
  pcx[67] = (unsigned char)(width >> 8);
  for (int i = 0; i < width * height; i++) pcx.push_back((unsigned char)(2 + i % 150));
  pcx.push_back(0x0C);
  for (int i = 0; i < 768; i++) pcx.push_back((unsigned char)i);
  return pcx;
}

struct FullCase {
  const char* what;
  std::vector<std::string> args;
  std::string input;   // written into the folder first
  Bytes inputbytes;
  std::string output;  // there before the run, and after it as it was
};

TEST(FullDisk, AnOutputIsReplacedOnlyWhenWhole) {
  const Bytes old = {'t', 'h', 'e', ' ', 'o', 'l', 'd', 0, 0xFF, '\n'};
  const FullCase cases[] = {
      {"gallery", {"gallery", "game.wad", "page.html"}, "game.wad", ManyLumps(), "page.html"},
      {"render", {"render", "game.wad", "W", "w.bmp"}, "game.wad", ManyLumps(), "w.bmp"},
      {"sprite2pcx after Yes", {"sprite2pcx", "--yes", "w.zlf"}, "w.zlf", WallLump(), "w.PCX"},
      {"pcx2sprite after Yes", {"pcx2sprite", "--yes", "pic.pcx"}, "pic.pcx", PlainPcx(120, 100), "pic.ZLF"},
  };
  for (const FullCase& c : cases) {
    FullDisk disk;
    SCOPED_TRACE(std::string(c.what) + (disk.real() ? " on a full tmpfs" : " past a file size limit"));
    WriteFileBytes(disk / c.input, c.inputbytes);
    WriteFileBytes(disk / c.output, old);
    std::vector<std::string> before = disk.Names();
    ZarnResult r = disk.RunWithRoom(c.args, 4096);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(ReadFileBytes(disk / c.output), old);
    EXPECT_EQ(Without(disk.Names(), ".filler"), before);
    // With room, the same run replaces it.
    ZarnResult again = Zarn(c.args, disk.dir());
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_NE(ReadFileBytes(disk / c.output), old);
    EXPECT_EQ(disk.Names(), before);
  }
}

// A WAD and an old page in d, and the gallery run that writes over it.
ZarnRun GalleryOverAnOldPage(const TempDir& d) {
  WriteFileBytes(d / "game.wad", ManyLumps());
  WriteFileText(d / "page.html", "the old page");
  ZarnRun run;
  run.args = {"gallery", "game.wad", "page.html"};
  run.cwd = d.path();
  return run;
}

// After a run that failed: the same run again writes the new page and
// leaves nothing under the temporary name.
void ExpectTheNextRunWritesThePage(const ZarnRun& run, const TempDir& d) {
  ZarnResult again = Zarn(run.args, d.path());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(ReadFileText(d / "page.html"), "the old page");
  EXPECT_FALSE(FileExists(d / "page.html.zarn-part"));
}

// A file size limit at a chosen byte of the page no longer kills the run
// (zarn ignores the signal): the write fails with its cause, the old page
// stays, nothing is left under the temporary name, and the next run works.
TEST(FullDisk, AFileSizeLimitLeavesTheOldPageAndNothingElse) {
  TempDir d;
  ZarnRun run = GalleryOverAnOldPage(d);
  run.filesizelimit = 5000;
  run.killedbylimit = true;
  ZarnResult limited = RunZarn(run);
  EXPECT_EQ(limited.status, 1);
  EXPECT_NE(limited.err.find("larger than this process may write"), std::string::npos) << limited.err;
  EXPECT_EQ(ReadFileText(d / "page.html"), "the old page");
  EXPECT_FALSE(FileExists(d / "page.html.zarn-part"));
  ExpectTheNextRunWritesThePage(run, d);
}

// Killed at a chosen byte of the page: the old page stays, and the next
// run clears what was left under the temporary name.
TEST(FullDisk, APageKilledAtAChosenByteLeavesTheOldPageAndTheNextClearsItsLeftover) {
  TempDir d;
  ZarnRun run = GalleryOverAnOldPage(d);
  run.killafterbytes = 5000;
  ZarnResult killed = RunZarn(run);
  EXPECT_EQ(killed.status, -1);  // killed by the signal
  EXPECT_EQ(ReadFileText(d / "page.html"), "the old page");
  EXPECT_EQ(ReadFileBytes(d / "page.html.zarn-part").size(), 5000u);
  ExpectTheNextRunWritesThePage(run, d);
}

// Killed in the middle of make: in the header, in a lump, and at the
// second directory entry. The old WAD stays byte for byte; the next run
// clears the leftover under the temporary name and makes the WAD, leaving
// nothing else.
TEST(FullDisk, AMakeKilledInTheMiddleKeepsTheOldWad) {
  TempDir d;
  WriteFileBytes(d / "A.ZLF", Pattern(70000, 1));
  WriteFileBytes(d / "B.ZLF", Pattern(70000, 2));
  WriteFileText(d / "k.lst", "A.ZLF\r\nB.ZLF\r\n\r\n");
  const Bytes old = BuildWad({{"OLD", Pattern(100, 3)}});
  WriteFileBytes(d / "k.wad", old);
  for (long long bytes : {6LL, 70000LL, 140012LL + 16}) {
    ZarnRun run;
    run.args = {"make", "k.lst"};
    run.cwd = d.path();
    run.killafterbytes = bytes;
    EXPECT_EQ(RunZarn(run).status, -1) << bytes;  // killed
    EXPECT_EQ(ReadFileBytes(d / "k.wad"), old) << bytes;
  }
  ZarnResult again = Zarn({"make", "k.lst"}, d.path());
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_EQ(ReadFileBytes(d / "k.wad"),
            Concat({WadHeaderBytes(2, 140012), Pattern(70000, 1), Pattern(70000, 2), WadDirEntry(12, 70000, "A"),
                    WadDirEntry(70012, 70000, "B")}));
  EXPECT_EQ(FolderNames(d.path()), (std::vector<std::string>{"A.ZLF", "B.ZLF", "k.lst", "k.wad"}));
}

}  // namespace
