// make_wad.h: the directory writer of MakeWad, open to the tests.
#ifndef ZARN_COMMANDS_MAKE_WAD_H
#define ZARN_COMMANDS_MAKE_WAD_H

#include <vector>

#include "formats/wad_directory.h"

// Writes entries[index] to fd with one 16-byte low-level write (a zero-size
// entry with filepos 0) and shows "Writing tableinfoname -> %s" with its
// name in the status bar. Gives 1, or 0 when the write failed.
int WriteDirectoryEntry(int fd, int index, const std::vector<WadEntry>& entries);

#endif
