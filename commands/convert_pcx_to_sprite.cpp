// convert_pcx_to_sprite.cpp: the command "Convert PCX -> Zarn Sprite". It
// reads an 8-bit PCX picture, lets the user set the sprite header, encodes
// the picture as a sprite lump (index 1 left out as transparent) and writes
// it as a lump file beside the input.
#include <errno.h>
#include <stdio.h>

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
#include "formats/sprite_encode.h"
#include "base/bytes.h"

enum { OUTPUT_PATH_SIZE = 520 };

static const char kPcxCutShort[] = "Source PCX picture is cut short!";

// Reads the picture of the open PCX stream into a new buffer; gives it, or 0
// after logging why not. width and height receive its size.
static unsigned char* ReadPicture(const char* path, FILE* input, int* width, int* height) {
  PcxInfo info;
  ReadPcxHeader(input, &info);
  if (info.manufacturer != PCX_MANUFACTURER) {
    LogMessage("Source is not a PCX picture!");
    ExplainPath(path, "its first byte is %d, and a PCX picture begins with 10",
                info.manufacturer);
    return 0;
  }
  // A picture whose data ends before its last row is not the file's
  // picture: nothing is made of it.
  if (info.headerbytes < PCX_HEADER_SIZE) {
    LogMessage(kPcxCutShort);
    ExplainPath(path, "it ends after byte %d, within its %d-byte header, before any row",
                info.headerbytes, (int)PCX_HEADER_SIZE);
    return 0;
  }
  if (!PcxIsEightBit(&info)) {
    LogMessage("Source is not an 8-bit PCX picture!");
    ExplainPath(path, "%d %s of %d %s, window %ld,%ld to %ld,%ld; only one plane "
                "of 8 bits with its minimum below its maximum is read", info.planes,
                info.planes == 1 ? "plane" : "planes", info.bitsperpixel,
                info.bitsperpixel == 1 ? "bit" : "bits", info.xmin, info.ymin, info.xmax, info.ymax);
    return 0;
  }
  if (!SpriteSizeFits(info.width, info.height)) {
    LogMessage("Picture too large for a ZARN sprite!");
    ExplainPath(path, "%ld x %ld pixels; a sprite has at most 255 rows, and its column "
                "offsets stop at 65535", info.width, info.height);
    return 0;
  }
  // SpriteSizeFits bounds both: width below 21846, height at most 255.
  *width = (int)info.width;
  *height = (int)info.height;
  unsigned char* picture = PictureAlloc((size_t)*width * (size_t)*height);
  if (!picture) {
    LogMessage("PCX mem alloc error");
    ExplainPath(path, "not enough memory for its picture of %d x %d", *width, *height);
    return 0;
  }
  PcxCut cut;
  if (!DecodePcx(input, &info, picture, &cut)) {
    LogMessage(kPcxCutShort);
    ExplainPath(path, "its data ends after byte %lld, in row %ld of its %d %s",
                cut.filesize, cut.row + 1, *height, *height == 1 ? "row" : "rows");
    PictureFree(picture);
    return 0;
  }
  return picture;
}

// A lump with its header as it stands before the dialog, and room for the
// trailing zero bytes of the file; 0 after logging why not. size receives the
// lump's own size.
static unsigned char* MakeLump(const char* path, const unsigned char* picture, int width, int height,
                               size_t* size) {
  size_t laststart = 0;
  *size = EncodeSpriteColumns(picture, width, height, 0, 0, &laststart);
  if (laststart > SPRITE_MAX_OFFSET) {
    LogMessage("Picture too large for a ZARN sprite!");
    ExplainPath(path, "%d x %d pixels: its last column would begin at offset %lu of the "
                "sprite, past 65535", width, height, (unsigned long)laststart);
    return 0;
  }
  unsigned char* lump = PictureAlloc(*size + 2);
  if (!lump) {
    LogMessage("PCX mem alloc error");
    ExplainPath(path, "not enough memory for a sprite of %lu bytes", (unsigned long)*size);
    return 0;
  }
  WriteLE16(lump + 0, PCX_SPRITE_ORIGSIZE);
  WriteLE16(lump + 2, width);
  WriteLE16(lump + 4, height);
  WriteLE16(lump + 10, PATCH_HEADER_SIZE + 2 * width);
  return lump;
}

// The picture as a sprite lump, its header as the dialog leaves it, written
// beside path. lump holds the size pass's header and offset table.
static CommandResult WriteSpriteOfPicture(const char* path, unsigned char* picture, int width,
                                          int height, unsigned char* lump, size_t size,
                                          SpriteHeaderDialog& dialog) {
  if (!dialog.Confirm(lump)) {
    LogMessage("Conversion aborted");
    ExplainCancelled(path);
    return COMMAND_FAILED;
  }
  // The dialog leaves width, height and collumnofs[0] as they were, so the
  // columns land where the size pass put them.
  size_t laststart = 0;
  size = EncodeSpriteColumns(picture, width, height, lump, size + 2, &laststart);
  char outpath[OUTPUT_PATH_SIZE];
  if (!MakeConvertedPath(path, ".ZLF", outpath, sizeof(outpath))) return COMMAND_FAILED;
  OutputFile out;
  int opened = SafeOpenWrite(outpath, path, &out);
  // The lump and its zero bytes after it.
  size_t filesize = SpriteFileSize(size);
  int whole = WriteChunked(&out, lump, filesize) && opened;
  whole = SafeCloseWrite(&out, whole);
  if (!whole) {
    LogMessage("Conversion aborted");
    return COMMAND_FAILED;
  }
  LogText("ZARN Sprite saved as '%s'", outpath);
  LogMessage("Conversion done");
  LogMessage(" ");
  return COMMAND_DONE;
}

CommandResult ConvertPcxToSpriteFile(const char* path, SpriteHeaderDialog& dialog) {
  LogText("Opening %s", path);
  // Opened for update, as the other inputs are: a read-only file is refused.
  FILE* input = OpenStream(path, "r+b");
  if (!input) {
    int err = errno;
    LogMessage("Opening of PCX file failed!");
    ExplainPath(path, "cannot be opened for reading and writing (%s)", FileErrorText(err));
    return COMMAND_FAILED;
  }
  int width = 0, height = 0;
  size_t size = 0;
  unsigned char* picture = ReadPicture(path, input, &width, &height);
  fclose(input);
  if (!picture) return COMMAND_FAILED;
  unsigned char* lump = MakeLump(path, picture, width, height, &size);
  CommandResult result =
      lump ? WriteSpriteOfPicture(path, picture, width, height, lump, size, dialog)
           : COMMAND_FAILED;
  PictureFree(lump);
  PictureFree(picture);
  return result;
}
