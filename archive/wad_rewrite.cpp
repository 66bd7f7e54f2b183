// wad_rewrite.cpp: a new WAD from entries of open WADs (see wad_rewrite.h).
#include "archive/wad_rewrite.h"

#include <string.h>

#include <map>
#include <utility>

#include "app/fileio.h"
#include "app/output_file.h"
#include "wad/wad_directory.h"

NewEntry EntryFrom(int source, const WadEntry& entry) {
  NewEntry out;
  out.source = source;
  out.filepos = entry.filepos;
  out.size = entry.size;
  out.name = entry.name;
  return out;
}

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

// The state of one write: the temporary file, how far it has come, and the
// bytes of a source still to copy: lumps that lie back to back in their
// source go across together, in the kernel where the platform can.
typedef struct RewriteRun {
  OutputFile* out;
  long long written;  // bytes behind the header, the pending ones counted
  int pendingsource;  // -1: none pending
  long long pendingfrom;
  long long pendinglength;
  std::string* error;
} RewriteRun;

// Copies the pending bytes. 1, 0 when a write failed, -1 when a read did
// (*run->error set).
static int FlushPending(RewriteRun* run, const NewWad& wad) {
  if (run->pendingsource < 0 || run->pendinglength == 0) {
    run->pendingsource = -1;
    return 1;
  }
  int copied = OutputCopyFrom(run->out, wad.sources[(size_t)run->pendingsource],
                              run->pendingfrom, run->pendinglength);
  run->pendingsource = -1;
  if (copied < 0) *run->error = "a lump cannot be read from its WAD";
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

// The lumps and then the directory; the header last, once all is there.
static int WriteContents(RewriteRun* run, const NewWad& wad) {
  unsigned char header[WAD_HEADER_SIZE];
  memset(header, 0, sizeof(header));
  if (!OutputWrite(run->out, header, sizeof(header))) return 0;
  // Where the bytes of (source, filepos, size) went, for the entries that
  // share them.
  std::map<std::pair<int, std::pair<int32_t, int32_t> >, int32_t> placed;
  std::vector<unsigned char> directory;
  directory.reserve(wad.entries.size() * WAD_ENTRY_SIZE);
  for (size_t i = 0; i < wad.entries.size(); i++) {
    const NewEntry& entry = wad.entries[i];
    int32_t filepos = 0;
    if (entry.size > 0) {
      std::pair<int, std::pair<int32_t, int32_t> > key(entry.source,
                                                       std::make_pair(entry.filepos, entry.size));
      std::map<std::pair<int, std::pair<int32_t, int32_t> >, int32_t>::iterator found =
          placed.find(key);
      if (found != placed.end()) {
        filepos = found->second;
      } else {
        if (WAD_HEADER_SIZE + run->written + entry.size +
                (long long)wad.entries.size() * WAD_ENTRY_SIZE > kMaxWadSize) {
          *run->error = "the WAD would pass 2 GiB";
          return -1;
        }
        filepos = (int32_t)(WAD_HEADER_SIZE + run->written);
        int copied = CopyLump(run, wad, entry);
        if (copied <= 0) return copied;
        run->written += entry.size;
        placed[key] = filepos;
      }
    }
    WadEntry out;
    out.filepos = filepos;
    out.size = entry.size;
    out.name = entry.name;
    unsigned char bytes[WAD_ENTRY_SIZE];
    FormatWadEntry(&out, bytes);
    directory.insert(directory.end(), bytes, bytes + WAD_ENTRY_SIZE);
  }
  int flushed = FlushPending(run, wad);
  if (flushed <= 0) return flushed;
  if (!OutputWrite(run->out, directory.data(), directory.size())) return 0;
  WadHeader info;
  memcpy(info.identification, wad.signature, 4);
  info.numlumps = (int32_t)wad.entries.size();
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

// What went wrong with the output, after its path.
static std::string OutputCause(const OutputFile& out) {
  return std::string(out.problem == OUTPUT_CANNOT_CREATE || out.problem == OUTPUT_CANNOT_WRITE
                         ? out.temppath
                         : out.path) +
         ": " + OutputProblemText(&out);
}

int WriteNewWad(NewWad* wad, const char* outpath, std::string* error) {
  OutputFile out;
  RewriteRun run;
  run.written = 0;
  run.pendingsource = -1;
  run.pendingfrom = run.pendinglength = 0;
  run.error = error;
  run.out = &out;
  error->clear();
  if (!OutputOpen(&out, outpath, 0, 0)) {
    CloseSources(wad);
    *error = OutputCause(out);
    return 0;
  }
  int written = WriteContents(&run, *wad);
  // The sources close before the move: on Windows an open file cannot be
  // replaced, and the WAD rewritten in place is one of them.
  CloseSources(wad);
  if (written < 0) {
    OutputAbandon(&out);
    return 0;
  }
  if (written == 0 || !OutputCommit(&out)) {
    OutputAbandon(&out);
    *error = OutputCause(out);
    return 0;
  }
  return 1;
}
