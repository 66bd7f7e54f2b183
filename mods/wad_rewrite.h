// wad_rewrite.h: a new WAD made of entries taken from open WADs and from
// lumps made in memory, for merge, diff --patch, put and rm. The entries
// come as a sequence of runs (entry_list.h) read one at a time, and the
// lumps are copied in blocks, so a WAD of any size costs one block and a
// few numbers, plus a record for each lump only where entries may share
// their bytes; entries that share their bytes in a source share them in
// the new WAD too. The WAD is written under a temporary name and moved
// onto its path only when complete: on any failure the file there is
// untouched.
#ifndef ZARN_MODS_WAD_REWRITE_H
#define ZARN_MODS_WAD_REWRITE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "lumps/entry_list.h"
#include "formats/wad_directory.h"
#include "platform/problem.h"

typedef struct NewWad {
  unsigned char signature[4];
  std::vector<int> sources;  // open handles, read only; WriteNewWad closes them
  std::vector<std::vector<unsigned char> > lumps;
  EntrySequence entries;     // its lists read their directories through the sources
} NewWad;

// A lump in memory added to wad: the entry that names it.
NewEntry EntryOfLump(NewWad* wad, const LumpName& name, const std::vector<unsigned char>& bytes);

// Writes wad to outpath, laid out as the maker lays a WAD out (the lumps
// from offset 12 in directory order, the directory behind them, a zero-size
// entry at filepos 0), but bytes that entries share written once. The
// entries are read twice, once as the lumps go and once as the directory
// does. The sources are closed before the new WAD takes outpath's place,
// which may be one of them (a WAD rewritten in place). Gives 1, or 0 with
// the problem stored and outpath as it was.
int WriteNewWad(NewWad* wad, const char* outpath, Problem* problem);

// Closes the sources that are still open.
void CloseSources(NewWad* wad);

#endif
