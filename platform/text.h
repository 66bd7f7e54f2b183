// text.h: small text helpers shared by the commands and both shells.
#ifndef ZARN_PLATFORM_TEXT_H
#define ZARN_PLATFORM_TEXT_H

#include <string>

// 1 when a and b are equal with ASCII letter case ignored (bytes above 127
// compare exactly, the same in both builds).
int AsciiEqualNoCase(const char* a, const char* b);

// Signed decimal text as a user types it (zarn's lump index): optional blanks, one
// optional sign, digits. Gives 1 and the value, or 0 when there are no digits
// or the value does not fit in 64 bits.
int ParseDecimal(const char* text, long long* value);

// The two ways this program shows bytes as \xNN (upper-case hex), both here:
//
// For the terminal: text (a path, a list line, a lump name, a whole printed
// line) with every byte below 32 and 127 written \xNN, so that it can be
// shown without the terminal acting on it; every other byte stays as it
// is. Into out, always NUL-terminated, cut before an escape that would not
// fit. Every line zarn prints and every cause line goes through it.
void ShowControlBytes(const char* text, char* out, int outsize);

// The same rule, quoted: "NAME" with the control bytes of name as \xNN, for
// a lump name inside a message. out holds at least 36 bytes.
void QuoteLumpName(const char* name, char* out, int outsize);

// For a lump name in the manifest (and the gallery, which shows names as
// the manifest writes them), the second rule: every byte outside printable
// ASCII as \xNN. name: the directory entry's 8 name bytes, shown up to the
// last one that is not NUL, so that bytes after a first NUL are kept
// (A\0B\0CD is "A\x00B\x00CD"). A name of 1 to 8 printable ASCII
// characters other than blank, the double quote, '#' and the backslash
// stands bare. Any other name is quoted: a backslash or a double quote
// inside takes a backslash before it, every byte outside printable ASCII is
// written \xHH, and the empty name is "". ParseLumpName
// (lumps/lump_name_text.h) reads it back.
std::string FormatLumpName(const unsigned char name[8]);
// The same form for exactly length bytes, NUL bytes at the end included
// (a field of a fixed size, such as a WAD's 4 identification bytes).
std::string FormatNameBytes(const unsigned char* bytes, size_t length);
// 1 when a name may hold byte c bare (printable ASCII, not blank, '"', '#', '\\').
int IsBareNameByte(unsigned char c);

// \xHH of byte c, behind text: the escape of the second rule, for a field
// of a manifest line quoted in a message as well.
void AppendHexByte(std::string* text, unsigned char c);

// The count and its noun, the noun agreeing with it: "1 byte", "5 bytes".
std::string CountWords(long long count, const char* one, const char* many);

#endif
