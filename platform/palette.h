// palette.h: the game palette, 256 red, green, blue triplets of 8-bit
// values. Every command, the viewer and zarn take it from GamePalette();
// where the bytes come from is the shell's affair (resource "PAL" 134 in
// the GUI program, data linked into the program or the palette zarn was
// given in the headless shell).
#ifndef ZARN_PLATFORM_PALETTE_H
#define ZARN_PLATFORM_PALETTE_H

#include <stddef.h>

enum { GAME_PALETTE_SIZE = 768, GAME_PALETTE_RESOURCE = 134 };

// The shell's palette, used in place and never released; 0 when the
// program carries fewer than 768 bytes of it.
const unsigned char* GamePalette(void);

// The palette as data linked into the builds that have no resource
// section (the headless shell gives it unless told another).
extern const unsigned char kGamePaletteData[GAME_PALETTE_SIZE];
extern const size_t kGamePaletteSize;

#endif
