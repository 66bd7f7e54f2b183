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

// text with every byte below 32 and 127 written \xNN, as it may be shown on
// a terminal without acting on it; into out, always NUL-terminated, cut
// before an escape that would not fit.
void ShowControlBytes(const char* text, char* out, int outsize);

#endif
