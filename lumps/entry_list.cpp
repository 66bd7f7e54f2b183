// entry_list.cpp: entries read one at a time, and sequences of runs of them
// (see entry_list.h).
#include "lumps/entry_list.h"

#include <errno.h>
#include <string.h>

#include "platform/fileio.h"
#include "platform/text.h"

NewEntry EntryFrom(int source, const WadEntry& entry) {
  NewEntry out;
  out.source = source;
  out.filepos = entry.filepos;
  out.size = entry.size;
  out.name = entry.name;
  return out;
}

// Every list maker starts here. With all three vector pointers null, ListWadEntry falls through to
// the directory on the disk, so a maker for entries in memory has to set one of them. The mark
// itself is not cleared: marked at 0 says that it holds nothing.
static void EmptyList(EntryList* list) {
  list->handle = -1;
  memset(&list->head, 0, sizeof(list->head));
  list->count = 0;
  list->source = 0;
  list->wadentries = 0;
  list->newentries = 0;
  list->names = 0;
  list->walk.first = list->walk.held = 0;
  list->marked = 0;
}

// Keeps a pointer to the vector, not a copy, and takes the count now: entries added to the vector
// later lie beyond list->count.
void ListOfEntries(EntryList* list, const std::vector<WadEntry>* entries, int source) {
  EmptyList(list);
  list->wadentries = entries;
  list->count = (int32_t)entries->size();
  list->source = source;
}

// list->source stays 0 and is not used for these entries, since ListEntry hands out each one with
// the source it holds.
void ListOfNewEntries(EntryList* list, const std::vector<NewEntry>* entries) {
  EmptyList(list);
  list->newentries = entries;
  list->count = (int32_t)entries->size();
}

void ListOfNames(EntryList* list, const std::vector<LumpName>* names, int source) {
  EmptyList(list);
  list->names = names;
  list->count = (int32_t)names->size();
  list->source = source;
}

// The handle stays open when this fails; closing it is left to the caller, as OpenEntryList does.
// The count is set only after both checks pass, so a refused WAD leaves a list of no entries.
int ListWadEntries(EntryList* list, int handle, int source, Problem* problem) {
  EmptyList(list);
  list->handle = handle;
  list->source = source;
  WadSource wad = WadSourceFromHandle(handle);
  // One pass over the directory before anything is done with it: a lump
  // outside the file refuses the WAD whatever the command would touch.
  if (ReadWadHeader(&wad, &list->head) != WAD_SOUND || CheckWadEntries(&wad, &list->head) != WAD_SOUND) {
    char why[200];
    WadProblemText(&list->head, why, sizeof(why));
    return Fail(problem, why);
  }
  BeginWadEntries(&list->walk, &wad, &list->head);
  list->count = list->head.header.numlumps;
  return 1;
}

int OpenEntryList(const char* path, int source, EntryList* list, int* handle, Problem* problem) {
  *handle = -1;
  // Emptied before the first check, so that a folder or a file that cannot be opened also leaves a
  // list with no handle and no entries.
  EmptyList(list);
  if (IsDirectory(path)) return Fail(problem, std::string(path) + " is a folder, not a WAD");
  int fd = LowOpenRead(path);
  if (fd < 0) return FailErrno(problem, std::string("cannot open the WAD ") + path, errno);
  // Marked before a byte is read: a change made after this is one the
  // run did not see.
  FileMark mark;
  int marked = HandleFileMark(fd, &mark);
  if (!ListWadEntries(list, fd, source, problem)) {
    LowClose(fd);
    list->handle = -1;
    return FailAbout(problem, path);
  }
  // Stored only now because ListWadEntries empties the list again, which would set marked back to
  // 0.
  list->marked = marked;
  list->mark = mark;
  *handle = fd;
  return 1;
}

// The vectors are indexed without a range check, so index must be from 0 to below list->count. For
// an entry held as a NewEntry the source is dropped here; ListEntry is the call that keeps it.
int ListWadEntry(EntryList* list, int32_t index, WadEntry* entry) {
  if (list->wadentries) {
    *entry = (*list->wadentries)[(size_t)index];
    return 1;
  }
  if (list->newentries) {
    const NewEntry& held = (*list->newentries)[(size_t)index];
    entry->filepos = held.filepos;
    entry->size = held.size;
    entry->name = held.name;
    return 1;
  }
  if (list->names) {
    entry->filepos = 0;
    entry->size = 0;
    entry->name = (*list->names)[(size_t)index];
    return 1;
  }
  return WadEntryAt(&list->walk, index, entry) > 0;
}

int ListEntry(EntryList* list, int32_t index, NewEntry* entry) {
  // Answered before ListWadEntry is tried, because a WadEntry has no room for the source, and a
  // lump in memory (source -1 - k) would be lost.
  if (list->newentries) {
    *entry = (*list->newentries)[(size_t)index];
    return 1;
  }
  WadEntry wad;
  if (!ListWadEntry(list, index, &wad)) return 0;
  *entry = EntryFrom(list->source, wad);
  return 1;
}

void BeginSequence(EntrySequence* sequence) {
  sequence->lists.clear();
  sequence->runs.clear();
  sequence->count = 0;
}

// After a run {0, 0, 5}, adding list 0 from 5 for 3 entries makes it {0, 0, 8}; adding from 6
// instead starts a second run. A count of 0 or less adds nothing, so no stored run is empty.
void AppendRun(EntrySequence* sequence, int32_t list, int32_t from, int32_t count) {
  if (count <= 0) return;
  sequence->count += count;
  if (!sequence->runs.empty()) {
    // The sums are made in long long so that they cannot overflow. Entries that would take a
    // joined run past INT32_MAX go into a run of their own.
    EntryRun& last = sequence->runs.back();
    if (last.list == list && (long long)last.from + last.count == from &&
        (long long)last.count + count <= INT32_MAX) {
      last.count += count;
      return;
    }
  }
  EntryRun run = {list, from, count};
  sequence->runs.push_back(run);
}

void BeginCursor(SequenceCursor* cursor) {
  cursor->run = 0;
  cursor->at = 0;
}

// A finished run is left at the start of the next call, not when its last entry is given. After a
// failed read the cursor has not moved past the entry, so another call tries the same one.
int NextInSequence(EntrySequence* sequence, SequenceCursor* cursor, NewEntry* entry) {
  while (cursor->run < sequence->runs.size() && cursor->at >= sequence->runs[cursor->run].count) {
    cursor->run++;
    cursor->at = 0;
  }
  if (cursor->run >= sequence->runs.size()) return 0;
  const EntryRun& run = sequence->runs[cursor->run];
  if (!ListEntry(sequence->lists[(size_t)run.list], run.from + cursor->at, entry)) return -1;
  cursor->at++;
  return 1;
}
