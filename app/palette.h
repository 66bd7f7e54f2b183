// palette.h: the game palette as data linked into the program, for builds
// that have no resource section (the Win32 program reads resource "PAL" 134).
#ifndef ZARN_APP_PALETTE_H
#define ZARN_APP_PALETTE_H

#include <stddef.h>

extern const unsigned char kGamePaletteData[768];
extern const size_t kGamePaletteSize;

#endif
