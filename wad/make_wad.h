// make_wad.h: the directory writer of MakeWad, open to the tests.
#ifndef ZARN_WAD_MAKE_WAD_H
#define ZARN_WAD_MAKE_WAD_H

#include "app/shell.h"

// Writes directory entry index, built from item index of the three lists
// (size and offset as decimal text), to fd with one 16-byte low-level write
// and shows "Writing tableinfoname -> %s" with its name in the status bar.
// Gives 1, or 0 when the write failed.
int WriteDirectoryEntry(int fd, int index, StringList* sizes, StringList* offsets,
                        StringList* names);

#endif
