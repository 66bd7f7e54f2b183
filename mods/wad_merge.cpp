// wad_merge.cpp: patches applied to a base (see wad_merge.h).
#include "mods/wad_merge.h"

#include <string.h>

#include <algorithm>
#include <deque>

#include "platform/fileio.h"
#include "lumps/lump_name_text.h"

// What goes in at one place: an entry of the patch, or a section it adds.
typedef struct PatchItem {
  int32_t entry;  // index in the patch, or -1
  int32_t added;  // index of an added section, or -1
} PatchItem;

typedef struct AddedSection {
  int32_t start, end;  // the patch's markers
  std::vector<PatchItem> items;
} AddedSection;

// A section of the patch, in the order of its START.
typedef struct PatchSection {
  int32_t parent;
  int32_t start, end;
  int32_t path;
} PatchSection;

// A section path the patch names, and the first section of the entries it
// is applied to with that path.
typedef struct PathTarget {
  int32_t path;
  int32_t section;  // -1 when they have none
  long long end;    // the position of its END, -1 when it never closes
  std::vector<PatchItem> items;  // to go in before its END
} PathTarget;

// Where a patch section's entries go.
typedef struct Target {
  int32_t existing;  // a PathTarget whose section there is, or -1
  int32_t added;     // an added section, or -1 (both -1: the end of the WAD)
} Target;

typedef struct Application {
  EntryList* patch;
  std::vector<PatchSection> sections;
  std::vector<Target> resolved;     // by patch section
  std::vector<char> isresolved;
  std::vector<PathTarget> targets;  // by path
  std::vector<int32_t> found;       // targets whose section there is, in the order of those sections
  std::vector<AddedSection> added;
  std::vector<PatchItem> top;
} Application;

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

static std::vector<PatchItem>* ItemsOf(Application* run, const Target& target) {
  if (target.added >= 0) return &run->added[(size_t)target.added].items;
  if (target.existing >= 0) return &run->targets[(size_t)target.existing].items;
  return &run->top;
}

static int Exists(const Application& run, int32_t patchsection) {
  return run.targets[(size_t)TargetOfPath(run, run.sections[(size_t)patchsection].path)].section >= 0;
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
      target.existing = TargetOfPath(*run, section.path);
    } else {
      Target parent = section.parent < 0 ? top : run->resolved[(size_t)section.parent];
      AddedSection added;
      added.start = section.start;
      added.end = section.end;
      run->added.push_back(added);
      target.added = (int32_t)run->added.size() - 1;
      PatchItem item = {-1, target.added};
      ItemsOf(run, parent)->push_back(item);
    }
    run->resolved[(size_t)s] = target;
    run->isresolved[(size_t)s] = 1;
  }
  return run->resolved[(size_t)patchsection];
}

// The items into out, an added section with its markers around its own.
static void Emit(const Application& run, int32_t patchlist, const std::vector<PatchItem>& items,
                 EntrySequence* out) {
  typedef struct Frame {
    const std::vector<PatchItem>* items;
    size_t next;
    int32_t end;  // the END marker behind them, -1 for none
  } Frame;
  std::vector<Frame> stack;
  Frame first = {&items, 0, -1};
  stack.push_back(first);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.items->size()) {
      if (frame.end >= 0) AppendRun(out, patchlist, frame.end, 1);
      stack.pop_back();
      continue;
    }
    const PatchItem& item = (*frame.items)[frame.next++];
    if (item.entry >= 0) {
      AppendRun(out, patchlist, item.entry, 1);
      continue;
    }
    const AddedSection& section = run.added[(size_t)item.added];
    AppendRun(out, patchlist, section.start, 1);
    Frame inner = {&section.items, 0, section.end};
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

int ApplyPatch(EntrySequence* current, int32_t patchlist, SectionPaths* paths, MergeCounts* counts,
               std::string* error) {
  Application run;
  run.patch = current->lists[(size_t)patchlist];
  EntryList* patch = run.patch;
  size_t count = (size_t)patch->count;
  // The patch: its sections, its markers, and a record of each entry's name
  // and place.
  std::vector<NameRecord> records;
  records.reserve(count);
  std::vector<unsigned char> marker(count);
  PlaceWalk walk;
  BeginPlaces(&walk, paths);
  PlaceStep step;
  WadEntry entry;
  for (int32_t j = 0; j < patch->count; j++) {
    if (!ListWadEntry(patch, j, &entry)) {
      *error = WAD_UNREADABLE_WORDS;
      return 0;
    }
    StepPlaces(&walk, entry.name, &step);
    marker[(size_t)j] = (unsigned char)step.marker;
    if (step.marker == MARKER_START) {
      PatchSection section = {step.section, j, -1, step.opened};
      run.sections.push_back(section);
    }
    if (step.marker == MARKER_END) run.sections[(size_t)step.opens].end = j;
    records.push_back(RecordOf(entry.name, step.path, j));
  }
  for (size_t s = 0; s < run.sections.size(); s++) {
    const PatchSection& section = run.sections[s];
    if (section.end >= 0) continue;
    if (!ListWadEntry(patch, section.start, &entry)) {
      *error = WAD_UNREADABLE_WORDS;
      return 0;
    }
    *error = "its section " + FormatLumpName(entry.name.bytes) + " (entry " +
             std::to_string(section.start) + ") does not close";
    return 0;
  }
  std::sort(records.begin(), records.end(),
            [](const NameRecord& a, const NameRecord& b) { return NameRecordBefore(a, b) != 0; });
  for (size_t s = 0; s < run.sections.size(); s++) {
    PathTarget target;
    target.path = run.sections[s].path;
    target.section = -1;
    target.end = -1;
    run.targets.push_back(target);
  }
  std::sort(run.targets.begin(), run.targets.end(),
            [](const PathTarget& a, const PathTarget& b) { return a.path < b.path; });
  run.targets.erase(std::unique(run.targets.begin(), run.targets.end(),
                                [](const PathTarget& a, const PathTarget& b) { return a.path == b.path; }),
                    run.targets.end());
  // The entries the patch is applied to, walked once: each patch entry's
  // partner (the entry of its name, path and occurrence, neither a marker)
  // and the first section of each path the patch names.
  std::vector<int32_t> counted(records.size(), 0);  // at a group's first record: entries met of it
  std::vector<long long> partner(count, -1);
  SequenceCursor cursor;
  BeginCursor(&cursor);
  NewEntry at;
  int got;
  long long position = 0;
  BeginPlaces(&walk, paths);
  for (; (got = NextInSequence(current, &cursor, &at)) > 0; position++) {
    StepPlaces(&walk, at.name, &step);
    NameRecord key = RecordOf(at.name, step.path, -1);
    std::vector<NameRecord>::iterator group =
        std::lower_bound(records.begin(), records.end(), key,
                         [](const NameRecord& a, const NameRecord& b) { return NameRecordBefore(a, b) != 0; });
    if (group != records.end() && SameNameRecordKey(*group, key)) {
      size_t g = (size_t)(group - records.begin());
      size_t k = g + (size_t)counted[g]++;
      if (k < records.size() && SameNameRecordKey(records[k], key) && step.marker == MARKER_NONE &&
          marker[(size_t)records[k].index] == MARKER_NONE) {
        partner[(size_t)records[k].index] = position;
      }
    }
    if (step.marker == MARKER_START) {
      int32_t slot = TargetOfPath(run, step.opened);
      if (slot >= 0 && run.targets[(size_t)slot].section < 0) {
        run.targets[(size_t)slot].section = step.opens;
        run.found.push_back(slot);
      }
    }
    if (step.marker == MARKER_END) {
      std::vector<int32_t>::iterator closed = std::lower_bound(
          run.found.begin(), run.found.end(), step.opens,
          [&run](int32_t slot, int32_t section) { return run.targets[(size_t)slot].section < section; });
      if (closed != run.found.end() && run.targets[(size_t)*closed].section == step.opens) {
        run.targets[(size_t)*closed].end = position;
      }
    }
  }
  if (got < 0) {
    *error = WAD_UNREADABLE_WORDS;
    return 0;
  }
  long long total = position;
  // The patch in its order: each entry replaces its partner or goes in at
  // the end of where its section goes.
  run.resolved.resize(run.sections.size());
  run.isresolved.assign(run.sections.size(), 0);
  std::vector<Edit> edits;
  BeginPlaces(&walk, paths);
  for (int32_t j = 0; j < patch->count; j++) {
    if (!ListWadEntry(patch, j, &entry)) {
      *error = WAD_UNREADABLE_WORDS;
      return 0;
    }
    StepPlaces(&walk, entry.name, &step);
    if (step.marker == MARKER_START) Resolve(&run, step.opens);
    if (step.marker != MARKER_NONE) continue;
    if (partner[(size_t)j] >= 0) {
      Edit edit = {partner[(size_t)j], 1, j};
      edits.push_back(edit);
      counts->replaced++;
      continue;
    }
    PatchItem item = {j, -1};
    ItemsOf(&run, Resolve(&run, step.section))->push_back(item);
    counts->added++;
  }
  counts->sections += (long)run.added.size();
  for (size_t t = 0; t < run.found.size(); t++) {
    const PathTarget& target = run.targets[(size_t)run.found[t]];
    if (target.end >= 0 && !target.items.empty()) {
      Edit edit = {target.end, 0, run.found[t]};
      edits.push_back(edit);
    }
  }
  std::sort(edits.begin(), edits.end(), EditBefore);
  EntrySequence next;
  BeginSequence(&next);
  next.lists = current->lists;
  RunCopy copy = {current, 0, 0, 0};
  for (size_t e = 0; e < edits.size(); e++) {
    CopyUpTo(&copy, edits[e].position, &next, 1);
    if (edits[e].replace) {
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
    if (target.end < 0 && !target.items.empty()) Emit(run, patchlist, target.items, &next);
  }
  Emit(run, patchlist, run.top, &next);
  current->runs.swap(next.runs);
  current->count = next.count;
  return 1;
}

int ApplyPatchEntries(std::vector<NewEntry>* current, const std::vector<NewEntry>& patch,
                      MergeCounts* counts, std::string* error) {
  EntryList base, patchlist;
  ListOfNewEntries(&base, current);
  ListOfNewEntries(&patchlist, &patch);
  EntrySequence sequence;
  BeginSequence(&sequence);
  sequence.lists.push_back(&base);
  sequence.lists.push_back(&patchlist);
  AppendRun(&sequence, 0, 0, base.count);
  SectionPaths paths;
  BeginSectionPaths(&paths);
  if (!ApplyPatch(&sequence, 1, &paths, counts, error)) return 0;
  std::vector<NewEntry> out;
  out.reserve((size_t)sequence.count);
  SequenceCursor cursor;
  BeginCursor(&cursor);
  NewEntry entry;
  while (NextInSequence(&sequence, &cursor, &entry) > 0) out.push_back(entry);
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
  std::deque<EntryList> lists;  // stays where it is as it grows
  SectionPaths paths;
  BeginSectionPaths(&paths);
  int handle = -1;
  lists.emplace_back();
  if (!OpenEntryList(basepath, 0, &lists.back(), &handle, error)) return 0;
  wad.sources.push_back(handle);
  memcpy(wad.signature, lists.back().head.header.identification, 4);
  BeginSequence(&wad.entries);
  wad.entries.lists.push_back(&lists.back());
  AppendRun(&wad.entries, 0, 0, lists.back().count);
  int ok = 1;
  for (size_t k = 0; ok && k < patchpaths.size(); k++) {
    lists.emplace_back();
    ok = OpenEntryList(patchpaths[k].c_str(), (int)wad.sources.size(), &lists.back(), &handle, error);
    if (!ok) break;
    wad.sources.push_back(handle);
    wad.entries.lists.push_back(&lists.back());
    std::string why;
    ok = ApplyPatch(&wad.entries, (int32_t)wad.entries.lists.size() - 1, &paths, counts, &why);
    if (!ok) *error = patchpaths[k] + ": " + why;
  }
  if (ok) {
    counts->entries = (long)wad.entries.count;
    ok = WriteNewWad(&wad, outpath, error);
  }
  CloseSources(&wad);
  return ok;
}
