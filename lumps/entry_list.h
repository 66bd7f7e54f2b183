// entry_list.h: the entries that diff, merge, get, put and rm work over,
// read one at a time, so that a WAD of any size costs one block of its
// directory and not the directory: a WAD's directory on the disk, read by
// index with one block of entries held, or entries held in memory; and a
// sequence made of runs of such lists (a WAD with one lump replaced is
// three runs), which is what a WAD is written anew from (wad_rewrite.h).
//
//   EntryList wad; int handle;
//   OpenEntryList("a.wad", 0, &wad, &handle, &problem);  // checks every lump
//   NewEntry e; ListEntry(&wad, 7, &e);
//   EntrySequence s; s.lists.push_back(&wad); AppendRun(&s, 0, 0, wad.count);
#ifndef ZARN_LUMPS_ENTRY_LIST_H
#define ZARN_LUMPS_ENTRY_LIST_H

#include <stdint.h>

#include <string>
#include <vector>

#include "formats/wad_directory.h"
#include "platform/fileio.h"
#include "platform/problem.h"

// One entry of a new WAD: size bytes at filepos of source, or of a lump
// in memory.
typedef struct NewEntry {
  int source;       // index into NewWad::sources, or -1 - k for NewWad::lumps[k]
  int32_t filepos;  // in the source (0 for a lump in memory)
  int32_t size;
  LumpName name;
} NewEntry;

// The entry of source source for a directory entry of it.
NewEntry EntryFrom(int source, const WadEntry& entry);

typedef struct EntryList {
  int handle;               // the WAD's, not owned; -1 for entries held in memory
  WadDirectory head;        // the WAD's header and length
  int32_t count;
  int source;               // the source a WAD's entries carry (entries in memory carry their own)
  const std::vector<WadEntry>* wadentries;  // entries held in memory, or 0
  const std::vector<NewEntry>* newentries;  // entries held in memory with their sources, or 0
  const std::vector<LumpName>* names;       // zero-size entries held as their names alone, or 0
  int marked;               // mark holds the WAD file as it was when opened
  FileMark mark;            // so that a rewrite replaces it only if unchanged
  WadEntryWalk walk;        // a WAD's directory, read by index one block at a time
} EntryList;

// Entries held in memory (the vector must outlive the list).
void ListOfEntries(EntryList* list, const std::vector<WadEntry>* entries, int source);
void ListOfNewEntries(EntryList* list, const std::vector<NewEntry>* entries);
// Zero-size entries of source, named names (markers made for a new WAD):
// eight bytes each.
void ListOfNames(EntryList* list, const std::vector<LumpName>* names, int source);

// The directory of the WAD open at handle: reads its header and walks it
// once to check that every lump lies inside the file. Gives 1, or 0 with
// the problem stored in plain words.
int ListWadEntries(EntryList* list, int handle, int source, Problem* problem);

// Opens path for reading and lists its directory; *handle is left open on
// success (the caller closes it; the list reads through it). Gives 1, or 0
// with the problem stored (about the path) and nothing open.
int OpenEntryList(const char* path, int source, EntryList* list, int* handle, Problem* problem);

// Entry index (below list->count). Gives 1, or 0 when the directory's bytes
// cannot be read.
int ListEntry(EntryList* list, int32_t index, NewEntry* entry);
int ListWadEntry(EntryList* list, int32_t index, WadEntry* entry);

// A failed ListEntry is said as WAD_UNREADABLE_WORDS (wad_directory.h).

// A run of entries of one list: list->lists[list], from, count of them.
typedef struct EntryRun {
  int32_t list;
  int32_t from;
  int32_t count;
} EntryRun;

typedef struct EntrySequence {
  std::vector<EntryList*> lists;  // not owned
  std::vector<EntryRun> runs;
  long long count;                // entries in all the runs
} EntrySequence;

void BeginSequence(EntrySequence* sequence);  // no lists, no runs
// Adds count entries of list from from; a run that goes on from the last
// one joins it.
void AppendRun(EntrySequence* sequence, int32_t list, int32_t from, int32_t count);

typedef struct SequenceCursor {
  size_t run;
  int32_t at;  // entries of the run given
} SequenceCursor;

void BeginCursor(SequenceCursor* cursor);
// The next entry: 1, 0 after the last, -1 when a directory cannot be read.
int NextInSequence(EntrySequence* sequence, SequenceCursor* cursor, NewEntry* entry);

#endif
