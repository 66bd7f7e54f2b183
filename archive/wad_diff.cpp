// wad_diff.cpp: two WADs compared entry by entry, and the patch of B
// against A (see wad_diff.h).
#include "archive/wad_diff.h"

#include <string.h>

#include <algorithm>
#include <map>

#include "app/fileio.h"
#include "app/text.h"
#include "archive/file_bytes.h"
#include "archive/lump_name_text.h"
#include "archive/manifest.h"
#include "archive/picture_lump.h"
#include "archive/wad_rewrite.h"
#include "picture/sprite.h"

// Pairs the entries of two WADs by the key that wad_entries.cpp builds, records how the pairs
// differ, and turns that record into text or a patch. CompareWads fills the WadComparison: it
// opens both files, lays out their sections, finds partners, and passes each finding to Add, which
// also inspects the lumps. The text functions and WritePatch then read that record without
// changing it. Both handles stay open afterwards because ReadComparedLump still reads through
// them, so CloseComparison comes last, also after a failed CompareWads. It resets the handles to
// -1, so a second call closes nothing.
void CloseComparison(WadComparison* comparison) {
  if (comparison->ahandle >= 0) LowClose(comparison->ahandle);
  if (comparison->bhandle >= 0) LowClose(comparison->bhandle);
  comparison->ahandle = comparison->bhandle = -1;
}

static int Handle(const WadComparison& comparison, int side) {
  return side == 0 ? comparison.ahandle : comparison.bhandle;
}

static const WadEntry& Entry(const WadComparison& comparison, int side, int index) {
  return (side == 0 ? comparison.a : comparison.b).entries[(size_t)index];
}

// Seeks in the shared handle, so even with a const comparison it moves the file position that
// SameBytes also uses. The index is not checked against the entry count. When a read fails, lump
// has already been resized and its contents mean nothing.
int ReadComparedLump(const WadComparison& comparison, int side, int index,
                     std::vector<unsigned char>* lump) {
  const WadEntry& entry = Entry(comparison, side, index);
  lump->resize((size_t)entry.size);
  // An empty lump succeeds without a seek, so its filepos does not matter.
  if (entry.size == 0) return 1;
  int handle = Handle(comparison, side);
  return LowSeek(handle, entry.filepos) == entry.filepos &&
         LowRead(handle, lump->data(), (unsigned)entry.size) == entry.size;
}

// 1 when the two entries hold the same bytes, compared a block at a time;
// -1 when one cannot be read.
static int SameBytes(WadComparison* comparison, int before, int after,
                     std::vector<unsigned char>* blocka, std::vector<unsigned char>* blockb) {
  const WadEntry& a = comparison->a.entries[(size_t)before];
  const WadEntry& b = comparison->b.entries[(size_t)after];
  // Unequal sizes settle the answer from the directories alone, with no read.
  if (a.size != b.size) return 0;
  if (a.size == 0) return 1;
  // Each file is positioned once and the reads below then advance by themselves, so nothing in the
  // loop may seek either handle.
  if (LowSeek(comparison->ahandle, a.filepos) != a.filepos ||
      LowSeek(comparison->bhandle, b.filepos) != b.filepos) {
    return -1;
  }
  for (int32_t done = 0; done < a.size;) {
    // The last piece is whatever remains, which may be shorter than a block. Both buffers must
    // hold COPY_BLOCK bytes, as the caller allocates them.
    unsigned piece = (unsigned)(a.size - done < COPY_BLOCK ? a.size - done : (int32_t)COPY_BLOCK);
    if (LowRead(comparison->ahandle, blocka->data(), piece) != (int)piece ||
        LowRead(comparison->bhandle, blockb->data(), piece) != (int)piece) {
      return -1;
    }
    if (memcmp(blocka->data(), blockb->data(), piece) != 0) return 0;
    done += (int32_t)piece;
  }
  return 1;
}

// The names up to their first NUL, byte for byte: a pair whose letter case
// differs is a changed entry.
static int SameShownName(const LumpName& a, const LumpName& b) {
  size_t length = LumpNameLength(&a);
  return length == LumpNameLength(&b) && memcmp(a.bytes, b.bytes, length) == 0;
}

// Describes a lump for display only. One that is too large or cannot be read stays LUMP_RAW with
// zero dimensions and raises no error, so a difference can still be listed by its size.
static LumpLook Look(const WadComparison& comparison, int side, int index) {
  LumpLook look;
  memset(&look, 0, sizeof(look));
  const WadEntry& entry = Entry(comparison, side, index);
  look.kind = entry.size == 0 ? LUMP_EMPTY : LUMP_RAW;
  std::vector<unsigned char> lump;
  // The size is tested before the read, so a lump above MAX_PICTURE_FILE is never loaded into
  // memory.
  if (entry.size == 0 || entry.size > MAX_PICTURE_FILE ||
      !ReadComparedLump(comparison, side, index, &lump)) {
    return look;
  }
  look.kind = ClassifyLump(lump.data(), lump.size());
  if (look.kind == LUMP_WALL) {
    // A wall gets fixed dimensions and keeps offsets of 0, while a sprite's values come from its
    // own bytes.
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

// The pairs that keep their order: the longest run of B's entries whose
// partners in A stand in increasing order. Every other pair moved.
static std::vector<char> InPlace(const std::vector<int>& partner) {
  std::vector<int> paired;  // B indices that have a partner
  for (size_t j = 0; j < partner.size(); j++) {
    if (partner[j] >= 0) paired.push_back((int)j);
  }
  std::vector<int> tails;     // tails[k]: position in paired of the end of a run of k + 1
  // Links each position to the one before it in its run, with -1 at the start. The links are
  // needed because tails alone may mix members of different runs.
  std::vector<int> previous(paired.size(), -1);
  for (size_t p = 0; p < paired.size(); p++) {
    int value = partner[(size_t)paired[p]];
    size_t lo = 0, hi = tails.size();
    while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      // The partner values at tails rise with the run length, which is what allows the binary
      // search. It stops at the shortest run whose end is not below value.
      if (partner[(size_t)paired[(size_t)tails[mid]]] < value) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo > 0) previous[p] = tails[lo - 1];
    if (lo == tails.size()) {
      tails.push_back((int)p);
    } else {
      // A run of the same length with a smaller end replaces the old one, since more later values
      // can extend it.
      tails[lo] = (int)p;
    }
  }
  std::vector<char> inplace(partner.size(), 0);
  for (int p = tails.empty() ? -1 : tails.back(); p >= 0; p = previous[(size_t)p]) {
    inplace[(size_t)paired[(size_t)p]] = 1;
  }
  return inplace;
}

// The list and its counters change together here, so they agree as long as differences are
// appended only through this function. Look reads lumps, so the handles must be open.
static void Add(WadComparison* comparison, int kind, int before, int after) {
  WadDifference difference;
  difference.kind = kind;
  difference.before = before;
  difference.after = after;
  memset(&difference.beforelook, 0, sizeof(difference.beforelook));
  memset(&difference.afterlook, 0, sizeof(difference.afterlook));
  // A move or a signature change is told without sizes or pictures, so its looks stay zero and no
  // lump is read.
  if (kind != DIFF_MOVED && kind != DIFF_SIGNATURE) {
    if (before >= 0) difference.beforelook = Look(*comparison, 0, before);
    if (after >= 0) difference.afterlook = Look(*comparison, 1, after);
  }
  comparison->differences.push_back(difference);
  if (kind == DIFF_ADDED) comparison->added++;
  if (kind == DIFF_REMOVED) comparison->removed++;
  if (kind == DIFF_CHANGED) comparison->changed++;
  if (kind == DIFF_MOVED) comparison->moved++;
}

// On 0 one or both handles may still be open and the differences may be partial. Handles already
// in the structure are overwritten, not closed, so a comparison that is used again must be closed
// first.
int CompareWads(const char* apath, const char* bpath, WadComparison* comparison,
                std::string* error) {
  WadComparison& c = *comparison;
  c.apath = apath;
  c.bpath = bpath;
  c.ahandle = c.bhandle = -1;
  c.differences.clear();
  c.added = c.removed = c.changed = c.moved = 0;
  c.signaturechanged = 0;
  // If A fails, B is not opened and its handle keeps the -1 set above.
  if (!OpenEntries(apath, &c.ahandle, &c.a, error) || !OpenEntries(bpath, &c.bhandle, &c.b, error)) {
    return 0;
  }
  LayOutSections(c.a.entries, &c.alayout);
  LayOutSections(c.b.entries, &c.blayout);
  std::map<std::string, int> akeys;
  for (size_t i = 0; i < c.a.entries.size(); i++) {
    // The key ends in the occurrence number, so no two entries of one WAD share a key and no index
    // is overwritten here. Each entry of A thus gets at most one partner.
    akeys[PairKey(c.a.entries, c.alayout, (int)i)] = (int)i;
  }
  c.partner.assign(c.b.entries.size(), -1);
  std::vector<char> paired(c.a.entries.size(), 0);
  for (size_t j = 0; j < c.b.entries.size(); j++) {
    std::map<std::string, int>::iterator found = akeys.find(PairKey(c.b.entries, c.blayout, (int)j));
    // Without a partner the -1 from assign stays, which the loop below reports as added.
    if (found == akeys.end()) continue;
    c.partner[j] = found->second;
    paired[(size_t)found->second] = 1;
  }
  std::vector<char> inplace = InPlace(c.partner);
  if (memcmp(c.a.head.header.identification, c.b.head.header.identification, 4) != 0) {
    c.signaturechanged = 1;
    Add(&c, DIFF_SIGNATURE, -1, -1);
  }
  // Told in B's order, each removed entry where it stood: before the first
  // entry that kept its place behind it.
  std::vector<unsigned char> blocka(COPY_BLOCK), blockb(COPY_BLOCK);
  size_t nextremoved = 0;
  // Runs one pass beyond B's last entry, so that removed entries at the end of A are told as well.
  for (size_t j = 0; j <= c.b.entries.size(); j++) {
    // Only an entry in place moves the mark in A. With A = X, Y, Z and B = X, Z, the pass for Z
    // sets upto to 2, so Y at index 1 is told as removed just before Z is handled. Added and moved
    // entries leave the mark where it is.
    size_t upto = j == c.b.entries.size() ? c.a.entries.size()
                  : inplace[j]            ? (size_t)c.partner[j]
                                          : nextremoved;
    for (; nextremoved < upto; nextremoved++) {
      if (!paired[nextremoved]) Add(&c, DIFF_REMOVED, (int)nextremoved, -1);
    }
    // The extra pass has no entry in B, so it must stop before partner[j] is read.
    if (j == c.b.entries.size()) break;
    int before = c.partner[j];
    if (before < 0) {
      Add(&c, DIFF_ADDED, -1, (int)j);
      continue;
    }
    int same = SameBytes(&c, before, (int)j, &blocka, &blockb);
    if (same < 0) {
      *error = "a lump cannot be read";
      return 0;
    }
    if (!same || !SameShownName(c.a.entries[(size_t)before].name, c.b.entries[j].name)) {
      Add(&c, DIFF_CHANGED, before, (int)j);
    }
    // A pair can be both changed and moved, and then gives two differences, the change first.
    if (!inplace[j]) Add(&c, DIFF_MOVED, before, (int)j);
  }
  return 1;
}

int SameWads(const WadComparison& comparison) { return comparison.differences.empty(); }

CommandResult ComparisonResult(const WadComparison& comparison) {
  return SameWads(comparison) ? COMMAND_SAME : COMMAND_DIFFERENT;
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
  unsigned char name[8];
  memset(name, 0, sizeof(name));
  memcpy(name, bytes, 4);
  // Shown as the manifest shows a name: a NUL inside shows as \x00.
  int full = bytes[0] && bytes[1] && bytes[2] && bytes[3];
  // With no NUL among the four bytes, the zero padding ends the name exactly after them, so the
  // ordinary name formatter can be used.
  if (full) return FormatLumpName(name);
  std::string text = "\"";
  for (int i = 0; i < 4; i++) {
    unsigned char c = bytes[i];
    // Quotes and backslashes are written as hex too, so neither can be mistaken for the closing
    // quote or an escape.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      text += (char)c;
    } else {
      AppendHexByte(&text, c);
    }
  }
  return text + "\"";
}

std::string DifferenceLine(const WadComparison& c, const WadDifference& d) {
  switch (d.kind) {
    case DIFF_SIGNATURE:
      return "changed signature: " + Signature(c.a.head.header.identification) + " -> " +
             Signature(c.b.head.header.identification);
    case DIFF_REMOVED:
      return "removed " + EntryAddress(c.a.entries, c.alayout, d.before) + ": " +
             LookText(d.beforelook, c.a.entries[(size_t)d.before].size);
    case DIFF_ADDED:
      return "added " + EntryAddress(c.b.entries, c.blayout, d.after) + ": " +
             LookText(d.afterlook, c.b.entries[(size_t)d.after].size);
    // Addressed by its place in B, while the two numbers are plain directory indices, counted from
    // 0.
    case DIFF_MOVED:
      return "moved " + EntryAddress(c.b.entries, c.blayout, d.after) + ": entry " +
             std::to_string(d.before) + " -> " + std::to_string(d.after);
    // Handles DIFF_CHANGED, so both indices must be valid. The name part appears only when the
    // shown names differ, which includes a difference in letter case alone.
    default: {
      const WadEntry& a = c.a.entries[(size_t)d.before];
      const WadEntry& b = c.b.entries[(size_t)d.after];
      std::string text = "changed " + EntryAddress(c.b.entries, c.blayout, d.after) + ": ";
      if (!SameShownName(a.name, b.name)) {
        text += "name " + FormatLumpName(a.name.bytes) + " -> " + FormatLumpName(b.name.bytes) + ", ";
      }
      return text + LookText(d.beforelook, a.size) + " -> " + LookText(d.afterlook, b.size);
    }
  }
}

std::string ComparisonSummary(const WadComparison& c) {
  std::string counts = std::to_string(c.a.entries.size()) + " entries in " + c.apath + ", " +
                       std::to_string(c.b.entries.size()) + " in " + c.bpath;
  if (SameWads(c)) return "no differences: " + counts;
  return std::to_string(c.added) + " added, " + std::to_string(c.removed) + " removed, " +
         std::to_string(c.changed) + " changed, " + std::to_string(c.moved) + " moved" +
         (c.signaturechanged ? ", the signature changed" : "") + "; " + counts;
}

// The key of the section an entry stands in, then a line end.
static std::string ScopeName(const WadLayout& layout, int index) {
  int section = layout.places[(size_t)index].section;
  return (section < 0 ? "" : layout.sections[(size_t)section].key) + "\n";
}

// Works in passes over B: mark the added and changed entries, widen that to earlier occurrences,
// mark the enclosing sections, then emit in B's order. Entries that only moved are not marked, and
// removals have no entry in B, so neither is carried as such. The count in *patchentries includes
// markers and is set before the file is written, so it is filled in even when the write fails.
int WritePatch(const WadComparison& c, const char* outpath, long* patchentries,
               std::string* error) {
  const std::vector<WadEntry>& entries = c.b.entries;
  const WadLayout& layout = c.blayout;
  std::vector<char> take(entries.size(), 0);
  for (size_t i = 0; i < c.differences.size(); i++) {
    const WadDifference& d = c.differences[i];
    if (d.kind == DIFF_ADDED || d.kind == DIFF_CHANGED) take[(size_t)d.after] = 1;
  }
  // An entry paired by its occurrence brings the entries of its name that
  // stand before it in its section, which keep their bytes: a later DUP
  // pairs as the second only behind a first.
  std::map<std::string, int> lastneeded;  // section + name: the highest occurrence taken
  for (size_t j = 0; j < entries.size(); j++) {
    // Markers are left out here, as they follow from the sections needed.
    if (!take[j] || layout.places[j].marker != MARKER_NONE) continue;
    std::string scope = ScopeName(layout, (int)j) + FoldedName(entries[j].name);
    // A name not seen before starts at 0, below any real occurrence. If only the third DUP of a
    // section changed, this holds 3, and the next loop takes the first and second as well.
    lastneeded[scope] = std::max(lastneeded[scope], layout.places[j].occurrence);
  }
  std::vector<char> sectionneeded(layout.sections.size(), 0);
  for (size_t j = 0; j < entries.size(); j++) {
    const EntryPlace& place = layout.places[j];
    if (place.marker == MARKER_NONE) {
      std::string scope = ScopeName(layout, (int)j) + FoldedName(entries[j].name);
      std::map<std::string, int>::iterator found = lastneeded.find(scope);
      if (found != lastneeded.end() && place.occurrence <= found->second) take[j] = 1;
    }
    if (take[j]) {
      if (place.marker == MARKER_START) sectionneeded[(size_t)place.opens] = 1;
      // Every enclosing section is marked up to the outermost, so a nested entry keeps its whole
      // path and with it its pairing key.
      for (int s = place.section; s >= 0; s = layout.sections[(size_t)s].parent) {
        sectionneeded[(size_t)s] = 1;
      }
    }
  }
  NewWad patch;
  memcpy(patch.signature, "PWAD", 4);
  // The entries below name source 0, so B must occupy that slot. Its handle is replaced by the
  // patch's own before anything is written.
  patch.sources.push_back(c.bhandle);
  std::vector<int> open;  // sections needed and open at this entry, for one that never closes
  for (size_t j = 0; j < entries.size(); j++) {
    const EntryPlace& place = layout.places[j];
    // For a marker, place.opens is the section it starts or ends, so both markers come along once
    // anything inside is taken. A section with nothing taken leaves no empty pair behind.
    int needed = take[j] ||
                 (place.marker != MARKER_NONE && sectionneeded[(size_t)place.opens]);
    if (!needed) continue;
    patch.entries.push_back(EntryFrom(0, entries[j]));
    if (place.marker == MARKER_START) open.push_back(place.opens);
    if (place.marker == MARKER_END) {
      while (!open.empty() && open.back() != place.opens) open.pop_back();
      if (!open.empty()) open.pop_back();
    }
  }
  // A section of B that never closes is closed in the patch, which a merge
  // requires of it.
  while (!open.empty()) {
    // The innermost section is closed first. The name fits: X_START within 8 bytes leaves X at
    // most 2, so X_END needs at most 6.
    std::string end = layout.sections[(size_t)open.back()].name + "_END";
    NewEntry marker;
    marker.source = 0;
    marker.filepos = 0;
    marker.size = 0;
    marker.name = LumpNameFromText(end.c_str());
    patch.entries.push_back(marker);
    open.pop_back();
  }
  *patchentries = (long)patch.entries.size();
  // The comparison keeps B open: the patch reads it through its own handle.
  patch.sources[0] = LowOpenRead(c.bpath.c_str());
  if (patch.sources[0] < 0) {
    *error = "cannot open the WAD " + c.bpath;
    return 0;
  }
  return WriteNewWad(&patch, outpath, error);
}
