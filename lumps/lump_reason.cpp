// lump_reason.cpp: the viewer's reasons in words (see lump_reason.h).
#include "lumps/lump_reason.h"

#include <stdio.h>

#include "formats/sprite.h"
#include "commands/lump_view.h"

// size and filepos are texts and go in unchanged, for example "(-5 at 12)"; only the empty and
// negative cases use them, and only the sprite cases use width and height. snprintf cuts what
// would not fit in why, and the return copies it into a string, so the local buffer does not
// outlive the call.
std::string NotDrawnReason(int result, int width, int height, const char* size,
                           const char* filepos) {
  char why[256];
  switch (result) {
    case VIEW_EMPTY_LUMP:
      snprintf(why, sizeof(why), "the lump is empty (size %s)", size);
      break;
    case VIEW_BAD_ENTRY:
      snprintf(why, sizeof(why), "the directory gives a negative size or filepos (%s at %s)", size,
               filepos);
      break;
    case VIEW_TOO_WIDE:
      snprintf(why, sizeof(why), "as a sprite its width %d is greater than %d", width,
               (int)VIEW_MAX_WIDTH);
      break;
    case VIEW_TOO_HIGH:
      snprintf(why, sizeof(why), "as a sprite its height %d is greater than %d", height,
               (int)VIEW_MAX_HEIGHT);
      break;
    case VIEW_TOO_NARROW:
      snprintf(why, sizeof(why), "as a sprite its width %d is less than 1", width);
      break;
    case VIEW_COLUMN_OUTSIDE:
      snprintf(why, sizeof(why),
               "as a sprite of %d x %d a column offset is not below width x height", width,
               height);
      break;
    case VIEW_NO_MEMORY:
      snprintf(why, sizeof(why), "there is not enough memory for it");
      break;
    // Takes any result without a case above, so a newly added one gets this general sentence until
    // it is given its own.
    default:
      snprintf(why, sizeof(why), "the viewer draws nothing for it");
      break;
  }
  return why;
}

std::string NotSpriteReason(int shape, int width, int height) {
  char why[256];
  char as[64];
  // The opening shared by the cases that name both measures; the first two cases word their own.
  snprintf(as, sizeof(as), "as a sprite of %d x %d", width, height);
  switch (shape) {
    case SPRITE_NO_SIZE:
      // Both values are shown because the shape does not say which is at fault: 0 and 5 give "its
      // width 0 or height 5 is less than 1".
      snprintf(why, sizeof(why), "as a sprite its width %d or height %d is less than 1", width,
               height);
      break;
    case SPRITE_TABLE_OUTSIDE:
      snprintf(why, sizeof(why), "as a sprite of %d %s its column offsets run past the lump",
               width, width == 1 ? "column" : "columns");
      break;
    case SPRITE_COLUMN_OUTSIDE:
      snprintf(why, sizeof(why), "%s a column offset points outside its column data", as);
      break;
    case SPRITE_POST_OUTSIDE:
      snprintf(why, sizeof(why), "%s a column runs past the end of the lump", as);
      break;
    case SPRITE_POST_BELOW:
      snprintf(why, sizeof(why), "%s a post runs below its last row", as);
      break;
    case SPRITE_DATA_AFTER:
      snprintf(why, sizeof(why), "%s it has bytes left after its columns", as);
      break;
    // SPRITE_WHOLE lands here: the caller passes it for a sprite that is sound but has too many
    // pixels. Any shape without a case gets the same words.
    default:
      snprintf(why, sizeof(why), "%s it has more pixels than a lump's picture may have", as);
      break;
  }
  return why;
}
