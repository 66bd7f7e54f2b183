// wad_entries.cpp: sections, paths, places, pairing records and LUMP
// arguments (see wad_entries.h).
#include "lumps/wad_entries.h"

#include <string.h>

#include <algorithm>

#include "formats/lump_name.h"
#include "platform/text.h"  // AsciiLower

// Works out where each directory entry stands among nested X_START and X_END markers, and turns
// names, section paths and occurrences into pairing records and into textual addresses and back.
// StepSectionWalk keeps the stack of open sections; StepPlaces steps it and adds numbers for paths
// and repeated sections from a SectionPaths table. The record makers, LocateReading and
// LayOutSections drive StepPlaces from entry 0 in order, because a place depends on the markers
// before it. Place numbers compare between walks only when the walks share one SectionPaths.
// Parsing an address needs no list; finding one walks the list, and may walk it again for a second
// reading.
static std::string Name(const LumpName& name) {
  return std::string((const char*)name.bytes, LumpNameLength(&name));
}

// X of X_START or X_END (X not empty), or MARKER_NONE.
static int MarkerOf(const std::string& folded, std::string* x) {
  static const char* const kEnds[] = {"_start", "_end"};
  for (int k = 0; k < 2; k++) {
    size_t n = strlen(kEnds[k]);
    // Strictly longer than the ending, so that a name that is the bare ending has no X and stays
    // an ordinary entry.
    if (folded.size() > n && folded.compare(folded.size() - n, n, kEnds[k]) == 0) {
      *x = folded.substr(0, folded.size() - n);
      return k == 0 ? MARKER_START : MARKER_END;
    }
  }
  return MARKER_NONE;
}

void BeginSectionWalk(SectionWalk* walk) {
  walk->open.clear();
  walk->xs.clear();
  // Left empty until the first START, so a walk that meets no section never pays for the 65536
  // counters.
  walk->openof.clear();
  walk->opened = 0;
}

uint16_t SectionXKey(const unsigned char* x, size_t length) {
  return (uint16_t)(x[0] << 8 | (length > 1 ? x[1] : 0));
}

// Folds both bytes of a key taken from a START as written, so that s_end finds the counter S_START
// raised. The 0 that stands for a missing second byte folds to itself.
static uint16_t FoldedXKey(uint16_t key) {
  return (uint16_t)(AsciiLower((unsigned char)(key >> 8)) << 8 | AsciiLower((unsigned char)key));
}

// 1 when the name may be X_START or X_END: it ends so, letter case
// ignored, behind at least one byte.
static int MayBeMarker(const LumpName& name) {
  size_t length = LumpNameLength(&name);
  const unsigned char* b = name.bytes;
  if (length > 6 && b[length - 6] == '_' && AsciiLower(b[length - 5]) == 's' &&
      AsciiLower(b[length - 4]) == 't' && AsciiLower(b[length - 3]) == 'a' &&
      AsciiLower(b[length - 2]) == 'r' && AsciiLower(b[length - 1]) == 't') {
    return 1;
  }
  return length > 4 && b[length - 4] == '_' && AsciiLower(b[length - 3]) == 'e' &&
         AsciiLower(b[length - 2]) == 'n' && AsciiLower(b[length - 1]) == 'd';
}

// An END is handled before step->section is read and a START after it, which is what puts both
// markers in the section around them rather than in their own.
void StepSectionWalk(SectionWalk* walk, const LumpName& name, SectionStep* step) {
  step->marker = MARKER_NONE;
  step->opens = -1;
  step->name.clear();
  step->folded.clear();
  std::string x;
  // The byte test comes first so that ordinary names, the bulk of a list, are not folded into
  // strings.
  int marker = MayBeMarker(name) ? MarkerOf(FoldedName(name), &x) : MARKER_NONE;
  // Key 0 means X has no usable length. An END leaves room for an X of up to 4 bytes in 8, but a
  // START only for 2, so a longer X can close nothing and its END stays ordinary.
  uint16_t key = x.size() == 1 || x.size() == 2 ? SectionXKey((const unsigned char*)x.data(), x.size()) : 0;
  // The count above 0 promises that the loop below meets this X before the stack runs out; without
  // it back() could be called on an empty deque.
  if (marker == MARKER_END && key && !walk->openof.empty() && walk->openof[key] > 0) {
    // The innermost open section of that X closes, with any opened inside
    // it and left open.
    for (;;) {
      uint16_t closed = FoldedXKey(walk->xs.back());
      // Overwritten at each turn, so it ends as the number of the matching section. With A_START
      // (0), B_START (1), A_END, the loop pops 1, then 0, and opens is 0; section 1 never gets an
      // END of its own.
      step->opens = walk->open.back();
      walk->openof[closed]--;
      walk->open.pop_back();
      walk->xs.pop_back();
      if (closed == key) break;
    }
    step->marker = MARKER_END;
  }
  step->section = walk->open.empty() ? -1 : walk->open.back();
  if (marker == MARKER_START) {
    if (walk->openof.empty()) walk->openof.assign(65536, 0);
    std::string raw = Name(name);
    step->marker = MARKER_START;
    step->opens = walk->opened++;
    // Cut from the raw name to keep the letter case for addresses; 6 is the length of _START.
    step->name = raw.substr(0, raw.size() - 6);
    step->folded = x;
    walk->open.push_back(step->opens);
    walk->xs.push_back(SectionXKey((const unsigned char*)step->name.data(), step->name.size()));
    // Counted under the folded key, while xs holds the unfolded one. The closing loop folds xs
    // again to lower the same counter.
    walk->openof[key]++;
  }
}

static uint32_t KeyHash(uint64_t key) {
  // Shifts the high half into the low bits, since callers use only low bits or a small remainder
  // and the parent path or first letters sit high in the key.
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdULL;
  key ^= key >> 33;
  return (uint32_t)key;
}

int32_t NumberOfKey(KeyNumbers* table, uint64_t key) {
  if (table->slots.empty()) table->slots.assign(64, -1);
  // At most half the slots are in use, so a probe always reaches a -1 and ends. With 64 slots, 32
  // keys fit; the next call, even for a known key, doubles them to 128. The size stays a power of
  // two, which the mask needs.
  if ((table->keys.size() + 1) * 2 > table->slots.size()) {
    std::vector<int32_t> slots(table->slots.size() * 2, -1);
    size_t mask = slots.size() - 1;
    for (size_t n = 0; n < table->keys.size(); n++) {
      size_t at = KeyHash(table->keys[n]) & mask;
      while (slots[at] >= 0) at = (at + 1) & mask;
      // The keys are already distinct, so they are placed without comparing, and each keeps its
      // number: only slots move, and numbers handed out earlier stay valid.
      slots[at] = (int32_t)n;
    }
    table->slots.swap(slots);
  }
  size_t mask = table->slots.size() - 1;
  size_t at = KeyHash(key) & mask;
  for (; table->slots[at] >= 0; at = (at + 1) & mask) {
    if (table->keys[(size_t)table->slots[at]] == key) return table->slots[at];
  }
  table->keys.push_back(key);
  table->slots[at] = (int32_t)table->keys.size() - 1;
  return table->slots[at];
}

void BeginSectionPaths(SectionPaths* paths) {
  paths->paths.keys.clear();
  paths->paths.slots.clear();
  paths->sections.keys.clear();
  paths->sections.slots.clear();
}

int32_t SectionPathOf(SectionPaths* paths, int32_t parent, const unsigned char* x, size_t length) {
  // Parent, length and X have bits of their own, so different paths cannot share a key. A folded
  // "s" at the top gives 0 for the parent, 1 << 16 for the length and 0x73 << 8, that is 0x17300.
  uint64_t key = ((uint64_t)(uint32_t)(parent + 1) << 24) | ((uint64_t)length << 16) |
                 ((uint64_t)x[0] << 8) | (length > 1 ? x[1] : 0);
  return NumberOfKey(&paths->paths, key);
}

size_t SectionPathCount(const SectionPaths* paths) { return paths->paths.keys.size(); }

int32_t PairedSectionOf(SectionPaths* paths, int32_t path, int32_t occurrence) {
  // The first section of a path is numbered as its path, so that only the
  // sections met again cost a number of their own.
  if (occurrence == 1) return path;
  // The path goes in the high half of the key, where PathOfPaired reads it back. Path numbers must
  // stay below REPEATED_SECTIONS for the two ranges to be told apart.
  return REPEATED_SECTIONS + NumberOfKey(&paths->sections, (uint64_t)(uint32_t)path << 32 | (uint32_t)occurrence);
}

int32_t PathOfPaired(const SectionPaths* paths, int32_t paired) {
  if (paired < REPEATED_SECTIONS) return paired;
  return (int32_t)(paths->sections.keys[(size_t)(paired - REPEATED_SECTIONS)] >> 32);
}

void BeginPlaces(PlaceWalk* walk, SectionPaths* paths) {
  BeginSectionWalk(&walk->sections);
  // The table is shared, not cleared: numbers given by an earlier walk must keep their meaning for
  // this one. The caller keeps it alive as long as the walk.
  walk->paths = paths;
  walk->paired.clear();
  walk->metonce.clear();
  walk->metagain.clear();
  walk->next = 0;
}

// The occurrence of a section of path in the walk, from 1: a bit for the
// first, a count only for a path met again.
static int32_t MeetPath(PlaceWalk* walk, int32_t path) {
  // The path was numbered just before the call, so growing to the present count always covers it.
  if ((size_t)path >= walk->metonce.size()) walk->metonce.resize(SectionPathCount(walk->paths), false);
  if (!walk->metonce[(size_t)path]) {
    walk->metonce[(size_t)path] = true;
    return 1;
  }
  // A path enters the map at its second meeting with 1 for the first, so the increment gives 2,
  // then 3 and so on.
  std::map<int32_t, int32_t>::iterator again = walk->metagain.insert(std::make_pair(path, 1)).first;
  return ++again->second;
}

void StepPlaces(PlaceWalk* walk, const LumpName& name, PlaceStep* step) {
  SectionStep& s = walk->last;
  StepSectionWalk(&walk->sections, name, &s);
  step->index = walk->next++;
  step->marker = s.marker;
  step->section = s.section;
  step->opens = s.opens;
  step->opened = -1;
  if (s.marker == MARKER_END) {
    // The section walk has already popped its stack, while paired still holds the old one. With A
    // and B open, A_END leaves depth 0, and paired[0] is A, the outermost section popped and the
    // one the marker closes.
    size_t depth = walk->sections.open.size();
    step->opened = PathOfPaired(walk->paths, walk->paired[depth]);
    walk->paired.resize(depth);
  }
  // Read after an END has cut the stack and before a START pushes, so the marker gets the place
  // around its section.
  step->paired = walk->paired.empty() ? -1 : walk->paired.back();
  step->path = step->paired < 0 ? -1 : PathOfPaired(walk->paths, step->paired);
  step->depth = walk->paired.size();
  if (s.marker == MARKER_START) {
    // X has 1 or 2 bytes: the marker's 8 less the 6 of _START.
    int32_t path = SectionPathOf(walk->paths, step->path, (const unsigned char*)s.folded.data(), s.folded.size());
    // MeetPath counts over the whole walk, not within one parent, so each opening of a path gets
    // the next occurrence whatever surrounds it.
    walk->paired.push_back(PairedSectionOf(walk->paths, path, MeetPath(walk, path)));
    step->opened = path;
  }
}

uint64_t FoldedNameKey(const LumpName& name) {
  LumpName folded = FoldName(name);
  uint64_t key = 0;
  // The first byte ends up in the top eight bits, so comparing two keys as numbers orders the
  // names byte by byte.
  for (int i = 0; i < 8; i++) key = key << 8 | folded.bytes[i];
  return key;
}

int NameRecordBefore(const NameRecord& a, const NameRecord& b) {
  if (a.name != b.name) return a.name < b.name;
  if (a.path != b.path) return a.path < b.path;
  // The index makes the order total: std::sort may swap equal records, but no two of one list are
  // equal, so occurrences come out in directory order.
  return a.index < b.index;
}

int SameNameRecordKey(const NameRecord& a, const NameRecord& b) {
  return a.name == b.name && a.path == b.path;
}

NameRecord RecordOf(const LumpName& name, int32_t path, int32_t index) {
  NameRecord record;
  record.name = FoldedNameKey(name);
  record.path = path;
  record.index = index;
  return record;
}

static bool RecordLess(const NameRecord& a, const NameRecord& b) { return NameRecordBefore(a, b) != 0; }

int32_t PairingPlace(const PlaceStep& step) {
  // Ordinary places are -1 or more; markers map to -2 or less. A marker at the top gives -3 - (-1)
  // = -2, and one inside paired section 0 gives -3, so the two kinds never share a place.
  return step.marker == MARKER_NONE ? step.paired : -3 - step.paired;
}

int PairRecordParts(int32_t count) {
  // Two halves of the records past half a million: each part costs a walk
  // of both lists again.
  return count <= (1 << 19) ? 1 : 2;
}

int PairRecordPart(const NameRecord& record, int parts) {
  // The place is cast to 32 bits before it widens, so the negative places of markers hash like any
  // other. Both lists of a pairing must be split with the same parts, or partners could land in
  // different ones.
  return (int)(KeyHash(record.name ^ ((uint64_t)(uint32_t)record.path * 0x9e3779b97f4a7c15ULL)) % (uint32_t)parts);
}

// Which records are kept: with names, those of the names; of parts, those
// of part.
typedef struct RecordFilter {
  const std::vector<uint64_t>* names;  // sorted keys, or 0
  int parts, part;
} RecordFilter;

static int Kept(const RecordFilter& filter, const NameRecord& record) {
  // A null names keeps every name, while an empty vector keeps none. The search needs the keys
  // sorted.
  if (filter.names && !std::binary_search(filter.names->begin(), filter.names->end(), record.name)) return 0;
  return filter.parts <= 1 || PairRecordPart(record, filter.parts) == filter.part;
}

// The records filter keeps of list, in its order, to records (or only
// counted when records is 0). Gives how many, or -1 when the directory
// cannot be read.
static long long WalkRecords(EntryList* list, SectionPaths* paths, const RecordFilter& filter, int pairing,
                             std::vector<NameRecord>* records) {
  PlaceWalk walk;
  BeginPlaces(&walk, paths);
  PlaceStep step;
  WadEntry entry;
  long long kept = 0;
  for (int32_t i = 0; i < list->count; i++) {
    if (!ListWadEntry(list, i, &entry)) return -1;
    // The walk is needed only for the place, and only when the place
    // decides what is kept or goes into the record.
    int32_t place = 0;
    if (records || filter.parts > 1) {
      StepPlaces(&walk, entry.name, &step);
      // For pairing, two sections of the same path are separate places; otherwise they share
      // step.path and their entries are counted together.
      place = pairing ? PairingPlace(step) : step.path;
    }
    NameRecord record = RecordOf(entry.name, place, i);
    if (!Kept(filter, record)) continue;
    kept++;
    if (records) records->push_back(record);
  }
  return kept;
}

static int SortedRecords(EntryList* list, SectionPaths* paths, std::vector<NameRecord>* records,
                         const RecordFilter& filter, int pairing) {
  // Exactly as many as will be kept: a vector that grows leaves the memory
  // it grew out of behind, and one cleared keeps it.
  std::vector<NameRecord>().swap(*records);
  long long kept = list->count;
  if (filter.names || filter.parts > 1) kept = WalkRecords(list, paths, filter, pairing, 0);
  if (kept < 0) return 0;
  records->reserve((size_t)kept);
  // On a failed read the records gathered so far remain, unsorted, so a caller that gets 0 must
  // not use them.
  if (WalkRecords(list, paths, filter, pairing, records) < 0) return 0;
  std::sort(records->begin(), records->end(), RecordLess);
  return 1;
}

int SortedPairRecords(EntryList* list, SectionPaths* paths, std::vector<NameRecord>* records, int parts,
                      int part) {
  RecordFilter filter = {0, parts, part};
  return SortedRecords(list, paths, records, filter, 1);
}

int SortedNameRecords(EntryList* list, SectionPaths* paths, std::vector<NameRecord>* records,
                      const std::vector<uint64_t>* names) {
  RecordFilter filter = {names, 1, 0};
  return SortedRecords(list, paths, records, filter, 0);
}

static bool NameThenIndexLess(const NameRecord& a, const NameRecord& b) {
  if (a.name != b.name) return a.name < b.name;
  return a.index < b.index;
}

// Two rankings over the same records, because an address counts differently inside and outside
// sections. With BAR at index 0 outside, at 1 in S and at 5 outside, S/BAR gets 1, and the outer
// two get 1 and 3: the entry in S takes rank 2 on the way, though it is not stored.
int AddressOccurrences(EntryList* list, SectionPaths* paths, const std::vector<uint64_t>* names,
                       std::vector<int32_t>* occurrences) {
  std::vector<NameRecord> records;
  if (!SortedNameRecords(list, paths, &records, names)) return 0;
  occurrences->assign((size_t)list->count, 0);
  // Inside sections: the rank among the entries of the name in the path.
  int32_t rank = 0;
  for (size_t i = 0; i < records.size(); i++) {
    rank = i > 0 && SameNameRecordKey(records[i - 1], records[i]) ? rank + 1 : 1;
    if (records[i].path >= 0) (*occurrences)[(size_t)records[i].index] = rank;
  }
  // Outside: the rank among every entry of the name, as a name alone finds
  // them.
  std::sort(records.begin(), records.end(), NameThenIndexLess);
  for (size_t i = 0; i < records.size(); i++) {
    int same = i > 0 && records[i - 1].name == records[i].name;
    rank = same ? rank + 1 : 1;
    if (records[i].path < 0) (*occurrences)[(size_t)records[i].index] = rank;
  }
  return 1;
}

// A name as a part of an address: the manifest's form, quoted where the
// bare form would read as an index or hold the '/' between parts.
static std::string AddressPart(const LumpName& name) {
  std::string text = FormatLumpName(name);
  if (text[0] == '"') return text;
  // A name of digits alone, such as 123, has to come out quoted, or ParseLumpAddress would take it
  // for entry 123. An empty text also passes this test and is quoted.
  int digits = text.find_first_not_of("0123456789") == std::string::npos;
  if (digits || text.find('/') != std::string::npos) return "\"" + text + "\"";
  return text;
}

// The address's last part: the name and its occurrence.
static std::string NamePart(const LumpName& name, int32_t occurrence) {
  std::string text = AddressPart(name);
  if (occurrence > 1) text += "#" + std::to_string(occurrence);
  return text;
}

static std::string SectionPart(const unsigned char* x, size_t length) {
  return AddressPart(LumpNameFromBytes(x, length)) + "/";
}

void OpenSectionX(const PlaceWalk& walk, size_t k, unsigned char x[2], unsigned char* length) {
  uint16_t key = walk.sections.xs[k];
  x[0] = (unsigned char)(key >> 8);
  x[1] = (unsigned char)key;
  *length = x[1] ? 2 : 1;
}

std::string PlaceAddress(const PlaceWalk& walk, size_t depth, const LumpName& name, int32_t occurrence) {
  // Made at its length, counted first: a deep address is long.
  std::string last = NamePart(name, occurrence), text;
  size_t length = last.size();
  for (int pass = 0; pass < 2; pass++) {
    if (pass == 1) text.reserve(length);
    // Goes by depth and not by the size of the stack: just after a START the walk holds one
    // section more, which the marker does not stand in.
    for (size_t k = 0; k < depth; k++) {
      unsigned char x[2], bytes;
      OpenSectionX(walk, k, x, &bytes);
      std::string part = SectionPart(x, bytes);
      if (pass == 0) length += part.size();
      if (pass == 1) text += part;
    }
  }
  text += last;
  return text;
}

NamedSection NamedSectionOf(const PlaceWalk& walk, const PlaceStep& step) {
  NamedSection named = {step.section, {0, 0}, 0, 0};
  // Reads the top of the stack, so it must be called right after the START's step, before the walk
  // moves on.
  OpenSectionX(walk, walk.sections.xs.size() - 1, named.x, &named.length);
  return named;
}

std::string SectionAddress(const std::vector<NamedSection>& sections, int32_t section, const LumpName& name,
                           int32_t occurrence) {
  std::vector<int32_t> chain;
  // The parents lead from the innermost section outwards, so the chain is gathered first and then
  // written backwards, outermost part first.
  for (int32_t s = section; s >= 0; s = sections[(size_t)s].parent) chain.push_back(s);
  std::string text;
  for (size_t k = chain.size(); k-- > 0;) {
    const NamedSection& named = sections[(size_t)chain[k]];
    text += SectionPart(named.x, named.length);
  }
  return text + NamePart(name, occurrence);
}

// One name part: bare bytes, or the manifest's quoted form.
static int ParseNamePart(const std::string& text, LumpName* name, Problem* problem) {
  // Zeroed first, because a name shorter than 8 bytes is padded with NULs; one of exactly 8 fills
  // the field with no terminator.
  memset(name->bytes, 0, sizeof(name->bytes));
  if (text.size() >= 2 && text[0] == '"') {
    if (ParseLumpName(text, name)) return 1;
    return Fail(problem, "not a lump name: " + text);
  }
  if (text.empty()) {
    return Fail(problem, "an empty name");
  }
  if (text.size() > 8) {
    return Fail(problem, "the name " + text + " is longer than 8 bytes");
  }
  memcpy(name->bytes, text.data(), text.size());
  return 1;
}

// Splits text at each '/' outside a quoted part.
static std::vector<std::string> SplitParts(const std::string& text) {
  // Starts with one part, so the result is never empty and the caller may take back() even for an
  // empty text.
  std::vector<std::string> parts(1);
  int quoted = 0;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    // An escaped character is copied together with its backslash, so that an escaped quote does
    // not end the quoted part and a '/' after it does not split.
    if (quoted && c == '\\' && i + 1 < text.size()) {
      parts.back() += c;
      parts.back() += text[++i];
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == '/' && !quoted) {
      parts.push_back("");
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

static int ParseLumpAddressAsGiven(const std::string& text, LumpAddress* address, Problem* problem) {
  address->literal.clear();
  address->isindex = 0;
  address->index = -1;
  address->sections.clear();
  address->occurrence = 1;
  address->hasoccurrence = 0;
  memset(address->name.bytes, 0, sizeof(address->name.bytes));
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
    address->isindex = 1;
    // INT32_MAX has 10 digits, so longer texts are refused before std::stoll, which throws when a
    // number does not fit. Ten digits fit a long long and are checked below.
    address->index = text.size() > 10 ? -1 : std::stoll(text);
    if (address->index < 0 || address->index > INT32_MAX) {
      return Fail(problem, "the index " + text + " is too large");
    }
    return 1;
  }
  std::vector<std::string> parts = SplitParts(text);
  std::string last = parts.back();
  parts.pop_back();
  size_t hash = last.rfind('#');
  // A '#' counts only with digits alone behind it and, in a quoted name, after the closing quote.
  // "A"#2 is the second A, while "A#2" within quotes is a name holding a '#', and a bare A# keeps
  // its '#' as well.
  if (hash != std::string::npos && hash + 1 < last.size() &&
      last.find_first_not_of("0123456789", hash + 1) == std::string::npos &&
      (last[0] != '"' || last.rfind('"') < hash)) {
    std::string digits = last.substr(hash + 1);
    // Nine digits fit an int. Longer numbers become 0 and so are refused together with #0.
    long long k = digits.size() > 9 ? 0 : std::stoll(digits);
    if (k < 1) {
      return Fail(problem, "#" + digits + " is no occurrence: the first is #1");
    }
    address->occurrence = (int)k;
    address->hasoccurrence = 1;
    // May leave nothing, as for #2 alone, which ParseNamePart then refuses as an empty name.
    last = last.substr(0, hash);
  }
  if (!ParseNamePart(last, &address->name, problem)) return 0;
  for (size_t i = 0; i < parts.size(); i++) {
    LumpName part;
    if (!ParseNamePart(parts[i], &part, problem)) {
      if (parts[i].empty()) Fail(problem, "an empty section name in " + text);
      return 0;
    }
    address->sections.push_back(part);
  }
  return 1;
}

// The two readings of text written the Windows way: in *separated each
// '\' outside a quoted part is a '/', in *literal it stays; in both a bare
// \x5C (either letter case) is the byte '\'. Gives 1 when text has such a
// '\', so that the two differ.
static int WindowsReadings(const std::string& text, std::string* separated, std::string* literal) {
  // Quotes are followed as in SplitParts, so that both agree on which backslashes lie inside a
  // quoted part.
  int quoted = 0, separators = 0;
  separated->clear();
  literal->clear();
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (quoted && c == '\\' && i + 1 < text.size()) {
      *separated += text.substr(i, 2);
      *literal += text.substr(i, 2);
      i++;
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (quoted || c != '\\') {
      *separated += c;
      *literal += c;
    } else if (i + 3 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') && text[i + 2] == '5' &&
               (text[i + 3] == 'c' || text[i + 3] == 'C')) {
      *separated += c;
      *literal += c;
      // Skips x5C, so the four characters become one '\' in both readings and do not count as a
      // separator: A\x5CB is the single name A\B.
      i += 3;
    } else {
      *separated += '/';
      *literal += c;
      separators++;
    }
  }
  return separators > 0;
}

int ParseLumpAddress(const std::string& text, LumpAddress* address, Problem* problem,
                     int backslashes) {
  if (!backslashes) return ParseLumpAddressAsGiven(text, address, problem);
  std::string separated, literal;
  if (!WindowsReadings(text, &separated, &literal)) {
    return ParseLumpAddressAsGiven(separated, address, problem);
  }
  LumpAddress asliteral;
  Problem literalproblem;
  // Parsed with a problem of its own, so that when both readings fail the caller sees the message
  // about the separated one.
  int literalok = ParseLumpAddressAsGiven(literal, &asliteral, &literalproblem);
  if (!ParseLumpAddressAsGiven(separated, address, problem)) {
    // S\\X has an empty part, yet is a name of its own.
    if (!literalok) return 0;
    // The failed separated reading left its problem behind, and the result is now a success.
    ClearProblem(problem);
    *address = asliteral;
    return 1;
  }
  // Added last, since parsing clears literal. S\TROOA1 is 8 bytes and keeps its literal reading;
  // S\TROOA1D1 is 10, too long for a name, and keeps only the separated one.
  if (literalok) address->literal.push_back(asliteral);
  return 1;
}

std::string LumpAddressForms(int backslashes) {
  return backslashes ? "a lump is NAME, SECTION/NAME or SECTION\\NAME, NAME#2, or an index; "
                       "\\x5C is a \\ in a name"
                     : "a lump is NAME, SECTION/NAME, NAME#2, or an index";
}

// The path that the SECTION/ parts name, or -2 when no section can have
// it (X_START leaves X 1 or 2 bytes).
static int32_t AddressPath(SectionPaths* paths, const std::vector<LumpName>& parts) {
  int32_t path = -1;
  for (size_t i = 0; i < parts.size(); i++) {
    LumpName x = FoldName(parts[i]);
    size_t length = LumpNameLength(&parts[i]);
    if (length < 1 || length > 2) return -2;
    // A path the list does not have simply gets a new number, which no entry will match.
    path = SectionPathOf(paths, path, x.bytes, length);
  }
  return path;
}

// LocateEntry for one reading of an address; *pathmet tells whether an
// entry stood in the section path the address names.
static int LocateReading(EntryList* list, SectionPaths* paths, const LumpAddress& address, int findend,
                         LocatedEntry* found, int* pathmet) {
  *pathmet = 0;
  found->index = -1;
  found->marker = MARKER_NONE;
  found->start = found->end = -1;
  found->address.clear();
  memset(&found->entry, 0, sizeof(found->entry));
  LumpName want;
  WadEntry entry;
  if (address.isindex) {
    if (address.index >= list->count) return 1;
    if (!ListWadEntry(list, (int32_t)address.index, &entry)) return 0;
    // The name is fetched ahead of the walk so that its earlier entries can be counted on the way,
    // which the found address needs.
    want = FoldName(entry.name);
  } else {
    want = FoldName(address.name);
  }
  int32_t wantpath = address.sections.empty() ? -1 : AddressPath(paths, address.sections);
  if (wantpath == -2) return 1;
  // The section paths of the entries of that name so far: the address's
  // occurrence counts them.
  std::vector<int32_t> matches;
  PlaceWalk walk;
  BeginPlaces(&walk, paths);
  PlaceStep step;
  int seen = 0;
  std::deque<int32_t> starts;  // beside the sections open: the index of each START
  int32_t start = -1;          // a marker's: the index of its section's START
  for (int32_t i = 0; i < list->count; i++) {
    if (!ListWadEntry(list, i, &entry)) return 0;
    StepPlaces(&walk, entry.name, &step);
    if (step.marker == MARKER_END) {
      // StepPlaces has already closed the section, so step.depth is the slot of the closed one.
      // Sections left open inside it lie above that slot and go with the resize.
      start = starts[step.depth];
      starts.resize(step.depth);
    }
    if (step.marker == MARKER_START) {
      start = i;
      starts.push_back(i);
    }
    int named = SameFoldedName(entry.name, want);
    if (named) matches.push_back(step.path);
    // A START or END of the path counts too, so a section with no entries still shows that the
    // path exists and keeps the literal reading from being tried.
    if (wantpath >= 0 && (step.path == wantpath || step.opened == wantpath)) *pathmet = 1;
    // The order of the tests matters: seen rises only for an entry that has the name and the path,
    // and only until the wanted occurrence is met.
    int hit = address.isindex ? i == (int32_t)address.index
                              : named && (address.sections.empty() || step.path == wantpath) &&
                                    ++seen == address.occurrence;
    if (!hit) continue;
    int32_t occurrence = (int32_t)matches.size();
    // Counted afresh and not taken from the request, so the address has one form however it was
    // asked for. The third BAR of the list, asked for as BAR#3, is S/BAR when it is the first in
    // S.
    if (step.section >= 0) occurrence = (int32_t)std::count(matches.begin(), matches.end(), step.path);
    found->index = i;
    found->entry = entry;
    found->marker = step.marker;
    // Must be made before the search for the END below, which steps the same walk on and changes
    // its open sections.
    found->address = PlaceAddress(walk, step.depth, entry.name, occurrence);
    if (step.marker == MARKER_NONE) return 1;
    found->start = start;
    if (step.marker == MARKER_END) {
      found->end = i;
      return 1;
    }
    // Kept aside because the loop reuses step. An END that closes a section further out has
    // another number in opens, so a section it leaves open keeps end at -1.
    int32_t section = step.opens;
    for (int32_t k = i + 1; findend && k < list->count; k++) {
      if (!ListWadEntry(list, k, &entry)) return 0;
      StepPlaces(&walk, entry.name, &step);
      if (step.marker == MARKER_END && step.opens == section) {
        found->end = k;
        break;
      }
    }
    return 1;
  }
  return 1;
}

int LocateEntry(EntryList* list, SectionPaths* paths, const LumpAddress& address, int findend,
                LocatedEntry* found) {
  int pathmet = 0;
  if (!LocateReading(list, paths, address, findend, found, &pathmet)) return 0;
  // The literal reading is tried only when the section path itself was not met. If the section
  // stands but lacks the name, the answer stays that nothing was found.
  if (found->index >= 0 || pathmet || address.literal.empty()) return 1;
  return LocateReading(list, paths, address.literal[0], findend, found, &pathmet);
}

void LayOutSections(const std::vector<WadEntry>& entries, WadLayout* layout) {
  layout->sections.clear();
  layout->places.assign(entries.size(), EntryPlace());
  EntryList list;
  ListOfEntries(&list, &entries, 0);
  SectionPaths paths;
  BeginSectionPaths(&paths);
  std::vector<NameRecord> records;
  SortedNameRecords(&list, &paths, &records);
  int32_t rank = 0;
  for (size_t i = 0; i < records.size(); i++) {
    rank = i > 0 && SameNameRecordKey(records[i - 1], records[i]) ? rank + 1 : 1;
    // Ranked within the path, and for path -1 among outside entries only. This differs from the
    // occurrence in an address: a second outside BAR that follows one in S is 2 here but BAR#3 as
    // an address.
    layout->places[(size_t)records[i].index].occurrence = rank;
  }
  PlaceWalk walk;
  BeginPlaces(&walk, &paths);
  PlaceStep step;
  for (size_t i = 0; i < entries.size(); i++) {
    EntryPlace& place = layout->places[i];
    StepPlaces(&walk, entries[i].name, &step);
    place.marker = step.marker;
    place.opens = step.opens;
    place.section = step.section;
    // Sections are numbered in the order of their STARTs and pushed in that order, so step.opens
    // is the index of the section in this vector.
    if (step.marker == MARKER_END) layout->sections[(size_t)step.opens].end = (int)i;
    if (step.marker == MARKER_START) {
      WadSection section;
      section.parent = step.section;
      section.start = (int)i;
      section.end = -1;
      section.name = walk.last.name;
      section.folded = walk.last.folded;
      // The parent opened earlier and is already stored with its full key, so one join per section
      // builds the whole path.
      section.key = step.section < 0 ? section.folded
                                     : layout->sections[(size_t)step.section].key + "/" + section.folded;
      layout->sections.push_back(section);
    }
  }
}

std::string PairKey(const std::vector<WadEntry>& entries, const WadLayout& layout, int index) {
  const EntryPlace& place = layout.places[(size_t)index];
  std::string scope = place.section < 0 ? "" : layout.sections[(size_t)place.section].key;
  // Repeated sections of one path share a scope here, so a FOO in each of two S sections gets
  // occurrences 1 and 2. Pairing records instead keep such sections apart.
  return scope + '\n' + FoldedName(entries[(size_t)index].name) + '\n' +
         std::to_string(place.occurrence);
}

static int32_t LocateIn(const std::vector<WadEntry>& entries, const LumpAddress& address,
                        LocatedEntry* found) {
  EntryList list;
  ListOfEntries(&list, &entries, 0);
  SectionPaths paths;
  BeginSectionPaths(&paths);
  // The result is left out because found->index is set to -1 before anything is read, so a failed
  // read looks like no match.
  LocateEntry(&list, &paths, address, 0, found);
  return found->index;
}

std::string EntryAddress(const std::vector<WadEntry>& entries, const WadLayout& layout, int index) {
  (void)layout;
  LumpAddress address;
  address.isindex = 1;
  // Must not be negative; one past the end gives an empty address. Each call walks the list from
  // its start, so asking for every entry costs time that grows with the square of the count.
  address.index = index;
  address.occurrence = 1;
  address.hasoccurrence = 0;
  LocatedEntry found;
  LocateIn(entries, address, &found);
  return found.address;
}

int FindAddressed(const std::vector<WadEntry>& entries, const WadLayout& layout,
                  const LumpAddress& address) {
  (void)layout;
  LocatedEntry found;
  return LocateIn(entries, address, &found);
}
