// text_diff.h: the lines that one text changes against another, in
// unified form with no lines of context, for diff's lines and page.
//
// A text is bytes that are all tab, CR, LF or 0x20 to 0x7E. Its lines end
// at LF; a CR stays part of its line, and a last line without LF differs
// from the same line with one. The common first and last lines are set
// aside, and the rest is compared by the greedy shortest-edit walk, stopped
// when more than TEXT_EDIT_LIMIT lines would have to be removed or added:
// the time is at most the lines times that limit, the memory a table of 12
// bytes for each line between the common first and last ones and the
// limit's square of 4-byte numbers (4 MB), whatever the texts' sizes.
#ifndef ZARN_LUMPS_TEXT_DIFF_H
#define ZARN_LUMPS_TEXT_DIFF_H

#include <stddef.h>

#include <string>
#include <vector>

enum {
  TEXT_EDIT_LIMIT = 1000,  // lines removed and added, past which only their number is told
  TEXT_LINE_SHOWN = 200    // bytes of a line shown; a longer one ends in "..."
};

// 1 when the size bytes at bytes are a text (size at least 1).
int IsText(const unsigned char* bytes, size_t size);

// One line of a text change as unified form shows it.
typedef struct TextDiffLine {
  char mark;         // '@' a hunk's head, '-' a line removed, '+' added, '\\' no LF at its end
  std::string text;  // the whole line as shown, mark included
} TextDiffLine;

typedef struct TextChange {
  int listed;     // 1: the edit was found; 0: past TEXT_EDIT_LIMIT
  long removed;   // lines removed and added (when listed)
  long added;
  long differ;    // when not listed: the lines between the common first and last ones, the longer side's
  std::vector<TextDiffLine> lines;  // at most shown of the removed and added lines, with their heads
  long more;      // removed and added lines left out past shown
} TextChange;

// The change from text a to text b, with up to shown removed and added
// lines (their hunk heads and no-LF marks besides).
void DiffTexts(const unsigned char* a, size_t asize, const unsigned char* b, size_t bsize, long shown,
               TextChange* change);

#endif
