// convert.h: what the two picture conversions share beyond the PCX and
// sprite formats.
#ifndef ZARN_COMMANDS_CONVERT_H
#define ZARN_COMMANDS_CONVERT_H

#include <stddef.h>

// LogMessage of format with one %d (value) or one %s (text) filled in, in a
// 512-character line.
void LogNumber(const char* format, int value);
void LogText(const char* format, const char* text);

// "Conversion aborted" after the header dialog's Cancel is explained.
void ExplainCancelled(const char* path);

// The output path of the input path with ext (MakeOutputPath), asked about
// when something exists there (ConfirmOverwrite). Gives 1, or 0 after
// logging "Conversion aborted": after "Error SafeOpenWrite!" when the name
// cannot be built, on its own after the answer No.
int MakeConvertedPath(const char* path, const char* ext, char* out, int outsize);

// The length of the lump file written for a sprite lump of lumpsize bytes:
// the lump and one zero byte, or two when one would make it 4096 bytes
// long, the size of a wall.
size_t SpriteFileSize(size_t lumpsize);

#endif
