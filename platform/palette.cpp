// palette.cpp: the one way to the game palette (see palette.h).
#include "platform/palette.h"

#include "platform/shell.h"

const unsigned char* GamePalette(void) {
  const unsigned char* palette = 0;
  int size = LoadResourceData("PAL", GAME_PALETTE_RESOURCE, &palette);
  return size >= GAME_PALETTE_SIZE ? palette : 0;
}
