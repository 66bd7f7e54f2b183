// break_wad.cpp: "&Break ZARN wad" (command 136). Writes every lump of a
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

#include "app/commands.h"
#include "app/explain.h"
#include "app/fileio.h"
#include "app/paths.h"
#include "app/shell.h"
#include "app/text.h"
#include "wad/lump_copy.h"
#include "wad/lump_names.h"
#include "wad/wad_format.h"

enum { PATH_SIZE = 520, LOGLINE_SIZE = 512, NUMBER_SIZE = 24, LUMPNAME_QUOTED_SIZE = 40 };

static const char kListFailed[] = "Opening of ZARN LIST file failed!";
static const char kListWriteFailed[] = "Writing of ZARN LIST file failed!";
static const char kLumpFailed[] = "Opening of ZARN ZGF file failed!";
static const char kLumpWriteFailed[] = "Writing of ZARN ZGF file failed!";
static const char kDamaged[] = "ZARN WAD file is damaged!";

// Reads the header and checks it and every directory entry against the
// file's length, so that nothing is created for a WAD whose fields point
// outside it; gives 0 after logging that the WAD is damaged and why. A
// directory that fits holds at most a sixteenth of the file's bytes, so a
// huge numlumps cannot stall this pass.
static int ReadSoundWadHeader(FILE* wad, wadinfo* info) {
  unsigned char bytes[LUMPINFO_SIZE];
  long long filesize = StreamSize(wad);
  if (filesize < WADINFO_SIZE || fread(bytes, 1, WADINFO_SIZE, wad) != WADINFO_SIZE) {
    LogMessage(kDamaged);
    ExplainPath(SelectedFile, "%lld bytes, too short for a WAD header", filesize);
    return 0;
  }
  ParseWadInfo(bytes, info);
  if (!WadHeaderFits(info, filesize) || fseek(wad, info->infotableofs, SEEK_SET) != 0) {
    LogMessage(kDamaged);
    ExplainPath(SelectedFile, "the header's directory of %d entries at offset %d lies outside the file of %lld bytes",
                (int)info->numlumps, (int)info->infotableofs, filesize);
    return 0;
  }
  for (int32_t i = 0; i < info->numlumps; i++) {
    lumpinfo entry;
    char quoted[LUMPNAME_QUOTED_SIZE];
    if (fread(bytes, 1, LUMPINFO_SIZE, wad) != LUMPINFO_SIZE) {
      LogMessage(kDamaged);
      ExplainPath(SelectedFile, "the directory cannot be read whole");
      return 0;
    }
    ParseLumpInfo(bytes, &entry);
    if (!LumpFits(&entry, filesize)) {
      QuoteLumpName(entry.name, quoted, sizeof(quoted));
      LogMessage(kDamaged);
      ExplainPath(SelectedFile, "lump %d %s (offset %d, size %d) lies outside the file of %lld bytes",
                  (int)i, quoted, (int)entry.filepos, (int)entry.size, filesize);
      return 0;
    }
  }
  return 1;
}

// One line of the list: text and the CR LF that ends it on disk.
static int WriteListLine(FILE* list, const char* text) {
  size_t len = strlen(text);
  return StreamWrite(text, len, list) == len && StreamWrite("\r\n", 2, list) == 2;
}

// Directory pass: name, size and filepos of each entry into the lists. A
// directory that cannot be read whole, or held whole, is not broken up.
static int ReadDirectory(FILE* wad, const wadinfo* info, StringList* names, StringList* sizes,
                         StringList* offsets) {
  for (int32_t i = 0; i < info->numlumps; i++) {
    unsigned char bytes[LUMPINFO_SIZE];
    lumpinfo entry;
    char number[NUMBER_SIZE];
    if (fread(bytes, 1, LUMPINFO_SIZE, wad) != LUMPINFO_SIZE) return 0;
    ParseLumpInfo(bytes, &entry);
    if (!StringListAdd(names, entry.name)) return 0;
    snprintf(number, sizeof(number), "%d", (int)entry.size);
    if (!StringListAdd(sizes, number)) return 0;
    snprintf(number, sizeof(number), "%d", (int)entry.filepos);
    if (!StringListAdd(offsets, number)) return 0;
  }
  return 1;
}

// Why a lump has no file of its own, for the cause line: gives 0 and
// explains when it has none.
static int LumpFileNameFits(int index, const char* name, int occurrence, int extracted,
                            int pathfits) {
  char quoted[LUMPNAME_QUOTED_SIZE];
  QuoteLumpName(name, quoted, sizeof(quoted));
  if (occurrence > MAX_LUMP_OCCURRENCE) {
    Explain("lump %d %s is the %dth of its name, and a name has at most %d lump files; "
            "the break stopped there, %d files written",
            index, quoted, occurrence, MAX_LUMP_OCCURRENCE, extracted);
    return 0;
  }
  if (!IsPlainLumpName(name)) {
    const char* bad = name + strcspn(name, "\\/:<>\"|?*");
    for (const char* p = name; p < bad; p++) {
      if ((unsigned char)*p < 32) {
        bad = p;
        break;
      }
    }
    if (*bad && (unsigned char)*bad >= 32) {
      Explain("lump %d %s is not a plain file name (it holds %c); the break stopped there, "
              "%d files written", index, quoted, *bad, extracted);
    } else if (*bad) {
      Explain("lump %d %s is not a plain file name (it holds a control byte); the break "
              "stopped there, %d files written", index, quoted, extracted);
    } else {
      Explain("lump %d %s is a device name, not a file name; the break stopped there, "
              "%d files written", index, quoted, extracted);
    }
    return 0;
  }
  if (!pathfits) {
    Explain("lump %d %s: its file's path would be longer than %d characters; the break "
            "stopped there, %d files written", index, quoted, PATH_SIZE - 1, extracted);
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
static int IsNewLumpFile(WrittenFiles* written, const char* dirpath, StringList* names, int index,
                         const char* lumpfilename, int extracted, int* exists) {
  FileId id;
  *exists = PathFileId(lumpfilename, &id);
  if (!*exists) return 1;
  int holder = WrittenLumpOf(written, dirpath, &id);
  if (holder == -3) return 1;
  char name[LUMPNAME_SIZE + 1];
  char quoted[LUMPNAME_QUOTED_SIZE];
  char other[LUMPNAME_QUOTED_SIZE];
  StringListGet(names, index, name, sizeof(name));
  QuoteLumpName(name, quoted, sizeof(quoted));
  if (holder < 0) {
    ExplainPath(lumpfilename, "the file system takes lump %d %s for the %s; the break stopped "
                "there, %d files written", index, quoted,
                holder == -1 ? "list this break is writing" : "WAD being broken", extracted);
    return 0;
  }
  StringListGet(names, holder, name, sizeof(name));
  QuoteLumpName(name, other, sizeof(other));
  ExplainPath(lumpfilename, "already holds lump %d %s: the file system takes the name of lump "
              "%d %s for the same file; the break stopped there, %d files written",
              holder, other, index, quoted, extracted);
  return 0;
}

void BreakWad(void) {
  StringList* names = CreateStringList();
  StringList* sizes = CreateStringList();
  StringList* offsets = CreateStringList();
  StringList* usednames = CreateStringList();
  // Occurrences so far of each name, folded as the file system folds it:
  // the used-name list keeps the record, the map keeps the count fast for
  // large directories.
  std::map<std::string, int> occurrences;
  WrittenFiles written;
  written.known = 0;
  unsigned char* block = (unsigned char*)calloc(1, LUMP_BLOCK_SIZE);
  FILE* wad = 0;
  FILE* list = 0;
  FILE* lump = 0;
  char logline[LOGLINE_SIZE];
  char dirpath[PATH_SIZE];
  char listpath[PATH_SIZE];
  PathParts parts;
  wadinfo info;
  int extracted = 0;

  if (!names || !sizes || !offsets || !usednames || !block) goto done;
  if (!ChooseInputFile(2, "Open IWAD for breaking to ZLF files", "",
                       "All Files (*.*)#*.*#Zarn WAD Files (*.wad)#*.WAD")) {
    goto done;
  }
  snprintf(logline, sizeof(logline), "Splitting '%s'", SelectedFile);
  LogMessage(logline);

  wad = OpenStream(SelectedFile, "r+b");
  if (!wad) {
    int err = errno;
    LogMessage("Opening of ZARN WAD file failed!");
    ExplainPath(SelectedFile, "cannot be opened for reading and writing (%s)", FileErrorText(err));
    goto done;
  }
  RecordStream(&written, wad, -2);
  if (!ReadSoundWadHeader(wad, &info)) goto done;

  if (!SplitPath(SelectedFile, &parts) ||
      snprintf(dirpath, sizeof(dirpath), "%s%sWadRes\\", parts.drive, parts.dir) >=
      (int)sizeof(dirpath) ||
      !MakeOutputPath(".lst", "WadRes\\", listpath, sizeof(listpath))) {
    LogMessage(kListFailed);
    ExplainPath(SelectedFile, "a part of its path is longer than 255 characters, or the list's "
                "path would be longer than %d", PATH_SIZE - 1);
    goto done;
  }
  if (!MakeFolder(dirpath)) {
    int err = errno;
    if (!IsDirectory(dirpath)) {
      LogMessage(kListFailed);
      ExplainPath(dirpath, "the folder cannot be made (%s)", FileErrorText(err));
      goto done;
    }
  }
  DeletePath(listpath);
  list = OpenStream(listpath, "w+b");
  if (!list) {
    int err = errno;
    LogMessage(kListFailed);
    ExplainPath(listpath, "cannot be created (%s)", CreateErrorText(listpath, err));
    goto done;
  }
  RecordStream(&written, list, -1);

  // The header was read and checked above; the directory follows.
  if (fseek(wad, info.infotableofs, SEEK_SET) != 0) {
    LogMessage(kDamaged);
    ExplainPath(SelectedFile, "the directory cannot be reached");
    goto done;
  }
  LogMessage("Writing Zarn Lump Files ...");
  if (!ReadDirectory(wad, &info, names, sizes, offsets)) {
    LogMessage(kDamaged);
    ExplainPath(SelectedFile, "the directory cannot be read or held whole");
    goto done;
  }

  for (int i = 0; i < StringListCount(names); i++) {
    char name[LUMPNAME_SIZE + 1];
    char key[LUMPNAME_SIZE + 1];
    char ext[LUMPEXT_SIZE];
    char lumpfile[LUMPNAME_SIZE + LUMPEXT_SIZE];
    char lumpfilename[PATH_SIZE];
    long long size = 0, filepos = 0;

    StringListGet(names, i, name, sizeof(name));
    FoldLumpName(name, key, sizeof(key));
    int occurrence = ++occurrences[key];
    StringListAdd(usednames, name);
    LumpFileExtension(occurrence, ext, sizeof(ext));
    snprintf(lumpfile, sizeof(lumpfile), "%s%s", name, ext);
    if (!WriteListLine(list, lumpfile)) {
      int err = errno;
      LogMessage(kListWriteFailed);
      ExplainPath(listpath, "could not be written (%s)", FileErrorText(err));
      goto done;
    }
    int pathfits = snprintf(lumpfilename, sizeof(lumpfilename), "%s%s", dirpath, lumpfile) <
                   (int)sizeof(lumpfilename);
    // A zero-size entry's filepos is never used, wherever it points.
    if (!StringListNumber(sizes, i, &size) || !StringListNumber(offsets, i, &filepos) ||
        (size != 0 && fseek(wad, (long)filepos, SEEK_SET) != 0)) {
      LogMessage(kDamaged);
      ExplainPath(SelectedFile, "lump %d cannot be reached", i);
      goto done;
    }
    // A name that is not a plain file name is never handed to the file
    // system, not even to delete something; nor is a file that this break
    // wrote for an earlier lump.
    int exists = 0;
    if (!LumpFileNameFits(i, name, occurrence, extracted, pathfits) ||
        !IsNewLumpFile(&written, dirpath, names, i, lumpfilename, extracted, &exists)) {
      LogMessage(kLumpFailed);
      goto done;
    }
    // Also a link that leads nowhere goes, so the file is never created
    // where it points. Deleting only what is there keeps a first break
    // fast where a delete that finds nothing is slow (Wine).
    if (exists || IsLinkPath(lumpfilename)) DeletePath(lumpfilename);
    lump = OpenStream(lumpfilename, "w+b");
    if (!lump) {
      int err = errno;
      LogMessage(kLumpFailed);
      ExplainPath(lumpfilename, "cannot be created (%s); the break stopped there, %d files written",
                  CreateErrorText(lumpfilename, err), extracted);
      goto done;
    }
    written.lumpfiles.push_back(lumpfile);
    int copied = CopyLumpBytes(wad, lump, size, block, LUMP_BLOCK_SIZE);
    int err = errno;
    int closed = fclose(lump) == 0;
    if (!closed) err = errno;
    lump = 0;
    if (copied == COPY_SHORT_READ) {
      LogMessage(kDamaged);
      ExplainPath(SelectedFile, "lump %d cannot be read whole; the break stopped there, %d files written",
                  i, extracted);
      goto done;
    }
    if (copied != COPY_DONE || !closed) {
      LogMessage(kLumpWriteFailed);
      ExplainPath(lumpfilename, "could not be written whole (%s); the break stopped there, %d files written",
                  FileErrorText(err), extracted);
      goto done;
    }
    extracted++;
  }

  snprintf(logline, sizeof(logline), "%d files extracted", extracted);
  LogMessage(logline);
  {
    int lineadded = WriteListLine(list, "");
    int closed = fclose(list) == 0;
    int err = errno;
    list = 0;
    if (!lineadded || !closed) {
      LogMessage(kListWriteFailed);
      ExplainPath(listpath, "could not be written (%s)", FileErrorText(err));
    }
  }

done:
  if (lump) fclose(lump);
  if (list) fclose(list);
  if (wad) fclose(wad);
  free(block);
  DestroyStringList(usednames);
  DestroyStringList(offsets);
  DestroyStringList(sizes);
  DestroyStringList(names);
}
