// break_wad.cpp: "&Break ZARN wad". Writes every lump of a
// chosen WAD into a file of its own in the WadRes folder beside it and a
// lump list naming those files in directory order, which MakeWad turns back
// into a WAD. The WAD is opened for update only so that a read-only one is
// refused; it is never written to.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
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
#include "formats/wad_directory.h"

enum { PATH_SIZE = 520, LOGLINE_SIZE = 512, NUMBER_SIZE = 24, LUMPNAME_QUOTED_SIZE = 40 };

static const char kListFailed[] = "Opening of ZARN LIST file failed!";
static const char kListWriteFailed[] = "Writing of ZARN LIST file failed!";
static const char kLumpFailed[] = "Opening of ZARN ZGF file failed!";
static const char kLumpWriteFailed[] = "Writing of ZARN ZGF file failed!";
static const char kDamaged[] = "ZARN WAD file is damaged!";

// One line of the list: text and the CR LF that ends it on disk.
static int WriteListLine(FILE* list, const char* text) {
  size_t len = strlen(text);
  return StreamWrite(text, len, list) == len && StreamWrite("\r\n", 2, list) == 2;
}

// The noun of the count of lump files written, agreeing with it.
static const char* FilesWord(int count) { return count == 1 ? "file" : "files"; }

// Why a lump has no file of its own, for the cause line: gives 0 and
// explains when it has none.
static int LumpFileNameFits(int index, const char* name, int occurrence, int extracted,
                            int pathfits) {
  char quoted[LUMPNAME_QUOTED_SIZE];
  QuoteLumpName(name, quoted, sizeof(quoted));
  if (occurrence > MAX_LUMP_OCCURRENCE) {
    Explain("lump %d %s is the %dth of its name, and a name has at most %d lump files; "
            "the break stopped there, %d %s written",
            index, quoted, occurrence, MAX_LUMP_OCCURRENCE, extracted, FilesWord(extracted));
    return 0;
  }
  if (!IsPlainLumpName(name)) {
    const char* bad = name;
    while (*bad && IsFileNameByte((unsigned char)*bad)) bad++;
    if (*bad && (unsigned char)*bad >= 32) {
      Explain("lump %d %s is not a plain file name (it holds %c); the break stopped there, "
              "%d %s written", index, quoted, *bad, extracted, FilesWord(extracted));
    } else if (*bad) {
      Explain("lump %d %s is not a plain file name (it holds a control byte); the break "
              "stopped there, %d %s written", index, quoted, extracted, FilesWord(extracted));
    } else {
      Explain("lump %d %s is a device name, not a file name; the break stopped there, "
              "%d %s written", index, quoted, extracted, FilesWord(extracted));
    }
    return 0;
  }
  if (!pathfits) {
    Explain("lump %d %s: its file's path would be longer than %d characters; the break "
            "stopped there, %d %s written", index, quoted, PATH_SIZE - 1, extracted,
            FilesWord(extracted));
    return 0;
  }
  return 1;
}

// Files that this break has written: the lump file names in the order
// written, and, by identity, those whose identity has been asked for so far
// with the lump each holds (-1 the list, -2 the WAD, which is never written
// but is no lump file's to replace either). A name that the file system
// takes for one of them names that same file, which is never replaced.
// Identities are asked for only when a lump file's name turns out to be
// taken already, as asking is slow on some platforms.
typedef std::map<std::pair<unsigned long long, unsigned long long>, int> FilesById;
typedef struct WrittenFiles {
  std::vector<std::string> lumpfiles;  // item i: the file of lump i
  size_t known;                        // lumpfiles[0 .. known-1] are in byid
  FilesById byid;
} WrittenFiles;

static void RecordStream(WrittenFiles* written, FILE* stream, int lump) {
  FileId id;
  if (StreamFileId(stream, &id)) written->byid[std::make_pair(id.volume, id.index)] = lump;
}

// The lump that the file with this identity holds, -1 the list, -2 the
// WAD; -3 when it is none of this break's files.
static int WrittenLumpOf(WrittenFiles* written, const char* dirpath, const FileId* id) {
  for (; written->known < written->lumpfiles.size(); written->known++) {
    std::string path = std::string(dirpath) + written->lumpfiles[written->known];
    FileId other;
    if (PathFileId(path.c_str(), &other)) {
      written->byid.insert(std::make_pair(std::make_pair(other.volume, other.index), (int)written->known));
    }
  }
  FilesById::const_iterator found = written->byid.find(std::make_pair(id->volume, id->index));
  return found == written->byid.end() ? -3 : found->second;
}

// Gives 1 when nothing this break wrote stands under lumpfilename; else
// explains which file it is and gives 0. exists receives 1 when a file
// stands there.
static int IsNewLumpFile(WrittenFiles* written, const char* dirpath,
                         const std::vector<WadEntry>& entries, int index,
                         const char* lumpfilename, int extracted, int* exists) {
  FileId id;
  *exists = PathFileId(lumpfilename, &id);
  if (!*exists) return 1;
  int holder = WrittenLumpOf(written, dirpath, &id);
  if (holder == -3) return 1;
  char name[LUMP_NAME_SIZE + 1];
  char quoted[LUMPNAME_QUOTED_SIZE];
  char other[LUMPNAME_QUOTED_SIZE];
  LumpNameText(&entries[(size_t)index].name, name);
  QuoteLumpName(name, quoted, sizeof(quoted));
  if (holder < 0) {
    ExplainPath(lumpfilename, "the file system takes lump %d %s for the %s; the break stopped "
                "there, %d %s written", index, quoted,
                holder == -1 ? "list this break is writing" : "WAD being broken", extracted,
                FilesWord(extracted));
    return 0;
  }
  LumpNameText(&entries[(size_t)holder].name, name);
  QuoteLumpName(name, other, sizeof(other));
  ExplainPath(lumpfilename, "already holds lump %d %s: the file system takes the name of lump "
              "%d %s for the same file; the break stopped there, %d %s written",
              holder, other, index, quoted, extracted, FilesWord(extracted));
  return 0;
}


// One break: what it has open and made, so that every step can end the run
// with one line and Finish can release it all.
typedef struct BreakRun {
  const char* wadpath;
  FILE* wad;
  OutputFile listout;  // the list under its temporary name until it is whole
  FILE* list;          // the stream over it
  FILE* lump;
  std::vector<WadEntry> entries;
  StringList* names;   // the working lists, filled from the typed entries
  StringList* sizes;
  StringList* offsets;
  StringList* usednames;
  // Occurrences so far of each name, folded as the file system folds it:
  // the used-name list keeps the record, the map keeps the count fast for
  // large directories.
  std::map<std::string, int> occurrences;
  WrittenFiles written;
  unsigned char* block;
  char dirpath[PATH_SIZE];
  char listpath[PATH_SIZE];
  int looping;           // lump files are being written: causes tell how many
  int extracted;
} BreakRun;

// The cause's tail of a lump file's failure once lump files are being
// written; the list's own failures have none.
static void StoppedTail(const BreakRun* run, const char* path, char* out, size_t outsize) {
  if (run->looping && path != run->listpath) {
    snprintf(out, outsize, "; the break stopped there, %d %s written", run->extracted,
             FilesWord(run->extracted));
  } else {
    out[0] = '\0';
  }
}

// Ends the run after a failed file call: takes errno first, then logs
// logline and explains "PATH: what (why)".
static CommandResult FailOnFile(BreakRun* run, const char* logline, const char* path,
                                const char* what) {
  int err = errno;
  char tail[80];
  StoppedTail(run, path, tail, sizeof(tail));
  LogMessage(logline);
  ExplainPath(path, "%s (%s)%s", what, FileErrorText(err), tail);
  return COMMAND_FAILED;
}

// The same for a file that could not be created, where a folder in the
// way is said to be one.
static CommandResult FailOnCreate(BreakRun* run, const char* logline, const char* path) {
  int err = errno;
  char tail[80];
  StoppedTail(run, path, tail, sizeof(tail));
  LogMessage(logline);
  ExplainPath(path, "cannot be created (%s)%s", CreateErrorText(path, err), tail);
  return COMMAND_FAILED;
}

static CommandResult FailDamaged(BreakRun* run, const char* cause) {
  LogMessage(kDamaged);
  ExplainPath(run->wadpath, "%s", cause);
  return COMMAND_FAILED;
}

// Reads the header and the whole directory and checks every entry against
// the file's length, so that nothing is created for a WAD whose fields
// point outside it.
static CommandResult ReadCheckedDirectory(BreakRun* run) {
  WadSource source = WadSourceFromStream(run->wad);
  WadDirectory dir;
  char cause[256];
  if (ReadWadHeader(&source, &dir) != WAD_SOUND || LoadWadEntries(&source, &dir, &run->entries) != WAD_SOUND) {
    WadProblemText(&dir, cause, sizeof(cause));
    return FailDamaged(run, cause);
  }
  for (size_t i = 0; i < run->entries.size(); i++) {
    if (CheckWadEntry(&dir, (int32_t)i, &run->entries[i]) != WAD_SOUND) {
      WadProblemText(&dir, cause, sizeof(cause));
      return FailDamaged(run, cause);
    }
  }
  return COMMAND_DONE;
}

// The WadRes folder, and the list under its temporary name (the writing
// helper clears what an interrupted break left there).
static CommandResult StartList(BreakRun* run) {
  PathParts parts;
  if (!SplitPath(run->wadpath, &parts) ||
      snprintf(run->dirpath, sizeof(run->dirpath), "%s%sWadRes\\", parts.drive, parts.dir) >=
          (int)sizeof(run->dirpath) ||
      !MakeOutputPath(run->wadpath, ".lst", "WadRes\\", run->listpath, sizeof(run->listpath))) {
    LogMessage(kListFailed);
    ExplainPath(run->wadpath, "a part of its path is longer than 255 characters, or the list's "
                "path would be longer than %d", PATH_SIZE - 1);
    return COMMAND_FAILED;
  }
  if (!IsDirectory(run->dirpath)) {
    if (!MakeFolder(run->dirpath)) return FailOnFile(run, kListFailed, run->dirpath, "the folder cannot be made");
    // The list is an output that a power cut after success leaves whole:
    // the new folder's name is flushed into the folder holding it, as the
    // writing helper flushes the list's name into this one.
    char made[sizeof(run->dirpath)];
    snprintf(made, sizeof(made), "%.*s", (int)strlen(run->dirpath) - 1, run->dirpath);
    FlushFolderOf(made);
  }
  if (!OutputOpen(&run->listout, run->listpath, 0, 0) || !OutputHoldFinal(&run->listout) ||
      !(run->list = OutputStream(&run->listout))) {
    OutputAbandon(&run->listout);
    LogMessage(kListFailed);
    ExplainPath(run->listpath, "cannot be created (%s)", OutputProblemText(&run->listout));
    return COMMAND_FAILED;
  }
  RecordStream(&run->written, run->list, -1);
  return COMMAND_DONE;
}

// Lump i's file made new (run->lump) at lumpfilename, lumpfile in WadRes:
// what stood there of an earlier break deleted first.
static CommandResult CreateLumpFile(BreakRun* run, int i, const char* name, int occurrence,
                                    const char* lumpfile, const char* lumpfilename, int pathfits) {
  // A name that is not a plain file name is never handed to the file
  // system, not even to delete something; nor is a file that this break
  // wrote for an earlier lump.
  int exists = 0;
  if (!LumpFileNameFits(i, name, occurrence, run->extracted, pathfits) ||
      !IsNewLumpFile(&run->written, run->dirpath, run->entries, i, lumpfilename, run->extracted,
                     &exists)) {
    LogMessage(kLumpFailed);
    return COMMAND_FAILED;
  }
  // Also a link that leads nowhere goes, so the file is never created
  // where it points. Deleting only what is there keeps a first break
  // fast where a delete that finds nothing is slow (Wine).
  if (exists || IsLinkPath(lumpfilename)) DeletePath(lumpfilename);
  run->lump = OpenStream(lumpfilename, "w+b");
  // A lump file that is the list under another name (a link to it, under
  // Wine) cannot be replaced while the list is held: the hold goes.
  if (!run->lump && OutputReleaseHold(&run->listout)) {
    DeletePath(lumpfilename);
    run->lump = OpenStream(lumpfilename, "w+b");
  }
  if (!run->lump) return FailOnCreate(run, kLumpFailed, lumpfilename);
  run->written.lumpfiles.push_back(lumpfile);
  return COMMAND_DONE;
}

// Lump i's bytes from the WAD, at the entry's offset, into its open file,
// which is closed.
static CommandResult CopyLumpIntoFile(BreakRun* run, int i, const char* lumpfilename) {
  const WadEntry* entry = &run->entries[(size_t)i];
  int copied = CopyLumpBytes(run->wad, run->lump, entry->size, run->block, LUMP_BLOCK_SIZE, 1);
  if (copied == COPY_SHORT_READ) {
    LogMessage(kDamaged);
    ExplainPath(run->wadpath, "lump %d cannot be read whole; the break stopped there, %d %s written",
                i, run->extracted, FilesWord(run->extracted));
    return COMMAND_FAILED;
  }
  if (copied != COPY_DONE) {
    return FailOnFile(run, kLumpWriteFailed, lumpfilename, "could not be written whole");
  }
  int closed = fclose(run->lump) == 0;
  run->lump = 0;
  if (!closed) return FailOnFile(run, kLumpWriteFailed, lumpfilename, "could not be written whole");
  run->extracted++;
  return COMMAND_DONE;
}

// Lump i into its file in WadRes, after its line in the list.
static CommandResult WriteLumpFile(BreakRun* run, int i) {
  const WadEntry* entry = &run->entries[(size_t)i];
  char name[LUMP_NAME_SIZE + 1];
  char key[LUMP_NAME_SIZE + 1];
  char ext[LUMPEXT_SIZE];
  char lumpfile[LUMP_NAME_SIZE + LUMPEXT_SIZE];
  char lumpfilename[PATH_SIZE];

  LumpNameText(&entry->name, name);
  FoldLumpName(name, key, sizeof(key));
  int occurrence = ++run->occurrences[key];
  StringListAdd(run->usednames, name);
  LumpFileExtension(occurrence, ext, sizeof(ext));
  snprintf(lumpfile, sizeof(lumpfile), "%s%s", name, ext);
  if (!WriteListLine(run->list, lumpfile)) {
    return FailOnFile(run, kListWriteFailed, run->listpath, "could not be written");
  }
  int pathfits = snprintf(lumpfilename, sizeof(lumpfilename), "%s%s", run->dirpath, lumpfile) <
                 (int)sizeof(lumpfilename);
  // A zero-size entry's filepos is never used, wherever it points.
  if (entry->size != 0 && fseek(run->wad, (long)entry->filepos, SEEK_SET) != 0) {
    LogMessage(kDamaged);
    ExplainPath(run->wadpath, "lump %d cannot be reached", i);
    return COMMAND_FAILED;
  }
  CommandResult created = CreateLumpFile(run, i, name, occurrence, lumpfile, lumpfilename, pathfits);
  if (created != COMMAND_DONE) return created;
  return CopyLumpIntoFile(run, i, lumpfilename);
}

// The list's final empty line, and the list moved into place.
static CommandResult FinishList(BreakRun* run) {
  if (!WriteListLine(run->list, "")) {
    return FailOnFile(run, kListWriteFailed, run->listpath, "could not be written");
  }
  run->list = 0;  // closed by the commit
  if (!OutputCommit(&run->listout)) {
    LogMessage(kListWriteFailed);
    ExplainPath(run->listpath, "could not be written (%s)", OutputProblemText(&run->listout));
    return COMMAND_FAILED;
  }
  return COMMAND_DONE;
}

static CommandResult BreakSteps(BreakRun* run) {
  char logline[LOGLINE_SIZE];
  snprintf(logline, sizeof(logline), "Splitting '%s'", run->wadpath);
  LogMessage(logline);
  run->wad = OpenStream(run->wadpath, "r+b");
  if (!run->wad) {
    return FailOnFile(run, "Opening of ZARN WAD file failed!", run->wadpath,
                      "cannot be opened for reading and writing");
  }
  RecordStream(&run->written, run->wad, -2);
  CommandResult result = ReadCheckedDirectory(run);
  if (result == COMMAND_DONE) result = StartList(run);
  if (result != COMMAND_DONE) return result;

  LogMessage("Writing Zarn Lump Files ...");
  // Kept: the working lists the command has always made, one item per
  // entry; every value is taken from the typed entries.
  for (size_t i = 0; i < run->entries.size(); i++) {
    char name[LUMP_NAME_SIZE + 1];
    char number[NUMBER_SIZE];
    LumpNameText(&run->entries[i].name, name);
    int added = StringListAdd(run->names, name);
    snprintf(number, sizeof(number), "%d", (int)run->entries[i].size);
    added = added && StringListAdd(run->sizes, number);
    snprintf(number, sizeof(number), "%d", (int)run->entries[i].filepos);
    if (!added || !StringListAdd(run->offsets, number)) {
      return FailDamaged(run, "the directory cannot be read or held whole");
    }
  }
  run->looping = 1;
  for (size_t i = 0; i < run->entries.size(); i++) {
    result = WriteLumpFile(run, (int)i);
    if (result != COMMAND_DONE) return result;
  }
  run->looping = 0;
  snprintf(logline, sizeof(logline), "%d files extracted", run->extracted);
  LogMessage(logline);
  return FinishList(run);
}

void CreateBreakLists(BreakLists* lists) {
  lists->names = CreateStringList();
  lists->sizes = CreateStringList();
  lists->offsets = CreateStringList();
  lists->usednames = CreateStringList();
}

void DestroyBreakLists(BreakLists* lists) {
  DestroyStringList(lists->usednames);
  DestroyStringList(lists->offsets);
  DestroyStringList(lists->sizes);
  DestroyStringList(lists->names);
}

CommandResult BreakWadWithLists(const char* wadpath, BreakLists* lists) {
  BreakRun run;
  run.wadpath = wadpath;
  run.wad = run.list = run.lump = 0;
  memset(&run.listout, 0, sizeof(run.listout));
  run.listout.fd = -1;
  run.names = lists->names;
  run.sizes = lists->sizes;
  run.offsets = lists->offsets;
  run.usednames = lists->usednames;
  run.written.known = 0;
  run.block = (unsigned char*)calloc(1, LUMP_BLOCK_SIZE);
  run.dirpath[0] = run.listpath[0] = '\0';
  run.looping = 0;
  run.extracted = 0;
  CommandResult result = COMMAND_FAILED;
  if (run.names && run.sizes && run.offsets && run.usednames && run.block) result = BreakSteps(&run);
  if (run.lump) fclose(run.lump);
  // A list that was not made whole never takes the old one's place; the
  // stream over it goes with it.
  OutputAbandon(&run.listout);
  if (run.wad) fclose(run.wad);
  free(run.block);
  DestroyBreakLists(lists);
  return result;
}

CommandResult BreakWadFile(const char* wadpath) {
  BreakLists lists;
  CreateBreakLists(&lists);
  return BreakWadWithLists(wadpath, &lists);
}
