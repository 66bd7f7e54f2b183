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
int LoadPaletteLump(const char* wadpath, const char* name, unsigned char palette[768],
                    std::string* error, std::string* what);

#endif
