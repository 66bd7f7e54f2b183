// wad_diff.h: what one WAD changes against another, entry by entry, and the
// patch WAD that carries it. Entries pair by section, name (letter case
// ignored) and occurrence (wad_entries.h); a pair whose bytes are equal is
// the same entry wherever its bytes lie in either file.
//
//   WadComparison c;
//   CompareWads("a.wad", "b.wad", &c, &error);   // 0: trouble
//   for (d : c.differences) puts(DifferenceLine(c, d));
//   WritePatch(c, "p.wad", &error);
#ifndef ZARN_ARCHIVE_WAD_DIFF_H
#define ZARN_ARCHIVE_WAD_DIFF_H

#include <string>
#include <vector>

#include "app/commands.h"
#include "archive/wad_entries.h"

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
  LumpLook beforelook;
  LumpLook afterlook;
} WadDifference;

typedef struct WadComparison {
  std::string apath, bpath;
  int ahandle, bhandle;  // open while the comparison lives; CloseComparison
  WadContents a, b;
  WadLayout alayout, blayout;
  std::vector<int> partner;   // for each entry of B, its partner in A or -1
  std::vector<WadDifference> differences;  // in the order they are told
  long added, removed, changed, moved;
  int signaturechanged;
} WadComparison;

// Reads both WADs and compares them. Gives 1, or 0 with *error set (a WAD
// that cannot be read or is damaged); the comparison is closed either way
// by CloseComparison.
int CompareWads(const char* apath, const char* bpath, WadComparison* comparison,
                std::string* error);
void CloseComparison(WadComparison* comparison);

// 1 when the comparison found nothing: the same signature, the same entries
// in the same order.
int SameWads(const WadComparison& comparison);
// COMMAND_SAME or COMMAND_DIFFERENT, as SameWads says.
CommandResult ComparisonResult(const WadComparison& comparison);

// One difference as a line: "added S/BALLA0: 1056 bytes, sprite 32 x 32,
// offsets 16, 32", "removed ...", "changed ...: 1056 -> 1290 bytes, ...",
// "moved ...: entry 4 -> 9", "changed signature: IWAD -> PWAD".
std::string DifferenceLine(const WadComparison& comparison, const WadDifference& difference);
// "2 added, 1 removed, 1 changed, 0 moved" with the entry counts, or
// "no differences: N entries".
std::string ComparisonSummary(const WadComparison& comparison);

// The lumps of each side, for a page that shows them: the bytes of entry
// index of A (side 0) or B (side 1). Gives 1, or 0 when they cannot be read.
int ReadComparedLump(const WadComparison& comparison, int side, int index,
                     std::vector<unsigned char>* lump);

// Writes the patch WAD (signature PWAD): the entries B adds or changes, in
// B's order, inside the markers of the sections they stand in. An entry
// that a patch pairs by its occurrence brings the entries of its name
// before it in its section too, so that it pairs with its own partner when
// the patch is merged. Gives 1, or 0 with *error set and outpath as it was.
int WritePatch(const WadComparison& comparison, const char* outpath, long* patchentries,
               std::string* error);

#endif
