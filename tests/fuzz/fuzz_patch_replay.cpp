// fuzz_patch_replay: any bytes as two WADs A and B, their entries' names
// and bytes. The patch diff makes of B against A, merged onto A, gives a
// WAD that differs from B only in what the diff named as beyond a patch:
// nothing is added and no lump changed; what stands in it and not in B is
// what B removed, the old place of an entry B moved to another section, or
// the end of a section of B that never closes (the patch closes it); a
// marker differs only where B changed a marker; the rest is order. A base
// whose section never closes holds the rest of the WAD in it, and one that
// an END around it closes has no place behind it inside the section
// around: a patch cannot reach there, and such an A is left out.
//
// Bytes: a length byte, its low 4 bits the name's length (0 to 8 taken),
// its next 2 the lump's size (0 to 3), then those bytes of the name and the
// lump, again and again; a length byte of 0xFF ends A and starts B.
#include <stdint.h>
#include <string.h>

#include "fuzz_util.h"
#include "mods/wad_diff.h"
#include "mods/wad_merge.h"
#include "tests/common/wad_builder.h"

static void TakeLumps(const uint8_t* data, size_t size, std::vector<TestLump>* a, std::vector<TestLump>* b) {
  std::vector<TestLump>* into = a;
  for (size_t i = 0; i < size && a->size() + b->size() < 2000;) {
    uint8_t length = data[i++];
    if (length == 0xFF) {
      into = b;
      continue;
    }
    size_t namelength = (length & 15) > 8 ? 8 : (length & 15);
    size_t lumpsize = (length >> 4) & 3;
    TestLump lump;
    for (size_t k = 0; k < namelength && i < size; k++) lump.name += (char)data[i++];
    // The name's bytes to its first NUL: what a WAD's 8 bytes give back.
    lump.name = lump.name.substr(0, strlen(lump.name.c_str()));
    for (size_t k = 0; k < lumpsize && i < size; k++) lump.data.push_back(data[i++]);
    into->push_back(lump);
  }
}

// The sections of lumps that never close (the patch closes each), and
// those closed only by the END of a section around them.
static long OpenAtTheEnd(const std::vector<TestLump>& lumps, long* closedaround) {
  SectionWalk walk;
  BeginSectionWalk(&walk);
  SectionStep step;
  *closedaround = 0;
  for (size_t i = 0; i < lumps.size(); i++) {
    LumpName name;
    memset(&name, 0, sizeof(name));
    memcpy(name.bytes, lumps[i].name.data(), lumps[i].name.size());
    size_t open = walk.open.size();
    StepSectionWalk(&walk, name, &step);
    if (step.marker == MARKER_END && open > walk.open.size() + 1) *closedaround += (long)(open - walk.open.size() - 1);
  }
  return (long)walk.open.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<TestLump> a, b;
  TakeLumps(data, size, &a, &b);
  long closedaround = 0, closedaroundb = 0;
  if (OpenAtTheEnd(a, &closedaround) > 0 || closedaround > 0) return 0;
  const std::string dir = FuzzRoot();
  const std::string apath = dir + "/a.wad", bpath = dir + "/b.wad", ppath = dir + "/p.wad", mpath = dir + "/m.wad";
  FUZZ_CHECK(WriteWadFile(apath, BuildWad(a)));
  FUZZ_CHECK(WriteWadFile(bpath, BuildWad(b)));
  remove(ppath.c_str());
  remove(mpath.c_str());
  WadComparison made;
  Problem problem;
  FUZZ_CHECK(CompareWads(apath.c_str(), bpath.c_str(), &made, &problem));
  long written = 0;
  FUZZ_CHECK(WritePatch(&made, ppath.c_str(), &written, &problem));
  long across = 0;
  for (size_t j = 0; j < made.bflags.size(); j++) across += (made.bflags[j] & ENTRY_ACROSS) != 0;
  long removed = made.removed, markers = made.markerschanged;
  CloseComparison(&made);
  MergeCounts counts;
  std::vector<GivenAgain> again;
  std::vector<std::string> patches(1, ppath);
  FUZZ_CHECK(MergeWads(apath.c_str(), patches, mpath.c_str(), 0, &counts, &again, &problem));
  FUZZ_CHECK(again.empty());
  WadComparison after;
  FUZZ_CHECK(CompareWads(mpath.c_str(), bpath.c_str(), &after, &problem));
  DifferenceWalk walk;
  BeginDifferences(&after, &walk, 0);
  WadDifference d;
  long left = 0;
  int got;
  while ((got = NextDifference(&after, &walk, &d)) > 0) {
    FUZZ_CHECK(d.kind != DIFF_ADDED);
    if (d.kind == DIFF_CHANGED) FUZZ_CHECK(markers > 0 && (after.bflags[(size_t)d.after] & ENTRY_MARKER));
    if (d.kind == DIFF_REMOVED) left++;
  }
  FUZZ_CHECK(got == 0);
  FUZZ_CHECK(left <= removed + across + OpenAtTheEnd(b, &closedaroundb));
  CloseComparison(&after);
  return 0;
}
