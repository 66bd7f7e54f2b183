// lump_name.h: the 8-byte lump name and every rule about it, in one place:
// the name kept whole, as C text, as the manifest writes it and reads it
// back (FormatLumpName, ParseLumpName), folded to compare names whatever
// their letter case (FoldName), and compared.
//
//   LumpName name = LumpNameFromText("TROOA1");
//   FormatLumpName(name)          -> TROOA1      "A B" -> "\"A B\""
//   ParseLumpName("\"A\\x00B\"", &name)  -> 1, bytes A \0 B
//   SameFoldedName(a, b)          -> 1 for troo and TROO
#ifndef ZARN_FORMATS_LUMP_NAME_H
#define ZARN_FORMATS_LUMP_NAME_H

#include <stddef.h>

#include <string>

enum { LUMP_NAME_SIZE = 8 };

// The 8-byte name field of a directory entry, kept whole: bytes after a
// first NUL are part of it too, so a name goes back into a WAD as it came.
typedef struct LumpName {
  unsigned char bytes[LUMP_NAME_SIZE];
} LumpName;

// The name from text: its first 8 bytes, NUL-filled behind a shorter text.
LumpName LumpNameFromText(const char* text);
// The name from the first count bytes (8 at most), NUL-filled behind them.
LumpName LumpNameFromBytes(const unsigned char* bytes, size_t count);
// Bytes before the first NUL (8 when there is none).
size_t LumpNameLength(const LumpName* name);
// The name as C text: the bytes before the first NUL, then a NUL. out holds
// at least LUMP_NAME_SIZE + 1 bytes.
void LumpNameText(const LumpName* name, char out[LUMP_NAME_SIZE + 1]);

// For a lump name in the manifest (and the gallery, which shows names as
// the manifest writes them): every byte outside printable ASCII as \xNN.
// The name is shown up to the last byte that is not NUL, so that bytes
// after a first NUL are kept (A\0B\0CD is "A\x00B\x00CD"). A name of 1 to 8
// printable ASCII characters other than blank, the double quote, '#' and
// the backslash stands bare. Any other name is quoted: a backslash or a
// double quote inside takes a backslash before it, every byte outside
// printable ASCII is written \xHH, and the empty name is "".
std::string FormatLumpName(const LumpName& name);
// The same form for exactly length bytes, NUL bytes at the end included
// (a field of a fixed size, such as a WAD's 4 identification bytes).
std::string FormatNameBytes(const unsigned char* bytes, size_t length);
// The reverse of FormatLumpName for one field of text (bare or quoted,
// nothing after it): fills *name (zero-padded to 8 bytes) and gives 1, or 0
// when text is not such a field or names more than 8 bytes. written, when
// given, gets the number of bytes the text gives (NUL bytes written \x00
// count), so that a field of a fixed size can be held to it.
int ParseLumpName(const std::string& text, LumpName* name, size_t* written = 0);
// 1 when a name may hold byte c bare (printable ASCII, not blank, '"', '#', '\\').
int IsBareNameByte(unsigned char c);

// The bytes before the first NUL, ASCII letters folded to lower case:
// names are looked up and paired whatever their letter case.
std::string FoldedName(const LumpName& name);
// The same in 8 bytes, NUL-filled: two names fold alike when these match.
LumpName FoldName(const LumpName& name);
// 1 when a and b fold alike.
int SameFoldedName(const LumpName& a, const LumpName& b);
// The names up to their first NUL, byte for byte: two names that fold
// alike but differ in letter case are not the same name as shown.
int SameShownName(const LumpName& a, const LumpName& b);

#endif
