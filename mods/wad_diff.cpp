// wad_diff.cpp: two WADs compared entry by entry, and the patch of B
// against A (see wad_diff.h).
#include "mods/wad_diff.h"

#include <string.h>

#include <algorithm>
#include <deque>

#include "platform/fileio.h"
#include "platform/text.h"
#include "mods/change_words.h"
#include "lumps/file_bytes.h"
#include "formats/lump_name.h"
#include "wadfolder/manifest.h"
#include "lumps/picture_lump.h"
#include "mods/wad_rewrite.h"
#include "formats/sprite.h"

void CloseComparison(WadComparison* comparison) {
  if (comparison->ahandle >= 0) LowClose(comparison->ahandle);
  if (comparison->bhandle >= 0) LowClose(comparison->bhandle);
  comparison->ahandle = comparison->bhandle = -1;
}

static int Handle(const WadComparison& comparison, int side) {
  return side == 0 ? comparison.ahandle : comparison.bhandle;
}

int ReadComparedLump(const WadComparison& comparison, int side, const WadEntry& entry,
                     std::vector<unsigned char>* lump) {
  lump->resize((size_t)entry.size);
  if (entry.size == 0) return 1;
  int handle = Handle(comparison, side);
  return LowSeek(handle, entry.filepos) == entry.filepos &&
         LowRead(handle, lump->data(), (unsigned)entry.size) == entry.size;
}

// 1 when the two entries hold the same bytes, compared a block at a time;
// -1 when one cannot be read.
static int SameBytes(WadComparison* comparison, const WadEntry& a, const WadEntry& b,
                     std::vector<unsigned char>* blocka, std::vector<unsigned char>* blockb) {
  if (a.size != b.size) return 0;
  return SameStoredBytes(comparison->ahandle, a.filepos, comparison->bhandle, b.filepos, a.size, blocka, blockb);
}

static LumpLook Look(const WadComparison& comparison, int side, const WadEntry& entry) {
  LumpLook look;
  memset(&look, 0, sizeof(look));
  look.kind = entry.size == 0 ? LUMP_EMPTY : LUMP_RAW;
  std::vector<unsigned char> lump;
  if (entry.size == 0 || entry.size > MAX_PICTURE_FILE ||
      !ReadComparedLump(comparison, side, entry, &lump)) {
    return look;
  }
  look.kind = ClassifyLump(lump.data(), lump.size());
  if (look.kind == LUMP_WALL) {
    look.width = look.height = 64;
  } else if (look.kind == LUMP_SPRITE) {
    SpriteHeaderValues header;
    ReadSpriteHeaderValues(lump.data(), &header);
    look.width = SpriteWidth(lump.data(), lump.size());
    look.height = SpriteHeight(lump.data(), lump.size());
    look.leftoffset = header.leftoffset;
    look.topoffset = header.topoffset;
  }
  return look;
}

static bool RecordLess(const NameRecord& a, const NameRecord& b) { return NameRecordBefore(a, b) != 0; }

// In sorted (ordered by less), the first element equal to key (by same)
// that nothing took yet, or sorted.size(). Those taken have their index
// inverted (negative) and stand first among their equals, so a binary
// search over the equals finds the first one left.
template <typename T, typename Less, typename Same>
static size_t FirstUntaken(const std::vector<T>& sorted, const T& key, Less less, Same same) {
  size_t lo = (size_t)(std::lower_bound(sorted.begin(), sorted.end(), key, less) - sorted.begin());
  size_t hi = sorted.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (same(sorted[mid], key) && sorted[mid].index < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < sorted.size() && same(sorted[lo], key) ? lo : sorted.size();
}

// The partners: A's records sorted, and B walked in order, each entry
// taking the first record of its name and path that no earlier entry of
// B took (so that the k-th of B pairs with the k-th of A). A record taken
// has its index inverted; those taken stand first in their group. A long
// A is paired a part of its records at a time (PairRecordParts), B walked
// once for each part.
static int PairPart(WadComparison* c, int parts, int part, std::vector<NameRecord>* held) {
  std::vector<NameRecord>& records = *held;
  if (!SortedPairRecords(&c->a, &c->paths, &records, parts, part)) return 0;
  PlaceWalk walk;
  BeginPlaces(&walk, &c->paths);
  PlaceStep step;
  WadEntry entry;
  for (int32_t j = 0; j < c->b.count; j++) {
    if (!ListWadEntry(&c->b, j, &entry)) return 0;
    StepPlaces(&walk, entry.name, &step);
    if (step.marker != MARKER_NONE) c->bflags[(size_t)j] |= ENTRY_MARKER;
    NameRecord key = RecordOf(entry.name, PairingPlace(step), INT32_MIN);
    if (parts > 1 && PairRecordPart(key, parts) != part) continue;
    size_t lo = FirstUntaken(records, key, RecordLess, SameNameRecordKey);
    if (lo < records.size()) {
      c->partner[(size_t)j] = records[lo].index;
      records[lo].index = ~records[lo].index;
    }
  }
  for (size_t i = 0; i < records.size(); i++) {
    if (records[i].index < 0) c->aflags[(size_t)~records[i].index] |= ENTRY_PAIRED;
  }
  return 1;
}

static int FindPartners(WadComparison* c) {
  c->partner.assign((size_t)c->b.count, -1);
  c->aflags.assign((size_t)c->a.count, 0);
  c->bflags.assign((size_t)c->b.count, 0);
  std::vector<NameRecord> records;
  int parts = PairRecordParts(c->a.count);
  for (int part = 0; part < parts; part++) {
    if (!PairPart(c, parts, part, &records)) return 0;
  }
  return 1;
}

// The pairs that keep their order: the longest run of B's entries whose
// partners in A stand in increasing order. Every other pair moved.
static void MarkInPlace(WadComparison* c) {
  const std::vector<int32_t>& partner = c->partner;
  std::vector<int32_t> tails;  // tails[k]: the B entry that ends a run of k + 1
  std::vector<int32_t> previous(partner.size(), -1);
  // Reserved whole: a vector that grows leaves the memory it grew out of.
  tails.reserve(partner.size() - (size_t)std::count(partner.begin(), partner.end(), -1));
  for (size_t j = 0; j < partner.size(); j++) {
    int32_t value = partner[j];
    if (value < 0) continue;
    size_t lo = 0, hi = tails.size();
    while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      if (partner[(size_t)tails[mid]] < value) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo > 0) previous[j] = tails[lo - 1];
    if (lo == tails.size()) {
      tails.push_back((int32_t)j);
    } else {
      tails[lo] = (int32_t)j;
    }
  }
  for (int32_t j = tails.empty() ? -1 : tails.back(); j >= 0; j = previous[(size_t)j]) {
    c->bflags[(size_t)j] |= ENTRY_IN_PLACE;
  }
}

// The digest of an entry's bytes, read a block at a time; 0 when they
// cannot be read.
static int EntryDigest(int handle, const WadEntry& entry, std::vector<unsigned char>* block,
                       uint64_t* digest) {
  *digest = CONTENT_DIGEST_START;
  if (entry.size == 0) return 1;
  if (LowSeek(handle, entry.filepos) != entry.filepos) return 0;
  for (int32_t done = 0; done < entry.size;) {
    unsigned piece = (unsigned)(entry.size - done < COPY_BLOCK ? entry.size - done : (int32_t)COPY_BLOCK);
    if (LowRead(handle, block->data(), piece) != (int)piece) return 0;
    *digest = ContinueDigest(*digest, block->data(), piece);
    done += (int32_t)piece;
  }
  return 1;
}

// An entry left without a partner, as a move pairs it: its name folded,
// its size and the digest of its bytes.
typedef struct LooseEntry {
  uint64_t name;
  uint64_t digest;
  int32_t size;
  int32_t index;  // inverted once a move took it
} LooseEntry;

static bool LooseLess(const LooseEntry& a, const LooseEntry& b) {
  if (a.name != b.name) return a.name < b.name;
  if (a.size != b.size) return a.size < b.size;
  if (a.digest != b.digest) return a.digest < b.digest;
  return a.index < b.index;
}

static int SameLoose(const LooseEntry& a, const LooseEntry& b) {
  return a.name == b.name && a.size == b.size && a.digest == b.digest;
}

// The first entry of A that no move took yet with the name, size and
// digest of key (those taken stand first, their index inverted), or
// loose.size().
static size_t FirstLoose(const std::vector<LooseEntry>& loose, const LooseEntry& key) {
  return FirstUntaken(loose, key, LooseLess, SameLoose);
}

// Entries that B removes in one place and adds in another with the same
// name (letter case ignored) and the same bytes: each entry of B left
// without a partner, in B's order, takes the first such entry of A, first
// come first served. Gives 1, or 0 when a directory or a lump cannot be
// read.
static int PairAcross(WadComparison* c, std::vector<unsigned char>* blocka, std::vector<unsigned char>* blockb) {
  if (c->removed == 0 || c->added == 0) return 1;
  std::vector<LooseEntry> loose;
  loose.reserve((size_t)c->removed);
  WadEntry a, b;
  for (int32_t i = 0; i < c->a.count; i++) {
    if (c->aflags[(size_t)i] & ENTRY_PAIRED) continue;
    LooseEntry record;
    if (!ListWadEntry(&c->a, i, &a) || !EntryDigest(c->ahandle, a, blocka, &record.digest)) return 0;
    record.name = FoldedNameKey(a.name);
    record.size = a.size;
    record.index = i;
    loose.push_back(record);
  }
  std::sort(loose.begin(), loose.end(), LooseLess);
  for (int32_t j = 0; j < c->b.count; j++) {
    if (c->partner[(size_t)j] >= 0) continue;
    if (!ListWadEntry(&c->b, j, &b)) return 0;
    LooseEntry key = {FoldedNameKey(b.name), 0, b.size, INT32_MIN};
    std::vector<LooseEntry>::iterator named = std::lower_bound(loose.begin(), loose.end(), key, LooseLess);
    if (named == loose.end() || named->name != key.name || named->size != key.size) continue;
    if (!EntryDigest(c->bhandle, b, blockb, &key.digest)) return 0;
    size_t at = FirstLoose(loose, key);
    if (at == loose.size()) continue;
    int32_t before = loose[at].index;
    // A digest says nothing for sure: the bytes themselves decide.
    if (!ListWadEntry(&c->a, before, &a)) return 0;
    int same = SameBytes(c, a, b, blocka, blockb);
    if (same < 0) return 0;
    if (!same) continue;
    loose[at].index = ~before;
    c->partner[(size_t)j] = before;
    c->aflags[(size_t)before] |= ENTRY_PAIRED | ENTRY_ACROSS;
    c->bflags[(size_t)j] |= ENTRY_ACROSS;
    c->added--;
    c->removed--;
    c->moved++;
  }
  return 1;
}

int CompareWads(const char* apath, const char* bpath, WadComparison* comparison,
                Problem* problem) {
  WadComparison& c = *comparison;
  c.apath = apath;
  c.bpath = bpath;
  c.ahandle = c.bhandle = -1;
  c.partner.clear();
  c.aoccurrence.clear();
  c.boccurrence.clear();
  c.across.clear();
  c.asections.clear();
  c.added = c.removed = c.changed = c.moved = 0;
  c.markerschanged = 0;
  c.signaturechanged = 0;
  BeginSectionPaths(&c.paths);
  if (!OpenEntryList(apath, 0, &c.a, &c.ahandle, problem) ||
      !OpenEntryList(bpath, 0, &c.b, &c.bhandle, problem)) {
    return 0;
  }
  if (!FindPartners(&c)) return Fail(problem, WAD_UNREADABLE_WORDS);
  MarkInPlace(&c);
  if (memcmp(c.a.head.header.identification, c.b.head.header.identification, 4) != 0) {
    c.signaturechanged = 1;
  }
  for (int32_t i = 0; i < c.a.count; i++) c.removed += !(c.aflags[(size_t)i] & ENTRY_PAIRED);
  std::vector<unsigned char> blocka(COPY_BLOCK), blockb(COPY_BLOCK);
  WadEntry a, b;
  for (int32_t j = 0; j < c.b.count; j++) {
    int32_t before = c.partner[(size_t)j];
    if (before < 0) {
      c.added++;
      continue;
    }
    if (!(c.bflags[(size_t)j] & ENTRY_IN_PLACE)) c.moved++;
    if (!ListWadEntry(&c.a, before, &a) || !ListWadEntry(&c.b, j, &b)) {
      return Fail(problem, WAD_UNREADABLE_WORDS);
    }
    int same = SameBytes(&c, a, b, &blocka, &blockb);
    if (same < 0) return Fail(problem, "a lump cannot be read");
    if (!same || !SameShownName(a.name, b.name)) {
      c.bflags[(size_t)j] |= ENTRY_CHANGED;
      c.changed++;
      if (c.bflags[(size_t)j] & ENTRY_MARKER) c.markerschanged++;
    }
  }
  if (!PairAcross(&c, &blocka, &blockb)) return Fail(problem, "a lump cannot be read");
  return 1;
}

int SameWads(const WadComparison& c) {
  return !c.signaturechanged && c.added == 0 && c.removed == 0 && c.changed == 0 && c.moved == 0;
}

CommandResult ComparisonResult(const WadComparison& comparison) {
  return SameWads(comparison) ? COMMAND_SAME : COMMAND_DIFFERENT;
}

void BeginDifferences(WadComparison* c, DifferenceWalk* walk, int looks) {
  walk->next = 0;
  walk->nextremoved = 0;
  walk->stage = 0;
  walk->signature = c->signaturechanged;
  walk->looks = looks;
  for (int side = 0; side < 2; side++) {
    BeginPlaces(&walk->places[side], &c->paths);
    walk->stepped[side] = 0;
  }
}

// 1 when entry index of a side has a line of its own.
static int Told(const WadComparison& c, int side, int32_t index) {
  if (side == 0) return !(c.aflags[(size_t)index] & ENTRY_PAIRED) || (c.aflags[(size_t)index] & ENTRY_ACROSS);
  unsigned char flags = c.bflags[(size_t)index];
  return c.partner[(size_t)index] < 0 || (flags & ENTRY_CHANGED) || !(flags & ENTRY_IN_PLACE);
}

// The occurrences that a side's addresses tell. Where few of its entries
// are told, only the entries of their names are counted.
static int CountOccurrences(WadComparison* c, int side) {
  EntryList* list = side ? &c->b : &c->a;
  std::vector<int32_t>& occurrences = side ? c->boccurrence : c->aoccurrence;
  size_t told = 0;
  for (int32_t i = 0; i < list->count; i++) told += Told(*c, side, i);
  if (told * 4 > (size_t)list->count) return AddressOccurrences(list, &c->paths, 0, &occurrences);
  std::vector<uint64_t> names;
  names.reserve(told);
  WadEntry entry;
  for (int32_t i = 0; i < list->count; i++) {
    if (!Told(*c, side, i)) continue;
    if (!ListWadEntry(list, i, &entry)) return 0;
    names.push_back(FoldedNameKey(entry.name));
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return AddressOccurrences(list, &c->paths, &names, &occurrences);
}

// The address of entry index of one side; the indexes asked for on a side
// never go back, so one walk of each side gives them all.
static int AddressAt(WadComparison* c, DifferenceWalk* walk, int side, int32_t index,
                     WadEntry* entry, std::string* address) {
  EntryList* list = side ? &c->b : &c->a;
  std::vector<int32_t>& occurrences = side ? c->boccurrence : c->aoccurrence;
  if (occurrences.size() != (size_t)list->count && !CountOccurrences(c, side)) return 0;
  for (; walk->stepped[side] <= index; walk->stepped[side]++) {
    if (!ListWadEntry(list, walk->stepped[side], entry)) return 0;
    StepPlaces(&walk->places[side], entry->name, &walk->steps[side]);
  }
  if (!ListWadEntry(list, index, entry)) return 0;
  *address = PlaceAddress(walk->places[side], walk->steps[side].depth, entry->name,
                          occurrences[(size_t)index]);
  return 1;
}

// The places in A of the entries that moved to another section, found in
// one walk of A when the first of them is told: what each costs is a few
// numbers, and a few for each section of A, however deep they nest.
static int CountAcross(WadComparison* c) {
  if (c->aoccurrence.size() != (size_t)c->a.count && !CountOccurrences(c, 0)) return 0;
  PlaceWalk walk;
  BeginPlaces(&walk, &c->paths);
  PlaceStep step;
  WadEntry entry;
  for (int32_t i = 0; i < c->a.count; i++) {
    if (!ListWadEntry(&c->a, i, &entry)) return 0;
    StepPlaces(&walk, entry.name, &step);
    if (step.marker == MARKER_START) c->asections.push_back(NamedSectionOf(walk, step));
    if (!(c->aflags[(size_t)i] & ENTRY_ACROSS)) continue;
    AcrossPlace place = {i, step.section, c->aoccurrence[(size_t)i]};
    c->across.push_back(place);
  }
  return 1;
}

static bool AcrossBefore(const AcrossPlace& a, int32_t before) { return a.before < before; }

// A's address of entry before, which moved to another section.
static int AcrossAddressOf(WadComparison* c, int32_t before, const WadEntry& entry, std::string* address) {
  if (c->across.empty() && !CountAcross(c)) return 0;
  std::vector<AcrossPlace>::const_iterator at =
      std::lower_bound(c->across.begin(), c->across.end(), before, AcrossBefore);
  if (at == c->across.end() || at->before != before) return 0;
  *address = SectionAddress(c->asections, at->section, entry.name, at->occurrence);
  return 1;
}

static int Tell(WadComparison* c, DifferenceWalk* walk, int kind, int32_t before, int32_t after,
                WadDifference* d) {
  d->kind = kind;
  d->before = before;
  d->after = after;
  memset(&d->beforeentry, 0, sizeof(d->beforeentry));
  memset(&d->afterentry, 0, sizeof(d->afterentry));
  memset(&d->beforelook, 0, sizeof(d->beforelook));
  memset(&d->afterlook, 0, sizeof(d->afterlook));
  if (before >= 0 && !ListWadEntry(&c->a, before, &d->beforeentry)) return -1;
  if (after >= 0 && !AddressAt(c, walk, 1, after, &d->afterentry, &d->address)) return -1;
  if (after < 0 && !AddressAt(c, walk, 0, before, &d->beforeentry, &d->address)) return -1;
  d->beforeaddress.clear();
  if (kind == DIFF_MOVED && (c->bflags[(size_t)after] & ENTRY_ACROSS) &&
      !AcrossAddressOf(c, before, d->beforeentry, &d->beforeaddress)) {
    return -1;
  }
  if (walk->looks && kind != DIFF_MOVED) {
    if (before >= 0) d->beforelook = Look(*c, 0, d->beforeentry);
    if (after >= 0) d->afterlook = Look(*c, 1, d->afterentry);
  }
  return 1;
}

int NextDifference(WadComparison* c, DifferenceWalk* walk, WadDifference* d) {
  if (walk->signature) {
    walk->signature = 0;
    d->kind = DIFF_SIGNATURE;
    d->before = d->after = -1;
    d->address.clear();
    return 1;
  }
  for (;;) {
    int32_t j = walk->next;
    if (walk->stage == 0) {
      int32_t upto = j == c->b.count                            ? c->a.count
                     : c->bflags[(size_t)j] & ENTRY_IN_PLACE ? c->partner[(size_t)j]
                                                               : walk->nextremoved;
      while (walk->nextremoved < upto) {
        int32_t removed = walk->nextremoved++;
        if (!(c->aflags[(size_t)removed] & ENTRY_PAIRED)) return Tell(c, walk, DIFF_REMOVED, removed, -1, d);
      }
      if (j == c->b.count) return 0;
      walk->stage = 1;
    }
    int32_t before = c->partner[(size_t)j];
    if (walk->stage == 1) {
      walk->stage = 2;
      if (before < 0) {
        walk->stage = 3;
        return Tell(c, walk, DIFF_ADDED, -1, j, d);
      }
      if (c->bflags[(size_t)j] & ENTRY_CHANGED) return Tell(c, walk, DIFF_CHANGED, before, j, d);
    }
    if (walk->stage == 2) {
      walk->stage = 3;
      if (!(c->bflags[(size_t)j] & ENTRY_IN_PLACE)) return Tell(c, walk, DIFF_MOVED, before, j, d);
    }
    walk->next++;
    walk->stage = 0;
  }
}

static std::string LookText(const LumpLook& look, int32_t size) {
  std::string text = CountWords(size, "byte", "bytes");
  if (look.kind == LUMP_WALL) text += ", wall 64 x 64";
  if (look.kind == LUMP_SPRITE) {
    text += ", sprite " + std::to_string(look.width) + " x " + std::to_string(look.height) +
            ", offsets " + std::to_string(look.leftoffset) + ", " + std::to_string(look.topoffset);
  }
  return text;
}

static std::string Signature(const unsigned char bytes[4]) {
  // Shown as the manifest shows a name: a NUL inside shows as \x00.
  int full = bytes[0] && bytes[1] && bytes[2] && bytes[3];
  if (full) return FormatLumpName(LumpNameFromBytes(bytes, 4));
  std::string text = "\"";
  for (int i = 0; i < 4; i++) {
    unsigned char c = bytes[i];
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      text += (char)c;
    } else {
      AppendHexByte(&text, c);
    }
  }
  return text + "\"";
}

std::string DifferenceLine(const WadComparison& c, const WadDifference& d) {
  EntryChange change;
  DescribeChangedEntry(c, d, 0, &change);
  return DifferenceLine(c, d, change);
}

// A line of a head, addresses and the rest, made once at its length: an
// address is as long as the sections it stands in are deep.
static std::string AddressLine(const char* head, const std::string& before, const std::string& address,
                               const std::string& rest) {
  std::string text;
  text.reserve(strlen(head) + before.size() + 4 + address.size() + rest.size());
  text += head;
  if (!before.empty()) {
    text += before;
    text += " -> ";
  }
  text += address;
  text += rest;
  return text;
}

std::string DifferenceLine(const WadComparison& c, const WadDifference& d, const EntryChange& change) {
  switch (d.kind) {
    case DIFF_SIGNATURE:
      return "changed signature: " + Signature(c.a.head.header.identification) + " -> " +
             Signature(c.b.head.header.identification);
    case DIFF_REMOVED:
      return AddressLine("removed ", "", d.address, ": " + LookText(d.beforelook, d.beforeentry.size));
    case DIFF_ADDED:
      return AddressLine("added ", "", d.address, ": " + LookText(d.afterlook, d.afterentry.size));
    case DIFF_MOVED:
      return AddressLine("moved ", d.beforeaddress, d.address,
                         ": entry " + std::to_string(d.before) + " -> " + std::to_string(d.after));
    default: {
      const WadEntry& a = d.beforeentry;
      const WadEntry& b = d.afterentry;
      std::string rest = ": ";
      if (!SameShownName(a.name, b.name)) {
        rest += "name " + FormatLumpName(a.name) + " -> " + FormatLumpName(b.name) + ", ";
      }
      rest += LookText(d.beforelook, a.size) + " -> " + LookText(d.afterlook, b.size) + change.words;
      return AddressLine("changed ", "", d.address, rest);
    }
  }
}

std::string ComparisonSummary(const WadComparison& c) {
  std::string counts = CountWords(c.a.count, "entry", "entries") + " in " + c.apath + ", " +
                       std::to_string(c.b.count) + " in " + c.bpath;
  if (SameWads(c)) return "no differences: " + counts;
  return std::to_string(c.added) + " added, " + std::to_string(c.removed) + " removed, " +
         std::to_string(c.changed) + " changed, " + std::to_string(c.moved) + " moved" +
         (c.signaturechanged ? ", the signature changed" : "") + "; " + counts;
}

// In each group of records (one name in one place), the entries before
// the last one taken are taken too, but for markers.
static void TakeBefore(const std::vector<NameRecord>& records, std::vector<unsigned char>* taken) {
  std::vector<unsigned char>& flags = *taken;
  for (size_t g = 0; g < records.size();) {
    size_t end = g + 1;
    while (end < records.size() && SameNameRecordKey(records[g], records[end])) end++;
    size_t last = end;  // the last entry taken of the group, none yet
    for (size_t k = g; k < end; k++) {
      unsigned char f = flags[(size_t)records[k].index];
      if ((f & ENTRY_TAKEN) && !(f & ENTRY_MARKER)) last = k;
    }
    for (size_t k = g; last < end && k <= last; k++) {
      if (!(flags[(size_t)records[k].index] & ENTRY_MARKER)) flags[(size_t)records[k].index] |= ENTRY_TAKEN;
    }
    g = end;
  }
}

// The entries of B that the patch holds: those B adds or changes, and an
// entry paired by its occurrence brings the entries of its name that stand
// before it in its section, which keep their bytes (a later DUP pairs as
// the second only behind a first).
static int TakeEntries(WadComparison* c) {
  std::vector<unsigned char>& flags = c->bflags;
  for (int32_t j = 0; j < c->b.count; j++) {
    // An entry moved to another section is added there: the patch cannot
    // take it from its old place.
    if (c->partner[(size_t)j] < 0 || (flags[(size_t)j] & (ENTRY_CHANGED | ENTRY_ACROSS))) {
      flags[(size_t)j] |= ENTRY_TAKEN;
    }
  }
  std::vector<NameRecord> records;
  int parts = PairRecordParts(c->b.count);
  for (int part = 0; part < parts; part++) {
    if (!SortedPairRecords(&c->b, &c->paths, &records, parts, part)) return 0;
    TakeBefore(records, &flags);
  }
  return 1;
}

// The sections of the patch. A section needed needs the section around
// it, and the sections of its path before it, though they hold nothing
// for the patch: a merge takes the k-th section of a path for the patch's
// k-th, so the entries go into the very section that holds them in B.
// Sections are numbered in the order of their STARTs, a section after the
// one around it: from the last to the first, each is settled before the
// sections it makes needed.
static void NeedEarlierSections(const std::deque<int32_t>& parents, const std::deque<int32_t>& sectionpaths,
                                size_t pathcount, std::deque<char>* needed) {
  std::vector<int32_t> lastneeded(pathcount, -1);  // by path: the last section needed
  for (size_t s = needed->size(); s-- > 0;) {
    int32_t path = sectionpaths[s];
    if (lastneeded[(size_t)path] > (int32_t)s) (*needed)[s] = 1;
    if (!(*needed)[s]) continue;
    if (lastneeded[(size_t)path] < 0) lastneeded[(size_t)path] = (int32_t)s;
    if (parents[s] >= 0) (*needed)[(size_t)parents[s]] = 1;
  }
}

// By section of B, 1 when the patch needs it: the sections a taken entry
// stands in, and those a taken START opens, then the sections those make
// needed (NeedEarlierSections). Gives 1, or 0 when B's directory cannot be
// read.
static int NeededSections(WadComparison* c, std::deque<char>* needed) {
  const std::vector<unsigned char>& flags = c->bflags;
  // Grown a block at a time: never copied whole.
  std::deque<int32_t> parents, sectionpaths;  // by section
  PlaceWalk walk;
  BeginPlaces(&walk, &c->paths);
  PlaceStep step;
  WadEntry entry;
  for (int32_t j = 0; j < c->b.count; j++) {
    if (!ListWadEntry(&c->b, j, &entry)) return 0;
    StepPlaces(&walk, entry.name, &step);
    if (step.marker == MARKER_START) {
      parents.push_back(step.section);
      sectionpaths.push_back(step.opened);
      needed->push_back(0);
    }
    if (!(flags[(size_t)j] & ENTRY_TAKEN)) continue;
    // A marker taken stands in the patch as the marker of its section: an
    // END without its START would be an ordinary entry there.
    if (step.marker != MARKER_NONE) (*needed)[(size_t)step.opens] = 1;
    if (step.section >= 0) (*needed)[(size_t)step.section] = 1;
  }
  NeedEarlierSections(parents, sectionpaths, SectionPathCount(&c->paths), needed);
  return 1;
}

// The entries of B the patch takes, with the markers of the sections it
// needs, into entries (list 0); into closers, the END markers of the
// sections needed that are still open at the end, the innermost first.
// Gives 1, or 0 when B's directory cannot be read.
static int TakenEntries(WadComparison* c, const std::deque<char>& needed, EntrySequence* entries,
                        std::vector<LumpName>* closers) {
  const std::vector<unsigned char>& flags = c->bflags;
  PlaceWalk walk;
  BeginPlaces(&walk, &c->paths);
  PlaceStep step;
  WadEntry entry;
  for (int32_t j = 0; j < c->b.count; j++) {
    if (!ListWadEntry(&c->b, j, &entry)) return 0;
    StepPlaces(&walk, entry.name, &step);
    int take = (flags[(size_t)j] & ENTRY_TAKEN) ||
               (step.marker != MARKER_NONE && needed[(size_t)step.opens]);
    if (take) AppendRun(entries, 0, j, 1);
  }
  // Those still open in the walk whose START the patch took: a section
  // needed needs the sections around it, so an END that closed one of
  // them was taken too.
  const std::deque<int32_t>& open = walk.sections.open;
  size_t unclosed = 0;
  for (size_t k = 0; k < open.size(); k++) unclosed += needed[(size_t)open[k]] != 0;
  closers->reserve(unclosed);
  for (size_t k = open.size(); k-- > 0;) {
    if (!needed[(size_t)open[k]]) continue;
    unsigned char x[2], length;
    OpenSectionX(walk, k, x, &length);
    closers->push_back(LumpNameFromText((std::string((const char*)x, length) + "_END").c_str()));
  }
  return 1;
}

int WritePatch(WadComparison* c, const char* outpath, long* patchentries, Problem* problem) {
  std::deque<char> needed;
  if (!TakeEntries(c) || !NeededSections(c, &needed)) return Fail(problem, WAD_UNREADABLE_WORDS);
  NewWad patch;
  memcpy(patch.signature, "PWAD", 4);
  std::vector<LumpName> closers;  // eight bytes each
  EntryList closerlist;
  BeginSequence(&patch.entries);
  patch.entries.lists.push_back(&c->b);
  patch.entries.lists.push_back(&closerlist);
  if (!TakenEntries(c, needed, &patch.entries, &closers)) return Fail(problem, WAD_UNREADABLE_WORDS);
  // A section of B that never closes is closed in the patch, which a merge
  // requires of it.
  ListOfNames(&closerlist, &closers, 0);
  AppendRun(&patch.entries, 1, 0, (int32_t)closers.size());
  *patchentries = (long)patch.entries.count;
  // The comparison keeps B open: the patch reads B's lumps through a handle
  // of its own, which the write closes.
  patch.sources.push_back(LowOpenRead(c->bpath.c_str()));
  if (patch.sources[0] < 0) return Fail(problem, "cannot open the WAD " + c->bpath);
  return WriteNewWad(&patch, outpath, problem);
}
