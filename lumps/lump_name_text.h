// lump_name_text.h: a lump's 8-byte name as text that shows every byte, the
// way the manifest and the gallery write names.
#ifndef ZARN_LUMPS_LUMP_NAME_TEXT_H
#define ZARN_LUMPS_LUMP_NAME_TEXT_H

#include <string>

#include "platform/text.h"  // FormatLumpName, the form read back here

// The reverse of FormatLumpName for one field of text (bare or quoted,
// nothing after it): fills name (zero-padded to 8 bytes) and gives 1, or 0
// when text is not such a field or names more than 8 bytes. written, when
// given, gets the number of bytes the text gives (NUL bytes written \x00
// count), so that a field of a fixed size can be held to it.
int ParseLumpName(const std::string& text, unsigned char name[8], size_t* written = 0);

#endif
