// text.h: small text helpers shared by the commands and both shells.
#ifndef ZARN_PLATFORM_TEXT_H
#define ZARN_PLATFORM_TEXT_H

#include <string>

// c with an ASCII capital letter made small; every other byte as it is
// (bytes above 127 too, the same in both builds). The one ASCII lower-casing.
unsigned char AsciiLower(unsigned char c);

// 1 when a and b are equal with ASCII letter case ignored (bytes above 127
// compare exactly, the same in both builds).
int AsciiEqualNoCase(const char* a, const char* b);
// 1 when text ends in suffix, ASCII letter case ignored.
int EndsWithNoCase(const char* text, const char* suffix);

// Signed decimal text as a user types it (zarn's lump index): optional blanks, one
// optional sign, digits. Gives 1 and the value, or 0 when there are no digits
// or the value does not fit in 64 bits.
int ParseDecimal(const char* text, long long* value);

// The two ways this program shows bytes as \xNN (upper-case hex): the
// terminal's, here, and the manifest's, for a lump name (FormatLumpName,
// formats/lump_name.h) and the other fields of a manifest line.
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

// \xHH of byte c, behind text: the manifest's escape, for a lump name and
// for a field of a manifest line quoted in a message as well.
void AppendHexByte(std::string* text, unsigned char c);

// The count and its noun, the noun agreeing with it: "1 byte", "5 bytes".
std::string CountWords(long long count, const char* one, const char* many);

#endif
