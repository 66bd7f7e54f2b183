// viewer_reads.cpp: the viewer's reads from the WAD: its directory into the
// working string lists and one lump at a time into memory, every read a seek
// to an absolute offset followed by a read through the WAD handle.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/fileio.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "commands/lump_view.h"
#include "formats/wad_directory.h"

// Reads count bytes from offset into buf, which the caller has zero-filled:
// whatever the file does not give stays 0. Gives the bytes read.
static size_t ReadAt(int wadhandle, long long offset, unsigned char* buf, size_t count) {
  WadSource source = WadSourceFromHandle(wadhandle);
  return ReadWadBytes(&source, offset, buf, count);
}

static void AddNumber(StringList* list, int32_t value) {
  char text[16];
  snprintf(text, sizeof(text), "%d", (int)value);
  StringListAdd(list, text);
}

int BeginViewDirectory(int wadhandle, WadDirectory* dir, WadEntryWalk* walk) {
  WadSource source = WadSourceFromHandle(wadhandle);
  // Kept: header bytes a short file does not hold count as 0, so such a
  // file is listed as the empty WAD those zeros make.
  if (ReadWadHeader(&source, dir) == WAD_TOO_SHORT) {
    dir->problem = CheckWadHeader(&dir->header, dir->filesize);
  }
  // Checked before the first entry is read, so a huge numlumps costs nothing.
  if (dir->problem != WAD_SOUND) {
    LogMessage("ZARN WAD file is damaged!");
    return 0;
  }
  if (walk) BeginWadEntries(walk, &source, dir);
  return 1;
}

int NextViewEntry(WadEntryWalk* walk, WadDirectory* dir, WadEntry* entry) {
  int got = NextWadEntry(walk, entry);
  if (got < 0) {
    dir->problem = WAD_DIRECTORY_UNREADABLE;
    LogMessage("ZARN WAD file is damaged!");
  }
  return got;
}

int ReadViewDirectory(int wadhandle, WadDirectory* dir, std::vector<WadEntry>* entries) {
  WadSource source = WadSourceFromHandle(wadhandle);
  entries->clear();
  if (!BeginViewDirectory(wadhandle, dir, 0)) return 0;
  if (LoadWadEntries(&source, dir, entries) != WAD_SOUND) {
    LogMessage("ZARN WAD file is damaged!");
    return 0;
  }
  return 1;
}

int ReadWadDirectory(int wadhandle, StringList* sizelist, StringList* offsetlist,
                     StringList* namelist, std::vector<WadEntry>* entries) {
  std::vector<WadEntry> own;
  if (!entries) entries = &own;
  WadDirectory dir;
  if (!ReadViewDirectory(wadhandle, &dir, entries)) return 0;
  for (size_t i = 0; i < entries->size(); i++) {
    char name[9];
    LumpNameText(&(*entries)[i].name, name);
    StringListAdd(namelist, name);
    AddNumber(sizelist, (*entries)[i].size);
    AddNumber(offsetlist, (*entries)[i].filepos);
  }
  return 1;
}

int LoadLumpForView(int wadhandle, long long filepos, long long size, ViewLump* lump) {
  memset(lump, 0, sizeof(*lump));
  lump->size = size;
  if (size < 0 || filepos < 0) return 0;
  if (size == 0) return 1;
  long long filesize = LowSize(wadhandle);
  if (filesize < 0) return 0;
  long long held = 0;
  if (filepos < filesize) held = size < filesize - filepos ? size : filesize - filepos;
  long long length = size <= held + VIEW_ZERO_TAIL ? size : held + VIEW_ZERO_TAIL;
  if ((unsigned long long)length > (unsigned long long)(SIZE_MAX - 1)) return 0;
  lump->bytes = (unsigned char*)calloc((size_t)length, 1);
  if (!lump->bytes) return 0;
  lump->length = (size_t)length;
  if (held > 0) ReadAt(wadhandle, filepos, lump->bytes, (size_t)held);
  return 1;
}

void FreeViewLump(ViewLump* lump) {
  free(lump->bytes);
  lump->bytes = 0;
  lump->length = 0;
}

int LoadListedLumpHead(int wadhandle, const WadEntry* entry, ViewLump* head) {
  long long size = entry->size;
  int ok = LoadLumpForView(wadhandle, entry->filepos, size > VIEW_HEAD_BYTES ? (long long)VIEW_HEAD_BYTES : size, head);
  head->size = size;
  return ok;
}

int DecideListedLump(int wadhandle, const WadEntry* entry, ViewPicture* out) {
  memset(out, 0, sizeof(*out));
  if (entry->size == 0) {
    out->result = VIEW_EMPTY_LUMP;
    return 0;
  }
  if (entry->size < 0 || entry->filepos < 0) {
    out->result = VIEW_BAD_ENTRY;
    return 0;
  }
  ViewLump lump;
  if (!LoadListedLumpHead(wadhandle, entry, &lump)) {
    out->result = VIEW_NO_MEMORY;
    return 0;
  }
  // The head decides most lumps; only a picture's bytes are read whole.
  int judged = JudgeLumpView(&lump);
  if (judged != VIEW_WALL && judged != VIEW_SPRITE) {
    FreeViewLump(&lump);
    out->result = judged;
    return 0;
  }
  if (lump.length < (unsigned long long)entry->size) {
    FreeViewLump(&lump);
    if (!LoadLumpForView(wadhandle, entry->filepos, entry->size, &lump)) {
      out->result = VIEW_NO_MEMORY;
      return 0;
    }
  }
  int drawn = DecideLumpView(&lump, out);
  FreeViewLump(&lump);
  return drawn;
}
