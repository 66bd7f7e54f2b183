// cli_causes_test.cpp: what zarn says on standard error when a run fails
// for a reason the user can cause: one "zarn: " line naming the file or the
// lump and the cause, beside the log line the GUI shows, for every failure
// of the WAD commands and the two conversions. Each case runs in a folder
// of its own, with relative paths as a user types them.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <functional>
#include <memory>

#include "cli_process.h"

namespace {

// A WAD of the given lumps (name, size), each filled with its size's low byte.
Bytes SmallWad(const std::vector<std::pair<std::string, size_t> >& lumps) {
  std::vector<TestLump> filled;
  for (const auto& l : lumps) filled.push_back({l.first, Bytes(l.second, (unsigned char)l.second)});
  return BuildWad(filled);
}

// A PCX header with the picture's last pixel at (xmax, ymax), then one pixel
// of data and no more: what the refusals read is in the header.
Bytes PcxOf(unsigned xmax, unsigned ymax, int planes = 1, int bits = 8) {
  Bytes pcx(128, 0);
  pcx[0] = 10;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = (unsigned char)bits;
  pcx[8] = (unsigned char)(xmax & 0xFF);
  pcx[9] = (unsigned char)(xmax >> 8);
  pcx[10] = (unsigned char)(ymax & 0xFF);
  pcx[11] = (unsigned char)(ymax >> 8);
  pcx[65] = (unsigned char)planes;
  pcx.push_back(7);
  return pcx;
}

// A 1 x 1 sprite lump: one post of one pixel.
Bytes TinySprite(void) { return SpriteLump(8, 1, 1, 0, 0, {{0, 1, 5, 0xFF}}); }

// A WAD of a raw lump R1 of 100 bytes and a wall W2, the folder that
// extract makes of it, and a read-only folder "ro".
void WadAndFolder(const TempDir& d) {
  WriteFileBytes(d / "game.wad", SmallWad({{"R1", 100}, {"W2", 4096}}));
  ZarnRun run;
  run.args = {"extract", "game.wad", "folder"};
  run.cwd = d.path();
  if (RunZarn(run).status != 0) ADD_FAILURE() << "the folder was not extracted";
  mkdir((d / "ro").c_str(), 0555);
}

// The folder "disk" of a case with room bytes left: a small tmpfs filled up
// when one can be mounted, else a file size limit on the run.
class DiskWithRoom {
 public:
  DiskWithRoom(const TempDir& d, long long room, ZarnRun* run) : dir_(d / "disk") {
    mkdir(dir_.c_str(), 0777);
    mounted_ = geteuid() == 0 && mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=1m") == 0;
    if (!mounted_) {
      run->filesizelimit = room;
      return;
    }
    std::string filler = dir_ + "/.filler";
    FILE* f = fopen(filler.c_str(), "wb");
    std::vector<char> block(4096, 'f');
    while (f && fwrite(block.data(), 1, block.size(), f) == block.size() && fflush(f) == 0) {
    }
    if (f) fclose(f);
    struct stat st;
    if (stat(filler.c_str(), &st) != 0 || truncate(filler.c_str(), st.st_size > room ? st.st_size - room : 0) != 0) {
      ADD_FAILURE() << "the disk was not filled";
    }
  }
  ~DiskWithRoom() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  bool real() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

struct CauseCase {
  const char* what;
  std::function<void(const TempDir&)> setup;
  std::vector<std::string> args;  // relative to the case's folder
  const char* logline;            // the failure line on standard output; 0: none (no GUI command)
  std::string cause;              // the line on standard error after "zarn: "
  bool unprivileged;
  // >= 0: the outputs go to the folder "disk", which has this many bytes
  // of room left (a tmpfs filled up when the tests run as root, else a
  // file size limit of that many bytes, which says so in its own words;
  // the limit holds for the captured standard error too, so it is never 0).
  long long room = -1;
};

// The "zarn: " lines of standard error (the header blocks stand beside them).
std::vector<std::string> CauseLines(const std::string& err) {
  std::vector<std::string> causes;
  for (const std::string& line : Lines(err)) {
    if (line.compare(0, 6, "zarn: ") == 0) causes.push_back(line.substr(6));
  }
  return causes;
}

const CauseCase kCases[] = {
    // Breaking a WAD.
    {"read-only WAD",
     [](const TempDir& d) {
       WriteFileBytes(d / "game.wad", SmallWad({{"A", 3}}));
       chmod((d / "game.wad").c_str(), 0444);
     },
     {"break", "game.wad"}, "Opening of ZARN WAD file failed!",
     "game.wad: cannot be opened for reading and writing (permission denied)", true},
    {"damaged WAD",
     [](const TempDir& d) {
       Bytes wad = SmallWad({{"A", 3}, {"BIG", 5}});
       wad[12 + 3 + 5 + 16 + 4] = 133;  // the second entry's size
       WriteFileBytes(d / "game.wad", wad);
     },
     {"break", "game.wad"}, "ZARN WAD file is damaged!",
     "game.wad: lump 1 \"BIG\" (offset 15, size 133) lies outside the file of 52 bytes", false},
    {"WadRes cannot be made",
     [](const TempDir& d) {
       WriteFileBytes(d / "game.wad", SmallWad({{"A", 3}}));
       WriteFileText(d / "WadRes", "a file");
     },
     {"break", "game.wad"}, "Opening of ZARN LIST file failed!",
     "WadRes/: the folder cannot be made (something is in the way)", false},
    {"list cannot be created",
     [](const TempDir& d) {
       WriteFileBytes(d / "game.wad", SmallWad({{"A", 3}}));
       mkdir((d / "WadRes").c_str(), 0755);
       mkdir((d / "WadRes/game.lst").c_str(), 0755);
     },
     {"break", "game.wad"}, "Opening of ZARN LIST file failed!",
     "WadRes/game.lst: cannot be created (a folder is in the way)", false},
    {"lump name not a plain file name",
     [](const TempDir& d) { WriteFileBytes(d / "game.wad", SmallWad({{"A", 3}, {"VILE\\1", 2}})); },
     {"break", "game.wad"}, "Opening of ZARN ZGF file failed!",
     "lump 1 \"VILE\\1\" is not a plain file name (it holds \\); the break stopped there, 1 file written",
     false},
    {"lump name holds bytes a terminal would obey",
     [](const TempDir& d) { WriteFileBytes(d / "game.wad", SmallWad({{"A", 3}, {"A\x1B[2JB", 2}})); },
     {"break", "game.wad"}, "Opening of ZARN ZGF file failed!",
     "lump 1 \"A\\x1B[2JB\" is not a plain file name (it holds a control byte); the break stopped "
     "there, 1 file written",
     false},
    {"lump name a device",
     [](const TempDir& d) { WriteFileBytes(d / "game.wad", SmallWad({{"COM\xB9", 2}})); },
     {"break", "game.wad"}, "Opening of ZARN ZGF file failed!",
     "lump 0 \"COM\xB9\" is a device name, not a file name; the break stopped there, 0 files written",
     false},
    {"WadRes read-only: the list cannot be written under its temporary name",
     [](const TempDir& d) {
       WriteFileBytes(d / "game.wad", SmallWad({{"DOOR", 3}}));
       chmod((d / "game.wad").c_str(), 0666);
       mkdir((d / "WadRes").c_str(), 0555);
       WriteFileText(d / "WadRes/game.lst", "");
       chmod((d / "WadRes/game.lst").c_str(), 0666);
     },
     {"break", "game.wad"}, "Opening of ZARN LIST file failed!",
     "WadRes/game.lst: cannot be created (permission denied)", true},
    {"lump file cannot be created",
     [](const TempDir& d) {
       WriteFileBytes(d / "game.wad", SmallWad({{"A", 2}, {"DOOR", 3}}));
       mkdir((d / "WadRes").c_str(), 0755);
       mkdir((d / "WadRes/DOOR.ZLF").c_str(), 0755);
       WriteFileText(d / "WadRes/DOOR.ZLF/keep", "");
     },
     {"break", "game.wad"}, "Opening of ZARN ZGF file failed!",
     "WadRes/DOOR.ZLF: cannot be created (a folder is in the way); the break stopped there, 1 file written",
     false},

    // Making a WAD.
    {"read-only list",
     [](const TempDir& d) {
       WriteFileText(d / "game.lst", "\r\n");
       chmod((d / "game.lst").c_str(), 0444);
     },
     {"make", "game.lst"}, "Opening of ZARN LIST file failed!",
     "game.lst: cannot be opened for reading and writing (permission denied)", true},
    {"the WAD would be the list",
     [](const TempDir& d) { WriteFileText(d / "list.wad", "A.ZLF\r\n"); },
     {"make", "list.wad"}, "Creation of ZARN WAD file failed!",
     "list.wad: the WAD would be the list itself; nothing was changed", false},
    {"WAD cannot be created",
     [](const TempDir& d) {
       WriteFileText(d / "game.lst", "\r\n");
       mkdir((d / "game.wad").c_str(), 0755);
     },
     {"make", "game.lst"}, "Creation of ZARN WAD file failed!",
     "game.wad: cannot be created (a folder is in the way)", false},
    {"list line names a missing file",
     [](const TempDir& d) {
       WriteFileBytes(d / "A.ZLF", Bytes(3, 1));
       WriteFileText(d / "game.lst", "A.ZLF\r\nBRICK9.ZLF\r\nA.ZLF\r\nA.ZLF\r\n\r\n");
     },
     {"make", "game.lst"}, "Opening of 'BRICK9.ZLF' failed, later lines skipped!",
     "list line 2 names BRICK9.ZLF, which does not exist; lines 2 to 4 were left out", false},
    {"list line names a read-only file",
     [](const TempDir& d) {
       WriteFileBytes(d / "A.ZLF", Bytes(3, 1));
       chmod((d / "A.ZLF").c_str(), 0444);
       WriteFileText(d / "game.lst", "A.ZLF\r\n\r\n");
       chmod((d / "game.lst").c_str(), 0666);
     },
     {"make", "game.lst"}, "Opening of 'A.ZLF' failed, later lines skipped!",
     "list line 1 names A.ZLF, which cannot be opened for reading and writing (permission denied); "
     "line 1 was left out",
     true},
    {"list line names a device",
     [](const TempDir& d) { WriteFileText(d / "game.lst", "NUL .ZLF\r\n\r\n"); },
     {"make", "game.lst"}, "Opening of 'NUL .ZLF' failed, later lines skipped!",
     "list line 1 names NUL .ZLF, a device, not a file; line 1 was left out", false},
    {"list line holds bytes a terminal would obey",
     [](const TempDir& d) { WriteFileText(d / "game.lst", "A\x1B[2J\r.ZLF\r\n\r\n"); },
     {"make", "game.lst"}, "Opening of 'A\\x1B[2J\\x0D.ZLF' failed, later lines skipped!",
     "list line 1 names A\\x1B[2J\\x0D.ZLF, which does not exist; line 1 was left out", false},
    {"empty line inside the list",
     [](const TempDir& d) {
       WriteFileBytes(d / "A.ZLF", Bytes(3, 1));
       WriteFileText(d / "game.lst", "A.ZLF\r\n\r\nA.ZLF\r\n\r\n");
     },
     {"make", "game.lst"}, "Empty line in wadlist, later lines skipped!",
     "game.lst: line 2 is empty, which ends the list; line 3 was left out", false},

    // A sprite or wall lump to PCX.
    {"unreadable lump file",
     [](const TempDir& d) {
       WriteFileBytes(d / "ball.zlf", TinySprite());
       chmod((d / "ball.zlf").c_str(), 0222);
     },
     {"sprite2pcx", "ball.zlf"}, "Opening failed",
     "ball.zlf: cannot be opened for reading (permission denied)", true},
    {"lump file is a pipe, opened without waiting for a writer",
     [](const TempDir& d) { mkfifo((d / "ball.zlf").c_str(), 0600); },
     {"sprite2pcx", "ball.zlf"}, "ZarnSpriteMemptr mem alloc error",
     "ball.zlf: its length cannot be told (a pipe or a device, not a file); nothing was loaded",
     false},
    {"header dialog cancelled",
     [](const TempDir& d) { WriteFileBytes(d / "ball.zlf", TinySprite()); },
     {"sprite2pcx", "--cancel", "ball.zlf"}, "Conversion aborted",
     "ball.zlf: the header dialog was cancelled; nothing was written", false},
    {"not a sprite",
     [](const TempDir& d) { WriteFileText(d / "info.zlf", "text, not a sprite"); },
     {"sprite2pcx", "info.zlf"}, "Error in Sprite header size",
     "info.zlf: as a sprite it is 29816 x 8236 pixels: not a sprite, or one of 120000 pixels or "
     "more; nothing was written",
     false},
    {"PCX kept at No",
     [](const TempDir& d) {
       WriteFileBytes(d / "ball.zlf", TinySprite());
       WriteFileText(d / "ball.PCX", "mine");
     },
     {"sprite2pcx", "--no", "ball.zlf"}, "Conversion aborted",
     "ball.PCX: exists and was kept (the answer was No); nothing was written", false},
    {"PCX cannot be created",
     [](const TempDir& d) {
       WriteFileBytes(d / "ball.zlf", TinySprite());
       mkdir((d / "ball.PCX").c_str(), 0755);
     },
     {"sprite2pcx", "--yes", "ball.zlf"}, "Conversion aborted",
     "ball.PCX: cannot be created (a folder is in the way)", false},

    // A PCX picture to a sprite.
    {"read-only PCX",
     [](const TempDir& d) {
       WriteFileBytes(d / "pic.pcx", PcxOf(0, 0));
       chmod((d / "pic.pcx").c_str(), 0444);
     },
     {"pcx2sprite", "pic.pcx"}, "Opening of PCX file failed!",
     "pic.pcx: cannot be opened for reading and writing (permission denied)", true},
    {"not a PCX",
     [](const TempDir& d) { WriteFileText(d / "pic.pcx", "GIF89a"); },
     {"pcx2sprite", "pic.pcx"}, "Source is not a PCX picture!",
     "pic.pcx: its first byte is 71, and a PCX picture begins with 10", false},
    {"not a PCX, a bell in its name",
     [](const TempDir& d) { WriteFileText(d / "pic\a.pcx", "GIF89a"); },
     {"pcx2sprite", "pic\a.pcx"}, "Source is not a PCX picture!",
     "pic\\x07.pcx: its first byte is 71, and a PCX picture begins with 10", false},
    {"not 8-bit",
     [](const TempDir& d) { WriteFileBytes(d / "pic.pcx", PcxOf(3, 3, 3, 8)); },
     {"pcx2sprite", "pic.pcx"}, "Source is not an 8-bit PCX picture!",
     "pic.pcx: 3 planes of 8 bits, window 0,0 to 3,3; only one plane of 8 bits with its minimum "
     "below its maximum is read",
     false},
    {"too tall",
     [](const TempDir& d) { WriteFileBytes(d / "pic.pcx", PcxOf(3, 255)); },
     {"pcx2sprite", "pic.pcx"}, "Picture too large for a ZARN sprite!",
     "pic.pcx: 4 x 256 pixels; a sprite has at most 255 rows, and its column offsets stop at 65535",
     false},
    {"PCX cut in its header",
     [](const TempDir& d) {
       Bytes pcx = PcxOf(0, 0);
       pcx.resize(100);
       WriteFileBytes(d / "pic.pcx", pcx);
     },
     {"pcx2sprite", "pic.pcx"}, "Source PCX picture is cut short!",
     "pic.pcx: it ends after byte 100, within its 128-byte header, before any row", false},
    {"PCX cut in its rows",
     [](const TempDir& d) { WriteFileBytes(d / "pic.pcx", PcxOf(3, 3)); },  // 1 of 16 pixels
     {"pcx2sprite", "pic.pcx"}, "Source PCX picture is cut short!",
     "pic.pcx: its data ends after byte 129, in row 1 of its 4 rows", false},
    {"header dialog cancelled",
     [](const TempDir& d) { WriteFileBytes(d / "pic.pcx", PcxOf(0, 0)); },
     {"pcx2sprite", "--cancel", "pic.pcx"}, "Conversion aborted",
     "pic.pcx: the header dialog was cancelled; nothing was written", false},
    {"lump file kept at No",
     [](const TempDir& d) {
       WriteFileBytes(d / "pic.pcx", PcxOf(0, 0));
       WriteFileText(d / "pic.ZLF", "mine");
     },
     {"pcx2sprite", "--no", "pic.pcx"}, "Conversion aborted",
     "pic.ZLF: exists and was kept (the answer was No); nothing was written", false},
    {"lump file cannot be created",
     [](const TempDir& d) {
       WriteFileBytes(d / "pic.pcx", PcxOf(0, 0));
       mkdir((d / "pic.ZLF").c_str(), 0755);
     },
     {"pcx2sprite", "--yes", "pic.pcx"}, "Conversion aborted",
     "pic.ZLF: cannot be created (a folder is in the way)", false},

    // Extract, build, the gallery and render, where the file system refuses.
    {"extract: a missing parent", WadAndFolder, {"extract", "game.wad", "none/out"}, 0,
     "extract: cannot make the folder none/out (no such file or folder)", false},
    {"extract: a read-only folder", WadAndFolder, {"extract", "game.wad", "ro/out"}, 0,
     "extract: cannot make the folder ro/out (permission denied)", true},
    {"extract: an empty folder that is read-only",
     [](const TempDir& d) {
       WadAndFolder(d);
       mkdir((d / "out").c_str(), 0555);
     },
     {"extract", "game.wad", "out"}, 0, "extract: out is read-only; it is not replaced", true},
    {"extract: an empty folder that cannot be read",
     [](const TempDir& d) {
       WadAndFolder(d);
       mkdir((d / "out").c_str(), 0333);
     },
     {"extract", "game.wad", "out"}, 0, "extract: cannot read the folder out (permission denied)", true},
    {"extract: a full disk", WadAndFolder, {"extract", "game.wad", "disk/out"}, 0,
     "extract: cannot write disk/out/palette.pal (the disk is full)", false, 100},
    {"extract: a missing --palette file", WadAndFolder, {"extract", "--palette", "none.pal", "game.wad", "out"}, 0,
     "extract: cannot read the palette file none.pal: no such file or folder", false},
    {"build: a read-only folder", WadAndFolder, {"build", "folder", "ro/new.wad"}, 0,
     "build: cannot create ro/new.wad.zarn-part (permission denied)", true},
    {"build: a missing parent", WadAndFolder, {"build", "folder", "none/new.wad"}, 0,
     "build: cannot create none/new.wad.zarn-part (no such file or folder)", false},
    // The header and the first lump fit in the room, the second does not.
    {"build: a full disk", WadAndFolder, {"build", "folder", "disk/new.wad"}, 0,
     "build: folder/manifest.txt line 6: cannot write the WAD (the disk is full)", false, 4096},
    {"build: a name longer than a file name may be", WadAndFolder,
     {"build", "folder", std::string(252, 'b') + ".wad"}, 0,
     "build: " + std::string(252, 'b') + ".wad: the name is too long", false},
    {"gallery: a read-only folder", WadAndFolder, {"gallery", "game.wad", "ro/page.html"}, 0,
     "cannot write 'ro/page.html': permission denied", true},
    {"gallery: a missing parent", WadAndFolder, {"gallery", "game.wad", "none/page.html"}, 0,
     "cannot write 'none/page.html': no such file or folder", false},
    {"gallery: a full disk", WadAndFolder, {"gallery", "game.wad", "disk/page.html"}, 0,
     "cannot write 'disk/page.html': the disk is full", false, 100},
    {"render: a read-only folder", WadAndFolder, {"render", "game.wad", "W2", "ro/r.bmp"}, 0,
     "cannot write 'ro/r.bmp': permission denied", true},
};

TEST(ZarnCauses, EveryFailureSaysWhyOnStandardError) {
  for (const CauseCase& c : kCases) {
    TempDir d;
    chmod(d.path().c_str(), 0777);
    c.setup(d);
    ZarnRun run;
    run.args = c.args;
    run.cwd = d.path();
    run.unprivileged = c.unprivileged;
    std::string cause = c.cause;
    std::unique_ptr<DiskWithRoom> disk;
    if (c.room >= 0) {
      disk.reset(new DiskWithRoom(d, c.room, &run));
      // A file size limit stops the write with its own cause.
      size_t full = cause.find("the disk is full");
      if (!disk->real() && full != std::string::npos) {
        cause.replace(full, strlen("the disk is full"), "the file would be larger than this process may write");
      }
    }
    ZarnResult r = RunZarn(run);
    EXPECT_EQ(r.status, 1) << c.what;
    std::vector<std::string> out = Lines(r.out);
    if (c.logline) {
      EXPECT_NE(std::find(out.begin(), out.end(), c.logline), out.end()) << c.what << "\n" << r.out;
    }
    EXPECT_EQ(CauseLines(r.err), std::vector<std::string>{cause}) << c.what << "\n" << r.err;
    // Whatever the names hold, nothing but the line ends reaches the
    // terminal as a control byte.
    for (const std::string* text : {&r.out, &r.err}) {
      EXPECT_EQ(std::count_if(text->begin(), text->end(),
                              [](char b) { return ((unsigned char)b < 32 && b != '\n') || b == 127; }),
                0) << c.what << "\n" << *text;
    }
  }
}

// A link at a conversion's output, dangling or leading to a file outside:
// it is asked about as whatever else stands there; No keeps the link, Yes
// replaces the link itself with the file; what it leads to is never
// written, nor made where nothing was.
TEST(ZarnCauses, AConversionNeverWritesThroughALinkAtItsOutput) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* output;
    bool dangling;
    bool yes;
  } cases[] = {
      {"dangling link, No", {"sprite2pcx", "--no", "ball.zlf"}, "ball.PCX", true, false},
      {"dangling link, Yes", {"sprite2pcx", "--yes", "ball.zlf"}, "ball.PCX", true, true},
      {"link to a file, Yes", {"sprite2pcx", "--yes", "ball.zlf"}, "ball.PCX", false, true},
      {"dangling link, No", {"pcx2sprite", "--no", "pic.pcx"}, "pic.ZLF", true, false},
      {"link to a file, No", {"pcx2sprite", "--no", "pic.pcx"}, "pic.ZLF", false, false},
      {"link to a file, Yes", {"pcx2sprite", "--yes", "pic.pcx"}, "pic.ZLF", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + c.output);
    TempDir d;
    WriteFileBytes(d / "ball.zlf", TinySprite());
    WriteFileBytes(d / "pic.pcx", PcxOf(0, 0));
    mkdir((d / "elsewhere").c_str(), 0755);
    std::string target = d / "elsewhere/target";
    if (!c.dangling) WriteFileText(target, "theirs");
    ASSERT_EQ(symlink(target.c_str(), (d / c.output).c_str()), 0);
    ZarnResult r = Zarn(c.args, d.path());
    EXPECT_EQ(r.status, c.yes ? 0 : 1) << r.out << r.err;
    struct stat st;
    ASSERT_EQ(lstat((d / c.output).c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), !c.yes);
    if (c.yes) {
      EXPECT_GT(st.st_size, 0);
    } else {
      EXPECT_EQ(CauseLines(r.err), std::vector<std::string>{std::string(c.output) +
                                                            ": exists and was kept (the answer was No); "
                                                            "nothing was written"});
    }
    EXPECT_EQ(FileExists(target), !c.dangling);
    if (!c.dangling) {
      EXPECT_EQ(ReadFileText(target), "theirs");
    }
    EXPECT_FALSE(FileExists(d / (std::string(c.output) + ".zarn-part")));
  }
}

// A pipe where a WAD, a palette or an output file is wanted: refused at once
// with one line, never waited on (a run that waited would be killed and
// have no status).
TEST(ZarnCauses, APipeIsRefusedAtOnce) {
  struct Case {
    std::vector<std::string> args;
    std::string cause;
  } cases[] = {
      {{"extract", "pipe", "out"}, "zarn: extract: cannot open the WAD pipe: not a plain file (a device or a pipe)"},
      {{"gallery", "pipe", "page.html"}, "zarn: cannot open 'pipe': not a plain file (a device or a pipe)"},
      {{"render", "pipe", "W", "w.bmp"}, "zarn: cannot open 'pipe': not a plain file (a device or a pipe)"},
      {{"list", "pipe"}, "zarn: cannot open 'pipe': not a plain file (a device or a pipe)"},
      {{"gallery", "game.wad", "pipe"}, "zarn: cannot write 'pipe': a device or a pipe is in the way"},
      {{"render", "game.wad", "W", "pipe"}, "zarn: cannot write 'pipe': a device or a pipe is in the way"},
      {{"build", "folder", "pipe"}, "zarn: build: pipe is a device or a pipe, not a file; it is not replaced"},
      {{"extract", "--palette", "pipe", "game.wad", "out"}, "zarn: extract: cannot read the palette file pipe: not a plain file (a device or a pipe)"},
      {{"build", "--palette", "pipe", "folder", "new.wad"}, "zarn: build: cannot read the palette file pipe: not a plain file (a device or a pipe)"},
      {{"render", "--palette", "pipe", "game.wad", "W", "w.bmp"}, "zarn: cannot read the palette file pipe: not a plain file (a device or a pipe)"},
      {{"gallery", "--palette", "pipe", "game.wad", "page.html"}, "zarn: cannot read the palette file pipe: not a plain file (a device or a pipe)"},
      // The menu commands open their input for update, which a pipe would
      // let open and then wait in its first read.
      {{"make", "pipe"}, "zarn: pipe: cannot be opened for reading and writing (not a plain file (a device or a pipe))"},
      {{"break", "pipe"}, "zarn: pipe: cannot be opened for reading and writing (not a plain file (a device or a pipe))"},
      {{"pcx2sprite", "pipe"}, "zarn: pipe: cannot be opened for reading and writing (not a plain file (a device or a pipe))"},
  };
  TempDir d;
  WriteFileBytes(d / "game.wad", SmallWad({{"W", 4096}}));
  ASSERT_EQ(Zarn({"extract", "game.wad", "folder"}, d.path()).status, 0);
  ASSERT_EQ(mkfifo((d / "pipe").c_str(), 0666), 0);
  for (const Case& c : cases) {
    ZarnResult r = Zarn(c.args, d.path());
    EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(r.err, c.cause + "\n");
    EXPECT_FALSE(FileExists(d / "out"));
    EXPECT_FALSE(FileExists(d / "new.wad"));
    EXPECT_FALSE(FileExists(d / "page.html"));
    EXPECT_FALSE(FileExists(d / "w.bmp"));
  }
}

// An empty argument names no file or folder: it is said as such, by the
// name the synopsis gives it, before anything is read or written.
TEST(ZarnCauses, AnEmptyArgumentIsNamed) {
  struct Case {
    std::vector<std::string> args;
    const char* name;
  } cases[] = {
      {{"extract", "game.wad", ""}, "DIR"},
      {{"extract", "", "out"}, "WAD"},
      {{"build", "folder", ""}, "OUT.wad"},
      {{"render", "game.wad", "", "w.bmp"}, "LUMP"},
      {{"list", "game.wad", ""}, "WAD"},
      {{"pcx2sprite", "--yes", "a.pcx", "", "b.pcx"}, "PCX"},
  };
  TempDir d;
  WriteFileBytes(d / "game.wad", SmallWad({{"W", 4096}}));
  mkdir((d / "folder").c_str(), 0755);
  for (const Case& c : cases) {
    ZarnResult r = Zarn(c.args, d.path());
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(Lines(r.err).at(0), std::string("zarn: ") + c.name +
                                      " is an empty argument (\"\"), which names no file or folder")
        << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(FolderNames(d.path()), (std::vector<std::string>{"folder", "game.wad"})) << c.args[0];
  }
}

// A run that succeeds says nothing on standard error.
TEST(ZarnCauses, ASuccessSaysNothing) {
  TempDir d;
  WriteFileBytes(d / "game.wad", SmallWad({{"A", 3}, {"a", 4}}));
  ZarnResult r = Zarn({"break", "game.wad"}, d.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

}  // namespace

// One damaged WAD gives the same cause, after its path, from every command
// that reads a directory, and none of them writes anything.
TEST(ZarnCauses, ADamagedWadGetsOneCauseFromEveryReader) {
  struct Damage {
    const char* what;
    Bytes wad;
    const char* cause;
  };
  Bytes outside = SmallWad({{"A", 3}});
  outside[4] = 9;  // nine entries where there is one
  Bytes negative = SmallWad({{"A", 3}});
  negative[11] = 0x80;  // a negative directory offset
  const Damage damages[] = {
      {"too short", Bytes{'I', 'W', 'A', 'D', 1, 0}, "game.wad: 6 bytes, too short for a WAD header"},
      {"directory outside", outside,
       "game.wad: the header's directory of 9 entries at offset 15 lies outside the file of 31 bytes"},
      {"negative offset", negative,
       "game.wad: the header's directory of 1 entry at offset -2147483633 lies outside the file of 31 bytes"},
  };
  const std::vector<std::vector<std::string> > readers = {
      {"break", "game.wad"},       {"list", "game.wad"},
      {"render", "game.wad", "0", "out.bmp"}, {"extract", "game.wad", "out"},
      {"gallery", "game.wad", "out.html"},
  };
  for (const Damage& damage : damages) {
    for (const std::vector<std::string>& args : readers) {
      TempDir d;
      WriteFileBytes(d / "game.wad", damage.wad);
      ZarnRun run;
      run.args = args;
      run.cwd = d.path();
      ZarnResult r = RunZarn(run);
      std::string what = std::string(damage.what) + ", " + args[0];
      EXPECT_EQ(r.status, 1) << what;
      std::vector<std::string> err = Lines(r.err);
      EXPECT_EQ(std::count_if(err.begin(), err.end(),
                              [&](const std::string& line) {
                                return line.compare(0, 5, "zarn:") == 0 &&
                                       line.size() >= strlen(damage.cause) &&
                                       line.compare(line.size() - strlen(damage.cause), std::string::npos,
                                                    damage.cause) == 0;
                              }),
                1) << what << "\n" << r.err;
      EXPECT_EQ(FolderNames(d.path()), std::vector<std::string>{"game.wad"}) << what;
    }
  }
}

// A lump outside the file is refused in the same words by every command
// that refuses such a WAD, after the WAD's path, with nothing written.
TEST(ZarnCauses, ALumpOutsideTheFileGetsOneCauseFromEveryCommandThatRefusesIt) {
  Bytes wad = SmallWad({{"A", 3}, {"BIG", 5}});
  wad[12 + 3 + 5 + 16 + 4] = 133;  // the second entry's size
  const char* cause = "game.wad: lump 1 \"BIG\" (offset 15, size 133) lies outside the file of 52 bytes";
  const std::vector<std::vector<std::string> > refusers = {
      {"break", "game.wad"},
      {"extract", "game.wad", "out"},
      {"get", "game.wad", "A", "out.lmp"},
      {"rm", "game.wad", "A"},
      {"diff", "game.wad", "game.wad"},
  };
  for (const std::vector<std::string>& args : refusers) {
    TempDir d;
    WriteFileBytes(d / "game.wad", wad);
    ZarnRun run;
    run.args = args;
    run.cwd = d.path();
    ZarnResult r = RunZarn(run);
    EXPECT_NE(r.status, 0) << args[0];
    std::vector<std::string> err = Lines(r.err);
    EXPECT_EQ(std::count_if(err.begin(), err.end(),
                            [&](const std::string& line) {
                              return line.compare(0, 5, "zarn:") == 0 && line.size() >= strlen(cause) &&
                                     line.compare(line.size() - strlen(cause), std::string::npos, cause) == 0;
                            }),
              1) << args[0] << "\n" << r.err;
    EXPECT_EQ(FolderNames(d.path()), std::vector<std::string>{"game.wad"}) << args[0];
    EXPECT_EQ(ReadFileBytes(d / "game.wad"), wad) << args[0];
  }
}
