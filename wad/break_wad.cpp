// break_wad.cpp: "&Break ZARN wad" (command 136). Writes every lump of a
// chosen WAD into a file of its own in the WadRes folder beside it and a
// lump list naming those files in directory order, which MakeWad turns back
// into a WAD. The WAD is opened for update only so that a read-only one is
// refused; it is never written to.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

#include "app/commands.h"
#include "app/fileio.h"
#include "app/paths.h"
#include "app/shell.h"
#include "app/text.h"
#include "wad/lump_copy.h"
#include "wad/lump_names.h"
#include "wad/wad_format.h"

enum { PATH_SIZE = 520, LOGLINE_SIZE = 512, NUMBER_SIZE = 24 };

static const char kListFailed[] = "Opening of ZARN LIST file failed!";
static const char kListWriteFailed[] = "Writing of ZARN LIST file failed!";
static const char kLumpFailed[] = "Opening of ZARN ZGF file failed!";
static const char kLumpWriteFailed[] = "Writing of ZARN ZGF file failed!";
static const char kDamaged[] = "ZARN WAD file is damaged!";

// Reads the header and checks it and every directory entry against the
// file's length, so that nothing is created for a WAD whose fields point
// outside it. A directory that fits holds at most a sixteenth of the file's
// bytes, so a huge numlumps cannot stall this pass.
static int ReadSoundWadHeader(FILE* wad, wadinfo* info) {
  unsigned char bytes[LUMPINFO_SIZE];
  long long filesize = StreamSize(wad);
  if (filesize < WADINFO_SIZE || fread(bytes, 1, WADINFO_SIZE, wad) != WADINFO_SIZE) return 0;
  ParseWadInfo(bytes, info);
  if (!WadHeaderFits(info, filesize) || fseek(wad, info->infotableofs, SEEK_SET) != 0) return 0;
  for (int32_t i = 0; i < info->numlumps; i++) {
    lumpinfo entry;
    if (fread(bytes, 1, LUMPINFO_SIZE, wad) != LUMPINFO_SIZE) return 0;
    ParseLumpInfo(bytes, &entry);
    if (!LumpFits(&entry, filesize)) return 0;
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

void BreakWad(void) {
  StringList* names = CreateStringList();
  StringList* sizes = CreateStringList();
  StringList* offsets = CreateStringList();
  StringList* usednames = CreateStringList();
  // Occurrences so far of each name, letter case folded: the used-name list
  // keeps the record, the map keeps the count fast for large directories.
  std::map<std::string, int> occurrences;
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
    LogMessage("Opening of ZARN WAD file failed!");
    goto done;
  }
  if (!ReadSoundWadHeader(wad, &info)) {
    LogMessage(kDamaged);
    goto done;
  }

  if (!SplitPath(SelectedFile, &parts) ||
      snprintf(dirpath, sizeof(dirpath), "%s%sWadRes\\", parts.drive, parts.dir) >=
      (int)sizeof(dirpath)) {
    LogMessage(kListFailed);
    goto done;
  }
  MakeFolder(dirpath);
  if (!MakeOutputPath(".lst", "WadRes\\", listpath, sizeof(listpath))) {
    LogMessage(kListFailed);
    goto done;
  }
  DeletePath(listpath);
  list = OpenStream(listpath, "w+b");
  if (!list) {
    LogMessage(kListFailed);
    goto done;
  }

  // The header was read and checked above; the directory follows.
  if (fseek(wad, info.infotableofs, SEEK_SET) != 0) {
    LogMessage(kDamaged);
    goto done;
  }
  LogMessage("Writing Zarn Lump Files ...");
  if (!ReadDirectory(wad, &info, names, sizes, offsets)) {
    LogMessage(kDamaged);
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
    int creatable = LumpFileExtension(occurrence, ext, sizeof(ext)) && IsPlainLumpName(name);
    snprintf(lumpfile, sizeof(lumpfile), "%s%s", name, ext);
    if (!WriteListLine(list, lumpfile)) {
      LogMessage(kListWriteFailed);
      goto done;
    }
    if (snprintf(lumpfilename, sizeof(lumpfilename), "%s%s", dirpath, lumpfile) >=
        (int)sizeof(lumpfilename)) {
      creatable = 0;
    }
    // A zero-size entry's filepos is never used, wherever it points.
    if (!StringListNumber(sizes, i, &size) || !StringListNumber(offsets, i, &filepos) ||
        (size != 0 && fseek(wad, (long)filepos, SEEK_SET) != 0)) {
      LogMessage(kDamaged);
      goto done;
    }
    // A name that is not a plain file name is never handed to the file
    // system, not even to delete something.
    if (!creatable) {
      LogMessage(kLumpFailed);
      goto done;
    }
    DeletePath(lumpfilename);
    lump = OpenStream(lumpfilename, "w+b");
    if (!lump) {
      LogMessage(kLumpFailed);
      goto done;
    }
    int copied = CopyLumpBytes(wad, lump, size, block, LUMP_BLOCK_SIZE);
    int closed = fclose(lump) == 0;
    lump = 0;
    if (copied == COPY_SHORT_READ) {
      LogMessage(kDamaged);
      goto done;
    }
    if (copied != COPY_DONE || !closed) {
      LogMessage(kLumpWriteFailed);
      goto done;
    }
    extracted++;
  }

  snprintf(logline, sizeof(logline), "%d files extracted", extracted);
  LogMessage(logline);
  {
    int written = WriteListLine(list, "");
    int closed = fclose(list) == 0;
    list = 0;
    if (!written || !closed) LogMessage(kListWriteFailed);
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
