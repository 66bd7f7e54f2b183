// make_wad.cpp: "&Make ZARN wad" (command 137). Packs the lump files that a
// lump list names, in list order, into a new WAD beside the list: a
// placeholder header first, the lumps back to back from offset 12, the
// directory behind them, and the real header last, so a WAD whose making
// stopped part-way reads as holding no lumps.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "app/commands.h"
#include "app/explain.h"
#include "app/fileio.h"
#include "app/paths.h"
#include "app/shell.h"
#include "app/text.h"
#include "wad/lump_copy.h"
#include "wad/lump_names.h"
#include "wad/make_wad.h"
#include "wad/wad_format.h"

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

// Writes directory entry index from item index of the three lists with one
// 16-byte low-level write. A zero-size entry gets filepos 0 whatever offset
// it was given. Gives 1, or 0 when the write failed.
int WriteDirectoryEntry(int fd, int index, StringList* sizes, StringList* offsets,
                        StringList* names) {
  long long size = 0, filepos = 0;
  char name[LUMPNAME_SIZE + 1];
  unsigned char bytes[LUMPINFO_SIZE];
  char status[64];
  StringListNumber(sizes, index, &size);
  if (size != 0) StringListNumber(offsets, index, &filepos);
  StringListGet(names, index, name, sizeof(name));
  FormatLumpInfo((int32_t)filepos, (int32_t)size, name, bytes);
  int written = LowWrite(fd, bytes, LUMPINFO_SIZE) == LUMPINFO_SIZE;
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
// is packed. started is when the WAD was made; size receives the file's
// length (-1 when it cannot be had).
static FILE* OpenLumpFile(const char* line, const char* lumppath, int pathfits,
                          const FileId* wadid, long long started, long long* size,
                          char because[REASON_SIZE]) {
  size_t len = strlen(line);
  const char* reason = 0;
  FILE* lump = 0;
  if (!pathfits) {
    snprintf(because, REASON_SIZE, "whose path would be longer than %d characters", PATH_SIZE - 1);
    reason = because;
  } else if (len < LUMPEXT_CHARS) {
    reason = "too short to end with a four-character extension";
  } else if (len - LUMPEXT_CHARS > LUMPNAME_SIZE) {
    reason = "whose lump name would be longer than 8 characters";
  } else if (ListLineNamesDevice(line)) {
    reason = "a device, not a file";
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
    if (*size >= 0 && modified >= started - 2 && StreamFileId(lump, &id) && SameFileId(&id, wadid)) {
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

void MakeWad(void) {
  long long offset = WADINFO_SIZE;  // where the next lump's data goes
  StringList* names = CreateStringList();
  StringList* sizes = CreateStringList();
  StringList* offsets = CreateStringList();
  unsigned char* block = (unsigned char*)calloc(1, LUMP_BLOCK_SIZE);
  char* wadbuffer = (char*)malloc(WAD_BUFFER_SIZE);  // the WAD stream's, when it can be had
  FILE* list = 0;
  FILE* wad = 0;
  FILE* lump = 0;
  int fd = -1;
  int finished = 0;
  int linenumber = 0;
  char logline[LOGLINE_SIZE];
  char dirpath[PATH_SIZE];
  char wadfilename[PATH_SIZE];
  char line[LISTLINE_SIZE];
  PathParts parts;
  FileId wadid = {0, 0};
  long long started = (long long)time(0);
  wadinfo info = {{'I', 'W', 'A', 'D'}, 0, 0};
  unsigned char header[WADINFO_SIZE];
  long long infotableofs;

  if (!names || !sizes || !offsets || !block) goto done;
  if (!ChooseInputFile(2, "Open Wad List for making IWAD", "",
                       "All Files (*.*)#*.*#List Files (*.lst)#*.LST")) {
    goto done;
  }
  snprintf(logline, sizeof(logline), "Found '%s'", SelectedFile);
  LogMessage(logline);

  list = OpenStream(SelectedFile, "r+b");
  if (!list) {
    int err = errno;
    LogMessage("Opening of ZARN LIST file failed!");
    ExplainPath(SelectedFile, "cannot be opened for reading and writing (%s)", FileErrorText(err));
    goto done;
  }
  if (!SplitPath(SelectedFile, &parts) ||
      snprintf(dirpath, sizeof(dirpath), "%s%s", parts.drive, parts.dir) >= (int)sizeof(dirpath) ||
      !MakeOutputPath(".wad", 0, wadfilename, sizeof(wadfilename))) {
    LogMessage(kWadFailed);
    ExplainPath(SelectedFile, "a part of its path is longer than 255 characters, or the WAD's "
                "path would be longer than %d", PATH_SIZE - 1);
    goto done;
  }
  if (SameFile(wadfilename, SelectedFile)) {
    LogMessage(kWadFailed);
    ExplainPath(wadfilename, "the WAD would be the list itself; nothing was changed");
    goto done;
  }
  DeletePath(wadfilename);
  wad = OpenStream(wadfilename, "w+b");
  if (!wad) {
    int err = errno;
    LogMessage(kWadFailed);
    ExplainPath(wadfilename, "cannot be created (%s)", CreateErrorText(wadfilename, err));
    goto done;
  }
  StreamFileId(wad, &wadid);
  // Lumps of a few KiB each leave in large writes, not in a few small
  // ones a lump.
  if (wadbuffer) setvbuf(wad, wadbuffer, _IOFBF, WAD_BUFFER_SIZE);
  LogMessage("Creating WAD file");
  LogMessage("Writing IWAD header");
  FormatWadInfo(&info, header);
  if (StreamWrite(header, WADINFO_SIZE, wad) != WADINFO_SIZE) {
    int err = errno;
    LogMessage(kWadFailed);
    ExplainPath(wadfilename, "could not be written (%s)", FileErrorText(err));
    goto done;
  }
  LogMessage("Writing ZLF files to IWAD");

  for (;;) {
    char lumppath[PATH_SIZE];
    char number[NUMBER_SIZE];
    int got = ReadListLine(list, line, sizeof(line));
    if (got < 0) {
      int err = errno;
      LogMessage("Error in reading wadlist!");
      ExplainPath(SelectedFile, "line %d could not be read (%s)", linenumber + 1, FileErrorText(err));
      goto done;
    }
    if (got == 0) break;
    linenumber++;
    // An empty line ends the list: silently when only empty lines follow
    // it, as BreakWad writes the list's end, and said when a line with a
    // name would be skipped.
    if (line[0] == '\0') {
      int last = LastFilledLine(list, linenumber);
      if (last > 0) {
        char leftout[64];
        LogMessage("Empty line in wadlist, later lines skipped!");
        LeftOutText(linenumber + 1, last, leftout, sizeof(leftout));
        ExplainPath(SelectedFile, "line %d is empty, which ends the list; %s", linenumber, leftout);
      }
      break;
    }
    size_t len = strlen(line);
    int pathfits = snprintf(lumppath, sizeof(lumppath), "%s%s", dirpath, line) < (int)sizeof(lumppath);
    long long size = -1;
    char reason[REASON_SIZE];
    lump = OpenLumpFile(line, lumppath, pathfits, &wadid, started, &size, reason);
    if (!lump) {
      LogSkippedLine(lumppath);
      ExplainSkippedLine(list, linenumber, line, reason);
      break;
    }
    SetStatusText(lumppath);
    if (size < 0 || size > INT32_MAX - offset) {
      LogMessage(kWadFailed);
      ExplainPath(lumppath, size < 0 ? "its length cannot be told"
                                     : "the WAD would grow past the 2 GiB a WAD can address");
      goto done;
    }
    line[len - LUMPEXT_CHARS] = '\0';
    char sizetext[NUMBER_SIZE];
    snprintf(sizetext, sizeof(sizetext), "%lld", size);
    snprintf(number, sizeof(number), "%lld", offset);
    // A list that cannot take the item would leave the lump out of the
    // directory, so it fails the WAD like a failed write.
    if (!StringListAdd(names, line) || !StringListAdd(sizes, sizetext) ||
        !StringListAdd(offsets, number)) {
      LogMessage(kWadFailed);
      Explain("the working lists cannot hold list line %d", linenumber);
      goto done;
    }
    if (size != 0) {
      int copied = CopyLumpBytes(lump, wad, size, block, LUMP_BLOCK_SIZE);
      if (copied != COPY_DONE) {
        int err = errno;
        LogMessage(kWadFailed);
        if (copied == COPY_SHORT_READ) {
          ExplainPath(lumppath, "could not be read whole (%s)", FileErrorText(err));
        } else {
          ExplainPath(wadfilename, "could not be written (%s)", FileErrorText(err));
        }
        goto done;
      }
    }
    offset += size;
    fclose(lump);
    lump = 0;
  }

  infotableofs = ftell(wad);
  fclose(list);
  list = 0;
  {
    int closed = fclose(wad) == 0;
    int err = errno;
    wad = 0;
    if (!closed || infotableofs != offset) {
      LogMessage(kWadFailed);
      ExplainPath(wadfilename, "could not be written (%s)", FileErrorText(err));
      goto done;
    }
  }
  LogMessage("Writing Lump infotable to IWAD");

  // The entries go behind the last lump's data, where the directory begins.
  fd = LowOpenUpdate(wadfilename);
  if (fd < 0 || LowSeek(fd, infotableofs) != infotableofs) {
    int err = errno;
    LogMessage(kWadFailed);
    ExplainPath(wadfilename, "cannot be opened again for its directory (%s)", FileErrorText(err));
    goto done;
  }
  for (int i = 0; i < StringListCount(names); i++) {
    if (!WriteDirectoryEntry(fd, i, sizes, offsets, names)) {
      int err = errno;
      LogMessage(kWadFailed);
      ExplainPath(wadfilename, "its directory could not be written (%s)", FileErrorText(err));
      goto done;
    }
  }
  LowClose(fd);
  fd = LowOpenUpdate(wadfilename);
  info.numlumps = StringListCount(names);
  info.infotableofs = (int32_t)infotableofs;
  FormatWadInfo(&info, header);
  if (fd < 0 || LowSeek(fd, 0) != 0 || LowWrite(fd, header, WADINFO_SIZE) != WADINFO_SIZE) {
    int err = errno;
    LogMessage(kWadFailed);
    ExplainPath(wadfilename, "its header could not be written (%s)", FileErrorText(err));
    goto done;
  }
  {
    int closed = LowClose(fd) == 0;
    int err = errno;
    fd = -1;
    if (!closed) {
      LogMessage(kWadFailed);
      ExplainPath(wadfilename, "could not be written (%s)", FileErrorText(err));
      goto done;
    }
  }
  finished = 1;

done:
  if (fd >= 0) LowClose(fd);
  if (lump) fclose(lump);
  if (wad) fclose(wad);
  if (list) fclose(list);
  free(wadbuffer);
  free(block);
  DestroyStringList(offsets);
  DestroyStringList(sizes);
  DestroyStringList(names);
  if (finished) {
    LogMessage("Creation of IWAD done.");
    SetStatusText("");
  }
}
