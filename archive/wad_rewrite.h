// wad_rewrite.h: a new WAD made of entries taken from open WADs and from
// lumps made in memory, for merge, diff --patch, put and rm. The lumps are
// copied in blocks, so a WAD of any size costs one block and its
// directory; entries that share their bytes in a source share them in the
// new WAD too. The WAD is written under a temporary name and moved onto its
// path only when complete: on any failure the file there is untouched.
#ifndef ZARN_ARCHIVE_WAD_REWRITE_H
#define ZARN_ARCHIVE_WAD_REWRITE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "wad/wad_directory.h"

// One entry of the new WAD: size bytes at filepos of source, or of a lump
// in memory.
typedef struct NewEntry {
  int source;       // index into NewWad::sources, or -1 - k for NewWad::lumps[k]
  int32_t filepos;  // in the source (0 for a lump in memory)
  int32_t size;
  LumpName name;
} NewEntry;

typedef struct NewWad {
  unsigned char signature[4];
  std::vector<int> sources;  // open handles, read only; WriteNewWad closes them
  std::vector<std::vector<unsigned char> > lumps;
  std::vector<NewEntry> entries;
} NewWad;

// The entry of wad's source source for a directory entry of it.
NewEntry EntryFrom(int source, const WadEntry& entry);
// A lump in memory added to wad: the entry that names it.
NewEntry EntryOfLump(NewWad* wad, const LumpName& name, const std::vector<unsigned char>& bytes);

// Writes wad to outpath, laid out as the maker lays a WAD out (the lumps
// from offset 12 in directory order, the directory behind them, a zero-size
// entry at filepos 0), but bytes that entries share written once. The
// sources are closed before the new WAD takes outpath's place, which may be
// one of them (a WAD rewritten in place). Gives 1, or 0 with *error set and
// outpath as it was.
int WriteNewWad(NewWad* wad, const char* outpath, std::string* error);

// Closes the sources that are still open.
void CloseSources(NewWad* wad);

#endif
