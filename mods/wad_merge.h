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
#ifndef ZARN_MODS_WAD_MERGE_H
#define ZARN_MODS_WAD_MERGE_H

#include <string>
#include <vector>

#include "lumps/wad_entries.h"
#include "mods/wad_rewrite.h"

typedef struct MergeCounts {
  long replaced;  // patch entries that replaced their partner
  long added;     // patch entries added, markers of added sections not counted
  long sections;  // sections added
  long entries;   // entries of the new WAD
} MergeCounts;

// Applies the patch, the entries of current->lists[patchlist], onto the
// entries of current, which then holds the result. paths numbers the
// section paths of both. Gives 1, or 0 with *error set when a section of
// the patch does not close or a directory cannot be read (current is then
// as it was).
int ApplyPatch(EntrySequence* current, int32_t patchlist, SectionPaths* paths, MergeCounts* counts,
               std::string* error);

// The same for entries held in memory, both of the same NewWad.
int ApplyPatchEntries(std::vector<NewEntry>* current, const std::vector<NewEntry>& patch,
                      MergeCounts* counts, std::string* error);

// Applies the patches to the base in order and writes the result to
// outpath, which may be none of the inputs. Gives 1, or 0 with *error set
// and nothing written.
int MergeWads(const char* basepath, const std::vector<std::string>& patchpaths,
              const char* outpath, MergeCounts* counts, std::string* error);

#endif
