// wad_merge.cpp: patches applied to a base (see wad_merge.h).
#include "archive/wad_merge.h"

#include <string.h>

#include <map>

#include "app/fileio.h"
#include "archive/lump_name_text.h"
#include "archive/wad_entries.h"

// The entries' names, laid out as a directory, for the section walk.
static std::vector<WadEntry> Named(const std::vector<NewEntry>& entries) {
  std::vector<WadEntry> named(entries.size());
  for (size_t i = 0; i < entries.size(); i++) {
    named[i].filepos = 0;
    named[i].size = entries[i].size;
    named[i].name = entries[i].name;
  }
  return named;
}

// What goes in at one place: entries of the patch and sections it adds.
typedef struct PatchItem {
  // Exactly one of the two is 0 or more. Emit tests entry first and takes added only when entry is
  // -1.
  int entry;  // index in the patch, or -1
  int added;  // index of an added section, or -1
} PatchItem;

typedef struct AddedSection {
  // Both are indexes into the patch and both are valid, since ApplyPatchEntries refuses a patch
  // with an unclosed section before any AddedSection is made.
  int start, end;  // the patch's markers
  std::vector<PatchItem> items;
} AddedSection;

// Where a patch section's entries go.
typedef struct Target {
  int existing;  // a section of current, or -1
  int added;     // an added section, or -1 (both -1: the end of the WAD)
} Target;

typedef struct Application {
  const std::vector<NewEntry>* patch;
  const WadLayout* patchlayout;
  const WadLayout* layout;  // current's
  std::map<std::string, int> sectionbykey;  // current's sections
  // Keeps a patch section from being added again for each entry that stands in it.
  std::map<int, Target> resolved;           // patch section: where it goes
  std::vector<AddedSection> added;
  std::map<int, std::vector<PatchItem> > atend;  // current section: items before its end
  std::vector<PatchItem> top;
} Application;

// The pointer leads into run's own containers, and a later push_back on added may move the lists
// held there. Fetch it after the last section is added and use it at once.
static std::vector<PatchItem>* ItemsOf(Application* run, const Target& target) {
  if (target.added >= 0) return &run->added[(size_t)target.added].items;
  if (target.existing >= 0) return &run->atend[target.existing];
  return &run->top;
}

// Finds the section of current with the same key, or else adds the patch's section to the items of
// its parent's target. The parent is resolved first by recursion. With A in current and A/B only
// in the patch, B becomes added[0] and its item waits in atend under A's index.
static Target Resolve(Application* run, int patchsection) {
  Target target = {-1, -1};
  if (patchsection < 0) return target;
  std::map<int, Target>::iterator done = run->resolved.find(patchsection);
  if (done != run->resolved.end()) return done->second;
  const WadSection& section = run->patchlayout->sections[(size_t)patchsection];
  std::map<std::string, int>::iterator found = run->sectionbykey.find(section.key);
  if (found != run->sectionbykey.end()) {
    target.existing = found->second;
  } else {
    Target parent = Resolve(run, section.parent);
    AddedSection added;
    added.start = section.start;
    added.end = section.end;
    run->added.push_back(added);
    target.added = (int)run->added.size() - 1;
    PatchItem item = {-1, target.added};
    // ItemsOf comes after the push_back on added, which could have moved the parent's list.
    ItemsOf(run, parent)->push_back(item);
  }
  run->resolved[patchsection] = target;
  return target;
}

// Writes items in list order. An added section comes out as the patch's START marker, its own
// items by recursion, then the patch's END marker, so nesting is kept.
static void Emit(const Application& run, const std::vector<PatchItem>& items,
                 std::vector<NewEntry>* out) {
  for (size_t i = 0; i < items.size(); i++) {
    if (items[i].entry >= 0) {
      out->push_back((*run.patch)[(size_t)items[i].entry]);
      continue;
    }
    const AddedSection& section = run.added[(size_t)items[i].added];
    out->push_back((*run.patch)[(size_t)section.start]);
    Emit(run, section.items, out);
    out->push_back((*run.patch)[(size_t)section.end]);
  }
}

int ApplyPatchEntries(std::vector<NewEntry>* current, const std::vector<NewEntry>& patch,
                      MergeCounts* counts, std::string* error) {
  std::vector<WadEntry> patchnames = Named(patch), names = Named(*current);
  WadLayout patchlayout, layout;
  LayOutSections(patchnames, &patchlayout);
  // This check runs before anything is changed, so a refused patch leaves current and counts as
  // they were.
  for (size_t s = 0; s < patchlayout.sections.size(); s++) {
    const WadSection& section = patchlayout.sections[s];
    if (section.end < 0) {
      *error = "its section " + FormatLumpName(patch[(size_t)section.start].name.bytes) +
               " (entry " + std::to_string(section.start) + ") does not close";
      return 0;
    }
  }
  LayOutSections(names, &layout);
  Application run;
  run.patch = &patch;
  run.patchlayout = &patchlayout;
  run.layout = &layout;
  // Runs downwards so that the lowest index is written last and wins where keys are equal.
  for (size_t s = layout.sections.size(); s-- > 0;) run.sectionbykey[layout.sections[s].key] = (int)s;
  std::map<std::string, int> keys;
  for (size_t i = 0; i < names.size(); i++) {
    // Markers stay out of keys, so no patch entry can replace one.
    if (layout.places[i].marker == MARKER_NONE) keys[PairKey(names, layout, (int)i)] = (int)i;
  }
  for (size_t j = 0; j < patch.size(); j++) {
    const EntryPlace& place = patchlayout.places[j];
    // Resolved at the marker itself, so a section with no entries is added too.
    if (place.marker == MARKER_START) Resolve(&run, place.opens);
    if (place.marker != MARKER_NONE) continue;
    // With one DUP in a section of current and two in the patch's, the first replaces it and the
    // second, having no partner, goes to the section's end. Replacing in place shifts no index, so
    // layout and keys stay valid through the loop.
    std::map<std::string, int>::iterator partner = keys.find(PairKey(patchnames, patchlayout, (int)j));
    if (partner != keys.end()) {
      (*current)[(size_t)partner->second] = patch[j];
      counts->replaced++;
      continue;
    }
    PatchItem item = {(int)j, -1};
    ItemsOf(&run, Resolve(&run, place.section))->push_back(item);
    counts->added++;
  }
  counts->sections += (long)run.added.size();
  std::vector<NewEntry> out;
  // Enough without regrowth, as each patch entry, marker or not, lands in out at most once.
  out.reserve(current->size() + patch.size());
  for (size_t i = 0; i < current->size(); i++) {
    if (layout.places[i].marker == MARKER_END) {
      // Items go in ahead of the END marker, or they would fall outside the section.
      std::map<int, std::vector<PatchItem> >::iterator pending = run.atend.find(layout.places[i].opens);
      if (pending != run.atend.end()) Emit(run, pending->second, &out);
    }
    out.push_back((*current)[i]);
  }
  // Sections that never close end with the WAD, the innermost first.
  for (size_t s = layout.sections.size(); s-- > 0;) {
    std::map<int, std::vector<PatchItem> >::iterator pending = run.atend.find((int)s);
    // Closed sections were written in the loop above; the test on end keeps them from coming out
    // twice.
    if (layout.sections[s].end < 0 && pending != run.atend.end()) Emit(run, pending->second, &out);
  }
  Emit(run, run.top, &out);
  current->swap(out);
  return 1;
}

static int IsOneOf(const char* outpath, const char* basepath, const std::vector<std::string>& patches) {
  if (SameFile(outpath, basepath)) return 1;
  for (size_t i = 0; i < patches.size(); i++) {
    if (SameFile(outpath, patches[i].c_str())) return 1;
  }
  return 0;
}

int MergeWads(const char* basepath, const std::vector<std::string>& patchpaths,
              const char* outpath, MergeCounts* counts, std::string* error) {
  // Zeroed once here, because ApplyPatchEntries adds to the counts patch by patch.
  memset(counts, 0, sizeof(*counts));
  if (IsDirectory(outpath)) {
    *error = std::string(outpath) + " is a folder";
    return 0;
  }
  if (IsOneOf(outpath, basepath, patchpaths)) {
    *error = std::string(outpath) + " is one of the WADs merged; it is not replaced";
    return 0;
  }
  NewWad wad;
  int ok = 1;
  WadContents base;
  int handle = -1;
  if (!OpenEntries(basepath, &handle, &base, error)) return 0;
  // The base is source 0, which the EntryFrom calls below rely on; the first patch becomes source
  // 1.
  wad.sources.push_back(handle);
  memcpy(wad.signature, base.head.header.identification, 4);
  std::vector<NewEntry> current;
  current.reserve(base.entries.size());
  for (size_t i = 0; i < base.entries.size(); i++) current.push_back(EntryFrom(0, base.entries[i]));
  for (size_t k = 0; ok && k < patchpaths.size(); k++) {
    WadContents patch;
    ok = OpenEntries(patchpaths[k].c_str(), &handle, &patch, error);
    if (!ok) break;
    // Handed to wad before the patch is applied, so CloseSources also closes it when the patch is
    // refused.
    wad.sources.push_back(handle);
    std::vector<NewEntry> entries;
    for (size_t i = 0; i < patch.entries.size(); i++) {
      entries.push_back(EntryFrom((int)wad.sources.size() - 1, patch.entries[i]));
    }
    std::string why;
    // current carries over from patch to patch, so a later patch can replace what an earlier one
    // added.
    ok = ApplyPatchEntries(&current, entries, counts, &why);
    if (!ok) *error = patchpaths[k] + ": " + why;
  }
  if (ok) {
    wad.entries.swap(current);
    counts->entries = (long)wad.entries.size();
    ok = WriteNewWad(&wad, outpath, error);
  }
  // Needed when a patch failed and WriteNewWad never ran. After a write the handles are already -1
  // and are skipped.
  CloseSources(&wad);
  return ok;
}
