// palette_lump.h: a palette taken from a lump of a WAD (--palette-lump
// NAME), as games keep theirs: the lump's bytes read as a palette file is
// (formats/palette_file.h), so a lump of several palettes gives its first.
#ifndef ZARN_LUMPS_PALETTE_LUMP_H
#define ZARN_LUMPS_PALETTE_LUMP_H

#include <string>

// The first lump of wadpath named name (ASCII letter case ignored) as a
// palette. Gives 1 with palette filled and *what saying which ("the first
// of 14 palettes of lump PLAYPAL of game.wad"), or 0 with error set in
// plain words (the WAD's path first).
// which: the palette of several to take, counted from 1.
int LoadPaletteLump(const char* wadpath, const char* name, unsigned char palette[768],
                    std::string* error, std::string* what, int which = 1);

// The hint for a WAD shown in the built-in palette: the largest lump (the
// first of the largest) whose name holds "PAL", letter case ignored, and
// whose size is one or more whole palettes of 768 bytes. Gives 1 with
// *name (as the manifest writes names) and *palettes set, 0 when the WAD
// has none or cannot be read.
int FindPaletteLump(const char* wadpath, std::string* name, long* palettes);

#endif
