// wad_directory.h: a WAD's header and directory as typed values, read in one
// place. Every reader of a WAD (break, the viewer, zarn list, render,
// extract and gallery) takes the header and the entries from here, so one
// damaged WAD gets one cause whoever reads it, and no value ever travels as
// text to be parsed back.
//
// The directory is read in blocks of WAD_ENTRIES_PER_READ entries: a walk
// holds one block whatever numlumps says, and loading every entry costs the
// 16-byte entries the directory has, checked against the file's length
// before anything is allocated.
//
//   WadSource source = WadSourceFromHandle(fd);     // or WadSourceFromStream
//   WadDirectory dir;
//   if (ReadWadHeader(&source, &dir) != WAD_SOUND) ... WadProblemText(&dir, ...)
//   WadEntryWalk walk; BeginWadEntries(&walk, &source, &dir);
//   WadEntry entry; while (NextWadEntry(&walk, &entry) > 0) ...
#ifndef ZARN_FORMATS_WAD_DIRECTORY_H
#define ZARN_FORMATS_WAD_DIRECTORY_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "base/bytes.h"  // the fields are read and written through its rules
#include "formats/lump_name.h"  // LumpName

enum { WAD_HEADER_SIZE = 12, WAD_ENTRY_SIZE = 16, WAD_ENTRIES_PER_READ = 256 };

typedef struct WadHeader {
  unsigned char identification[4];  // "IWAD" when written here; never looked at when read
  int32_t numlumps;
  int32_t infotableofs;
} WadHeader;

// The 12 bytes of a header, and the header from them.
void FormatWadHeader(const WadHeader* header, unsigned char bytes[WAD_HEADER_SIZE]);
void ParseWadHeader(const unsigned char bytes[WAD_HEADER_SIZE], WadHeader* header);

typedef struct WadEntry {
  int32_t filepos;
  int32_t size;
  LumpName name;
} WadEntry;

// What can keep a directory from being read, each with one wording
// (WadProblemText).
enum WadProblem {
  WAD_SOUND = 0,              // the header's directory lies inside the file
  WAD_TOO_SHORT = 1,          // the file cannot hold the 12-byte header
  WAD_DIRECTORY_OUTSIDE = 2,  // a negative count or offset, or entries past the end
  WAD_DIRECTORY_UNREADABLE = 3,  // the file's length or its bytes cannot be read
  WAD_LUMP_OUTSIDE = 4           // an entry's bytes lie outside the file (WadDirectory::outside)
};

// Where the bytes come from: an open low-level handle or a buffered stream.
// Both are read by absolute offset; neither is closed here.
typedef struct WadSource {
  int handle;    // -1 when stream is used
  FILE* stream;  // 0 when handle is used
} WadSource;
WadSource WadSourceFromHandle(int handle);
WadSource WadSourceFromStream(FILE* stream);
// Reads count bytes at offset into buf; gives the bytes read (fewer at the
// file's end or on an error).
size_t ReadWadBytes(const WadSource* source, long long offset, void* buf, size_t count);

// What was read of a WAD's head: its header, the file's length, and the
// problem found (WAD_SOUND when none).
typedef struct WadDirectory {
  WadHeader header;
  long long filesize;  // -1 when it cannot be told
  enum WadProblem problem;
  int32_t outsideindex;  // with WAD_LUMP_OUTSIDE: the first entry found outside the file
  WadEntry outside;
} WadDirectory;

// Reads the header and checks the directory it gives against the file's
// length. Header bytes a short file does not hold read as 0 (the viewer
// lists such a file as the empty WAD those zeros make). Gives dir->problem.
enum WadProblem ReadWadHeader(const WadSource* source, WadDirectory* dir);
// WAD_SOUND or WAD_DIRECTORY_OUTSIDE for header against a file of filesize
// bytes.
enum WadProblem CheckWadHeader(const WadHeader* header, long long filesize);

// The words of WAD_DIRECTORY_UNREADABLE, for every reader that meets it.
#define WAD_UNREADABLE_WORDS "the directory cannot be read whole"

// The problem in plain words, for a cause line after the WAD's path:
// "6 bytes, too short for a WAD header", "the header's directory of 9
// entries at offset 12 lies outside the file of 40 bytes", "the directory
// cannot be read whole", "lump 1 "BIG" (offset 15, size 133) lies outside
// the file of 52 bytes".
void WadProblemText(const WadDirectory* dir, char* out, size_t outsize);

// The entries of a sound directory, read one block of WAD_ENTRIES_PER_READ
// at a time, in order (NextWadEntry) or by index (WadEntryAt). Blocks start
// at a multiple of the block's entries, so a walk in either direction reads
// each block once.
typedef struct WadEntryWalk {
  WadSource source;
  WadHeader header;
  int32_t next;     // index of the entry NextWadEntry gives next
  int32_t first;    // index of block[0]
  int32_t held;     // entries in block
  unsigned char block[WAD_ENTRIES_PER_READ * WAD_ENTRY_SIZE];
} WadEntryWalk;
void BeginWadEntries(WadEntryWalk* walk, const WadSource* source, const WadDirectory* dir);
// Gives 1 with the next entry in *entry, 0 after the last, -1 when the
// directory's bytes cannot be read (WAD_DIRECTORY_UNREADABLE).
int NextWadEntry(WadEntryWalk* walk, WadEntry* entry);
// Index of the entry the last NextWadEntry gave.
int32_t WadEntryIndex(const WadEntryWalk* walk);
// Entry index (below the header's numlumps) into *entry: 1, or -1 when the
// directory's bytes cannot be read (WAD_DIRECTORY_UNREADABLE).
int WadEntryAt(WadEntryWalk* walk, int32_t index, WadEntry* entry);

// Every entry of a sound directory into entries (emptied first). Gives
// WAD_SOUND, or WAD_DIRECTORY_UNREADABLE when its bytes cannot be read or
// held; dir->problem is set to match.
enum WadProblem LoadWadEntries(const WadSource* source, WadDirectory* dir,
                               std::vector<WadEntry>* entries);

// 1 when the entry's bytes lie inside a file of filesize bytes (always for
// size 0, wherever its filepos points).
int WadEntryFits(const WadEntry* entry, long long filesize);
// The one check that an entry fits, for every reader that refuses a WAD
// with a lump outside it: WAD_SOUND, or WAD_LUMP_OUTSIDE with the entry
// and its index kept in dir (and dir->problem set) for WadProblemText.
enum WadProblem CheckWadEntry(WadDirectory* dir, int32_t index, const WadEntry* entry);
// Walks a sound directory once and checks every entry: WAD_SOUND,
// WAD_LUMP_OUTSIDE for the first entry outside the file, or
// WAD_DIRECTORY_UNREADABLE; dir->problem is set to match.
enum WadProblem CheckWadEntries(const WadSource* source, WadDirectory* dir);

// The 16 bytes of an entry, and the entry from them.
void FormatWadEntry(const WadEntry* entry, unsigned char bytes[WAD_ENTRY_SIZE]);
void ParseWadEntry(const unsigned char bytes[WAD_ENTRY_SIZE], WadEntry* entry);

#endif
