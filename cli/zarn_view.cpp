// zarn_view.cpp: zarn list and zarn render, the lump viewer without its
// dialog. The directory is read and each lump decided and drawn by the
// viewer's own portable code (commands/lump_view.h); render keeps the screen
// pixels of the drawing surface's covered area as a 24-bit BMP or a PNG
// (lumps/rendered_picture.h).
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "base/bytes.h"
#include "platform/fileio.h"
#include "platform/output_file.h"
#include "platform/headless.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "lumps/lump_reason.h"
#include "lumps/rendered_picture.h"
#include "lumps/wad_entries.h"
#include "cli/zarn.h"
#include "formats/sprite.h"
#include "commands/lump_view.h"
#include "formats/wad_directory.h"

enum { ITEM_SIZE = 64 };

// The viewer's directory of one WAD: its typed entries and the open handle.
typedef struct WadView {
  int handle;
  std::vector<WadEntry> entries;
} WadView;

static void CloseWadView(WadView* view) {
  std::vector<WadEntry>().swap(view->entries);
  if (view->handle >= 0) LowClose(view->handle);
  view->handle = -1;
}

// A damaged WAD's cause, in the words every reader of a directory gives.
static void PrintDirectoryProblem(const char* wadpath, const WadDirectory* dir) {
  char shown[1040];
  char cause[256];
  DisplayPath(wadpath, shown, sizeof(shown));
  WadProblemText(dir, cause, sizeof(cause));
  PrintLine(stderr, "zarn: %s: %s", shown, cause);
}

// A file too short for a header is damaged here, as for every zarn
// command that reads a directory (the dialog lists it as empty).
static int TooShortForHeader(int handle, WadDirectory* dir) {
  WadSource source = WadSourceFromHandle(handle);
  return ReadWadHeader(&source, dir) == WAD_TOO_SHORT;
}

int OpenWadToRead(const char* wadpath) {
  HeadlessReset(0);
  HeadlessEchoLog(stderr);
  int handle = LowOpenRead(wadpath);
  if (handle < 0) PrintLine(stderr, "zarn: cannot open '%s': %s", wadpath, FileErrorText(errno));
  return handle;
}

// Opens the WAD for reading only (zarn never writes it, so a read-only WAD
// is listed too) and reads its directory. The viewer's log lines, such as
// "ZARN WAD file is damaged!", go to standard error, and a damaged WAD's
// cause follows in the words every reader of a directory gives. Gives 1,
// or 0 after a message with nothing left open.
static int OpenWadView(const char* wadpath, WadView* view) {
  view->handle = OpenWadToRead(wadpath);
  if (view->handle < 0) return 0;
  WadDirectory dir;
  if (TooShortForHeader(view->handle, &dir) || !ReadViewDirectory(view->handle, &dir, &view->entries)) {
    PrintDirectoryProblem(wadpath, &dir);
    CloseWadView(view);
    return 0;
  }
  return 1;
}

// The directory is walked, each line printed as its entry is read, so a
// WAD of any number of entries costs one block of them.
static int ListWad(const char* wadpath, int withheading) {
  int handle = OpenWadToRead(wadpath);
  if (handle < 0) return 0;
  WadDirectory dir;
  WadEntryWalk walk;
  int got = !TooShortForHeader(handle, &dir) && BeginViewDirectory(handle, &dir, &walk) ? 1 : -1;
  if (got > 0 && withheading) PrintLine(stdout, "WAD: %s", wadpath);
  WadEntry entry;
  while (got > 0 && (got = NextViewEntry(&walk, &dir, &entry)) > 0) {
    char name[ITEM_SIZE], shown[4 * ITEM_SIZE];
    LumpNameText(&entry.name, name);
    // The name's control bytes show as \xNN, as in every line zarn prints;
    // shown before the field is padded, so that the columns stay in line.
    ShowControlBytes(name, shown, (int)sizeof(shown));
    PrintLine(stdout, "%5d  %-8s  %10d  %10d", (int)WadEntryIndex(&walk), shown, (int)entry.size,
              (int)entry.filepos);
  }
  FlushStandardOutput();
  LowClose(handle);
  if (got < 0) {
    PrintDirectoryProblem(wadpath, &dir);
    return 0;
  }
  return 1;
}

// The entry LUMP names, in the one grammar of get, put and rm (an index,
// NAME, SECTION/NAME, NAME#K, a quoted name). Gives the index, or -1 after
// a message.
static int FindLump(const WadView* view, const char* lump, const char* wadpath) {
  int count = (int)view->entries.size();
  size_t len = strlen(lump);
  if (len > 0 && strspn(lump, "0123456789") == len) {
    long long index = -1;
    if (ParseDecimal(lump, &index) && index < count) return (int)index;
    std::string range = count ? " (0 to " + std::to_string(count - 1) + ")" : "";
    PrintLine(stderr, "zarn: '%s' has %s%s; there is no lump %s", wadpath,
              CountWords(count, "lump", "lumps").c_str(), range.c_str(), lump);
    return -1;
  }
  LumpAddress address;
  Problem problem;
  if (!ParseLumpAddress(lump, &address, &problem)) {
    PrintLine(stderr, "zarn: render: %s", ProblemText(problem).c_str());
    return -1;
  }
  WadLayout layout;
  LayOutSections(view->entries, &layout);
  int found = FindAddressed(view->entries, layout, address);
  if (found < 0) PrintLine(stderr, "zarn: '%s' has no lump named %s", wadpath, lump);
  return found;
}

// Why the viewer leaves the drawing surface empty, with the header values
// that decided it.
static void SayNotDrawn(const WadView* view, int index, int result) {
  const WadEntry* entry = &view->entries[(size_t)index];
  char name[ITEM_SIZE], size[ITEM_SIZE], filepos[ITEM_SIZE];
  LumpNameText(&entry->name, name);
  snprintf(size, sizeof(size), "%d", (int)entry->size);
  snprintf(filepos, sizeof(filepos), "%d", (int)entry->filepos);
  int width = 0, height = 0;
  ViewLump lump;
  memset(&lump, 0, sizeof(lump));
  // The header is all the reason needs, however large the lump.
  if (LoadListedLumpHead(view->handle, entry, &lump)) {
    width = SpriteWidth(lump.bytes, lump.length);
    height = SpriteHeight(lump.bytes, lump.length);
  }
  FreeViewLump(&lump);
  std::string why = NotDrawnReason(result, width, height, size, filepos);
  PrintLine(stderr, "zarn: lump %d (%s, %s %s) is not drawn: %s", index, name, size,
            entry->size == 1 ? "byte" : "bytes", why.c_str());
}

// A lump the viewer draws, in palette, to outpath.
static int RenderPicture(const char* wadpath, const char* outpath, int index,
                         const ViewPicture* picture, const unsigned char* palette) {
  Problem cause;
  RenderProblem problem = WriteRenderedPicture(wadpath, outpath, picture, palette, &cause);
  if (problem == RENDER_NO_MEMORY) {
    PrintLine(stderr, "zarn: not enough memory to render lump %d", index);
  } else if (problem == RENDER_CANNOT_WRITE) {
    std::string why = ProblemText(cause);
    PrintLine(stderr, "zarn: cannot write '%s'%s%s", outpath, why.empty() ? "" : ": ", why.c_str());
  }
  return problem == RENDER_DONE;
}

static int RenderLump(const char* wadpath, const char* lump, const char* outpath,
                      const unsigned char* palette) {
  WadView view;
  if (!OpenWadView(wadpath, &view)) return 0;
  int ok = 0;
  ViewPicture picture;
  memset(&picture, 0, sizeof(picture));
  int index = FindLump(&view, lump, wadpath);
  if (index >= 0) {
    if (DecideListedLump(view.handle, &view.entries[(size_t)index], &picture)) {
      ok = RenderPicture(wadpath, outpath, index, &picture, palette);
    } else {
      SayNotDrawn(&view, index, picture.result);
    }
  }
  FreeViewPicture(&picture);
  CloseWadView(&view);
  return ok;
}

CommandResult RunList(const CliOptions* options) {
  int failed = 0;
  for (int i = 0; i < options->filecount; i++) {
    const char* wadpath = options->files[i];
    if (!CheckInputFile(wadpath) || !ListWad(wadpath, options->filecount > 1)) failed = 1;
  }
  return failed ? COMMAND_FAILED : COMMAND_DONE;
}

CommandResult RunRender(const CliOptions* options) {
  char** files = options->files;
  unsigned char palette[768];
  if (!ChosenPalette(options, files[0], 0, palette) || !CheckInputFile(files[0])) {
    return COMMAND_FAILED;
  }
  return RenderLump(files[0], files[1], files[2], palette) ? COMMAND_DONE : COMMAND_FAILED;
}
