// lump_names.h: how a lump becomes a file name in the WadRes folder, the
// same in both builds. A lump name is used as a file name only when it is a
// plain one (no folder, no drive, no device, nothing the file system would
// read differently), and repeated names get an extension of their own per
// occurrence so that no lump overwrites another.
#ifndef ZARN_FORMATS_LUMP_NAMES_H
#define ZARN_FORMATS_LUMP_NAMES_H

enum { LUMPEXT_SIZE = 8, MAX_LUMP_OCCURRENCE = 999 };

// Extension of the occurrence-th lump of one name (1 for the first):
// ".ZLF", then ".ZLX", then ".003" to ".999", always four characters, so the
// maker takes every one back by cutting four characters. Gives 1, or 0 from
// the 1000th occurrence on, which has no extension and so no lump file; out
// then holds "." and the number, for the list line that names the failure.
int LumpFileExtension(int occurrence, char* out, int outsize);

// 1 when name can be a file name directly inside the WadRes folder: none of
// \ / : < > " | ? * and no byte below 32, and not a device name.
int IsPlainLumpName(const char* name);

// 1 when the file system takes name for a device: CON, PRN, AUX, NUL, COM
// or LPT followed by a digit 0 to 9 or a superscript 1, 2 or 3 (bytes B9,
// B2, B3), in any letter case, or a name whose part before its first dot,
// blanks at its end dropped, is one ("CON.X", "NUL .ZLF"); a colon ends
// that part as a dot does ("COM1:"). Its end is the first NUL or path
// separator.
int IsDeviceName(const char* name);

// 1 when a lump list line names a device in any part of its path, a part
// after a colon counted in.
int ListLineNamesDevice(const char* line);

// name folded as the file system folds names (FoldNameCase), the key under
// which repeated names are counted. out holds at least LUMP_NAME_SIZE + 1
// bytes; longer names are cut there.
void FoldLumpName(const char* name, char* out, int outsize);

#endif
