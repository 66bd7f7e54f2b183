// wad_merge.cpp: patches applied to a base (see wad_merge.h).
#include "mods/wad_merge.h"

#include <string.h>

#include <algorithm>
#include <deque>

#include "lumps/file_bytes.h"
#include "platform/fileio.h"
#include "formats/lump_name.h"
#include "platform/text.h"

// What goes in at one place: an entry of the patch, or a section it adds;
// the items of one place are a list through the items of the application
// (a place costs two numbers, an item three).
typedef struct PatchItem {
  int32_t entry;  // index in the patch, or -1
  int32_t added;  // index of an added section, or -1
  int32_t next;   // the next item of its place, or -1
} PatchItem;

typedef struct ItemList {
  int32_t first, last;  // -1 when empty
} ItemList;

typedef struct AddedSection {
  int32_t start, end;  // the patch's markers
  ItemList items;
} AddedSection;

// A section of the patch, in the order of its START.
typedef struct PatchSection {
  int32_t parent;
  int32_t start, end;
  int32_t path;
  int32_t occurrence;  // of its path in the patch, from 1
  int32_t target;      // its PathTarget
} PatchSection;

// The k-th section of a path in the patch, and the k-th section of that
// path in the entries it is applied to: the patch's sections of one path
// stand for theirs in order, so an entry goes into the very section that
// holds it where the patch was made.
typedef struct PathTarget {
  int32_t path;
  int32_t occurrence;
  int32_t met;      // at the first target of a path: its sections met so far in the walk
  int32_t section;  // -1 when they have none
  long long end;    // the position of its END, -1 when it never closes
  ItemList items;   // to go in before its END
} PathTarget;

// Where a patch section's entries go.
typedef struct Target {
  int32_t existing;  // a PathTarget whose section there is, or -1
  int32_t added;     // an added section, or -1 (both -1: the end of the WAD)
} Target;

typedef struct Application {
  EntryList* patch;
  std::vector<int32_t>* origins;    // the patch's in the trace, or 0
  std::deque<PatchSection> sections;  // grown a block at a time, never copied whole
  std::vector<Target> resolved;     // by patch section
  std::vector<char> isresolved;
  std::vector<PathTarget> targets;  // by path
  std::vector<int32_t> found;       // targets whose section there is, in the order of those sections
  std::vector<AddedSection> added;
  ItemList top;
  std::vector<PatchItem> items;     // of every place
} Application;

static const ItemList kNoItems = {-1, -1};

static void AddItem(Application* run, ItemList* list, int32_t entry, int32_t added) {
  PatchItem item = {entry, added, -1};
  int32_t at = (int32_t)run->items.size();
  run->items.push_back(item);
  if (list->last >= 0) {
    run->items[(size_t)list->last].next = at;
  } else {
    list->first = at;
  }
  list->last = at;
}

// The first target of path, or -1 when the patch has no section of it.
static int32_t TargetOfPath(const Application& run, int32_t path) {
  size_t lo = 0, hi = run.targets.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (run.targets[mid].path < path) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < run.targets.size() && run.targets[lo].path == path ? (int32_t)lo : -1;
}

// The target of the section of the entries the patch is applied to that
// opens path: the first target of its path counts them.
static int32_t TargetOfSection(Application* run, int32_t path) {
  int32_t first = TargetOfPath(*run, path);
  if (first < 0) return -1;
  size_t at = (size_t)first + (size_t)run->targets[(size_t)first].met++;
  return at < run->targets.size() && run->targets[at].path == path ? (int32_t)at : -1;
}

static ItemList* ItemsOf(Application* run, const Target& target) {
  if (target.added >= 0) return &run->added[(size_t)target.added].items;
  if (target.existing >= 0) return &run->targets[(size_t)target.existing].items;
  return &run->top;
}

static int Exists(const Application& run, int32_t patchsection) {
  return run.targets[(size_t)run.sections[(size_t)patchsection].target].section >= 0;
}

// Where the entries of a patch section go: the first section there of its
// path, or a section added at the end of where its parent goes. The
// sections above it are settled first, without a walk back up the stack.
static Target Resolve(Application* run, int32_t patchsection) {
  Target top = {-1, -1};
  if (patchsection < 0) return top;
  std::vector<int32_t> chain;
  for (int32_t s = patchsection; s >= 0 && !run->isresolved[(size_t)s]; s = run->sections[(size_t)s].parent) {
    chain.push_back(s);
    if (Exists(*run, s)) break;
  }
  for (size_t k = chain.size(); k-- > 0;) {
    int32_t s = chain[k];
    const PatchSection& section = run->sections[(size_t)s];
    Target target = {-1, -1};
    if (Exists(*run, s)) {
      target.existing = section.target;
    } else {
      if (run->origins) {
        (*run->origins)[(size_t)section.start] = ORIGIN_MARKER;
        if (section.end >= 0) (*run->origins)[(size_t)section.end] = ORIGIN_MARKER;
      }
      Target parent = section.parent < 0 ? top : run->resolved[(size_t)section.parent];
      AddedSection added = {section.start, section.end, kNoItems};
      run->added.push_back(added);
      target.added = (int32_t)run->added.size() - 1;
      AddItem(run, ItemsOf(run, parent), -1, target.added);
    }
    run->resolved[(size_t)s] = target;
    run->isresolved[(size_t)s] = 1;
  }
  return run->resolved[(size_t)patchsection];
}

// The items into out, an added section with its markers around its own.
static void Emit(const Application& run, int32_t patchlist, const ItemList& items, EntrySequence* out) {
  typedef struct Frame {
    int32_t next;  // the item to go next, -1 after the last
    int32_t end;   // the END marker behind them, -1 for none
  } Frame;
  std::vector<Frame> stack;
  Frame first = {items.first, -1};
  stack.push_back(first);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next < 0) {
      if (frame.end >= 0) AppendRun(out, patchlist, frame.end, 1);
      stack.pop_back();
      continue;
    }
    const PatchItem& item = run.items[(size_t)frame.next];
    frame.next = item.next;
    if (item.entry >= 0) {
      AppendRun(out, patchlist, item.entry, 1);
      continue;
    }
    const AddedSection& section = run.added[(size_t)item.added];
    AppendRun(out, patchlist, section.start, 1);
    Frame inner = {section.items.first, section.end};
    stack.push_back(inner);
  }
}

// A change at one position of the entries the patch is applied to.
typedef struct Edit {
  long long position;
  int replace;    // 1: the entry there is replaced by patch entry which;
  int32_t which;  // 0: the items of target which go in before it
} Edit;

static bool EditBefore(const Edit& a, const Edit& b) { return a.position < b.position; }

// Copies runs of from into out up to a position, a cursor over from's runs.
typedef struct RunCopy {
  const EntrySequence* from;
  size_t run;
  int32_t offset;
  long long position;
} RunCopy;

static void CopyUpTo(RunCopy* copy, long long position, EntrySequence* out, int keep) {
  while (copy->position < position && copy->run < copy->from->runs.size()) {
    const EntryRun& run = copy->from->runs[copy->run];
    long long left = run.count - copy->offset;
    int32_t take = (int32_t)(left < position - copy->position ? left : position - copy->position);
    if (keep) AppendRun(out, run.list, run.from + copy->offset, take);
    copy->offset += take;
    copy->position += take;
    if (copy->offset == run.count) {
      copy->run++;
      copy->offset = 0;
    }
  }
}

static bool RecordLess(const NameRecord& a, const NameRecord& b) { return NameRecordBefore(a, b) != 0; }

// The patch read once: its sections (each with the occurrence of its path)
// and a record of the name and place of each entry but the markers, sorted. Gives
// 1, or 0 with the problem stored when a section does not close.
static int ReadPatch(Application* run, SectionPaths* paths, std::vector<NameRecord>* records,
                     Problem* problem) {
  EntryList* patch = run->patch;
  records->reserve((size_t)patch->count);
  std::vector<int32_t> seen;  // by path: its sections so far
  PlaceWalk walk;
  BeginPlaces(&walk, paths);
  PlaceStep step;
  WadEntry entry;
  for (int32_t j = 0; j < patch->count; j++) {
    if (!ListWadEntry(patch, j, &entry)) return Fail(problem, WAD_UNREADABLE_WORDS);
    StepPlaces(&walk, entry.name, &step);
    if (step.marker == MARKER_START) {
      if ((size_t)step.opened >= seen.size()) seen.resize(SectionPathCount(paths), 0);
      PatchSection section = {step.section, j, -1, step.opened, ++seen[(size_t)step.opened], -1};
      run->sections.push_back(section);
    }
    if (step.marker == MARKER_END) run->sections[(size_t)step.opens].end = j;
    // A marker is never replaced, so it needs no partner: only the other
    // entries have records (a marker's place is never an entry's).
    if (step.marker == MARKER_NONE) records->push_back(RecordOf(entry.name, PairingPlace(step), j));
  }
  // A section closes with its END, or with the END of a section around it
  // (which closes those left open inside); one still open at the end never
  // does.
  if (!walk.sections.open.empty()) {
    int32_t start = run->sections[(size_t)walk.sections.open.front()].start;
    if (!ListWadEntry(patch, start, &entry)) return Fail(problem, WAD_UNREADABLE_WORDS);
    return Fail(problem, "its section " + FormatLumpName(entry.name) + " (entry " +
                             std::to_string(start) + ") does not close");
  }
  std::sort(records->begin(), records->end(), RecordLess);
  return 1;
}

static bool TargetLess(const PathTarget& a, const PathTarget& b) {
  return a.path != b.path ? a.path < b.path : a.occurrence < b.occurrence;
}

// A target for each section of the patch, sorted by path and occurrence.
static void MakeTargets(Application* run) {
  run->targets.resize(run->sections.size());
  for (size_t s = 0; s < run->sections.size(); s++) {
    PathTarget& target = run->targets[s];
    target.path = run->sections[s].path;
    target.occurrence = run->sections[s].occurrence;
    target.met = 0;
    target.section = -1;
    target.end = -1;
    target.items = kNoItems;
  }
  std::sort(run->targets.begin(), run->targets.end(), TargetLess);
  for (size_t s = 0; s < run->sections.size(); s++) {
    PathTarget key;
    key.path = run->sections[s].path;
    key.occurrence = run->sections[s].occurrence;
    run->sections[s].target =
        (int32_t)(std::lower_bound(run->targets.begin(), run->targets.end(), key, TargetLess) - run->targets.begin());
  }
}

// The entries the patch is applied to, walked once: each patch entry's
// partner (the entry of its name, path and occurrence; a patch's marker
// has none) and the section of each target. Gives their count, or -1 when a
// directory cannot be read.
static long long WalkCurrent(Application* run, EntrySequence* current, SectionPaths* paths,
                             const std::vector<NameRecord>& records, std::vector<long long>* partner) {
  std::vector<int32_t> counted(records.size(), 0);  // at a group's first record: entries met of it
  partner->assign((size_t)run->patch->count, -1);
  std::vector<int32_t> open;  // targets whose section is open, innermost last
  SequenceCursor cursor;
  BeginCursor(&cursor);
  NewEntry at;
  int got;
  long long position = 0;
  PlaceWalk walk;
  BeginPlaces(&walk, paths);
  PlaceStep step;
  for (; (got = NextInSequence(current, &cursor, &at)) > 0; position++) {
    StepPlaces(&walk, at.name, &step);
    NameRecord key = RecordOf(at.name, PairingPlace(step), -1);
    std::vector<NameRecord>::const_iterator group = std::lower_bound(records.begin(), records.end(), key, RecordLess);
    if (group != records.end() && SameNameRecordKey(*group, key)) {
      size_t g = (size_t)(group - records.begin());
      size_t k = g + (size_t)counted[g]++;
      // Markers pair with markers only, and are never replaced.
      if (k < records.size() && SameNameRecordKey(records[k], key) && step.marker == MARKER_NONE) {
        (*partner)[(size_t)records[k].index] = position;
      }
    }
    if (step.marker == MARKER_START) {
      int32_t slot = TargetOfSection(run, step.opened);
      if (slot >= 0) {
        run->targets[(size_t)slot].section = step.opens;
        run->found.push_back(slot);
        open.push_back(slot);
      }
    }
    // An END closes its section and those left open inside it, opened
    // after it: their entries go in before it.
    while (step.marker == MARKER_END && !open.empty() && run->targets[(size_t)open.back()].section >= step.opens) {
      run->targets[(size_t)open.back()].end = position;
      open.pop_back();
    }
  }
  return got < 0 ? -1 : position;
}

// The patch in its order: each entry replaces its partner or goes in at the
// end of where its section goes. Gives 1, or 0 when its directory cannot be
// read.
static int PlacePatch(Application* run, SectionPaths* paths, const std::vector<long long>& partner,
                      MergeCounts* counts, std::vector<Edit>* edits) {
  EntryList* patch = run->patch;
  run->resolved.resize(run->sections.size());
  run->isresolved.assign(run->sections.size(), 0);
  PlaceWalk walk;
  BeginPlaces(&walk, paths);
  PlaceStep step;
  WadEntry entry;
  for (int32_t j = 0; j < patch->count; j++) {
    if (!ListWadEntry(patch, j, &entry)) return 0;
    StepPlaces(&walk, entry.name, &step);
    if (step.marker == MARKER_START) Resolve(run, step.opens);
    if (step.marker != MARKER_NONE) continue;
    if (partner[(size_t)j] >= 0) {
      Edit edit = {partner[(size_t)j], 1, j};
      edits->push_back(edit);
      counts->replaced++;
      continue;
    }
    AddItem(run, ItemsOf(run, Resolve(run, step.section)), j, -1);
    if (run->origins) (*run->origins)[(size_t)j] = ORIGIN_ADDED;
    counts->added++;
  }
  counts->sections += (long)run->added.size();
  for (size_t t = 0; t < run->found.size(); t++) {
    const PathTarget& target = run->targets[(size_t)run->found[t]];
    if (target.end >= 0 && target.items.first >= 0) {
      Edit edit = {target.end, 0, run->found[t]};
      edits->push_back(edit);
    }
  }
  std::sort(edits->begin(), edits->end(), EditBefore);
  return 1;
}

// Patch entry which replaces the entry at copy's place: it stands for the
// base entry that one stood for, and an entry an earlier patch gave is
// given again.
static void Replaced(const RunCopy& copy, int32_t patchlist, int32_t which, MergeTrace* trace) {
  const EntryRun& run = copy.from->runs[copy.run];
  int32_t index = run.from + copy.offset;
  std::vector<int32_t>& origins = trace->origins[(size_t)patchlist];
  if (run.list == 0) {
    origins[(size_t)which] = index;
    return;
  }
  origins[(size_t)which] = trace->origins[(size_t)run.list][(size_t)index];
  MergeOverride given = {run.list, patchlist, which};
  trace->overrides.push_back(given);
}

int ApplyPatch(EntrySequence* current, int32_t patchlist, SectionPaths* paths, MergeCounts* counts,
               Problem* problem, MergeTrace* trace) {
  Application run;
  run.patch = current->lists[(size_t)patchlist];
  run.origins = 0;
  run.top = kNoItems;
  if (trace) {
    if (trace->origins.size() <= (size_t)patchlist) trace->origins.resize((size_t)patchlist + 1);
    trace->origins[(size_t)patchlist].assign((size_t)run.patch->count, ORIGIN_NONE);
    run.origins = &trace->origins[(size_t)patchlist];
  }
  std::vector<NameRecord> records;
  if (!ReadPatch(&run, paths, &records, problem)) return 0;
  MakeTargets(&run);
  std::vector<long long> partner;
  long long total = WalkCurrent(&run, current, paths, records, &partner);
  std::vector<Edit> edits;
  if (total < 0 || !PlacePatch(&run, paths, partner, counts, &edits)) {
    return Fail(problem, WAD_UNREADABLE_WORDS);
  }
  EntrySequence next;
  BeginSequence(&next);
  next.lists = current->lists;
  RunCopy copy = {current, 0, 0, 0};
  for (size_t e = 0; e < edits.size(); e++) {
    CopyUpTo(&copy, edits[e].position, &next, 1);
    if (edits[e].replace) {
      if (trace) Replaced(copy, patchlist, edits[e].which, trace);
      AppendRun(&next, patchlist, edits[e].which, 1);
      CopyUpTo(&copy, edits[e].position + 1, &next, 0);
    } else {
      Emit(run, patchlist, run.targets[(size_t)edits[e].which].items, &next);
    }
  }
  CopyUpTo(&copy, total, &next, 1);
  // Sections that never close end with the WAD, the innermost first.
  for (size_t t = run.found.size(); t-- > 0;) {
    const PathTarget& target = run.targets[(size_t)run.found[t]];
    if (target.end < 0 && target.items.first >= 0) Emit(run, patchlist, target.items, &next);
  }
  Emit(run, patchlist, run.top, &next);
  current->runs.swap(next.runs);
  current->count = next.count;
  return 1;
}

static int IsOneOf(const char* outpath, const char* basepath, const std::vector<std::string>& patches) {
  if (SameFile(outpath, basepath)) return 1;
  for (size_t i = 0; i < patches.size(); i++) {
    if (SameFile(outpath, patches[i].c_str())) return 1;
  }
  return 0;
}

// The entries of the new WAD that came from a patch, counted once each
// against the base entry they stand for. Gives 1, or 0 when a directory or
// a lump cannot be read.
static int CountMerged(NewWad* wad, const MergeTrace& trace, MergeCounts* counts) {
  counts->replaced = counts->added = counts->same = 0;
  std::vector<unsigned char> blocka(COPY_BLOCK), blockb(COPY_BLOCK);
  EntryList* base = wad->entries.lists[0];
  for (size_t r = 0; r < wad->entries.runs.size(); r++) {
    const EntryRun& run = wad->entries.runs[r];
    if (run.list == 0) continue;
    for (int32_t k = 0; k < run.count; k++) {
      int32_t origin = trace.origins[(size_t)run.list][(size_t)(run.from + k)];
      if (origin == ORIGIN_MARKER) continue;
      if (origin < 0) {
        counts->added++;
        continue;
      }
      NewEntry given, was;
      if (!ListEntry(wad->entries.lists[(size_t)run.list], run.from + k, &given) ||
          !ListEntry(base, origin, &was)) {
        return 0;
      }
      int same = given.size == was.size && SameShownName(given.name, was.name);
      if (same) {
        same = SameStoredBytes(wad->sources[(size_t)given.source], given.filepos,
                               wad->sources[(size_t)was.source], was.filepos, given.size, &blocka, &blockb);
      }
      if (same < 0) return 0;
      if (same) {
        counts->same++;
      } else {
        counts->replaced++;
      }
    }
  }
  return 1;
}

// The entries that patch k gave again, named by their addresses in it.
static int TellGivenAgain(EntryList* patch, SectionPaths* paths, const std::vector<MergeOverride>& overrides,
                          size_t from, std::vector<GivenAgain>* again) {
  if (from == overrides.size()) return 1;
  std::vector<uint64_t> names;
  std::vector<int32_t> wanted;
  WadEntry entry;
  for (size_t k = from; k < overrides.size(); k++) {
    if (!ListWadEntry(patch, overrides[k].entry, &entry)) return 0;
    names.push_back(FoldedNameKey(entry.name));
    wanted.push_back(overrides[k].entry);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<int32_t> occurrences;
  if (!AddressOccurrences(patch, paths, &names, &occurrences)) return 0;
  // The addresses come in the patch's order, and are told in it.
  std::sort(wanted.begin(), wanted.end());
  std::vector<std::string> addresses;
  PlaceWalk walk;
  BeginPlaces(&walk, paths);
  PlaceStep step;
  for (int32_t j = 0, w = 0; j < patch->count && (size_t)w < wanted.size(); j++) {
    if (!ListWadEntry(patch, j, &entry)) return 0;
    StepPlaces(&walk, entry.name, &step);
    if (j != wanted[(size_t)w]) continue;
    addresses.push_back(PlaceAddress(walk, step.depth, entry.name, occurrences[(size_t)j]));
    w++;
  }
  for (size_t k = from; k < overrides.size(); k++) {
    size_t at = (size_t)(std::lower_bound(wanted.begin(), wanted.end(), overrides[k].entry) - wanted.begin());
    GivenAgain given = {addresses[at], (size_t)overrides[k].earlier - 1, (size_t)overrides[k].later - 1};
    again->push_back(given);
  }
  return 1;
}

int MergeWads(const char* basepath, const std::vector<std::string>& patchpaths,
              const char* outpath, int strict, MergeCounts* counts, std::vector<GivenAgain>* again,
              Problem* problem) {
  memset(counts, 0, sizeof(*counts));
  again->clear();
  if (IsDirectory(outpath)) return Fail(problem, std::string(outpath) + " is a folder");
  if (IsOneOf(outpath, basepath, patchpaths)) {
    return Fail(problem, std::string(outpath) + " is one of the WADs merged; it is not replaced");
  }
  NewWad wad;
  std::deque<EntryList> lists;  // stays where it is as it grows
  SectionPaths paths;
  BeginSectionPaths(&paths);
  MergeTrace trace;
  int handle = -1;
  lists.emplace_back();
  if (!OpenEntryList(basepath, 0, &lists.back(), &handle, problem)) return 0;
  wad.sources.push_back(handle);
  memcpy(wad.signature, lists.back().head.header.identification, 4);
  BeginSequence(&wad.entries);
  wad.entries.lists.push_back(&lists.back());
  AppendRun(&wad.entries, 0, 0, lists.back().count);
  int ok = 1;
  for (size_t k = 0; ok && k < patchpaths.size(); k++) {
    lists.emplace_back();
    ok = OpenEntryList(patchpaths[k].c_str(), (int)wad.sources.size(), &lists.back(), &handle,
                       problem);
    if (!ok) break;
    wad.sources.push_back(handle);
    wad.entries.lists.push_back(&lists.back());
    size_t told = trace.overrides.size();
    ok = ApplyPatch(&wad.entries, (int32_t)wad.entries.lists.size() - 1, &paths, counts, problem,
                    &trace);
    if (ok && !TellGivenAgain(&lists.back(), &paths, trace.overrides, told, again)) {
      ok = Fail(problem, WAD_UNREADABLE_WORDS);
    }
    if (!ok) FailAbout(problem, patchpaths[k]);
  }
  if (ok && strict && !again->empty()) {
    ok = Fail(problem, CountWords((long long)again->size(), "entry is", "entries are") +
                           " given by more than one patch; nothing is written (--strict)");
  }
  if (ok && !CountMerged(&wad, trace, counts)) ok = Fail(problem, WAD_UNREADABLE_WORDS);
  if (ok) {
    counts->entries = (long)wad.entries.count;
    ok = WriteNewWad(&wad, outpath, problem);
  }
  CloseSources(&wad);
  return ok;
}
