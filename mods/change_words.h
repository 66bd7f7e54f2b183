// change_words.h: what a changed entry's lumps show of the change, for the
// end of diff's line, the lines under it and the page's card: for two
// pictures of one width and height, how many pixels changed, or "offsets
// only" (the same pixels, other header values), or "same picture" (other
// bytes, the same pixels and header values); for two texts (text_diff.h),
// the lines removed and added; for other lumps, the first offset at which
// their bytes differ.
#ifndef ZARN_MODS_CHANGE_WORDS_H
#define ZARN_MODS_CHANGE_WORDS_H

#include <stddef.h>

#include <string>
#include <vector>

#include "lumps/text_diff.h"
#include "mods/wad_diff.h"
#include "formats/picture_file.h"

enum {
  TEXT_LINES_SHOWN = 20,    // diff's lines of a text change, unless --text-lines says
  TEXT_DIFF_MAX = 32 << 20  // bytes of a lump compared as text at most; a larger one as bytes
};

typedef struct EntryChange {
  std::string words;  // for the end of the line: "; 112 pixels changed", "" when none
  int istext;         // 1: both lumps are text, text holds their change
  TextChange text;
} EntryChange;

// The change from lump a to lump b, of the kinds and sizes their looks
// tell (LumpLook of wad_diff.h), with up to shown lines of a text change.
void DescribeLumpChange(const unsigned char* a, size_t asize, const LumpLook& alook,
                        const unsigned char* b, size_t bsize, const LumpLook& blook, long shown,
                        EntryChange* change);

// The same for a changed difference of comparison, whose lumps it reads;
// nothing (empty words) for any other difference, one whose bytes are the
// same, or a lump that cannot be read.
void DescribeChangedEntry(const WadComparison& comparison, const WadDifference& difference,
                          long shown, EntryChange* change);

// The picture of a wall or sprite lump (its look says which) with its
// transparency. Gives 1, or 0 when it has none.
int ChangedLumpPicture(const unsigned char* lump, size_t size, const LumpLook& look, IndexedPicture* picture);
// The pixels that differ between two pictures of one size: one shows where
// the other does not, or both show other colours. With changed, 1 for each
// such pixel and 0 for the others.
long ChangedPixels(const IndexedPicture& a, const IndexedPicture& b, std::vector<unsigned char>* changed);

// The lines of a text change as diff prints them under its line, each
// indented by two blanks: the hunks, then "... N more changed lines" when
// some were left out.
std::vector<std::string> IndentedTextLines(const EntryChange& change);

#endif
