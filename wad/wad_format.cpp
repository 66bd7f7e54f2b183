// wad_format.cpp: WAD records and the checks on them.
#include "wad/wad_format.h"

#include <string.h>

// Converts WAD headers and directory entries between raw bytes and structs; parsing keeps whatever
// values it finds, negatives included, so the two range checks must run before offsets or sizes
// are used.
void ParseWadInfo(const unsigned char bytes[WADINFO_SIZE], wadinfo* info) {
  memcpy(info->identification, bytes, 4);
  info->numlumps = ReadLE32(bytes + 4);
  info->infotableofs = ReadLE32(bytes + 8);
}

void FormatWadInfo(const wadinfo* info, unsigned char bytes[WADINFO_SIZE]) {
  memcpy(bytes, info->identification, 4);
  WriteLE32(bytes + 4, info->numlumps);
  WriteLE32(bytes + 8, info->infotableofs);
}

void ParseLumpInfo(const unsigned char bytes[LUMPINFO_SIZE], lumpinfo* entry) {
  entry->filepos = ReadLE32(bytes);
  entry->size = ReadLE32(bytes + 4);
  memcpy(entry->name, bytes + 8, LUMPNAME_SIZE);
  entry->name[LUMPNAME_SIZE] = '\0';
}

void FormatLumpInfo(int32_t filepos, int32_t size, const char* name,
                    unsigned char bytes[LUMPINFO_SIZE]) {
  WriteLE32(bytes, filepos);
  WriteLE32(bytes + 4, size);
  // Zeroing first pads short names; an eight-character name fills the field and leaves no NUL.
  memset(bytes + 8, 0, LUMPNAME_SIZE);
  size_t len = strlen(name);
  memcpy(bytes + 8, name, len < (size_t)LUMPNAME_SIZE ? len : (size_t)LUMPNAME_SIZE);
}

int WadHeaderFits(const wadinfo* info, long long filesize) {
  if (info->numlumps < 0 || info->infotableofs < 0) return 0;
  // Widened before multiplying: 200,000,000 entries need 3,200,000,000 bytes, too many for 32
  // bits.
  long long dirbytes = (long long)info->numlumps * LUMPINFO_SIZE;
  // In a 100-byte file with the directory at 84, one entry fits (16 <= 16), two don't.
  return (long long)info->infotableofs <= filesize && dirbytes <= filesize - info->infotableofs;
}

int LumpFits(const lumpinfo* entry, long long filesize) {
  // Tested first, so an empty entry passes even with a negative filepos.
  if (entry->size == 0) return 1;
  if (entry->size < 0 || entry->filepos < 0) return 0;
  return (long long)entry->filepos <= filesize && (long long)entry->size <= filesize - entry->filepos;
}
