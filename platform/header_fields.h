// header_fields.h: the sprite header dialog's texts, printed and parsed the
// same way by the Win32 dialog and the headless shell.
#ifndef ZARN_PLATFORM_HEADER_FIELDS_H
#define ZARN_PLATFORM_HEADER_FIELDS_H

enum {
  HEADER_FIELD_COUNT = 6,     // origsize, width, height, leftoffset, topoffset, collumnofs[0]
  HEADER_TEXT_SIZE = 16,      // "-32768" and "65535" with room to spare
  HEADER_FIELD_MAX_CHARS = 255,  // what the dialog reads back from an edit box
  HEADER_BYTES = 12,          // the five fields and collumnofs[0]
  ORIGSIZE_AT = 0,
  LEFTOFFSET_AT = 6,
  TOPOFFSET_AT = 8
};

// The six values of the header at sprite (12 bytes), in the dialog's order
// of its edit boxes: "%d" of the five signed fields, then collumnofs[0]
// unsigned.
void FormatHeaderFields(const unsigned char* sprite,
                        char texts[HEADER_FIELD_COUNT][HEADER_TEXT_SIZE]);

// A field's text as a number: leading white space skipped, one optional sign,
// decimal digits up to the first other character, the rest ignored; no digits
// gives 0. Only the first HEADER_FIELD_MAX_CHARS characters count. The result
// is the low 16 bits read as a signed value, so 32768 gives -32768.
int ParseHeaderField(const char* text);

// Parses text and stores its low 16 bits at sprite + at (little-endian).
void StoreHeaderField(unsigned char* sprite, int at, const char* text);

#endif
