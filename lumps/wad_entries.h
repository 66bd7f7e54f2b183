// wad_entries.h: a WAD's entries as a modder names them: the marker
// sections they stand in, the key that pairs an entry of one WAD with its
// partner in another (section path, name with letter case ignored,
// occurrence), and the LUMP argument of get, put and rm (NAME,
// SECTION/NAME, NAME#2, an index). diff, merge, get, put and rm all take
// entries this way, one entry at a time (entry_list.h): what a walk keeps
// grows with the sections open, and what a command keeps for each entry is
// a small record of fixed size.
//
// A section runs from X_START to the matching X_END (letter case ignored);
// sections nest and an entry belongs to the innermost one open. An X_END
// with no open section of that name is an ordinary entry. The two markers
// of a section belong to the section around it.
#ifndef ZARN_LUMPS_WAD_ENTRIES_H
#define ZARN_LUMPS_WAD_ENTRIES_H

#include <stdint.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "lumps/entry_list.h"
#include "formats/wad_directory.h"
#include "platform/problem.h"

enum MarkerKind { MARKER_NONE = 0, MARKER_START = 1, MARKER_END = 2 };

// The rule one entry at a time: what it keeps grows with the sections open
// only, six bytes for each, and an X_END closes the sections down to the
// innermost of its X, each opened once and closed once. Sections are
// numbered in the order of their START markers.
typedef struct SectionWalk {
  std::deque<int32_t> open;      // the numbers of the sections open, innermost last
  std::deque<uint16_t> xs;       // beside open: X as it stands in the START (SectionXKey)
  std::vector<int32_t> openof;   // by X folded (SectionXKey): how many of that X are open
  int32_t opened;                // sections opened so far
} SectionWalk;

// X (1 or 2 bytes, never a NUL) as two bytes, the second 0 for a one-byte X.
uint16_t SectionXKey(const unsigned char* x, size_t length);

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

// Numbers for keys of 64 bits, each key kept once and numbered in the
// order it came (open addressing over the keys).
typedef struct KeyNumbers {
  std::deque<uint64_t> keys;    // by number (grown a block at a time, never copied whole)
  std::vector<int32_t> slots;   // -1 empty
} KeyNumbers;

// The number of key, added when new.
int32_t NumberOfKey(KeyNumbers* table, uint64_t key);

// Section paths (the X of each section from the top, folded), each kept
// once and numbered, so that an entry's place in two WADs compares as two
// numbers: sections met again in the same place (S_START, later s_start)
// and the same sections in another WAD share their path's number. A path
// costs a few numbers, whatever its depth. The sections themselves pair by
// their path and their occurrence, counted over the WAD (the second
// S_START ... S_END of a WAD is the second S of the other): each such
// pair is numbered too, and entries pair inside those.
typedef struct SectionPaths {
  KeyNumbers paths;      // (the path around it, X)
  KeyNumbers sections;   // (path, occurrence)
} SectionPaths;

void BeginSectionPaths(SectionPaths* paths);
// The number of the path X under parent (-1: the top), added when new. X
// folded, 1 or 2 bytes.
int32_t SectionPathOf(SectionPaths* paths, int32_t parent, const unsigned char* x, size_t length);
// How many paths are numbered.
size_t SectionPathCount(const SectionPaths* paths);
// The number of the occurrence-th section of path (from 1): the path's
// own for the first, from REPEATED_SECTIONS on for the others.
enum { REPEATED_SECTIONS = 1 << 30 };
int32_t PairedSectionOf(SectionPaths* paths, int32_t path, int32_t occurrence);

// The number of the path that paired numbers (a PairedSectionOf).
int32_t PathOfPaired(const SectionPaths* paths, int32_t paired);

// A walk of places keeps, beside the section walk, four bytes for each
// section open (its PairedSectionOf, which gives its path) and a bit for
// each path met (the paths met more than once count their sections apart).
typedef struct PlaceWalk {
  SectionWalk sections;
  SectionPaths* paths;            // shared by the walks whose places are compared
  std::deque<int32_t> paired;     // beside sections.open: the PairedSectionOf of each
  std::vector<bool> metonce;      // by path: a section of it opened
  std::map<int32_t, int32_t> metagain;  // a path met again: its sections opened so far
  int32_t next;                   // the index of the next entry
  SectionStep last;               // the section walk's step, kept for its buffers
} PlaceWalk;

typedef struct PlaceStep {
  int32_t index;
  int marker;        // a MarkerKind
  int32_t section;   // the innermost section the entry stands in, -1 for none
  int32_t opens;     // a START: the section it opens; an END: the one it closes; else -1
  int32_t path;      // the path of the section it stands in, -1 for none
  int32_t paired;    // the PairedSectionOf the section it stands in, -1 for none
  int32_t opened;    // a START: the path of the section it opens; an END: of the one it closes
  size_t depth;      // the sections it stands in: the first depth open in the walk
} PlaceStep;

void BeginPlaces(PlaceWalk* walk, SectionPaths* paths);
void StepPlaces(PlaceWalk* walk, const LumpName& name, PlaceStep* step);

// An entry's name and place, for the records that pair and count entries:
// sorted by name, path and index, the entries of one name in one section
// path stand together in their order, the k-th being occurrence k.
typedef struct NameRecord {
  uint64_t name;   // folded, its 8 bytes read high byte first: ordered as the bytes are
  int32_t path;    // the section path it stands in, -1 for none
  int32_t index;
} NameRecord;

// The name folded as a NameRecord holds it.
uint64_t FoldedNameKey(const LumpName& name);

int NameRecordBefore(const NameRecord& a, const NameRecord& b);
// 1 when the two records are of one name in one path.
int SameNameRecordKey(const NameRecord& a, const NameRecord& b);
// The record of an entry, to find its group.
NameRecord RecordOf(const LumpName& name, int32_t path, int32_t index);

// The place under which an entry's record pairs, from its step: the
// paired section it stands in; a marker pairs only with a marker, so that
// the occurrences an ordinary entry pairs by count the ordinary entries of
// its name alone (an S_END that closes nothing is not the partner of one
// that closes a section).
int32_t PairingPlace(const PlaceStep& step);

// The records of a long list are made in parts, one part held at a time:
// a record's part follows from its name and place, so that the records of
// one name in one place are all of one part, and a pairing done part by
// part pairs as one done at once. How many parts for a list of count
// entries (1 for a short one, at most 2: each part walks the lists again).
int PairRecordParts(int32_t count);
// The part of a record, of parts.
int PairRecordPart(const NameRecord& record, int parts);

// The records of list as entries pair: each under its PairingPlace, sorted;
// of parts, only those of part.
int SortedPairRecords(EntryList* list, SectionPaths* paths, std::vector<NameRecord>* records, int parts = 1,
                      int part = 0);

// A record for every entry of list (markers too), sorted; with names
// (sorted keys), only for the entries of those names. Gives 1, or 0 when
// the directory cannot be read.
int SortedNameRecords(EntryList* list, SectionPaths* paths, std::vector<NameRecord>* records,
                      const std::vector<uint64_t>* names = 0);

// For every entry of list, the occurrence its address tells (EntryAddress):
// counted in its section path, or over the whole WAD for an entry outside
// sections. With names (folded name keys, sorted, each once), only the
// entries of those names are counted, the others left 0. Gives 1, or 0
// when the directory cannot be read.
int AddressOccurrences(EntryList* list, SectionPaths* paths, const std::vector<uint64_t>* names,
                       std::vector<int32_t>* occurrences);

// An address from its parts: the sections the entry stands in (the first
// depth open in walk), its name, and the occurrence of the name in its
// section path or, outside sections, over the whole WAD.
std::string PlaceAddress(const PlaceWalk& walk, size_t depth, const LumpName& name, int32_t occurrence);

// A section as an address names it, for addresses made after the walk:
// the section around it and X as it stands in its START.
typedef struct NamedSection {
  int32_t parent;       // -1 at the top
  unsigned char x[2];
  unsigned char length;
  unsigned char unused;
} NamedSection;

// The section a START opens, as NamedSection keeps it (by step.opens).
NamedSection NamedSectionOf(const PlaceWalk& walk, const PlaceStep& step);
// X of the k-th section open in walk (from the top), as its START has it.
void OpenSectionX(const PlaceWalk& walk, size_t k, unsigned char x[2], unsigned char* length);
// The same address as PlaceAddress, from section (an index of sections,
// the innermost the entry stands in, -1 for none) up.
std::string SectionAddress(const std::vector<NamedSection>& sections, int32_t section, const LumpName& name,
                           int32_t occurrence);

// What a LUMP argument names.
typedef struct LumpAddress {
  int isindex;                 // an index: all digits
  long long index;
  std::vector<LumpName> sections;  // SECTION/... parts, as given
  LumpName name;
  int occurrence;              // 1 unless #K was given
  int hasoccurrence;
  // Written the Windows way with '\' between the parts: the same text with
  // each such '\' a byte of the name, which LocateEntry tries when no
  // section of the parts' names exists. Empty, or one address.
  std::vector<LumpAddress> literal;
} LumpAddress;

// Parses a LUMP argument. A name is its bytes as given, or in the
// manifest's quoted form ("A\x01B"). With backslashes (the platform's
// users write '\' in paths: UsersWriteBackslashPaths), a '\' outside a
// quoted part also stands between the parts (S\TROOA1 is S/TROOA1), the
// literal name being kept for a WAD without that section, and \x5C in a
// bare name is the byte '\'. Gives 1, or 0 with the problem stored (a name longer
// than 8 bytes, an empty part, #0). This is the one grammar of LUMP.
int ParseLumpAddress(const std::string& text, LumpAddress* address, Problem* problem,
                     int backslashes = UsersWriteBackslashPaths());

// The forms a LUMP takes, for a line that says an address named nothing:
// "NAME, SECTION/NAME, NAME#2 or an index", with the Windows ways too when
// backslashes is 1.
std::string LumpAddressForms(int backslashes = UsersWriteBackslashPaths());

// The entry a LUMP argument names, found by one walk of the directory.
typedef struct LocatedEntry {
  int32_t index;      // -1 when the list has none
  WadEntry entry;
  int marker;         // a MarkerKind
  int32_t start;      // a marker: the index of its section's START
  int32_t end;        // a marker: its section's END, -1 when it never closes (when asked)
  std::string address;  // as EntryAddress gives it
} LocatedEntry;

// Finds what address names. A name alone is the first of that name in the
// whole list (letter case ignored), as render takes it; with sections, the
// first in the innermost section of that path; #K the K-th. The walk stops
// at the entry, or goes on to its section's END when findend is 1. An
// address with a literal reading that finds nothing, where no section of
// its path stands, gives what the literal reading finds. Gives
// 1 (found->index -1 when there is none), or 0 when the directory cannot
// be read.
int LocateEntry(EntryList* list, SectionPaths* paths, const LumpAddress& address, int findend,
                LocatedEntry* found);

// A list held in memory laid out whole, section by section and entry by
// entry, by the same walk (for small lists and the tests of the rule).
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
  int occurrence;  // 1 for the first entry of its name in its section path
} EntryPlace;

typedef struct WadLayout {
  std::vector<WadSection> sections;
  std::vector<EntryPlace> places;  // one per entry
} WadLayout;

void LayOutSections(const std::vector<WadEntry>& entries, WadLayout* layout);

// The pairing key of entry index as text: its section key, name folded and
// occurrence.
std::string PairKey(const std::vector<WadEntry>& entries, const WadLayout& layout, int index);

// Entry index as LUMP names it on the command line, in the manifest's form
// (control bytes as \xNN): NAME or NAME#K (K counted over the whole WAD)
// for an entry outside sections, SECTION/NAME or SECTION/NAME#K for one
// inside; a name that would read otherwise (digits only, a '/' in it) is
// quoted. The layout is the entries' own; the address comes from the walk
// LocateEntry takes.
std::string EntryAddress(const std::vector<WadEntry>& entries, const WadLayout& layout, int index);

// The entry that address names (LocateEntry): its index, or -1.
int FindAddressed(const std::vector<WadEntry>& entries, const WadLayout& layout,
                  const LumpAddress& address);

#endif
