// wad_directory.cpp: the one reader of a WAD's header and directory.
#include "formats/wad_directory.h"

#include <string.h>

#include "platform/fileio.h"
#include "platform/text.h"

// Reads a WAD's header and directory from a low-level handle or a stdio stream and judges whether
// they fit the file. ReadWadHeader comes first: it fills the header, file size and problem of the
// WadDirectory that the later steps rely on. A WadEntryWalk then fetches entries a block at a time
// through ReadWadBytes, and both loading and checking the entries run on that walk. A failure is
// kept in dir->problem, which stops later steps early and which WadProblemText puts into words.
WadSource WadSourceFromHandle(int handle) {
  WadSource source = {handle, 0};
  return source;
}

WadSource WadSourceFromStream(FILE* stream) {
  WadSource source = {-1, stream};
  return source;
}

static long long SourceSize(const WadSource* source) {
  return source->stream ? StreamSize(source->stream) : LowSize(source->handle);
}

// Gives the number of bytes read, which is short at the file's end or on an error and 0 when the
// seek fails, so callers compare it with what they asked for. It moves the source's own file
// position.
size_t ReadWadBytes(const WadSource* source, long long offset, void* buf, size_t count) {
  unsigned char* at = (unsigned char*)buf;
  if (source->stream) {
    // Where long has 32 bits, an offset such as 3000000000 does not survive the cast and back, and
    // is refused instead of seeking elsewhere.
    if (offset < 0 || (long long)(long)offset != offset ||
        fseek(source->stream, (long)offset, SEEK_SET) != 0) {
      return 0;
    }
    return fread(at, 1, count, source->stream);
  }
  if (LowSeek(source->handle, offset) != offset) return 0;
  size_t done = 0;
  while (done < count) {
    size_t want = count - done;
    // LowRead gives its count as an int, so one request is held to 1 GiB. A short read is not
    // taken as the end; only 0 or a negative result stops the loop.
    if (want > 0x40000000u) want = 0x40000000u;
    int got = LowRead(source->handle, at + done, (unsigned)want);
    if (got <= 0) break;
    done += (size_t)got;
  }
  return done;
}

enum WadProblem CheckWadHeader(const WadHeader* header, long long filesize) {
  if (header->numlumps < 0 || header->infotableofs < 0 || filesize < 0) return WAD_DIRECTORY_OUTSIDE;
  // Widened before multiplying, since a count near the 32-bit limit would overflow. In a file of
  // 1000 bytes with the directory at 900, 100 bytes are left: six 16-byte entries (96) fit, seven
  // (112) do not.
  long long dirbytes = (long long)header->numlumps * WAD_ENTRY_SIZE;
  if ((long long)header->infotableofs > filesize || dirbytes > filesize - header->infotableofs) {
    return WAD_DIRECTORY_OUTSIDE;
  }
  return WAD_SOUND;
}

enum WadProblem ReadWadHeader(const WadSource* source, WadDirectory* dir) {
  unsigned char bytes[WAD_HEADER_SIZE];
  memset(bytes, 0, sizeof(bytes));
  memset(&dir->header, 0, sizeof(dir->header));
  dir->filesize = SourceSize(source);
  if (dir->filesize < 0) return dir->problem = WAD_DIRECTORY_UNREADABLE;
  // Only as many bytes as the file has are asked for, so a short read means a failed read and is
  // told apart from a file that is too short.
  size_t want = dir->filesize < WAD_HEADER_SIZE ? (size_t)dir->filesize : sizeof(bytes);
  size_t got = want > 0 ? ReadWadBytes(source, 0, bytes, want) : 0;
  // Parsed before the checks, so the header holds what was read even on failure, with zeros for
  // bytes that were not.
  ParseWadHeader(bytes, &dir->header);
  if (got != want) return dir->problem = WAD_DIRECTORY_UNREADABLE;
  if (dir->filesize < WAD_HEADER_SIZE) return dir->problem = WAD_TOO_SHORT;
  return dir->problem = CheckWadHeader(&dir->header, dir->filesize);
}

void WadProblemText(const WadDirectory* dir, char* out, size_t outsize) {
  switch (dir->problem) {
    case WAD_SOUND:
      snprintf(out, outsize, "the directory is sound");
      break;
    case WAD_TOO_SHORT:
      snprintf(out, outsize, "%lld %s, too short for a WAD header", dir->filesize,
               dir->filesize == 1 ? "byte" : "bytes");
      break;
    case WAD_DIRECTORY_OUTSIDE:
      snprintf(out, outsize,
               "the header's directory of %d %s at offset %d lies outside the file of %lld bytes",
               (int)dir->header.numlumps, dir->header.numlumps == 1 ? "entry" : "entries",
               (int)dir->header.infotableofs, dir->filesize);
      break;
    case WAD_LUMP_OUTSIDE: {
      char name[LUMP_NAME_SIZE + 1];
      char quoted[40];  // QuoteLumpName's 36 and more
      LumpNameText(&dir->outside.name, name);
      QuoteLumpName(name, quoted, sizeof(quoted));
      snprintf(out, outsize, "lump %d %s (offset %d, size %d) lies outside the file of %lld bytes",
               (int)dir->outsideindex, quoted, (int)dir->outside.filepos, (int)dir->outside.size,
               dir->filesize);
      break;
    }
    default:
      snprintf(out, outsize, "%s", WAD_UNREADABLE_WORDS);
      break;
  }
}

void ParseWadHeader(const unsigned char bytes[WAD_HEADER_SIZE], WadHeader* header) {
  memcpy(header->identification, bytes, 4);
  header->numlumps = ReadLE32(bytes + 4);
  header->infotableofs = ReadLE32(bytes + 8);
}

void FormatWadHeader(const WadHeader* header, unsigned char bytes[WAD_HEADER_SIZE]) {
  memcpy(bytes, header->identification, 4);
  WriteLE32(bytes + 4, header->numlumps);
  WriteLE32(bytes + 8, header->infotableofs);
}

void ParseWadEntry(const unsigned char bytes[WAD_ENTRY_SIZE], WadEntry* entry) {
  entry->filepos = ReadLE32(bytes);
  entry->size = ReadLE32(bytes + 4);
  memcpy(entry->name.bytes, bytes + 8, sizeof(entry->name.bytes));
}

void FormatWadEntry(const WadEntry* entry, unsigned char bytes[WAD_ENTRY_SIZE]) {
  WriteLE32(bytes, entry->filepos);
  WriteLE32(bytes + 4, entry->size);
  memcpy(bytes + 8, entry->name.bytes, sizeof(entry->name.bytes));
}

// The walk copies the header but only refers to the open file, so the handle or stream must stay
// open while it is used. With held at 0 the first entry asked for causes a read.
void BeginWadEntries(WadEntryWalk* walk, const WadSource* source, const WadDirectory* dir) {
  walk->source = *source;
  walk->header = dir->header;
  // A directory that is not sound is walked as an empty one.
  if (dir->problem != WAD_SOUND) walk->header.numlumps = 0;
  walk->next = 0;
  walk->first = 0;
  walk->held = 0;
}

// index must lie from 0 to numlumps - 1; it is not tested here, and NextWadEntry keeps to that
// range.
int WadEntryAt(WadEntryWalk* walk, int32_t index, WadEntry* entry) {
  if (index < walk->first || index >= walk->first + walk->held) {
    // Blocks start at multiples of WAD_ENTRIES_PER_READ and the last may be shorter. If that were
    // 100 with 250 entries in all, index 230 would load entries 200 to 249.
    int32_t first = index - index % WAD_ENTRIES_PER_READ;
    int32_t count = walk->header.numlumps - first;
    if (count > WAD_ENTRIES_PER_READ) count = WAD_ENTRIES_PER_READ;
    size_t bytes = (size_t)count * WAD_ENTRY_SIZE;
    long long offset = (long long)walk->header.infotableofs + (long long)first * WAD_ENTRY_SIZE;
    if (ReadWadBytes(&walk->source, offset, walk->block, bytes) != bytes) {
      // A failed read may have overwritten part of the block, so its old entries must no longer be
      // served.
      walk->held = 0;
      return -1;
    }
    walk->first = first;
    walk->held = count;
  }
  ParseWadEntry(walk->block + (size_t)(index - walk->first) * WAD_ENTRY_SIZE, entry);
  return 1;
}

// Gives 1 with an entry, 0 at the end and -1 on a failed read. next moves only on success, so the
// walk stays at the entry that failed.
int NextWadEntry(WadEntryWalk* walk, WadEntry* entry) {
  if (walk->next >= walk->header.numlumps) return 0;
  if (WadEntryAt(walk, walk->next, entry) < 0) return -1;
  walk->next++;
  return 1;
}

int32_t WadEntryIndex(const WadEntryWalk* walk) { return walk->next - 1; }

enum WadProblem LoadWadEntries(const WadSource* source, WadDirectory* dir,
                               std::vector<WadEntry>* entries) {
  entries->clear();
  if (dir->problem != WAD_SOUND) return dir->problem;
  // Sound: the entries lie inside the file, so the count is bounded by its
  // length.
  try {
    // Reserving the full count keeps the list's one allocation inside the try; push_back below
    // never has to grow it.
    entries->reserve((size_t)dir->header.numlumps);
  } catch (...) {
    return dir->problem = WAD_DIRECTORY_UNREADABLE;
  }
  WadEntryWalk walk;
  BeginWadEntries(&walk, source, dir);
  WadEntry entry;
  int got;
  while ((got = NextWadEntry(&walk, &entry)) > 0) entries->push_back(entry);
  if (got < 0) {
    entries->clear();
    return dir->problem = WAD_DIRECTORY_UNREADABLE;
  }
  return WAD_SOUND;
}

// An entry that fits leaves dir untouched. One that does not is copied into dir with its index,
// which is where WadProblemText finds the lump to name.
enum WadProblem CheckWadEntry(WadDirectory* dir, int32_t index, const WadEntry* entry) {
  if (WadEntryFits(entry, dir->filesize)) return WAD_SOUND;
  dir->outsideindex = index;
  dir->outside = *entry;
  return dir->problem = WAD_LUMP_OUTSIDE;
}

enum WadProblem CheckWadEntries(const WadSource* source, WadDirectory* dir) {
  if (dir->problem != WAD_SOUND) return dir->problem;
  WadEntryWalk walk;
  BeginWadEntries(&walk, source, dir);
  WadEntry entry;
  int got;
  while ((got = NextWadEntry(&walk, &entry)) > 0) {
    // The first bad entry ends the walk, so the problem describes the lowest index that lies
    // outside.
    if (CheckWadEntry(dir, WadEntryIndex(&walk), &entry) != WAD_SOUND) return dir->problem;
  }
  if (got < 0) return dir->problem = WAD_DIRECTORY_UNREADABLE;
  return WAD_SOUND;
}

int WadEntryFits(const WadEntry* entry, long long filesize) {
  // An empty lump has no bytes to place, so its filepos is not looked at, even when negative or
  // past the end. Otherwise, in a file of 1000 bytes, size 10 at 990 fits and size 11 does not.
  if (entry->size == 0) return 1;
  if (entry->size < 0 || entry->filepos < 0) return 0;
  return (long long)entry->filepos <= filesize && (long long)entry->size <= filesize - entry->filepos;
}
