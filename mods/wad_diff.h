// wad_diff.h: what one WAD changes against another, entry by entry, and the
// patch WAD that carries it. Entries pair by section path, name (letter
// case ignored) and occurrence (wad_entries.h); a pair whose bytes are
// equal is the same entry wherever its bytes lie in either file.
//
// The directories stay on the disk (entry_list.h). What a comparison keeps
// for each entry is a few bytes: its partner, what became of it, and the
// occurrence its address tells; while the pairs are found, a record of
// 16 bytes for each entry of A, and while the addresses are counted or the
// patch is made, one for each entry of one side (of a side past half a
// million entries, half of them at a time: PairRecordParts).
//
//   WadComparison c;
//   CompareWads("a.wad", "b.wad", &c, &problem);   // 0: trouble
//   DifferenceWalk w; BeginDifferences(&c, &w, 1);
//   while (NextDifference(&c, &w, &d) > 0) puts(DifferenceLine(c, d));
//   WritePatch(&c, "p.wad", &count, &problem);
//   CloseComparison(&c);
#ifndef ZARN_MODS_WAD_DIFF_H
#define ZARN_MODS_WAD_DIFF_H

#include <string>
#include <vector>

#include "commands/commands.h"
#include "lumps/wad_entries.h"
#include "platform/problem.h"

enum DiffKind { DIFF_SIGNATURE = 0, DIFF_REMOVED = 1, DIFF_ADDED = 2, DIFF_CHANGED = 3, DIFF_MOVED = 4 };

// What a lump is, as far as a difference tells it.
typedef struct LumpLook {
  int kind;  // a LumpKind
  int width, height, leftoffset, topoffset;  // a wall's or sprite's
} LumpLook;

typedef struct WadDifference {
  int kind;    // a DiffKind
  int before;  // the entry's index in A, -1 for an added one
  int after;   // the entry's index in B, -1 for a removed one
  WadEntry beforeentry, afterentry;  // zero where the index is -1
  LumpLook beforelook;
  LumpLook afterlook;
  std::string address;  // of the entry the line names: B's, or A's for a removed one
  std::string beforeaddress;  // a move to another section: A's address; else empty
} WadDifference;

// What became of an entry, in WadComparison's flags.
enum EntryFate {
  ENTRY_PAIRED = 1,    // A: B has its partner
  ENTRY_IN_PLACE = 2,  // B: paired and among the pairs that keep their order
  ENTRY_CHANGED = 4,   // B: paired, other bytes or another name
  ENTRY_MARKER = 8,    // B: a section marker
  ENTRY_TAKEN = 16,    // B: in the patch
  ENTRY_ACROSS = 32    // both: a move to another place, paired by name and bytes
};

// An entry of A that moved to another section, as its address is made
// when told: the innermost section it stands in and its occurrence.
typedef struct AcrossPlace {
  int32_t before;
  int32_t section;     // an index of WadComparison::asections, -1 for none
  int32_t occurrence;
} AcrossPlace;

typedef struct WadComparison {
  std::string apath, bpath;
  int ahandle, bhandle;  // open while the comparison lives; CloseComparison
  EntryList a, b;
  SectionPaths paths;                // of both
  std::vector<int32_t> partner;      // for each entry of B, its partner in A or -1
  std::vector<unsigned char> aflags, bflags;      // EntryFate for each entry
  std::vector<int32_t> aoccurrence, boccurrence;  // as addresses count them, once asked for
  std::vector<AcrossPlace> across;         // sorted by before, once asked for
  std::vector<NamedSection> asections;     // A's sections, once asked for
  long added, removed, changed, moved;
  long markerschanged;  // markers among the changed
  int signaturechanged;
} WadComparison;

// Reads both WADs and compares them. Gives 1, or 0 with the problem stored (a WAD
// that cannot be read or is damaged); the comparison is closed either way
// by CloseComparison.
int CompareWads(const char* apath, const char* bpath, WadComparison* comparison,
                Problem* problem);
void CloseComparison(WadComparison* comparison);

// 1 when the comparison found nothing: the same signature, the same entries
// in the same order.
int SameWads(const WadComparison& comparison);
// COMMAND_SAME or COMMAND_DIFFERENT, as SameWads says.
CommandResult ComparisonResult(const WadComparison& comparison);

// The differences one at a time, in the order they are told: the
// signature, then B's entries in order, each removed entry where it stood
// (before the first entry that kept its place behind it).
typedef struct DifferenceWalk {
  int32_t next;         // the entry of B told next
  int32_t nextremoved;  // the entry of A looked at next for a removal
  int stage;            // of entry next: 0 removals before it, 1 itself, 2 its move
  int signature;        // the signature's line is still to come
  int looks;            // each difference comes with what its lumps are
  PlaceWalk places[2];  // A's and B's, for the addresses, which come in order on each side
  PlaceStep steps[2];
  int32_t stepped[2];   // entries walked on each side
} DifferenceWalk;

// Begins a walk. The occurrences that a side's addresses tell are counted
// when its first address is.
void BeginDifferences(WadComparison* comparison, DifferenceWalk* walk, int looks);
// The next difference: 1, 0 after the last, -1 when a directory cannot be
// read.
int NextDifference(WadComparison* comparison, DifferenceWalk* walk, WadDifference* difference);

// One difference as a line: "added S/BALLA0: 1056 bytes, sprite 32 x 32,
// offsets 16, 32", "removed ...", "changed ...: 1056 -> 1290 bytes, ...",
// "moved ...: entry 4 -> 9" (to another section: "moved S/MOVER ->
// P/MOVER: entry 1 -> 3"), "changed signature: IWAD -> PWAD".
// A changed line ends with what changed in the bytes (change_words.h):
// "...; 112 pixels changed".
std::string DifferenceLine(const WadComparison& comparison, const WadDifference& difference);
// The same with what changed already found, for a caller that shows more
// of it (a text's lines).
struct EntryChange;
std::string DifferenceLine(const WadComparison& comparison, const WadDifference& difference,
                           const EntryChange& change);
// "2 added, 1 removed, 1 changed, 0 moved" with the entry counts, or
// "no differences: N entries".
std::string ComparisonSummary(const WadComparison& comparison);

// The bytes of an entry of A (side 0) or B (side 1), for a page that shows
// them. Gives 1, or 0 when they cannot be read.
int ReadComparedLump(const WadComparison& comparison, int side, const WadEntry& entry,
                     std::vector<unsigned char>* lump);

// Writes the patch WAD (signature PWAD): the entries B adds or changes, in
// B's order, inside the markers of the sections they stand in. An entry
// that a patch pairs by its occurrence brings the entries of its name
// before it in its section too, so that it pairs with its own partner when
// the patch is merged. Gives 1, or 0 with the problem stored and outpath as it was.
int WritePatch(WadComparison* comparison, const char* outpath, long* patchentries,
               Problem* problem);

#endif
