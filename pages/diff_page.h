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

#include "mods/wad_diff.h"

// The page of comparison in palette (768 bytes), written to htmlpath a
// card at a time, whole or not at all. Gives 1, or 0 with *error set.
int WriteDiffPage(WadComparison* comparison, const char* htmlpath, const unsigned char* palette,
                  long textlines, std::string* error);

#endif
