// wad_merge.h: patch WADs applied to a base, entries paired as diff pairs
// them (wad_entries.h). A patch entry replaces its partner in the base, or
// is added at the end of its section; a section that the base lacks is
// added, with the patch's markers, at the end of its parent section or of
// the WAD; an entry outside sections is added at the end. Section markers
// are never replaced. The new WAD keeps the base's signature.
//
// The base and what the patches made of it are a sequence of runs
// (entry_list.h): a patch costs a small record for each of its entries and
// each section it names, and the base nothing for each of its own but the
// walk over it.
//
// The k-th section of a path in a patch stands for the k-th section of
// that path in the base (S_START ... S_END twice: the patch's second S
// is the base's second), added when the base has fewer.
#ifndef ZARN_MODS_WAD_MERGE_H
#define ZARN_MODS_WAD_MERGE_H

#include <string>
#include <vector>

#include "lumps/wad_entries.h"
#include "mods/wad_rewrite.h"

typedef struct MergeCounts {
  // Of one patch applied (ApplyPatch): its entries that replaced their
  // partner, and those added, markers of added sections not counted. Of a
  // merge (MergeWads): the entries of the new WAD that came from a patch,
  // each once: replaced (its bytes or name differ from the base entry it
  // stands for), added (the base lacks it), already the same.
  long replaced;
  long added;
  long same;      // a merge's: a patch entry identical to the base's
  long sections;  // sections added
  long entries;   // entries of the new WAD
} MergeCounts;

// What a patch's entries stand for, in MergeTrace::origins.
enum { ORIGIN_NONE = -3, ORIGIN_MARKER = -2, ORIGIN_ADDED = -1 };

// An entry that a patch gives after an earlier patch gave it.
typedef struct MergeOverride {
  int32_t earlier;  // the list of the patch that gave it before
  int32_t later;    // the list of the patch that gives it again
  int32_t entry;    // its index in the later patch
} MergeOverride;

typedef struct MergeTrace {
  // By list, for each entry of a patch applied: the index of the base
  // entry (list 0) it replaced, ORIGIN_ADDED, ORIGIN_MARKER for a marker
  // of an added section, ORIGIN_NONE when it went nowhere.
  std::vector<std::vector<int32_t> > origins;
  std::vector<MergeOverride> overrides;
} MergeTrace;

// Applies the patch, the entries of current->lists[patchlist], onto the
// entries of current, which then holds the result. paths numbers the
// section paths of both. With trace, what each patch entry stands for and
// the entries given again are kept there (list 0 is the base). Gives 1, or
// 0 with the problem stored when a section of the patch does not close or a
// directory cannot be read (current is then as it was).
int ApplyPatch(EntrySequence* current, int32_t patchlist, SectionPaths* paths, MergeCounts* counts,
               Problem* problem, MergeTrace* trace = 0);

// An entry given again, as a merge tells it: its address in the later
// patch, and the two patches (0 for the first patch named).
typedef struct GivenAgain {
  std::string address;
  size_t earlier, later;
} GivenAgain;

// Applies the patches to the base in order and writes the result to
// outpath, which may be none of the inputs. *again gets every entry that a
// patch gives after an earlier one gave it; with strict, any such entry
// refuses the merge. Gives 1, or 0 with the problem stored and nothing written.
int MergeWads(const char* basepath, const std::vector<std::string>& patchpaths,
              const char* outpath, int strict, MergeCounts* counts, std::vector<GivenAgain>* again,
              Problem* problem);

#endif
