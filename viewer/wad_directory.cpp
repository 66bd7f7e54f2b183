// wad_directory.cpp: the viewer's reads from the WAD: its directory into the
// working string lists and one lump at a time into memory, every read a seek
// to an absolute offset followed by a read through the WAD handle.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/fileio.h"
#include "app/shell.h"
#include "app/text.h"
#include "viewer/lump_view.h"
#include "wad/wad_format.h"

// Directory entries taken with one read.
enum { ENTRIES_PER_READ = 256 };

// Reads count bytes from offset into buf, which the caller has zero-filled:
// whatever the file does not give stays 0. Gives the bytes read.
static size_t ReadAt(int wadhandle, long long offset, unsigned char* buf, size_t count) {
  if (LowSeek(wadhandle, offset) != offset) return 0;
  size_t done = 0;
  while (done < count) {
    size_t want = count - done;
    if (want > 0x40000000u) want = 0x40000000u;
    int got = LowRead(wadhandle, buf + done, (unsigned)want);
    if (got <= 0) break;
    done += (size_t)got;
  }
  return done;
}

static void AddNumber(StringList* list, int32_t value) {
  char text[16];
  snprintf(text, sizeof(text), "%d", (int)value);
  StringListAdd(list, text);
}

int ReadWadDirectory(int wadhandle, StringList* sizelist, StringList* offsetlist,
                     StringList* namelist) {
  long long filesize = LowSize(wadhandle);
  unsigned char header[WADINFO_SIZE];
  memset(header, 0, sizeof(header));
  if (filesize > 0) ReadAt(wadhandle, 0, header, filesize < WADINFO_SIZE ? (size_t)filesize : sizeof(header));
  wadinfo info;
  ParseWadInfo(header, &info);
  // Checked before the first entry is read, so a huge numlumps costs nothing.
  if (filesize < 0 || !WadHeaderFits(&info, filesize)) {
    LogMessage("ZARN WAD file is damaged!");
    return 0;
  }
  unsigned char entries[ENTRIES_PER_READ * LUMPINFO_SIZE];
  for (int32_t first = 0; first < info.numlumps; first += ENTRIES_PER_READ) {
    int32_t count = info.numlumps - first;
    if (count > ENTRIES_PER_READ) count = ENTRIES_PER_READ;
    memset(entries, 0, sizeof(entries));
    ReadAt(wadhandle, (long long)info.infotableofs + (long long)first * LUMPINFO_SIZE, entries,
           (size_t)count * LUMPINFO_SIZE);
    for (int32_t i = 0; i < count; i++) {
      lumpinfo entry;
      ParseLumpInfo(entries + (size_t)i * LUMPINFO_SIZE, &entry);
      StringListAdd(namelist, entry.name);
      AddNumber(sizelist, entry.size);
      AddNumber(offsetlist, entry.filepos);
    }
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

int DecideListedLump(int wadhandle, StringList* sizelist, StringList* offsetlist, int index,
                     ViewPicture* out) {
  memset(out, 0, sizeof(*out));
  long long size = 0;
  long long filepos = 0;
  StringListNumber(sizelist, index, &size);
  if (size == 0) {
    out->result = VIEW_EMPTY_LUMP;
    return 0;
  }
  if (!StringListNumber(offsetlist, index, &filepos) || size < 0 || filepos < 0) {
    out->result = VIEW_BAD_ENTRY;
    return 0;
  }
  ViewLump lump;
  if (!LoadLumpForView(wadhandle, filepos, size, &lump)) {
    out->result = VIEW_NO_MEMORY;
    return 0;
  }
  int drawn = DecideLumpView(&lump, out);
  FreeViewLump(&lump);
  return drawn;
}
