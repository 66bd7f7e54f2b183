// lump_reason.h: why the viewer draws nothing for a lump, in words, for
// zarn render's message and the gallery's cards.
#ifndef ZARN_LUMPS_LUMP_REASON_H
#define ZARN_LUMPS_LUMP_REASON_H

#include <string>

// result: the ViewResult that DecideLumpView or DecideListedLump gave;
// width and height: the lump's header values as a sprite (0 when it has
// none); size and filepos: the directory entry's values as the lists hold
// them. For example "as a sprite its width 28781 is greater than 320".
std::string NotDrawnReason(int result, int width, int height, const char* size,
                           const char* filepos);

// Why a lump is not a sprite whole (shape: a SpriteShape other than
// SPRITE_WHOLE, or SPRITE_WHOLE for one of more pixels than a lump's
// picture may have), for example "as a sprite of 1 x 3 it has bytes left
// after its columns".
std::string NotSpriteReason(int shape, int width, int height);

#endif
