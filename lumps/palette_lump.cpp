// palette_lump.cpp: a palette out of a WAD's lump (see palette_lump.h).
#include "lumps/palette_lump.h"

#include <string.h>

#include <vector>

#include "platform/fileio.h"
#include "platform/text.h"
#include "formats/lump_name.h"
#include "formats/palette_file.h"
#include "formats/wad_directory.h"

// No palette lump comes near this: 14 palettes are 10,752 bytes.
static const int32_t kMaxPaletteLump = 1 << 20;

// The first match in directory order wins, whatever the letter case. The end of the directory and
// a failed read both give 0, with found and index left unset.
static int FindNamed(const WadSource* source, WadDirectory* dir, const char* name,
                     WadEntry* found, int32_t* index) {
  WadEntryWalk walk;
  BeginWadEntries(&walk, source, dir);
  WadEntry entry;
  char text[9];
  while (NextWadEntry(&walk, &entry) > 0) {
    LumpNameText(&entry.name, text);
    if (AsciiEqualNoCase(text, name)) {
      *found = entry;
      *index = WadEntryIndex(&walk);
      return 1;
    }
  }
  return 0;
}

// The tests form one chain in which each step relies on those before it, and every way out after
// the open passes LowClose. Only the chosen entry is checked, so a bad entry elsewhere in the
// directory does not refuse the palette. error is written only on failure, what only on success.
int LoadPaletteLump(const char* wadpath, const char* name, unsigned char palette[768],
                    std::string* error, std::string* what, int which) {
  std::string path = wadpath;
  int fd = IsDirectory(wadpath) ? -1 : LowOpenRead(wadpath);
  if (fd < 0) {
    *error = path + ": cannot be read for its palette lump";
    return 0;
  }
  WadSource source = WadSourceFromHandle(fd);
  WadDirectory dir;
  WadEntry entry;
  int32_t index = 0;
  std::vector<unsigned char> bytes;
  std::string words;
  Problem problem;
  int ok = 0;
  if (ReadWadHeader(&source, &dir) != WAD_SOUND) {
    char why[200];
    WadProblemText(&dir, why, sizeof(why));
    *error = path + ": " + why;
  } else if (!FindNamed(&source, &dir, name, &entry, &index)) {
    *error = path + ": no lump named " + name + " for the palette";
  } else if (CheckWadEntry(&dir, index, &entry) != WAD_SOUND) {
    char why[200];
    WadProblemText(&dir, why, sizeof(why));
    *error = path + ": " + why;
  } else if (entry.size > kMaxPaletteLump) {
    *error = path + ": lump " + FormatLumpName(entry.name) + " is " +
             std::to_string(entry.size) + " bytes, too large for a palette";
  } else {
    bytes.resize((size_t)entry.size);
    // An empty lump skips the read and goes to ParsePaletteFile with 0 bytes, which leaves the
    // verdict to that one place.
    if (entry.size > 0 && ReadWadBytes(&source, entry.filepos, bytes.data(), bytes.size()) !=
                              bytes.size()) {
      *error = path + ": lump " + FormatLumpName(entry.name) + " cannot be read";
    } else if (!ParsePaletteFile(bytes.data(), bytes.size(), palette, &problem, &words, which)) {
      *error = path + ": lump " + FormatLumpName(entry.name) + ": " + ProblemText(problem);
    } else {
      *what = words + "lump " + FormatLumpName(entry.name) + " of " + path;
      ok = 1;
    }
  }
  LowClose(fd);
  return ok;
}

// 1 when the name's text holds PAL in any letter case.
static int NameHoldsPal(const LumpName& name) {
  char text[9];
  LumpNameText(&name, text);
  // Each character is tested for the end before the next is looked at, so the loop never reads
  // past the terminator, and a name under three characters gives 0. In PLAYPAL the match comes at
  // i = 4.
  for (size_t i = 0; text[i] && text[i + 1] && text[i + 2]; i++) {
    if (AsciiLower((unsigned char)text[i]) == 'p' && AsciiLower((unsigned char)text[i + 1]) == 'a' &&
        AsciiLower((unsigned char)text[i + 2]) == 'l') {
      return 1;
    }
  }
  return 0;
}

// Picks the largest fitting lump whose size is a whole number of 768-byte palettes. With sizes
// 768, 10752 and 10752 the second is taken and palettes becomes 14. name is written only when a
// lump is found.
int FindPaletteLump(const char* wadpath, std::string* name, long* palettes) {
  int fd = IsDirectory(wadpath) ? -1 : LowOpenRead(wadpath);
  // Returns with palettes untouched, so the caller must look at the result before using it.
  if (fd < 0) return 0;
  WadSource source = WadSourceFromHandle(fd);
  WadDirectory dir;
  int32_t best = 0;
  if (ReadWadHeader(&source, &dir) == WAD_SOUND) {
    WadEntryWalk walk;
    BeginWadEntries(&walk, &source, &dir);
    WadEntry entry;
    while (NextWadEntry(&walk, &entry) > 0) {
      // best starts at 0, so an empty lump, whose size also divides by 768, is passed over. The
      // strict comparison keeps the earlier of two equal lumps.
      if (entry.size > best && entry.size % 768 == 0 && entry.size <= kMaxPaletteLump &&
          WadEntryFits(&entry, dir.filesize) && NameHoldsPal(entry.name)) {
        best = entry.size;
        *name = FormatLumpName(entry.name);
      }
    }
  }
  LowClose(fd);
  *palettes = best / 768;
  return best > 0;
}
