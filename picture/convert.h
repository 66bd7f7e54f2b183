// convert.h: what the two picture conversions share beyond the PCX and
// sprite formats.
#ifndef ZARN_PICTURE_CONVERT_H
#define ZARN_PICTURE_CONVERT_H

// The picture of the sprite-to-PCX command while it runs; none otherwise.
extern unsigned char* ZarnPCXptr;

// LogMessage of format with one %d (value) or one %s (text) filled in, in a
// 512-character line.
void LogNumber(const char* format, int value);
void LogText(const char* format, const char* text);

#endif
