// make_wad.cpp: "&Make ZARN wad". Packs the lump files that a
// lump list names, in list order, into a new WAD beside the list: a
// placeholder header first, the lumps back to back from offset 12, the
// directory behind them, and the real header last, so a WAD whose making
// stopped part-way reads as holding no lumps.
#include <errno.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include "commands/commands.h"
#include "platform/explain.h"
#include "platform/fileio.h"
#include "platform/output_file.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "formats/lump_copy.h"
#include "formats/lump_names.h"
#include "commands/make_wad.h"
#include "formats/wad_directory.h"

enum {
  PATH_SIZE = 520,
  LOGLINE_SIZE = 512,
  LISTLINE_SIZE = 512,  // 511 characters and the NUL
  NUMBER_SIZE = 24,
  LUMPEXT_CHARS = 4,    // ".ZLF", ".ZLX", ".003": cut from every line
  WAD_BUFFER_SIZE = 1 << 20
};

static const char kWadFailed[] = "Creation of ZARN WAD file failed!";

// Reads one line of the list, at most linesize - 1 characters with its line
// break, and cuts the break. CR LF on disk is one line break, as a text-mode
// read gives it, and a lone CR stays in the line. Gives 1 for a line, 0 at
// the end with nothing left to read, -1 on a read error.
static int ReadListLine(FILE* list, char* line, int linesize) {
  int len = 0;
  while (len + 1 < linesize) {
    int c = getc(list);
    if (c == EOF) break;
    if (c == '\r') {
      int next = getc(list);
      if (next == '\n') {
        c = '\n';
      } else if (next != EOF) {
        ungetc(next, list);
      }
    }
    line[len++] = (char)c;
    if (c == '\n') break;
  }
  line[len] = '\0';
  if (ferror(list)) return -1;
  if (len == 0) return 0;
  if (line[len - 1] == '\n') line[len - 1] = '\0';
  return 1;
}

// A path near the 520-character limit is cut to fit the 512-byte log line.
static void LogSkippedLine(const char* lumppath) {
  char logline[LOGLINE_SIZE];
  if (snprintf(logline, sizeof(logline), "Opening of '%s' failed, later lines skipped!",
               lumppath) >= (int)sizeof(logline)) {
    logline[sizeof(logline) - 1] = '\0';
  }
  LogMessage(logline);
}

// Reads the rest of the list and gives the number of its last line that is
// not empty, or 0 when every line left is empty (or none is left).
static int LastFilledLine(FILE* list, int linenumber) {
  char line[LISTLINE_SIZE];
  int last = 0;
  while (ReadListLine(list, line, sizeof(line)) > 0) {
    linenumber++;
    if (line[0] != '\0') last = linenumber;
  }
  return last;
}

// "lines 7 to 40 were left out", or "line 7 was left out".
static void LeftOutText(int first, int last, char* out, int outsize) {
  if (last > first) {
    snprintf(out, (size_t)outsize, "lines %d to %d were left out", first, last);
  } else {
    snprintf(out, (size_t)outsize, "line %d was left out", first);
  }
}

// Explains why list line linenumber stopped the list; reason ends the
// sentence about the line's file.
static void ExplainSkippedLine(FILE* list, int linenumber, const char* line, const char* reason) {
  char leftout[64];
  int last = LastFilledLine(list, linenumber);
  LeftOutText(linenumber, last, leftout, sizeof(leftout));
  Explain("list line %d names %s, %s; %s", linenumber, line, reason, leftout);
}

// Writes entries[index] with one 16-byte low-level write, a zero-size
// entry with filepos 0 whatever offset it was given, and shows its name in
// the status bar. Gives 1, or 0 when the write failed.
int WriteDirectoryEntry(int fd, int index, const std::vector<WadEntry>& entries) {
  WadEntry entry = entries[(size_t)index];
  if (entry.size == 0) entry.filepos = 0;
  unsigned char bytes[WAD_ENTRY_SIZE];
  char name[LUMP_NAME_SIZE + 1];
  char status[64];
  FormatWadEntry(&entry, bytes);
  int written = LowWrite(fd, bytes, WAD_ENTRY_SIZE) == WAD_ENTRY_SIZE;
  LumpNameText(&entry.name, name);
  snprintf(status, sizeof(status), "Writing tableinfoname -> %s", name);
  SetStatusText(status);
  return written;
}

enum { REASON_SIZE = 128 };

// Opens the lump file of a list line for update; gives it, or 0 with the
// reason why the line stops the list in because. A line that cannot give a
// lump name of at most 8 characters, that names a device, or that names the
// WAD being written (which would copy without end) is refused like a file
// that cannot be opened. The list itself is only read, so a line naming it
// is packed. wadfilename and wadid: the WAD's name, and the WAD under its
// temporary name; oldwadid and oldwadsize: the file at the WAD's own name
// (0 when there is none). started is when the WAD was
// made; size receives the file's length (-1 when it cannot be had).
static FILE* OpenLumpFile(const char* line, const char* lumppath, int pathfits,
                          const char* wadfilename, const FileId* wadid, const FileId* oldwadid,
                          long long oldwadsize, long long started, long long* size,
                          char because[REASON_SIZE]) {
  size_t len = strlen(line);
  const char* reason = 0;
  FILE* lump = 0;
  if (!pathfits) {
    snprintf(because, REASON_SIZE, "whose path would be longer than %d characters", PATH_SIZE - 1);
    reason = because;
  } else if (len < LUMPEXT_CHARS) {
    reason = "too short to end with a four-character extension";
  } else if (len - LUMPEXT_CHARS > LUMP_NAME_SIZE) {
    reason = "whose lump name would be longer than 8 characters";
  } else if (ListLineNamesDevice(line)) {
    reason = "a device, not a file";
  } else if (strcmp(lumppath, wadfilename) == 0) {
    reason = "the WAD being made";
  } else if (!(lump = OpenStream(lumppath, "r+b"))) {
    int err = errno;
    if (err == ENOENT) {
      reason = "which does not exist";
    } else {
      snprintf(because, REASON_SIZE, "which cannot be opened for reading and writing (%s)",
               FileErrorText(err));
      reason = because;
    }
  } else {
    FileId id;
    long long modified = 0;
    if (!StreamStat(lump, size, &modified)) *size = -1;
    // The WAD has changed since the command began (allowing for file
    // systems that keep times to 2 seconds); a file that has not is not it.
    // The WAD at its own name, which the new one will replace, counts as
    // the WAD being made too; a file of another length is not it. The
    // identity is asked for only then, as asking is slow on some platforms.
    int maybenew = modified >= started - 2;
    int maybeold = oldwadid && *size == oldwadsize;
    if (*size >= 0 && (maybenew || maybeold) && StreamFileId(lump, &id) &&
        ((maybenew && SameFileId(&id, wadid)) || (maybeold && SameFileId(&id, oldwadid)))) {
      fclose(lump);
      lump = 0;
      reason = "the WAD being made";
    } else {
      // Read in blocks of the copy's own, one read a block.
      setvbuf(lump, 0, _IONBF, 0);
    }
  }
  if (!lump && reason != because) snprintf(because, REASON_SIZE, "%s", reason);
  return lump;
}

void CreateMakeLists(MakeLists* lists) {
  lists->names = CreateStringList();
  lists->sizes = CreateStringList();
  lists->offsets = CreateStringList();
}

void DestroyMakeLists(MakeLists* lists) {
  DestroyStringList(lists->offsets);
  DestroyStringList(lists->sizes);
  DestroyStringList(lists->names);
  lists->names = lists->sizes = lists->offsets = 0;
}

// One making of a WAD: what it has open and made, so that every step can
// end the run with one line and MakeWadFile can release it all.
typedef struct MakeRun {
  const char* listpath;
  FILE* list;
  OutputFile out;      // the WAD under its temporary name until it is whole
  FILE* wad;           // the stream over it, for the lumps
  FILE* lump;
  std::vector<WadEntry> entries;  // the directory, in list order
  MakeLists lists;     // the working lists, filled as each lump is packed
  unsigned char* block;
  char* wadbuffer;     // the WAD stream's, when it can be had
  char dirpath[PATH_SIZE];
  char wadfilename[PATH_SIZE];
  FileId wadid;
  FileId oldwadid;
  int hasoldwad;
  long long oldwadsize;
  long long started;
  long long offset;     // where the next lump's data goes
  int linenumber;
  int skipped;          // a line with a name was left out
} MakeRun;

// Ends the run after a failed file call: takes errno first, then logs
// logline and explains "PATH: what (why)", what made from format.
static CommandResult FailOnFile(MakeRun* run, const char* logline, const char* path,
                                const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;
static CommandResult FailOnFile(MakeRun* run, const char* logline, const char* path,
                                const char* format, ...) {
  int err = errno;
  char what[REASON_SIZE];
  va_list args;
  va_start(args, format);
  vsnprintf(what, sizeof(what), format, args);
  va_end(args);
  (void)run;
  LogMessage(logline);
  ExplainPath(path, "%s (%s)", what, FileErrorText(err));
  return COMMAND_FAILED;
}

// Ends the run after the writing helper refused or failed: logs
// "Creation of ZARN WAD file failed!" and explains "PATH: what (why)".
static CommandResult FailOnOutput(MakeRun* run, const char* what) {
  LogMessage(kWadFailed);
  ExplainPath(run->wadfilename, "%s (%s)", what, OutputProblemText(&run->out));
  return COMMAND_FAILED;
}

// The list, the WAD's name beside it, and the WAD under its temporary name
// with its placeholder header. Whatever an interrupted make left under
// that name goes first.
static CommandResult StartWad(MakeRun* run) {
  PathParts parts;
  run->list = OpenStream(run->listpath, "r+b");
  if (!run->list) {
    return FailOnFile(run, "Opening of ZARN LIST file failed!", run->listpath,
                      "cannot be opened for reading and writing");
  }
  if (!SplitPath(run->listpath, &parts) ||
      snprintf(run->dirpath, sizeof(run->dirpath), "%s%s", parts.drive, parts.dir) >=
          (int)sizeof(run->dirpath) ||
      !MakeOutputPath(run->listpath, ".wad", 0, run->wadfilename, sizeof(run->wadfilename))) {
    LogMessage(kWadFailed);
    ExplainPath(run->listpath, "a part of its path is longer than 255 characters, or the WAD's "
                "path would be longer than %d", PATH_SIZE - 1);
    return COMMAND_FAILED;
  }
  if (SameFile(run->wadfilename, run->listpath)) {
    LogMessage(kWadFailed);
    ExplainPath(run->wadfilename, "the WAD would be the list itself; nothing was changed");
    return COMMAND_FAILED;
  }
  FileMark old;
  run->hasoldwad = PathFileMark(run->wadfilename, &old);
  run->oldwadid = old.id;
  run->oldwadsize = run->hasoldwad ? old.size : -1;
  if (!OutputOpen(&run->out, run->wadfilename, &run->listpath, 1) || !OutputHoldFinal(&run->out) ||
      !(run->wad = OutputStream(&run->out))) {
    OutputAbandon(&run->out);
    return FailOnOutput(run, "cannot be created");
  }
  StreamFileId(run->wad, &run->wadid);
  // Lumps of a few KiB each leave in large writes, not in a few small
  // ones a lump.
  if (run->wadbuffer) setvbuf(run->wad, run->wadbuffer, _IOFBF, WAD_BUFFER_SIZE);
  LogMessage("Creating WAD file");
  LogMessage("Writing IWAD header");
  unsigned char header[WAD_HEADER_SIZE];
  WadHeader info = {{'I', 'W', 'A', 'D'}, 0, 0};
  FormatWadHeader(&info, header);
  if (StreamWrite(header, WAD_HEADER_SIZE, run->wad) != WAD_HEADER_SIZE) {
    return FailOnFile(run, kWadFailed, run->wadfilename, "could not be written");
  }
  LogMessage("Writing ZLF files to IWAD");
  return COMMAND_DONE;
}

enum { LINE_PACKED = 1, LINE_ENDS_LIST = 0 };

// Packs the lump file of one list line behind the lumps before it. Gives
// LINE_PACKED, LINE_ENDS_LIST when the line ends the list (the list's end,
// an empty line, a file that cannot be opened), or COMMAND_FAILED's
// negative twin after a failure line.
// An empty line ends the list: silently when only empty lines follow it,
// as BreakWad writes the list's end, and said when a line with a name
// would be skipped.
static int EndAtEmptyLine(MakeRun* run) {
  int last = LastFilledLine(run->list, run->linenumber);
  if (last > 0) {
    char leftout[64];
    LogMessage("Empty line in wadlist, later lines skipped!");
    LeftOutText(run->linenumber + 1, last, leftout, sizeof(leftout));
    ExplainPath(run->listpath, "line %d is empty, which ends the list; %s", run->linenumber,
                leftout);
    run->skipped = 1;
  }
  return LINE_ENDS_LIST;
}

// The entry of the lump named name (its list line without the extension),
// of size bytes at the WAD's end. Kept: the working lists the command has
// always made; the directory is written from the typed entries. A list that
// cannot take the item would leave the lump out, so it fails the WAD like a
// failed write. Gives 1, or 0 after the failure.
static int HoldEntry(MakeRun* run, const char* name, long long size) {
  WadEntry entry;
  entry.filepos = (int32_t)run->offset;
  entry.size = (int32_t)size;
  entry.name = LumpNameFromText(name);
  char sizetext[NUMBER_SIZE];
  char offsettext[NUMBER_SIZE];
  snprintf(sizetext, sizeof(sizetext), "%lld", size);
  snprintf(offsettext, sizeof(offsettext), "%lld", run->offset);
  int held = StringListAdd(run->lists.names, name) && StringListAdd(run->lists.sizes, sizetext) &&
             StringListAdd(run->lists.offsets, offsettext);
  if (held) {
    try {
      run->entries.push_back(entry);
    } catch (...) {
      held = 0;
    }
  }
  if (!held) {
    LogMessage(kWadFailed);
    Explain("the working lists cannot hold list line %d", run->linenumber);
  }
  return held;
}

// The open lump's size bytes after the others'. Gives 1, or 0 with *failure
// set.
static int AppendLump(MakeRun* run, const char* lumppath, long long size, CommandResult* failure) {
  if (size == 0) return 1;
  int copied = CopyLumpBytes(run->lump, run->wad, size, run->block, LUMP_BLOCK_SIZE, 0);
  if (copied == COPY_SHORT_READ) {
    *failure = FailOnFile(run, kWadFailed, lumppath, "could not be read whole");
    return 0;
  }
  if (copied != COPY_DONE) {
    *failure = FailOnFile(run, kWadFailed, run->wadfilename, "could not be written");
    return 0;
  }
  return 1;
}

static int PackListLine(MakeRun* run, CommandResult* failure) {
  char line[LISTLINE_SIZE];
  char lumppath[PATH_SIZE];
  int got = ReadListLine(run->list, line, sizeof(line));
  if (got < 0) {
    *failure = FailOnFile(run, "Error in reading wadlist!", run->listpath, "line %d could not be read",
                          run->linenumber + 1);
    return -1;
  }
  if (got == 0) return LINE_ENDS_LIST;
  run->linenumber++;
  if (line[0] == '\0') return EndAtEmptyLine(run);
  size_t len = strlen(line);
  int pathfits = snprintf(lumppath, sizeof(lumppath), "%s%s", run->dirpath, line) <
                 (int)sizeof(lumppath);
  long long size = -1;
  char reason[REASON_SIZE];
  run->lump = OpenLumpFile(line, lumppath, pathfits, run->wadfilename, &run->wadid,
                           run->hasoldwad ? &run->oldwadid : 0, run->oldwadsize, run->started,
                           &size, reason);
  if (!run->lump) {
    LogSkippedLine(lumppath);
    ExplainSkippedLine(run->list, run->linenumber, line, reason);
    run->skipped = 1;
    return LINE_ENDS_LIST;
  }
  SetStatusText(lumppath);
  if (size < 0 || size > INT32_MAX - run->offset) {
    LogMessage(kWadFailed);
    ExplainPath(lumppath, size < 0 ? "its length cannot be told"
                                   : "the WAD would grow past the 2 GiB a WAD can address");
    *failure = COMMAND_FAILED;
    return -1;
  }
  line[len - LUMPEXT_CHARS] = '\0';
  if (!HoldEntry(run, line, size)) {
    *failure = COMMAND_FAILED;
    return -1;
  }
  if (!AppendLump(run, lumppath, size, failure)) return -1;
  run->offset += size;
  fclose(run->lump);
  run->lump = 0;
  return LINE_PACKED;
}

// The directory behind the last lump's data, then the real header, both
// through the file's handle, then the WAD moved onto its own name.
static CommandResult FinishWad(MakeRun* run) {
  long long infotableofs = ftell(run->wad);
  fclose(run->list);
  run->list = 0;
  // The lumps' bytes leave the stream's buffer here.
  if (infotableofs != run->offset || !OutputSeek(&run->out, infotableofs)) {
    return FailOnOutput(run, "could not be written");
  }
  LogMessage("Writing Lump infotable to IWAD");
  for (size_t i = 0; i < run->entries.size(); i++) {
    if (!WriteDirectoryEntry(run->out.fd, (int)i, run->entries)) {
      return FailOnFile(run, kWadFailed, run->wadfilename, "its directory could not be written");
    }
  }
  WadHeader info = {{'I', 'W', 'A', 'D'}, (int32_t)run->entries.size(), (int32_t)infotableofs};
  unsigned char header[WAD_HEADER_SIZE];
  FormatWadHeader(&info, header);
  if (LowSeek(run->out.fd, 0) != 0 || LowWrite(run->out.fd, header, WAD_HEADER_SIZE) != WAD_HEADER_SIZE) {
    return FailOnFile(run, kWadFailed, run->wadfilename, "its header could not be written");
  }
  run->wad = 0;  // closed by the commit
  if (!OutputCommit(&run->out)) return FailOnOutput(run, "could not be written");
  return COMMAND_DONE;
}

static CommandResult MakeSteps(MakeRun* run) {
  char logline[LOGLINE_SIZE];
  snprintf(logline, sizeof(logline), "Found '%s'", run->listpath);
  LogMessage(logline);
  CommandResult result = StartWad(run);
  if (result != COMMAND_DONE) return result;
  for (;;) {
    int packed = PackListLine(run, &result);
    if (packed < 0) return result;
    if (packed == LINE_ENDS_LIST) break;
  }
  result = FinishWad(run);
  if (result != COMMAND_DONE) return result;
  // The working lists go before the last line.
  DestroyMakeLists(&run->lists);
  LogMessage("Creation of IWAD done.");
  SetStatusText("");
  // Kept: the WAD of the lines before a skipped one is made, and the run
  // counts as failed, as its log says.
  return run->skipped ? COMMAND_FAILED : COMMAND_DONE;
}

// The make of listpath with the lists made for it, which go before its
// last line, or at its end after a failure.
CommandResult MakeWadWithLists(const char* listpath, const MakeLists* lists) {
  MakeRun run;
  run.listpath = listpath;
  run.list = run.wad = run.lump = 0;
  memset(&run.out, 0, sizeof(run.out));
  run.out.fd = -1;
  run.lists = *lists;
  run.block = (unsigned char*)calloc(1, LUMP_BLOCK_SIZE);
  run.wadbuffer = (char*)malloc(WAD_BUFFER_SIZE);
  run.dirpath[0] = run.wadfilename[0] = '\0';
  run.wadid.volume = run.wadid.index = 0;
  run.oldwadid = run.wadid;
  run.hasoldwad = 0;
  run.oldwadsize = -1;
  run.started = (long long)time(0);
  run.offset = WAD_HEADER_SIZE;
  run.linenumber = 0;
  run.skipped = 0;
  CommandResult result = COMMAND_FAILED;
  if (run.lists.names && run.lists.sizes && run.lists.offsets && run.block) result = MakeSteps(&run);
  if (run.lump) fclose(run.lump);
  if (run.list) fclose(run.list);
  // A WAD that was not made whole never takes the old one's place; the
  // stream over it goes with it.
  OutputAbandon(&run.out);
  free(run.wadbuffer);
  free(run.block);
  DestroyMakeLists(&run.lists);
  return result;
}

CommandResult MakeWadFile(const char* listpath) {
  MakeLists lists;
  CreateMakeLists(&lists);
  return MakeWadWithLists(listpath, &lists);
}
