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

}  // namespace
