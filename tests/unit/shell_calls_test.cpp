// The shell calls of break and make in one sequence, recorded by the
// headless shell: the working lists are made before the file dialog, and
// go when the command ends (break) or just before its last line (make);
// a cancelled dialog and a failure discard them too.
#include <functional>

#include "wadtest.h"

namespace {

// Whole entries as HeadlessCalls() returns them, compared letter for letter, so a command whose
// dialog title changes needs the same change here.
const char kBreakDialog[] = "file dialog Open IWAD for breaking to ZLF files";
const char kMakeDialog[] = "file dialog Open Wad List for making IWAD";

Lines Times(int n, const std::string& call) { return Lines((size_t)n, call); }

// Flattens the parts in the order given. The test compares the whole sequence with EXPECT_EQ, so
// an extra, absent or misplaced call fails the case.
Lines Joined(const std::vector<Lines>& parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The expected calls are built by a function, not stored as text, because many of them carry the
// path of the temporary folder, which is known only while the test runs.
struct CallsCase {
  const char* what;
  CommandResult (*command)(void);
  // Makes the input in dir and gives its path ("": the dialog is cancelled)
  // and the calls expected.
  std::function<std::string(const TempDir& dir, Lines* calls)> setup;
};

// Break is expected to make four lists and make three, all before the dialog entry. On success
// make drops its lists before the "done" line and the empty status; when it fails, they go after
// the failure line.
TEST_F(WadTest, TheWorkingListsStandBeforeTheFileDialogAndGoInTheirPlace) {
  const CallsCase cases[] = {
      {"break", BreakWad,
       [](const TempDir& dir, Lines* calls) {
         std::string wad = dir / "two.wad";
         WriteFileBytes(wad, BuildWad({{"ALPHA", Pattern(5, 1)}, {"BETA", Pattern(3, 2)}}));
         *calls = Joined({Times(4, "create list"),
                          {kBreakDialog, "log Splitting '" + wad + "'", "log Writing Zarn Lump Files ...",
                           "log 2 files extracted"},
                          Times(4, "destroy list")});
         return wad;
       }},
      {"break cancelled", BreakWad,
       [](const TempDir&, Lines* calls) {
         *calls = Joined({Times(4, "create list"), {kBreakDialog}, Times(4, "destroy list")});
         return std::string();
       }},
      {"break of a damaged WAD", BreakWad,
       [](const TempDir& dir, Lines* calls) {
         std::string wad = dir / "bad.wad";
         Bytes bytes = BuildWad({{"ALPHA", Pattern(5, 1)}});
         // In the usual WAD header byte 4 is the low byte of the lump count, so the single entry
         // becomes 127. The failure is logged straight after "Splitting", before any writing is
         // announced.
         bytes[4] = 0x7F;  // the directory runs past the end
         WriteFileBytes(wad, bytes);
         *calls = Joined({Times(4, "create list"),
                          {kBreakDialog, "log Splitting '" + wad + "'", "log ZARN WAD file is damaged!"},
                          Times(4, "destroy list")});
         return wad;
       }},
      {"make", MakeWad,
       [](const TempDir& dir, Lines* calls) {
         WriteFileBytes(dir / "A.ZLF", Pattern(5, 1));
         WriteFileBytes(dir / "B.ZLF", Pattern(3, 2));
         std::string list = dir / "two.lst";
         // The names are relative to the list's own folder, as the status lines show. The blank
         // line at the end adds no lump: two names give two status lines.
         WriteFileText(list, "A.ZLF\r\nB.ZLF\r\n\r\n");
         *calls = Joined({Times(3, "create list"),
                          {kMakeDialog, "log Found '" + list + "'", "log Creating WAD file",
                           "log Writing IWAD header", "log Writing ZLF files to IWAD",
                           "status " + dir.path() + "/A.ZLF", "status " + dir.path() + "/B.ZLF",
                           "log Writing Lump infotable to IWAD", "status Writing tableinfoname -> A",
                           "status Writing tableinfoname -> B"},
                          Times(3, "destroy list"),
                          {"log Creation of IWAD done.", "status "}});
         return list;
       }},
      {"make cancelled", MakeWad,
       [](const TempDir&, Lines* calls) {
         *calls = Joined({Times(3, "create list"), {kMakeDialog}, Times(3, "destroy list")});
         return std::string();
       }},
      {"make onto the list itself", MakeWad,
       [](const TempDir& dir, Lines* calls) {
         // The list already has the extension of the WAD to be made, so input and output would be
         // the same file. The command must fail before it logs "Creating WAD file".
         std::string list = dir / "self.wad";
         WriteFileText(list, "\r\n");
         *calls = Joined({Times(3, "create list"),
                          {kMakeDialog, "log Found '" + list + "'", "log Creation of ZARN WAD file failed!"},
                          Times(3, "destroy list")});
         return list;
       }},
  };
  for (const CallsCase& c : cases) {
    SCOPED_TRACE(c.what);
    Lines expected;
    std::string path = c.setup(dir, &expected);
    // The setup has run by now. Reset, recording and the queued answer must all precede the
    // command, which opens the dialog itself.
    HeadlessReset(0);
    HeadlessRecordCalls();
    HeadlessQueueFile(path.empty() ? 0 : path.c_str());
    c.command();
    EXPECT_EQ(HeadlessCalls(), expected);
    // Must be zero after the cancelled and failed runs too, where the command leaves early.
    EXPECT_EQ(HeadlessLiveStringLists(), 0);
  }
}

}  // namespace
