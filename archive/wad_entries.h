// wad_entries.h: a WAD's entries as a modder names them: the marker
// sections they stand in, the key that pairs an entry of one WAD with its
// partner in another (section, name with letter case ignored, occurrence),
// and the LUMP argument of get, put and rm (NAME, SECTION/NAME, NAME#2, an
// index). diff, merge, get, put and rm all take entries this way.
//
// A section runs from X_START to the matching X_END (letter case ignored);
// sections nest and an entry belongs to the innermost one open. An X_END
// with no open section of that name is an ordinary entry. The two markers
// of a section belong to the section around it.
#ifndef ZARN_ARCHIVE_WAD_ENTRIES_H
#define ZARN_ARCHIVE_WAD_ENTRIES_H

#include <stdint.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "wad/wad_directory.h"

// A WAD's header and directory, typed (wad/wad_directory.h reads them).
typedef struct WadContents {
  WadDirectory head;  // the header, the file's length
  std::vector<WadEntry> entries;
} WadContents;

// Reads the header and directory of the WAD open at handle and checks that
// every lump lies inside the file. Gives 1, or 0 with *error set in plain
// words (wad->head.problem says whether the header's directory was the
// trouble).
int ReadEntries(int handle, WadContents* wad, std::string* error);

// Opens path for reading and reads its directory; *handle is left open on
// success (the caller closes it). Gives 1, or 0 with *error set (the path
// first) and nothing open.
int OpenEntries(const char* path, int* handle, WadContents* wad, std::string* error);

enum MarkerKind { MARKER_NONE = 0, MARKER_START = 1, MARKER_END = 2 };

typedef struct WadSection {
  int parent;          // index of the section around it, -1 at the top
  int start;           // entry index of X_START
  int end;             // entry index of the matching X_END, -1 when it never closes
  std::string name;    // X as it stands in the START marker
  std::string folded;  // X folded
  std::string key;     // the names of the sections from the top, folded, '/' between
} WadSection;

typedef struct EntryPlace {
  int section;     // the innermost section the entry stands in, -1 for none
  int marker;      // a MarkerKind; a marker's section is the one around it
  int opens;       // for a START or END marker, the section it opens or closes
  int occurrence;  // 1 for the first entry of its name in its section
} EntryPlace;

typedef struct WadLayout {
  std::vector<WadSection> sections;
  std::vector<EntryPlace> places;  // one per entry
} WadLayout;

// The sections and each entry's place in them.
void LayOutSections(const std::vector<WadEntry>& entries, WadLayout* layout);

// The same rule one entry at a time, for a walk that does not hold the
// directory (extract): what it keeps grows with the sections open only, and
// an X_END finds the section it closes at once, however many are open.
// Sections are numbered in the order of their START markers, as
// WadLayout::sections holds them.
typedef struct OpenSection {
  int32_t section;   // its number
  int32_t slot;      // its X's slot in SectionWalk::innermost
  int32_t sameunder; // the depth of the next section of that X open under it, -1 for none
} OpenSection;

typedef struct SectionWalk {
  std::deque<OpenSection> open;           // the sections open, innermost last
  std::map<std::string, int32_t> slots;   // X folded: its slot
  std::vector<int32_t> innermost;         // by slot: the depth of the innermost open of that X, -1
  int32_t opened;                         // sections opened so far
} SectionWalk;

typedef struct SectionStep {
  int marker;         // a MarkerKind
  int32_t section;    // the innermost section the entry stands in, -1 for none
  int32_t opens;      // a START: the section it opens; an END: the one it closes; else -1
  std::string name;   // a START: X as it stands in the marker
  std::string folded; // a START: X folded
} SectionStep;

void BeginSectionWalk(SectionWalk* walk);
// The place of the next entry, named name; walk->open then holds the
// sections open after it.
void StepSectionWalk(SectionWalk* walk, const LumpName& name, SectionStep* step);

// The key that pairs entry index with its partner in another WAD.
std::string PairKey(const std::vector<WadEntry>& entries, const WadLayout& layout, int index);

// The name's bytes up to the first NUL, ASCII letters folded to lower case.
std::string FoldedName(const LumpName& name);

// Entry index as LUMP names it on the command line, in the manifest's form
// (control bytes as \xNN): NAME or NAME#K (K counted over the whole WAD)
// for an entry outside sections, SECTION/NAME or SECTION/NAME#K for one
// inside; a name that would read otherwise (digits only, a '/' in it) is
// quoted.
std::string EntryAddress(const std::vector<WadEntry>& entries, const WadLayout& layout, int index);

// What a LUMP argument names.
typedef struct LumpAddress {
  int isindex;                 // an index: all digits
  long long index;
  std::vector<LumpName> sections;  // SECTION/... parts, as given
  LumpName name;
  int occurrence;              // 1 unless #K was given
  int hasoccurrence;
} LumpAddress;

// Parses a LUMP argument. A name is its bytes as given, or in the
// manifest's quoted form ("A\x01B"). Gives 1, or 0 with *error set (a name
// longer than 8 bytes, an empty part, #0).
int ParseLumpAddress(const std::string& text, LumpAddress* address, std::string* error);

// The entry that address names: its index, or -1 when there is none. A
// name alone is the first of that name in the whole WAD (letter case
// ignored), as render takes it; with sections, the first in the innermost
// section of that path.
int FindAddressed(const std::vector<WadEntry>& entries, const WadLayout& layout,
                  const LumpAddress& address);

// The section that the SECTION/ parts of address name, -1 when the WAD has
// none of that path (or address names none).
int FindSectionPath(const WadLayout& layout, const std::vector<LumpName>& parts);

#endif
