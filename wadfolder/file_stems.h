// file_stems.h: the names extract gives the files and folders it makes:
// a lump's or a section's name bytes as a plain file name, and a stem per
// lump that no other file of its folder has, letter case ignored.
#ifndef ZARN_WADFOLDER_FILE_STEMS_H
#define ZARN_WADFOLDER_FILE_STEMS_H

#include <stddef.h>

#include <map>
#include <set>
#include <string>

#include "formats/lump_name.h"

// The stems one extract has given, letter case folded, and for each stem
// that was asked for the next ~N to try, so that lumps sharing a name cost
// one look each however many there are.
typedef struct StemsTaken {
  std::set<std::string> stems;
  std::map<std::string, int> next;  // by the folded stem before its ~N
} StemsTaken;

// The file name that extract gives the stem of, in its folder: the lump's
// name where it is a plain file name, else the name with every other byte
// as %HH (a device name's first letter too); a stem already taken gets ~2,
// ~3, ... (the first of them not taken).
std::string LumpFileStem(const LumpName& name, StemsTaken* taken);
// The next stem of the same lump's name after stem was found in use on disk
// (under Windows an earlier file's short name can be the same as the name).
std::string NextLumpFileStem(const LumpName& name, StemsTaken* taken);

// Bytes of a name as a file or folder name: each byte a plain file name
// cannot hold as %HH, dots at either end too, a device name's first letter
// too; "(unnamed)" for none.
std::string EscapedFileName(const unsigned char* name, size_t length);

#endif
