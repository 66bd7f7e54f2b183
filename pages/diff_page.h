// diff_page.h: what one WAD changes against another as one self-contained
// HTML page in the gallery's style (page_parts.h): a card for each entry
// added, removed, changed or moved, nothing for the rest; a changed
// picture before and after side by side at the page's one zoom and, where
// its size is unchanged, a toggle of before, after and the difference
// (the changed pixels red, the others grey); a changed text's lines as
// diff prints them, up to textlines of them removed and added.
#ifndef ZARN_PAGES_DIFF_PAGE_H
#define ZARN_PAGES_DIFF_PAGE_H

#include <string>

#include "platform/problem.h"

#include "mods/wad_diff.h"

// The page of comparison in palette (768 bytes), written to htmlpath a
// card at a time, whole or not at all. Gives 1, or 0 with the problem stored.
int WriteDiffPage(WadComparison* comparison, const char* htmlpath, const unsigned char* palette,
                  long textlines, Problem* problem);

// diff's work before it tells anything: compares the WAD at a with the one
// at b into comparison and writes what was asked of it, the page to
// htmlpath (0: none) in palette, showing at most textlines changed lines of
// a text, and the patch to patchpath (0: none). The
// caller tells the differences and closes the comparison, also after a
// failure. Gives 1, or 0 with the problem stored.
int CompareAndWrite(const char* a, const char* b, const char* htmlpath, const char* patchpath,
                    const unsigned char* palette, long textlines, WadComparison* comparison,
                    Problem* problem);

#endif
