// cli_patch_test.cpp: merge says what it overrode and counts the entries
// of the WAD it writes; a patch that diff makes, merged onto A, gives B but
// for what diff named on standard error as beyond a patch: sections that
// stand twice, markers changed, entries moved within and across sections;
// addresses of any depth printed whole.
#include <gtest/gtest.h>

#include "archive_fixture.h"
#include "cli_process.h"

namespace {

// Runs merge and diff on small WADs and holds their output against expected text and bytes. The
// tables list entries as L(name, bytes), and BuildWad turns each list into a file. The first test
// merges one or two patches and compares the messages, the counts and the whole output WAD. The
// second goes full circle: diff --patch writes a patch from A to B, merge applies it to A, and
// another diff against B must show just the differences the row expects to remain. The last checks
// that diff prints, and get understands, an address of thousands of characters.
typedef std::vector<std::string> Texts;
typedef std::vector<TestLump> Lumps;

// Without bytes it gives an empty lump, which is how the tables write ordinary section markers.
TestLump L(const std::string& name, const std::string& bytes = "") { return {name, Text(bytes)}; }

std::string Summary(const std::string& out) {
  Texts lines = Lines(out);
  // The summary is the last line merge prints. With no output the result is empty, so the
  // comparison fails and back() is not called on an empty vector.
  return lines.empty() ? "" : lines.back();
}

struct MergeCase {
  const char* what;
  std::vector<Lumps> patches;
  bool strict;
  int status;
  Texts err;            // with P1, P2 for the patches' paths
  std::string counts;   // the summary behind "N patches: ", "" when refused
  Lumps out;            // OUT.wad's lumps, when written
};

TEST(ZarnMerge, SaysWhatAPatchGivesAgainRefusesItWhenStrictAndCountsTheNewWadsEntries) {
  TempDir dir;
  // Four entries, markers included. Against this p1 gives TROOA1 other bytes, gives KEEP the same
  // ones and brings NEW, which is not here.
  const Lumps base = {L("S_START"), L("TROOA1", "old"), L("S_END"), L("KEEP", "k")};
  const Lumps p1 = {L("S_START"), L("TROOA1", "one"), L("S_END"), L("KEEP", "k"), L("NEW", "n1")};
  const Lumps p2 = {L("S_START"), L("TROOA1", "two"), L("S_END"), L("NEW", "n2")};
  // Merged after p1, this undoes its change to TROOA1. The counts go by the final bytes against
  // the base, so TROOA1 joins KEEP: 0 replaced, 2 already the same.
  const Lumps back = {L("S_START"), L("TROOA1", "old"), L("S_END")};
  // The bytes are the base's and only the case of the name differs. It still matches TROOA1,
  // counts as replaced, and the output takes the patch's spelling.
  const Lumps renamed = {L("S_START"), L("trooa1", "old"), L("S_END")};
  // Markers count among the entries but not in the three figures before them. In the first row 1
  // replaced, 1 added and 1 already the same make 3, and S_START and S_END bring the total to 5.
  // An entry that two patches give is counted once.
  const MergeCase cases[] = {
      {"one patch: other bytes, the same bytes, a new entry", {p1}, false, 0, {},
       "1 replaced, 1 added, 1 already the same, 5 entries",
       {L("S_START"), L("TROOA1", "one"), L("S_END"), L("KEEP", "k"), L("NEW", "n1")}},
      {"two patches on one sprite and one added entry: the last wins, each said, each counted once",
       {p1, p2}, false, 0,
       {"zarn: merge: P2 gives S/TROOA1 again, over what P1 gave", "zarn: merge: P2 gives NEW again, over what P1 gave"},
       "1 replaced, 1 added, 1 already the same, 5 entries",
       {L("S_START"), L("TROOA1", "two"), L("S_END"), L("KEEP", "k"), L("NEW", "n2")}},
      {"the same patch twice", {p2, p2}, false, 0,
       {"zarn: merge: P2 gives S/TROOA1 again, over what P1 gave", "zarn: merge: P2 gives NEW again, over what P1 gave"},
       "1 replaced, 1 added, 0 already the same, 5 entries",
       {L("S_START"), L("TROOA1", "two"), L("S_END"), L("KEEP", "k"), L("NEW", "n2")}},
      {"a later patch gives the base's bytes back: already the same", {p1, back}, false, 0,
       {"zarn: merge: P2 gives S/TROOA1 again, over what P1 gave"}, "0 replaced, 1 added, 2 already the same, 5 entries",
       {L("S_START"), L("TROOA1", "old"), L("S_END"), L("KEEP", "k"), L("NEW", "n1")}},
      {"another spelling of the name is replaced", {renamed}, false, 0, {},
       "1 replaced, 0 added, 0 already the same, 4 entries",
       {L("S_START"), L("trooa1", "old"), L("S_END"), L("KEEP", "k")}},
      {"--strict: given twice, refused, nothing written", {p1, p2}, true, 1,
       {"zarn: merge: P2 gives S/TROOA1 again, over what P1 gave", "zarn: merge: P2 gives NEW again, over what P1 gave",
        "zarn: merge: 2 entries are given by more than one patch; nothing is written (--strict)"},
       "", {}},
      {"--strict: each entry given once", {p1, {L("OTHER", "o")}}, true, 0, {},
       "1 replaced, 2 added, 1 already the same, 6 entries",
       {L("S_START"), L("TROOA1", "one"), L("S_END"), L("KEEP", "k"), L("NEW", "n1"), L("OTHER", "o")}},
  };
  WriteFileBytes(dir / "base.wad", BuildWad(base));
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"merge"};
    if (c.strict) args.push_back("--strict");
    args.push_back(dir / "base.wad");
    Texts err;
    for (size_t k = 0; k < c.patches.size(); k++) {
      std::string path = dir / ("p" + std::to_string(k + 1) + ".wad");
      WriteFileBytes(path, BuildWad(c.patches[k], "PWAD"));
      args.push_back(path);
    }
    // The same patch twice is one file named twice.
    if (std::string(c.what) == "the same patch twice") args[args.size() - 1] = args[args.size() - 2];
    // P1 and P2 in the expected lines become the real paths, which are known only at run time. In
    // the row with one file named twice both become the same path.
    for (std::string line : c.err) {
      for (int k = 1; k <= 2; k++) {
        std::string key = "P" + std::to_string(k);
        // args starts with the command, then --strict if given, then the base. The first patch is
        // thus args[2] without --strict and args[3] with it.
        std::string path = args[(size_t)(c.strict ? 2 : 1) + (size_t)k];
        for (size_t at; (at = line.find(key)) != std::string::npos;) line.replace(at, 2, path);
      }
      err.push_back(line);
    }
    // An out.wad left by the row before would make the check that a refused merge writes nothing
    // fail.
    remove((dir / "out.wad").c_str());
    // The output path goes on last, after the steps above that count on the patches being at the
    // end of args.
    args.push_back(dir / "out.wad");
    ZarnResult r = Zarn(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(Lines(r.err), err);
    if (c.status != 0) {
      EXPECT_FALSE(FileExists(dir / "out.wad"));
      EXPECT_EQ(r.out, "");
      continue;
    }
    std::string patches = c.patches.size() == 1 ? "1 patch: " : std::to_string(c.patches.size()) + " patches: ";
    EXPECT_EQ(Summary(r.out), dir / "out.wad" + " merged from " + dir / "base.wad" + " and " + patches + c.counts);
    // The whole file is compared, so the order of the entries and the layout of the WAD must match
    // as well as the lumps' bytes.
    EXPECT_EQ(ReadFileBytes(dir / "out.wad"), BuildWad(c.out));
  }
}

// The word and address of each line, up to the first ':'.
Texts Heads(const Texts& lines) {
  Texts heads;
  // A line without ':' is kept whole, since substr takes npos as no limit.
  for (const std::string& line : lines) heads.push_back(line.substr(0, line.find(':')));
  return heads;
}

// A row with said and after both empty demands that the merged WAD has no difference left against
// B.
struct ReplayCase {
  const char* what;
  Lumps a, b;
  Texts said;   // what diff --patch says beyond the patch, behind "the patch cannot say that B "
  Texts after;  // diff of the merged WAD against B: word and address of each line
};

TEST(ZarnPatchMerge, APatchReplaysExactlyButForWhatDiffSaysItCannotCarry) {
  TempDir dir;
  // Section S stands twice with an X in each, so the address S/X alone does not tell which entry
  // is meant. The rows built on this check that an addition lands in the right one of the two.
  const Lumps twice = {L("S_START"), L("X", "x1"), L("S_END"), L("S_START"), L("X", "x2"), L("S_END")};
  // Where said is not empty, after lists what the merge leaves undone. For MOVER the patch can add
  // P/MOVER but cannot take S/MOVER away, so the merged WAD holds both and the second diff reports
  // "removed S/MOVER".
  const ReplayCase cases[] = {
      {"a section twice, an entry of the name added to the second", twice,
       {L("S_START"), L("X", "x1"), L("S_END"), L("S_START"), L("X", "x2"), L("X", "x3"), L("S_END")}, {}, {}},
      {"a section twice, another entry added to the first", twice,
       {L("S_START"), L("X", "x1"), L("NEW", "n"), L("S_END"), L("S_START"), L("X", "x2"), L("S_END")}, {}, {}},
      {"a section twice, an entry added to the second", twice,
       {L("S_START"), L("X", "x1"), L("S_END"), L("S_START"), L("X", "x2"), L("NEW", "n"), L("S_END")}, {}, {}},
      {"a third time, which the base lacks", twice,
       {L("S_START"), L("X", "x1"), L("S_END"), L("S_START"), L("X", "x2"), L("S_END"), L("S_START"), L("Z", "z"),
        L("S_END")},
       {}, {}},
      {"nested sections twice", {L("P_START"), L("S_START"), L("S_END"), L("P_END"), L("P_START"), L("S_START"), L("S_END"), L("P_END")},
       {L("P_START"), L("S_START"), L("S_END"), L("P_END"), L("P_START"), L("S_START"), L("DEEP", "d"), L("S_END"), L("P_END")},
       {}, {}},
      {"a section of the base closed by the END around it",
       {L("P_START"), L("S_START"), L("X", "x"), L("P_END")},
       {L("P_START"), L("S_START"), L("X", "x"), L("NEW", "n"), L("P_END")}, {}, {}},
      {"a marker given bytes, a marker spelt otherwise",
       {L("S_START"), L("X", "x1"), L("S_END"), L("FF_START"), L("Y", "y"), L("FF_END")},
       {L("S_START", "abcd"), L("X", "x1"), L("S_END"), L("ff_start"), L("Y", "y"), L("FF_END")},
       {"gives the marker S_START other bytes; a merge keeps the base's",
        "gives the marker FF_START the spelling ff_start; a merge keeps the base's"},
       {"changed S_START", "changed ff_start"}},
      {"an entry moved to another section",
       {L("S_START"), L("MOVER", "m"), L("S_END"), L("P_START"), L("A", "a"), L("P_END")},
       {L("S_START"), L("S_END"), L("P_START"), L("A", "a"), L("MOVER", "m"), L("P_END")},
       {"moves S/MOVER -> P/MOVER: it adds P/MOVER"}, {"removed S/MOVER"}},
      {"an entry moved within its section", {L("INFO", "i"), L("A", "a"), L("B", "b")},
       {L("A", "a"), L("B", "b"), L("INFO", "i")}, {"moves INFO: entry 0 -> 2"}, {"moved INFO"}},
      {"nested sections dropped by another editor, the bytes all the same",
       {L("P_START"), L("PP_START"), L("E1", "1"), L("E2", "2"), L("PP_END"), L("P_END")}, {L("E1", "1"), L("E2", "2")},
       {"moves P/PP/E1 -> E1: it adds E1", "moves P/PP/E2 -> E2: it adds E2", "removes P_START", "removes P/PP_START",
        "removes P/PP_END", "removes P_END"},
       {"removed P_START", "removed P/PP_START", "removed P/PP/E1", "removed P/PP/E2", "removed P/PP_END", "removed P_END"}},
  };
  for (const ReplayCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string a = dir / "a.wad", b = dir / "b.wad";
    WriteFileBytes(a, BuildWad(c.a));
    WriteFileBytes(b, BuildWad(c.b));
    // Both files are cleared so that each row works on what its own runs write.
    remove((dir / "p.wad").c_str());
    remove((dir / "m.wad").c_str());
    ZarnResult patched = Zarn({"diff", "-q", "--patch", dir / "p.wad", a, b});
    // A and B differ in each row, and diff reports that with status 1 even when it writes a patch.
    EXPECT_EQ(patched.status, 1);
    Texts said;
    for (const std::string& line : c.said) said.push_back("zarn: diff: the patch cannot say that " + b + " " + line);
    EXPECT_EQ(Lines(patched.err), said);
    ZarnResult merged = Zarn({"merge", a, dir / "p.wad", dir / "m.wad"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    // Merge speaks up when more than one patch gives an entry; a single patch must stay silent,
    // even where a section stands twice.
    EXPECT_EQ(merged.err, "");
    ZarnResult after = Zarn({"diff", dir / "m.wad", b});
    Texts lines = Lines(after.out);
    // The last line of diff's output is a summary and not a difference. It is there even when
    // nothing differs, so it is taken off before the heads are compared.
    ASSERT_FALSE(lines.empty());
    lines.pop_back();
    EXPECT_EQ(Heads(lines), c.after);
    EXPECT_EQ(after.status, c.after.empty() ? 0 : 1);
  }
}

TEST(ZarnDiff, AnAddressOfAnyDepthIsPrintedWhole) {
  TempDir dir;
  // The markers alternate between A_START and BB_START and none is closed, so each section lies
  // inside the one before. The address has 750 x 2 + 750 x 3 characters of sections and 4 of DEEP,
  // 3754 in all.
  const int depth = 1500;
  Lumps a, b;
  for (int k = 0; k < depth; k++) a.push_back(L(k % 2 ? "BB_START" : "A_START"));
  // The copy is made before DEEP is added, so the two WADs share all their markers and differ in
  // that one entry.
  b = a;
  a.push_back(L("DEEP", "old"));
  b.push_back(L("DEEP", "new"));
  WriteFileBytes(dir / "a.wad", BuildWad(a));
  WriteFileBytes(dir / "b.wad", BuildWad(b));
  std::string address;
  for (int k = 0; k < depth; k++) address += k % 2 ? "BB/" : "A/";
  address += "DEEP";
  ZarnResult r = Zarn({"diff", dir / "a.wad", dir / "b.wad"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Heads(Lines(r.out)).front(), "changed " + address);
  // The same address goes back in as an argument, and "-" sends the lump to standard output, where
  // the bytes show that b's entry was found.
  ZarnResult got = Zarn({"get", dir / "b.wad", address, "-"});
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out, "new");
}

}  // namespace
