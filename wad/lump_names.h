// lump_names.h: how a lump becomes a file name in the WadRes folder, the
// same in both builds. A lump name is used as a file name only when it is a
// plain one (no folder, no drive, no device, nothing the file system would
// read differently), and repeated names get an extension of their own per
// occurrence so that no lump overwrites another.
#ifndef ZARN_WAD_LUMP_NAMES_H
#define ZARN_WAD_LUMP_NAMES_H

enum { LUMPEXT_SIZE = 8, MAX_LUMP_OCCURRENCE = 999 };

// Extension of the occurrence-th lump of one name (1 for the first):
// ".ZLF", then ".ZLX", then ".003" to ".999", always four characters, so the
// maker takes every one back by cutting four characters. Gives 1, or 0 from
// the 1000th occurrence on, which has no extension and so no lump file; out
// then holds "." and the number, for the list line that names the failure.
int LumpFileExtension(int occurrence, char* out, int outsize);

// 1 when name can be a file name directly inside the WadRes folder: none of
// \ / : < > " | ? * and no byte below 32, and not a device name (CON, PRN,
// AUX, NUL, COM0 to COM9, LPT0 to LPT9) in any letter case, nor one whose
// part before its first dot, blanks at its end dropped, is one ("CON.X").
int IsPlainLumpName(const char* name);

// name with ASCII letters folded to lower case (bytes above 127 unchanged),
// the key under which repeated names are counted. out holds at least
// LUMPNAME_SIZE + 1 bytes; longer names are cut there.
void FoldLumpName(const char* name, char* out, int outsize);

#endif
