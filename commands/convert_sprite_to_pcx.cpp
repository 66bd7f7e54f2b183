// convert_sprite_to_pcx.cpp: the command "Convert Zarn Sprite -> PCX". It
// loads a sprite or wall lump file whole, lets the user confirm its header,
// makes a picture of it (transparent pixels as index 1) and writes that as a
// PCX file beside the input.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "base/bytes.h"
#include "commands/commands.h"
#include "platform/explain.h"
#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "commands/convert.h"
#include "formats/pcx.h"
#include "formats/picture_alloc.h"
#include "formats/sprite.h"
#include "base/bytes.h"

// The loaded lump file and the picture made of it while a conversion runs;
// none otherwise. Program-wide, and of this file alone.
static unsigned char* ZarnSpriteMemptr = 0;
static unsigned char* ZarnPCXptr = 0;

void ClearSpriteConversion(void) { ZarnSpriteMemptr = 0; }
int SpriteConversionHoldsBuffers(void) { return ZarnSpriteMemptr != 0 || ZarnPCXptr != 0; }

enum {
  SPARE_BYTES = 512,        // beyond what each buffer must hold
  MAX_SPRITE_PIXELS = 120000,
  OUTPUT_PATH_SIZE = 520
};

// Loads the whole file behind path into ZarnSpriteMemptr, followed by
// one 0xFF. Gives the number of bytes read, or -1 after logging why not.
static long LoadLumpFile(const char* path) {
  FILE* input = OpenStream(path, "rb");
  if (!input) {
    int err = errno;
    LogMessage("Opening failed");
    ExplainPath(path, "cannot be opened for reading (%s)", FileErrorText(err));
    // A second copy goes straight to the log, below the prompt line.
    LogAppendRaw("Opening failed");
    return -1;
  }
  long length = -1;
  if (fseek(input, 0, SEEK_END) == 0) length = ftell(input);
  fseek(input, 0, SEEK_SET);
  LogNumber("FileLength = %d bytes", (int)(length < 0 ? 0 : length > INT_MAX ? INT_MAX : length));
  long bytesread = -1;
  if (length >= 0 && length <= INT_MAX - SPARE_BYTES) {
    ZarnSpriteMemptr = PictureAlloc((size_t)length + SPARE_BYTES);
  }
  if (!ZarnSpriteMemptr) {
    LogMessage("ZarnSpriteMemptr mem alloc error");
    if (length < 0) {
      ExplainPath(path, "its length cannot be told (a pipe or a device, not a file); "
                  "nothing was loaded");
    } else {
      ExplainPath(path, "not enough memory to load its %ld bytes", length);
    }
  } else {
    // Never more than the length found, even if the file has grown since.
    bytesread = (long)fread(ZarnSpriteMemptr, 1, (size_t)length, input);
    ZarnSpriteMemptr[bytesread] = 0xFF;
    LogNumber("Bytes read = %d bytes", (int)bytesread);
  }
  fclose(input);
  return bytesread;
}

// The pixels of the loaded sprite painted in colour index 1, which the
// picture shows as transparent: decoded once more over background 0, where
// only they come out as 1. -1 when there is no memory to count them.
static long CountIndexOnePixels(long bytesread, int width, int height) {
  size_t count = (size_t)width * (size_t)height;
  unsigned char* over0 = PictureAlloc(count);
  if (!over0) return -1;
  memset(over0, 0, count);
  DecodeSprite(ZarnSpriteMemptr, (size_t)bytesread, over0, width, height);
  long ones = 0;
  for (size_t i = 0; i < count; i++) ones += over0[i] == TRANSPARENT_INDEX;
  PictureFree(over0);
  return ones;
}

// Makes ZarnPCXptr from the loaded lump; gives 1, or 0 after logging why
// not. width and height receive the picture's size, index1 the pixels of
// colour index 1 in it.
static int MakePicture(const char* path, long bytesread, int* width, int* height, long* index1) {
  if (bytesread == WALL_LUMP_SIZE) {
    LogMessage("Warning: Wall type assumed");
    *width = WALL_SIZE;
    *height = WALL_SIZE;
    ZarnPCXptr = PictureAlloc(WALL_LUMP_SIZE + SPARE_BYTES);
    if (!ZarnPCXptr) {
      LogMessage("ZarnPCXptr mem alloc error");
      ExplainPath(path, "not enough memory for its picture of 64 x 64");
      return 0;
    }
    // Each run of 64 bytes is one row, top row first, taken as it stands.
    memcpy(ZarnPCXptr, ZarnSpriteMemptr, WALL_LUMP_SIZE);
    for (size_t i = 0; i < WALL_LUMP_SIZE; i++) *index1 += ZarnPCXptr[i] == TRANSPARENT_INDEX;
    return 1;
  }
  // The header as the dialog showed it: the buffer always holds 12 bytes.
  *width = ReadLE16(ZarnSpriteMemptr + 2);
  *height = ReadLE16(ZarnSpriteMemptr + 4);
  LogNumber("Sprite->width = %d pixels", *width);
  LogNumber("Sprite->height = %d pixels", *height);
  // Tested before anything is allocated, so a lying header never sizes a
  // buffer.
  if (*width < 1 || *height < 1 || (long)*width * *height >= MAX_SPRITE_PIXELS) {
    LogMessage("Error in Sprite header size");
    ExplainPath(path, "as a sprite it is %d x %d pixels: not a sprite, or one of %d "
                "pixels or more; nothing was written", *width, *height, MAX_SPRITE_PIXELS);
    return 0;
  }
  size_t size = (size_t)*width * (size_t)*height + SPARE_BYTES;
  ZarnPCXptr = PictureAlloc(size);
  if (!ZarnPCXptr) {
    LogMessage("ZarnPCXptr mem alloc error");
    ExplainPath(path, "not enough memory for its picture of %d x %d", *width, *height);
    return 0;
  }
  memset(ZarnPCXptr, TRANSPARENT_INDEX, size);
  LogMessage("Converting.....");
  DecodeSprite(ZarnSpriteMemptr, (size_t)bytesread, ZarnPCXptr, *width, *height);
  *index1 = CountIndexOnePixels(bytesread, *width, *height);
  return 1;
}

// The loaded sprite (ZarnSpriteMemptr, bytesread bytes) as a PCX picture
// beside path, its header as the dialog leaves it.
static CommandResult WritePcxOfSprite(const char* path, long bytesread,
                                      const unsigned char* palette, SpriteHeaderDialog& dialog) {
  char outpath[OUTPUT_PATH_SIZE];
  int width = 0, height = 0;
  long index1 = 0;
  // A wall has no header: the dialog shows its first bytes as one, and what
  // is typed there goes into a copy of them, so no pixel of the wall changes.
  unsigned char wallheader[PATCH_HEADER_SIZE + 2];
  unsigned char* header = ZarnSpriteMemptr;
  if (bytesread == WALL_LUMP_SIZE) {
    memcpy(wallheader, ZarnSpriteMemptr, sizeof(wallheader));
    header = wallheader;
  }
  if (!dialog.Confirm(header)) {
    LogMessage("Conversion aborted");
    ExplainCancelled(path);
    return COMMAND_FAILED;
  }
  if (!MakePicture(path, bytesread, &width, &height, &index1)) return COMMAND_FAILED;
  if (!MakeConvertedPath(path, ".PCX", outpath, sizeof(outpath))) return COMMAND_FAILED;
  if (!WritePcx(outpath, ZarnPCXptr, width, height, palette, path)) {
    LogMessage("Conversion aborted");
    return COMMAND_FAILED;
  }
  LogText("PCX saved as '%s'", outpath);
  LogMessage("Conversion done");
  LogMessage(" ");
  // Not a failure, and the GUI's log stays as it is: a notice, which zarn
  // says on standard error.
  if (index1 > 0) {
    NoticePath(path, "%ld pixel%s colour index 1, which the PCX picture shows as "
                "transparent (pcx2sprite leaves %s out of the sprite)",
                index1, index1 == 1 ? " has" : "s have", index1 == 1 ? "it" : "them");
  }
  return COMMAND_DONE;
}

CommandResult ConvertSpriteToPcxFile(const char* path, const unsigned char* palette,
                                     SpriteHeaderDialog& dialog) {
  LogText("Opening %s", path);
  long bytesread = LoadLumpFile(path);
  if (bytesread < 0) return COMMAND_FAILED;
  LogMessage("Zarn sprite read succesfully in");
  LogMessage(" ");
  CommandResult result = WritePcxOfSprite(path, bytesread, palette, dialog);
  PictureFree(ZarnPCXptr);
  ZarnPCXptr = 0;
  PictureFree(ZarnSpriteMemptr);
  ZarnSpriteMemptr = 0;
  return result;
}
