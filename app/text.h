// text.h: small text helpers shared by the commands and both shells.
#ifndef ZARN_APP_TEXT_H
#define ZARN_APP_TEXT_H

// 1 when a and b are equal with ASCII letter case ignored (bytes above 127
// compare exactly, the same in both builds).
int AsciiEqualNoCase(const char* a, const char* b);

// Signed decimal text as the working lists hold it: optional blanks, one
// optional sign, digits. Gives 1 and the value, or 0 when there are no digits
// or the value does not fit in 64 bits.
int ParseDecimal(const char* text, long long* value);

// Item index of a working list read as signed decimal text: 1 and the value,
// or 0 with value 0 when the item is absent or holds no number.
typedef struct StringList StringList;
int StringListNumber(StringList* list, int index, long long* value);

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
// the manifest writes them) there is the second rule, FormatLumpName in
// archive/lump_name_text.h: a bare name, or a quoted one with every byte
// outside printable ASCII as \xNN.

#endif
