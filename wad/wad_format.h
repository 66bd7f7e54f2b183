// wad_format.h: the WAD header and directory entry, read and written byte by
// byte (little-endian), and the checks that keep a damaged WAD from being
// trusted.
#ifndef ZARN_WAD_WAD_FORMAT_H
#define ZARN_WAD_WAD_FORMAT_H

#include <stdint.h>

#include "app/bytes.h"  // the fields are read and written through its rules

enum { WADINFO_SIZE = 12, LUMPINFO_SIZE = 16, LUMPNAME_SIZE = 8 };

typedef struct wadinfo {
  char identification[4];  // "IWAD" when written here; never looked at when read
  int32_t numlumps;
  int32_t infotableofs;
} wadinfo;

typedef struct lumpinfo {
  int32_t filepos;
  int32_t size;
  char name[LUMPNAME_SIZE + 1];  // the field, then a NUL behind the eighth byte
} lumpinfo;

void ParseWadInfo(const unsigned char bytes[WADINFO_SIZE], wadinfo* info);
void FormatWadInfo(const wadinfo* info, unsigned char bytes[WADINFO_SIZE]);
// The name is the field up to its first NUL, all 8 bytes when it has none.
void ParseLumpInfo(const unsigned char bytes[LUMPINFO_SIZE], lumpinfo* entry);
// name: at most 8 characters are written, NUL-filled to 8 bytes.
void FormatLumpInfo(int32_t filepos, int32_t size, const char* name,
                    unsigned char bytes[LUMPINFO_SIZE]);

// 1 when the header fits a file of filesize bytes: numlumps and
// infotableofs not negative and the whole directory inside the file.
int WadHeaderFits(const wadinfo* info, long long filesize);
// 1 when the entry's bytes lie inside the file (always for size 0).
int LumpFits(const lumpinfo* entry, long long filesize);

#endif
