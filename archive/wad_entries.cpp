// wad_entries.cpp: entries, sections, pairing keys and LUMP arguments (see
// wad_entries.h).
#include "archive/wad_entries.h"

#include <errno.h>
#include <string.h>

#include <map>

#include "app/fileio.h"
#include "archive/lump_name_text.h"

// Reads a WAD's directory, works out which section each entry stands in, and identifies entries in
// two ways: by a key for pairing two WADs and by an address that people read and type.
// LayOutSections feeds the names in order through StepSectionWalk and stores one place per entry.
// PairKey, EntryAddress and FindAddressed then look places up by entry index, so a layout is valid
// only for the unchanged entry list it was made from. ParseLumpAddress produces what FindAddressed
// searches for. Section and name comparisons use folded names, so letter case does not matter.
static std::string Name(const LumpName& name) {
  return std::string((const char*)name.bytes, LumpNameLength(&name));
}

// The handle stays the caller's and is not closed on failure. The error text has no path, which
// OpenEntries puts in front.
int ReadEntries(int handle, WadContents* wad, std::string* error) {
  wad->entries.clear();
  WadSource source = WadSourceFromHandle(handle);
  if (ReadWadHeader(&source, &wad->head) != WAD_SOUND ||
      LoadWadEntries(&source, &wad->head, &wad->entries) != WAD_SOUND) {
    char why[200];
    WadProblemText(&wad->head, why, sizeof(why));
    *error = why;
    return 0;
  }
  // A directory can load properly while a lump's range runs past the end of the file. Checking
  // here lets later code size its buffers by entry.size.
  for (size_t i = 0; i < wad->entries.size(); i++) {
    if (!WadEntryFits(&wad->entries[i], wad->head.filesize)) {
      *error = "the WAD is damaged: lump " + std::to_string(i) + " (" +
               FormatLumpName(wad->entries[i].name.bytes) + ") does not lie inside the file";
      return 0;
    }
  }
  return 1;
}

// The handle becomes the caller's only on 1. On 0 it is -1 and anything opened here has been
// closed again.
int OpenEntries(const char* path, int* handle, WadContents* wad, std::string* error) {
  *handle = -1;
  // Tested before opening, because some systems let a folder be opened for reading and would fail
  // later with a less helpful message.
  if (IsDirectory(path)) {
    *error = std::string(path) + " is a folder, not a WAD";
    return 0;
  }
  int fd = LowOpenRead(path);
  if (fd < 0) {
    *error = std::string("cannot open the WAD ") + path + ": " + FileErrorText(errno);
    return 0;
  }
  std::string why;
  if (!ReadEntries(fd, wad, &why)) {
    LowClose(fd);
    *error = std::string(path) + ": " + why;
    return 0;
  }
  *handle = fd;
  return 1;
}

// Folds only A to Z, whatever the locale, so other bytes keep their value and keys are the same on
// every machine.
std::string FoldedName(const LumpName& name) {
  std::string folded = Name(name);
  for (size_t i = 0; i < folded.size(); i++) {
    if (folded[i] >= 'A' && folded[i] <= 'Z') folded[i] = (char)(folded[i] - 'A' + 'a');
  }
  return folded;
}

// X of X_START or X_END (X not empty), or MARKER_NONE.
static int MarkerOf(const std::string& folded, std::string* x) {
  static const char* const kEnds[] = {"_start", "_end"};
  for (int k = 0; k < 2; k++) {
    size_t n = strlen(kEnds[k]);
    // The strict comparison rejects a bare _START or _END, which would leave X empty. For "s_end"
    // the length 5 exceeds 4, and X is "s".
    if (folded.size() > n && folded.compare(folded.size() - n, n, kEnds[k]) == 0) {
      *x = folded.substr(0, folded.size() - n);
      return k == 0 ? MARKER_START : MARKER_END;
    }
  }
  return MARKER_NONE;
}

// Has to run before the first step of each directory, because section numbers restart at 0 here.
void BeginSectionWalk(SectionWalk* walk) {
  walk->open.clear();
  walk->slots.clear();
  walk->innermost.clear();
  walk->opened = 0;
}

// Advances the walk by one entry. The open sections form a stack, slots gives every section name a
// number, and innermost holds the stack depth of the latest open section of that name, or -1. An
// END thus finds its START without searching the stack.
void StepSectionWalk(SectionWalk* walk, const LumpName& name, SectionStep* step) {
  std::string folded = FoldedName(name), x;
  int marker = MarkerOf(folded, &x);
  step->marker = MARKER_NONE;
  step->opens = -1;
  step->name.clear();
  step->folded.clear();
  std::map<std::string, int32_t>::iterator slot = marker == MARKER_NONE ? walk->slots.end()
                                                                        : walk->slots.find(x);
  // An END with no open section of its name fails this test and is treated as an ordinary lump.
  if (marker == MARKER_END && slot != walk->slots.end() && walk->innermost[slot->second] >= 0) {
    // The innermost open section of that name closes, with any opened
    // inside it and left open.
    size_t depth = (size_t)walk->innermost[slot->second];
    step->marker = MARKER_END;
    step->opens = walk->open[depth].section;
    // After A_START, B_START, an A_END has depth 0 and removes both, so B ends without a marker of
    // its own.
    while (walk->open.size() > depth) {
      const OpenSection& closed = walk->open.back();
      // Restores the outer section of the same name, if there is one, so that the next END of that
      // name closes it.
      walk->innermost[closed.slot] = closed.sameunder;
      walk->open.pop_back();
    }
  }
  // Taken after a close and before an open, so both markers of a section stand in its parent and
  // not inside it.
  step->section = walk->open.empty() ? -1 : walk->open.back().section;
  if (marker == MARKER_START) {
    if (slot == walk->slots.end()) {
      slot = walk->slots.insert(std::make_pair(x, (int32_t)walk->innermost.size())).first;
      walk->innermost.push_back(-1);
    }
    OpenSection opened;
    // Numbers follow the order of opening, which LayOutSections relies on when it appends its
    // sections.
    opened.section = walk->opened++;
    opened.slot = slot->second;
    opened.sameunder = walk->innermost[slot->second];
    // The size before the push is the index the new section gets on the stack.
    walk->innermost[slot->second] = (int32_t)walk->open.size();
    walk->open.push_back(opened);
    step->marker = MARKER_START;
    step->opens = opened.section;
    std::string raw = Name(name);
    // Cuts the 6 characters of _START from the unfolded name, so the section keeps its letter case
    // for display.
    step->name = raw.substr(0, raw.size() - 6);
    step->folded = x;
  }
}

// For S_START, TROO, troo, S_END, the two inner entries get section 0 with occurrences 1 and 2,
// while both markers get section -1. Section 0 then has start 0 and end 3.
void LayOutSections(const std::vector<WadEntry>& entries, WadLayout* layout) {
  layout->sections.clear();
  layout->places.assign(entries.size(), EntryPlace());
  SectionWalk walk;
  BeginSectionWalk(&walk);
  SectionStep step;
  std::map<std::string, int> counts;  // section key + '\n' + folded name: entries so far
  for (size_t i = 0; i < entries.size(); i++) {
    EntryPlace& place = layout->places[i];
    StepSectionWalk(&walk, entries[i].name, &step);
    place.marker = step.marker;
    place.opens = step.opens;
    place.section = step.section;
    // Set only by a section's own END. One that is closed by an outer END, or never closed, keeps
    // -1.
    if (step.marker == MARKER_END) layout->sections[step.opens].end = (int)i;
    // Counting goes by key, not by section number, so two separate S sections continue one count:
    // a TROO in each gets occurrences 1 and 2.
    std::string scope = place.section < 0 ? "" : layout->sections[place.section].key;
    place.occurrence = ++counts[scope + "\n" + FoldedName(entries[i].name)];
    if (step.marker == MARKER_START) {
      WadSection section;
      section.parent = place.section;
      section.start = (int)i;
      section.end = -1;
      section.name = step.name;
      section.folded = step.folded;
      section.key = scope.empty() ? step.folded : scope + "/" + step.folded;
      // Must be appended exactly once per START, so that its index equals the number the walk gave
      // it in step.opens.
      layout->sections.push_back(section);
    }
  }
}

// The third TROO in section S gives "s", "troo" and "3" joined by line ends. Adding or removing an
// earlier entry of the same name therefore shifts the pairing of the later ones.
std::string PairKey(const std::vector<WadEntry>& entries, const WadLayout& layout, int index) {
  const EntryPlace& place = layout.places[(size_t)index];
  std::string scope = place.section < 0 ? "" : layout.sections[place.section].key;
  return scope + '\n' + FoldedName(entries[(size_t)index].name) + '\n' +
         std::to_string(place.occurrence);
}

// A name as a part of an address: the manifest's form, quoted where the
// bare form would read as an index or hold the '/' between parts.
static std::string AddressPart(const unsigned char name[8]) {
  std::string text = FormatLumpName(name);
  if (text[0] == '"') return text;
  // A name such as 123 is quoted, because ParseLumpAddress takes bare digits for an index.
  int digits = text.find_first_not_of("0123456789") == std::string::npos;
  if (digits || text.find('/') != std::string::npos) return "\"" + text + "\"";
  return text;
}

static std::string SectionPath(const std::vector<WadEntry>& entries, const WadLayout& layout,
                               int section) {
  std::string path;
  // Climbs from the innermost section to the outermost, so each part is put in front of the path.
  for (int s = section; s >= 0; s = layout.sections[s].parent) {
    unsigned char name[8];
    memset(name, 0, sizeof(name));
    const std::string& x = layout.sections[s].name;
    memcpy(name, x.data(), x.size() < 8 ? x.size() : 8);
    path = AddressPart(name) + "/" + path;
  }
  (void)entries;
  return path;
}

std::string EntryAddress(const std::vector<WadEntry>& entries, const WadLayout& layout, int index) {
  const EntryPlace& place = layout.places[(size_t)index];
  int occurrence = place.occurrence;
  if (place.section < 0) {
    // Outside sections K counts over the whole WAD, as a bare name is found.
    std::string folded = FoldedName(entries[(size_t)index].name);
    // Recounted so that FindAddressed, which ignores sections for a bare name, finds the same
    // entry. With one TROO inside S and a later one outside, the outer has place.occurrence 1 but
    // the address TROO#2.
    occurrence = 0;
    for (int i = 0; i <= index; i++) {
      if (FoldedName(entries[(size_t)i].name) == folded) occurrence++;
    }
  }
  std::string text = SectionPath(entries, layout, place.section) +
                     AddressPart(entries[(size_t)index].name.bytes);
  // The first occurrence needs no suffix, since parsing assumes 1 when none is given.
  if (occurrence > 1) text += "#" + std::to_string(occurrence);
  return text;
}

// One name part: bare bytes, or the manifest's quoted form.
static int ParseNamePart(const std::string& text, unsigned char name[8], std::string* error) {
  // Clearing first pads a short name with NULs. A name of the full 8 bytes has no NUL at its end.
  memset(name, 0, 8);
  if (text.size() >= 2 && text[0] == '"') {
    if (ParseLumpName(text, name)) return 1;
    *error = "not a lump name: " + text;
    return 0;
  }
  if (text.empty()) {
    *error = "an empty name";
    return 0;
  }
  if (text.size() > 8) {
    *error = "the name " + text + " is longer than 8 bytes";
    return 0;
  }
  memcpy(name, text.data(), text.size());
  return 1;
}

// Splits text at each '/' outside a quoted part.
static std::vector<std::string> SplitParts(const std::string& text) {
  // Starts with one empty part, so the result is never empty and the caller may take the last part
  // unchecked.
  std::vector<std::string> parts(1);
  int quoted = 0;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    // An escaped character is copied along with its backslash, so an escaped quote does not end
    // the quoted part.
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

// All digits mean a directory index; anything else is section parts, a name and an optional #K. On
// 0 the address may be partly filled and must not be used.
int ParseLumpAddress(const std::string& text, LumpAddress* address, std::string* error) {
  address->isindex = 0;
  address->index = -1;
  address->sections.clear();
  address->occurrence = 1;
  address->hasoccurrence = 0;
  memset(address->name.bytes, 0, sizeof(address->name.bytes));
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
    address->isindex = 1;
    // More than 10 digits are refused before std::stoll, which throws on values out of range.
    // INT32_MAX itself has 10 digits.
    address->index = text.size() > 10 ? -1 : std::stoll(text);
    if (address->index < 0 || address->index > INT32_MAX) {
      *error = "the index " + text + " is too large";
      return 0;
    }
    return 1;
  }
  std::vector<std::string> parts = SplitParts(text);
  std::string last = parts.back();
  parts.pop_back();
  size_t hash = last.rfind('#');
  // Only digits running to the very end count as an occurrence: TROO#2 is the second TROO, while
  // A#B stays a name as a whole.
  if (hash != std::string::npos && hash + 1 < last.size() &&
      last.find_first_not_of("0123456789", hash + 1) == std::string::npos &&
      (last[0] != '"' || last.rfind('"') < hash)) {
    std::string digits = last.substr(hash + 1);
    // Nine digits always fit an int. A longer number becomes 0 and is refused together with #0.
    long long k = digits.size() > 9 ? 0 : std::stoll(digits);
    if (k < 1) {
      *error = "#" + digits + " is no occurrence: the first is #1";
      return 0;
    }
    address->occurrence = (int)k;
    address->hasoccurrence = 1;
    last = last.substr(0, hash);
  }
  if (!ParseNamePart(last, address->name.bytes, error)) return 0;
  for (size_t i = 0; i < parts.size(); i++) {
    LumpName part;
    if (!ParseNamePart(parts[i], part.bytes, error)) {
      if (parts[i].empty()) *error = "an empty section name in " + text;
      return 0;
    }
    address->sections.push_back(part);
  }
  return 1;
}

// The key of the section path that parts name.
static std::string PathKey(const std::vector<LumpName>& parts) {
  std::string key;
  for (size_t i = 0; i < parts.size(); i++) key += (i ? "/" : "") + FoldedName(parts[i]);
  return key;
}

// Gives -1 both for an empty path and for one that is not found, so a caller that needs the
// difference checks parts first. Where several sections share the key, the first is returned.
int FindSectionPath(const WadLayout& layout, const std::vector<LumpName>& parts) {
  if (parts.empty()) return -1;
  std::string key = PathKey(parts);
  for (size_t s = 0; s < layout.sections.size(); s++) {
    if (layout.sections[s].key == key) return (int)s;
  }
  return -1;
}

// A bare name matches in any section, while a path limits the count to sections with that key,
// several of them counting as one. Gives -1 when there are fewer matches than the occurrence asked
// for.
int FindAddressed(const std::vector<WadEntry>& entries, const WadLayout& layout,
                  const LumpAddress& address) {
  if (address.isindex) {
    return address.index < (long long)entries.size() ? (int)address.index : -1;
  }
  std::string folded = FoldedName(address.name);
  std::string key = PathKey(address.sections);
  int seen = 0;
  for (size_t i = 0; i < entries.size(); i++) {
    if (FoldedName(entries[i].name) != folded) continue;
    if (!address.sections.empty()) {
      int s = layout.places[i].section;
      if (s < 0 || layout.sections[s].key != key) continue;
    }
    if (++seen == address.occurrence) return (int)i;
  }
  return -1;
}
