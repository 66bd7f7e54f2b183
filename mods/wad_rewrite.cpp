// wad_rewrite.cpp: a new WAD from entries of open WADs (see wad_rewrite.h).
#include "mods/wad_rewrite.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <new>

#include "platform/fileio.h"
#include "platform/output_file.h"
#include "formats/wad_directory.h"

NewEntry EntryOfLump(NewWad* wad, const LumpName& name, const std::vector<unsigned char>& bytes) {
  wad->lumps.push_back(bytes);
  NewEntry out;
  out.source = -(int)wad->lumps.size();
  out.filepos = 0;
  out.size = (int32_t)bytes.size();
  out.name = name;
  return out;
}

static const long long kMaxWadSize = INT32_MAX;

// Where the bytes of (source, filepos, size) went, for the entries that
// share them: one record for each lump that has bytes, sorted.
typedef struct PlacedBytes {
  int32_t source;
  int32_t filepos;
  int32_t size;
  int32_t placed;  // its filepos in the new WAD, -1 until written
} PlacedBytes;

static bool PlacedLess(const PlacedBytes& a, const PlacedBytes& b) {
  if (a.source != b.source) return a.source < b.source;
  if (a.filepos != b.filepos) return a.filepos < b.filepos;
  return a.size < b.size;
}

// The state of one write: the temporary file, how far it has come, and the
// bytes of a source still to copy: lumps that lie back to back in their
// source go across together, in the kernel where the platform can.
typedef struct RewriteRun {
  OutputFile* out;
  long long written;  // bytes behind the header, the pending ones counted
  int pendingsource;  // -1: none pending
  long long pendingfrom;
  long long pendinglength;
  int mayshare;       // entries may share bytes: placed holds each lump's
  std::vector<PlacedBytes> placed;
  Problem* problem;
} RewriteRun;

// Copies the pending bytes. 1, 0 when a write failed, -1 when a read did
// (run->problem stored).
static int FlushPending(RewriteRun* run, const NewWad& wad) {
  if (run->pendingsource < 0 || run->pendinglength == 0) {
    run->pendingsource = -1;
    return 1;
  }
  int copied = OutputCopyFrom(run->out, wad.sources[(size_t)run->pendingsource],
                              run->pendingfrom, run->pendinglength);
  run->pendingsource = -1;
  if (copied < 0) Fail(run->problem, "a lump cannot be read from its WAD");
  return copied;
}

static int CopyLump(RewriteRun* run, const NewWad& wad, const NewEntry& entry) {
  if (entry.source >= 0 && entry.source == run->pendingsource &&
      entry.filepos == run->pendingfrom + run->pendinglength) {
    run->pendinglength += entry.size;
    return 1;
  }
  int flushed = FlushPending(run, wad);
  if (flushed <= 0) return flushed;
  if (entry.source < 0) {
    const std::vector<unsigned char>& lump = wad.lumps[(size_t)(-1 - entry.source)];
    return OutputWrite(run->out, lump.data(), lump.size());
  }
  run->pendingsource = entry.source;
  run->pendingfrom = entry.filepos;
  run->pendinglength = entry.size;
  return 1;
}

static int DirectoryUnreadable(RewriteRun* run) {
  Fail(run->problem, std::string("a WAD's directory cannot be read: ") + WAD_UNREADABLE_WORDS);
  return -1;
}

// Entries may share bytes only where a source's lumps do not come in
// strictly rising order; only then is a record kept for each lump.
static int FindSharing(RewriteRun* run, NewWad* wad) {
  std::map<int, int32_t> last;  // source: the filepos of its last lump
  SequenceCursor cursor;
  BeginCursor(&cursor);
  NewEntry entry;
  int got;
  run->mayshare = 0;
  while (!run->mayshare && (got = NextInSequence(&wad->entries, &cursor, &entry)) > 0) {
    if (entry.size <= 0) continue;
    std::map<int, int32_t>::iterator seen = last.find(entry.source);
    if (seen != last.end() && entry.filepos <= seen->second) run->mayshare = 1;
    last[entry.source] = entry.filepos;
  }
  if (!run->mayshare) return got < 0 ? DirectoryUnreadable(run) : 1;
  BeginCursor(&cursor);
  while ((got = NextInSequence(&wad->entries, &cursor, &entry)) > 0) {
    if (entry.size <= 0) continue;
    PlacedBytes bytes = {entry.source, entry.filepos, entry.size, -1};
    run->placed.push_back(bytes);
  }
  if (got < 0) return DirectoryUnreadable(run);
  std::sort(run->placed.begin(), run->placed.end(), PlacedLess);
  std::vector<PlacedBytes>::iterator end =
      std::unique(run->placed.begin(), run->placed.end(),
                  [](const PlacedBytes& a, const PlacedBytes& b) { return !PlacedLess(a, b) && !PlacedLess(b, a); });
  run->placed.resize((size_t)(end - run->placed.begin()));
  return 1;
}

static PlacedBytes* PlacedOf(RewriteRun* run, const NewEntry& entry) {
  PlacedBytes key = {entry.source, entry.filepos, entry.size, -1};
  return &*std::lower_bound(run->placed.begin(), run->placed.end(), key, PlacedLess);
}

// The lumps, and then the directory with the entries read again; the
// header last, once all is there.
static int WriteContents(RewriteRun* run, NewWad* wad) {
  int found = FindSharing(run, wad);
  if (found <= 0) return found;
  unsigned char header[WAD_HEADER_SIZE];
  memset(header, 0, sizeof(header));
  if (!OutputWrite(run->out, header, sizeof(header))) return 0;
  SequenceCursor cursor;
  BeginCursor(&cursor);
  NewEntry entry;
  int got;
  long long directory = wad->entries.count * WAD_ENTRY_SIZE;
  while ((got = NextInSequence(&wad->entries, &cursor, &entry)) > 0) {
    if (entry.size <= 0) continue;
    PlacedBytes* placed = run->mayshare ? PlacedOf(run, entry) : 0;
    if (placed && placed->placed >= 0) continue;
    if (WAD_HEADER_SIZE + run->written + entry.size + directory > kMaxWadSize) {
      Fail(run->problem, "the WAD would pass 2 GiB");
      return -1;
    }
    if (placed) placed->placed = (int32_t)(WAD_HEADER_SIZE + run->written);
    int copied = CopyLump(run, *wad, entry);
    if (copied <= 0) return copied;
    run->written += entry.size;
  }
  if (got < 0) return DirectoryUnreadable(run);
  int flushed = FlushPending(run, *wad);
  if (flushed <= 0) return flushed;
  // The same entries again, each at the filepos its bytes took.
  unsigned char block[WAD_ENTRIES_PER_READ * WAD_ENTRY_SIZE];
  size_t held = 0;
  long long at = WAD_HEADER_SIZE;
  BeginCursor(&cursor);
  while ((got = NextInSequence(&wad->entries, &cursor, &entry)) > 0) {
    WadEntry out;
    out.filepos = 0;
    out.size = entry.size;
    out.name = entry.name;
    if (entry.size > 0 && run->mayshare) {
      out.filepos = PlacedOf(run, entry)->placed;
    } else if (entry.size > 0) {
      out.filepos = (int32_t)at;
      at += entry.size;
    }
    FormatWadEntry(&out, block + held * WAD_ENTRY_SIZE);
    if (++held == WAD_ENTRIES_PER_READ) {
      if (!OutputWrite(run->out, block, sizeof(block))) return 0;
      held = 0;
    }
  }
  if (got < 0) return DirectoryUnreadable(run);
  if (held > 0 && !OutputWrite(run->out, block, held * WAD_ENTRY_SIZE)) return 0;
  WadHeader info;
  memcpy(info.identification, wad->signature, 4);
  info.numlumps = (int32_t)wad->entries.count;
  info.infotableofs = (int32_t)(WAD_HEADER_SIZE + run->written);
  FormatWadHeader(&info, header);
  return OutputSeek(run->out, 0) && OutputWrite(run->out, header, WAD_HEADER_SIZE);
}

void CloseSources(NewWad* wad) {
  for (size_t i = 0; i < wad->sources.size(); i++) {
    if (wad->sources[i] >= 0) LowClose(wad->sources[i]);
    wad->sources[i] = -1;
  }
}

// A WAD rewritten in place (put, rm, merge onto one of its inputs) is
// replaced only if it is still the file that was read, as it was when its
// directory was read.
static void GuardSourceAtOutput(NewWad* wad, OutputFile* out) {
  if (!out->hasfinal) return;
  for (size_t i = 0; i < wad->entries.lists.size(); i++) {
    const EntryList* list = wad->entries.lists[i];
    if (list->marked && SameFileId(&list->mark.id, &out->finalmark.id)) {
      OutputGuardMark(out, &list->mark);
      return;
    }
  }
  for (size_t i = 0; i < wad->sources.size(); i++) {
    FileMark mark;
    if (wad->sources[i] >= 0 && HandleFileMark(wad->sources[i], &mark) &&
        SameFileId(&mark.id, &out->finalmark.id)) {
      OutputGuard(out, wad->sources[i]);
      return;
    }
  }
}

int WriteNewWad(NewWad* wad, const char* outpath, Problem* problem) {
  OutputFile out;
  RewriteRun run;
  run.written = 0;
  run.pendingsource = -1;
  run.pendingfrom = run.pendinglength = 0;
  run.mayshare = 0;
  run.problem = problem;
  run.out = &out;
  ClearProblem(problem);
  if (wad->entries.count * WAD_ENTRY_SIZE > kMaxWadSize) {
    CloseSources(wad);
    return Fail(problem, "the WAD would pass 2 GiB");
  }
  if (!OutputOpen(&out, outpath, 0, 0)) {
    CloseSources(wad);
    return FailOutput(problem, &out);
  }
  GuardSourceAtOutput(wad, &out);
  int written;
  try {
    written = WriteContents(&run, wad);
  } catch (const std::bad_alloc&) {
    Fail(problem, "there is not enough memory to write the WAD");
    written = -1;
  }
  // The sources close before the move: on Windows an open file cannot be
  // replaced, and the WAD rewritten in place is one of them.
  CloseSources(wad);
  if (written < 0) {
    OutputAbandon(&out);
    return 0;
  }
  if (written == 0 || !OutputCommit(&out)) {
    OutputAbandon(&out);
    return FailOutput(problem, &out);
  }
  return 1;
}
