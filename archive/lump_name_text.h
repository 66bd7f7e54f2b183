// lump_name_text.h: a lump's 8-byte name as text that shows every byte, the
// way the manifest and the gallery write names.
#ifndef ZARN_ARCHIVE_LUMP_NAME_TEXT_H
#define ZARN_ARCHIVE_LUMP_NAME_TEXT_H

#include <string>

// name: the directory entry's 8 name bytes, shown up to the last one that
// is not NUL, so that bytes after a first NUL are kept (A\0B\0CD is
// "A\x00B\x00CD"). A name of 1 to 8 printable ASCII characters other than
// blank, the double quote, '#' and the backslash stands bare. Any other name
// is quoted: a backslash or a double quote inside takes a backslash before
// it, every byte outside printable ASCII is written \xHH (upper-case hex),
// and the empty name is "".
std::string FormatLumpName(const unsigned char name[8]);

// The reverse of FormatLumpName for one field of text (bare or quoted,
// nothing after it): fills name (zero-padded to 8 bytes) and gives 1, or 0
// when text is not such a field or names more than 8 bytes.
int ParseLumpName(const std::string& text, unsigned char name[8]);

#endif
