// wad_entries_test.cpp: the one rule that finds a WAD's marker sections,
// which diff, merge, get, put, rm and extract's folders all follow. Each
// case is a list of names and, for each entry, the section it stands in
// (its path of folded names, "" outside) and what marker it is.
#include <gtest/gtest.h>
#include <string.h>

#include "lumps/wad_entries.h"

namespace {

struct Expect {
  const char* name;
  const char* section;  // the key of the innermost section, "" for none
  int marker;
};

std::vector<WadEntry> Entries(const std::vector<Expect>& expects) {
  std::vector<WadEntry> entries;
  for (const Expect& e : expects) {
    WadEntry entry;
    memset(&entry, 0, sizeof(entry));
    memcpy(entry.name.bytes, e.name, strlen(e.name));
    entries.push_back(entry);
  }
  return entries;
}

TEST(WadSections, EachEntryStandsInTheInnermostSectionOpen) {
  const int N = MARKER_NONE, S = MARKER_START, E = MARKER_END;
  const struct {
    const char* what;
    std::vector<Expect> entries;
  } cases[] = {
      {"nested, markers in the section around them",
       {{"P_START", "", S}, {"P1_START", "p", S}, {"A", "p/p1", N}, {"P1_END", "p", E}, {"B", "p", N},
        {"P_END", "", E}, {"C", "", N}}},
      {"an end closes the sections left open inside it",
       {{"F_START", "", S}, {"F1_START", "f", S}, {"A", "f/f1", N}, {"F_END", "", E}, {"B", "", N}}},
      {"an end of no open section is an ordinary entry",
       {{"S_END", "", N}, {"S_START", "", S}, {"Q_END", "s", N}, {"S_END", "", E}, {"S_END", "", N}}},
      {"letter case ignored: case twins are the same section",
       {{"S_START", "", S}, {"A", "s", N}, {"s_end", "", E}, {"s_start", "", S}, {"B", "s", N},
        {"S_END", "", E}}},
      {"the innermost of a name closes first",
       {{"A_START", "", S}, {"A_START", "a", S}, {"X", "a/a", N}, {"A_END", "a", E}, {"Y", "a", N}}},
      {"a section that never closes holds the rest",
       {{"Q_START", "", S}, {"A", "q", N}, {"B_END", "q", N}, {"Z", "q", N}}},
      {"no X, no marker",
       {{"_START", "", N}, {"_END", "", N}, {"XSTART", "", N}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<WadEntry> entries = Entries(c.entries);
    WadLayout layout;
    LayOutSections(entries, &layout);
    // The walk one entry at a time gives the same places, and holds only
    // the sections open.
    SectionWalk walk;
    BeginSectionWalk(&walk);
    SectionStep step;
    for (size_t i = 0; i < entries.size(); i++) {
      const EntryPlace& place = layout.places[i];
      std::string key = place.section < 0 ? "" : layout.sections[(size_t)place.section].key;
      EXPECT_EQ(key, c.entries[i].section) << i << " " << c.entries[i].name;
      EXPECT_EQ(place.marker, c.entries[i].marker) << i << " " << c.entries[i].name;
      StepSectionWalk(&walk, entries[i].name, &step);
      EXPECT_EQ(step.section, place.section) << i;
      EXPECT_EQ(step.marker, place.marker) << i;
      EXPECT_EQ(step.opens, place.opens) << i;
      size_t open = 0;
      for (int s = step.marker == MARKER_START ? step.opens : step.section; s >= 0;
           s = layout.sections[(size_t)s].parent) {
        open++;
      }
      EXPECT_EQ(walk.open.size(), open) << i;
    }
  }
}



// LUMP as the users of each platform write it: with backslashes (Windows),
// SECTION\NAME is SECTION/NAME, and the name with '\' as a byte where no
// such section stands; \x5C is the byte. Each case: the address and the
// index it names, in both readings.
TEST(LumpAddressTest, BackslashesAreSeparatorsWhereUsersWriteThem) {
  std::vector<WadEntry> entries = Entries({{"S_START", "", 0},
                                           {"TROOA1", "s", 0},
                                           {"S_END", "", 0},
                                           {"TROOA1", "", 0},
                                           {"X\\Y", "", 0},
                                           {"A\\B", "", 0},
                                           {"A_START", "", 0},
                                           {"B", "a", 0},
                                           {"A_END", "", 0}});
  WadLayout layout;
  LayOutSections(entries, &layout);
  const struct {
    const char* text;
    int windows;     // the index it names with backslashes as separators
    int asgiven;     // and as the bytes given
  } cases[] = {
      {"S/TROOA1", 1, 1},
      {"S\\TROOA1", 1, -1},        // natively a name of 8 bytes that no entry has
      {"s\\trooa1", 1, -1},
      {"X\\Y", 4, 4},              // no section X: the literal name
      {"X\\x5CY", 4, -1},          // \x5C is the byte; natively the 7 bytes as given
      {"A\\B", 7, 5},              // a section A stands: its B, not the name A\B
      {"A\\x5CB", 5, -1},
      {"\"A\\x5CB\"", 5, 5},       // the quoted form means the byte everywhere
      {"S\\NOPE", -1, -1},         // the section stands: no literal reading
      {"TROOA1", 1, 1},            // a name alone: the first of it anywhere
  };
  for (const auto& c : cases) {
    for (int windows = 0; windows < 2; windows++) {
      SCOPED_TRACE(std::string(c.text) + (windows ? " (backslashes)" : " (as given)"));
      LumpAddress address;
      Problem problem;
      int parsed = ParseLumpAddress(c.text, &address, &problem, windows);
      std::string error = ProblemText(problem);
      int want = windows ? c.windows : c.asgiven;
      if (!parsed) {
        EXPECT_EQ(want, -1) << error;
        continue;
      }
      EXPECT_EQ(FindAddressed(entries, layout, address), want);
    }
  }
  LumpAddress address;
  Problem error;
  EXPECT_TRUE(ParseLumpAddress("S\\\\X", &address, &error, 1)) << "an empty part: the literal name";
  EXPECT_EQ(LumpAddressForms(1), "a lump is NAME, SECTION/NAME or SECTION\\NAME, NAME#2, or an index; "
                                 "\\x5C is a \\ in a name");
}

}  // namespace
