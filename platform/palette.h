// palette.h: the game palette's size and its bytes as data linked into the
// builds without a resource section. The commands take the palette as an
// argument; the shell gives the program's own (GamePalette in shell.h).
#ifndef ZARN_PLATFORM_PALETTE_H
#define ZARN_PLATFORM_PALETTE_H

#include <stddef.h>

enum { GAME_PALETTE_SIZE = 768 };

// The palette as data linked into the builds that have no resource
// section: the headless shell's GamePalette.
extern const unsigned char kGamePaletteData[GAME_PALETTE_SIZE];
extern const size_t kGamePaletteSize;

#endif
