// lump_view.h: the lump viewer's portable half: reading a WAD's directory
// into the working string lists, loading one lump through the WAD handle,
// deciding what DrawLump draws (a wall, a sprite, or nothing and why), and
// the screen-pixel geometry of the drawing.
//
// The Win32 dialog (viewer_win32.cpp) only moves data between its controls
// and these functions and sets the pixels that DrawViewPicture hands it. The
// command-line companion uses the same functions to list a WAD and to render
// a lump into an RGB image that holds, pixel for pixel, what the viewer puts
// on the screen:
//
//   ReadViewDirectory(fd, &dir, &entries)               the typed directory
//   (ReadWadDirectory also fills the working lists the dialog shows)
//   DecideListedLump(fd, &entries[i], &picture)         or, for a lump file
//     in memory: ViewLump lump = {bytes, length, length}; DecideLumpView(...)
//   ViewCoveredSize(&picture, &w, &h); RenderViewRgb(&picture, palette, rgb, w, h)
//   FreeViewPicture(&picture)
#ifndef ZARN_COMMANDS_LUMP_VIEW_H
#define ZARN_COMMANDS_LUMP_VIEW_H

#include <stddef.h>

#include <vector>

#include "platform/shell.h"
#include "formats/wad_directory.h"

// Where and how large the drawing is, in the drawing surface's client area:
// picture pixel (x, y) is a block of 4 x 4 screen pixels whose corner is at
// (VIEW_LEFT + 2x, VIEW_TOP + 2y); the limits are those of the sprite checks.
enum {
  VIEW_LEFT = 130,
  VIEW_TOP = 12,
  VIEW_BLOCK = 4,
  VIEW_GRID = 2,
  VIEW_MAX_WIDTH = 320,
  VIEW_MAX_HEIGHT = 200,
  // Zero bytes kept behind the bytes a file holds of a lump that runs past
  // its end (see LoadLumpForView).
  VIEW_ZERO_TAIL = 4096,
  // The bytes of a lump that decide whether it is drawn: the sprite header
  // and the widest offset table the checks let pass (see JudgeLumpView).
  VIEW_HEAD_BYTES = 10 + 2 * VIEW_MAX_WIDTH
};

// What DrawLump makes of a lump: the first two are drawn, the others say
// why nothing is.
enum ViewResult {
  VIEW_NOTHING = 0,        // no picture decided yet
  VIEW_WALL = 1,           // exactly 4096 bytes: 64 columns of 64 pixels
  VIEW_SPRITE = 2,         // passed every sprite check
  VIEW_EMPTY_LUMP = 3,     // size 0
  VIEW_BAD_ENTRY = 4,      // a negative size or filepos
  VIEW_TOO_WIDE = 5,       // check 1: width greater than 320
  VIEW_TOO_HIGH = 6,       // check 2: height greater than 200
  VIEW_TOO_NARROW = 7,     // check 3: width less than 1
  VIEW_COLUMN_OUTSIDE = 8, // check 4: a column offset not below width x height
                           // (every height below 1 ends here), or an offset
                           // table that runs past the lump
  VIEW_NO_MEMORY = 9       // the lump buffer or the picture could not be made
};

// One lump as the viewer reads it. Of a lump of `size` bytes the file may
// hold fewer; the rest counts as 0. `bytes` holds the first `length` bytes,
// zero-filled behind what was read; length is size whenever size is at most
// held + VIEW_ZERO_TAIL. Decoding a longer lump from these bytes gives the
// same picture as from all of its bytes, since a column can reach no further
// than one post of 255 pixels into the zeros and zeros paint nothing after.
typedef struct ViewLump {
  unsigned char* bytes;  // 0 when length is 0; owned, FreeViewLump
  size_t length;
  long long size;        // the size the directory gives
} ViewLump;

// The picture DrawLump draws: width x height colour indices row by row from
// the top (pixel (x, y) is byte y * width + x). Sprite pixels that no post
// covers hold index 0, which the palette shows as black.
typedef struct ViewPicture {
  int result;       // a ViewResult
  int width;
  int height;
  int columnorder;  // 1: drawn column by column (walls), 0: row by row
  unsigned char* pixels;  // 0 unless result is VIEW_WALL or VIEW_SPRITE
} ViewPicture;

// Reads the header and the typed directory of the WAD through wadhandle
// into dir and entries. Gives 1. A damaged WAD (negative numlumps or
// infotableofs, a directory past the end of the file; header bytes the file
// does not hold count as 0) is checked against the file's size before any
// entry is read: it logs "ZARN WAD file is damaged!", leaves entries empty,
// sets dir->problem for the cause and gives 0.
int ReadViewDirectory(int wadhandle, WadDirectory* dir, std::vector<WadEntry>* entries);

// The same reading, one entry at a time, for readers that keep no entry
// past the next: BeginViewDirectory reads and checks the header as
// ReadViewDirectory does (a damaged WAD logs the same line and gives 0) and
// starts walk (when not 0) at the first entry; NextViewEntry gives 1 with
// the next entry, 0 after the last, or -1 when the directory's bytes cannot
// be read, having logged the line and set dir->problem.
int BeginViewDirectory(int wadhandle, WadDirectory* dir, WadEntryWalk* walk);
int NextViewEntry(WadEntryWalk* walk, WadDirectory* dir, WadEntry* entry);

// ReadViewDirectory, then for each entry in directory order its name (the
// name field up to its first NUL) appended to namelist and its size and
// filepos as signed decimal text to sizelist and offsetlist: the working
// lists the dialog has always made. The values are read back from entries
// (a local copy when entries is 0), never from the lists' text.
int ReadWadDirectory(int wadhandle, StringList* sizelist, StringList* offsetlist,
                     StringList* namelist, std::vector<WadEntry>* entries = 0);

// Loads the lump of `size` bytes at `filepos` through wadhandle into lump.
// Never reads outside the file and never allocates more than the bytes the
// file holds there plus VIEW_ZERO_TAIL. Gives 1 (size 0 included, with no
// buffer), or 0 for a negative size or filepos, a handle whose size cannot be
// told, or no memory; lump is then empty.
int LoadLumpForView(int wadhandle, long long filepos, long long size, ViewLump* lump);
void FreeViewLump(ViewLump* lump);  // accepts an empty lump
// The first VIEW_HEAD_BYTES of the entry's lump (all of it when shorter),
// as LoadLumpForView loads them, with head->size the entry's size: what
// JudgeLumpView needs. Gives what LoadLumpForView gives.
int LoadListedLumpHead(int wadhandle, const WadEntry* entry, ViewLump* head);

// What DecideLumpView would give as out->result, without making the
// picture. It reads no byte past the first VIEW_HEAD_BYTES, so lump may hold
// only those of a longer lump (length VIEW_HEAD_BYTES, size the whole
// lump's): a lump judged VIEW_WALL or VIEW_SPRITE needs all of its bytes to
// be drawn, any other is decided by its head alone.
int JudgeLumpView(const ViewLump* lump);

// Decides what DrawLump draws of lump: a 4096-byte lump is a wall whatever
// its bytes; any other is a sprite when it passes the checks in their order.
// Gives 1 with out->pixels made (free it with FreeViewPicture), or 0 with
// out->result saying why nothing is drawn.
int DecideLumpView(const ViewLump* lump, ViewPicture* out);

// The whole decision of DrawLump for one directory entry: loads the lump
// its size and filepos give and decides it. Gives 1 when there is a
// picture to draw, else 0 with out->result set. Only the head of the lump
// is read when the head decides that nothing is drawn, so a huge lump that
// is no picture costs VIEW_HEAD_BYTES of memory.
int DecideListedLump(int wadhandle, const WadEntry* entry, ViewPicture* out);

void FreeViewPicture(ViewPicture* picture);  // accepts an empty picture

// Number of picture pixels drawn, and the n-th of them (0 first) in drawing
// order: a wall's pixels column by column, each column from the top (byte k
// of the wall is column k / 64, row k % 64); a sprite's row by row.
int ViewPixelCount(const ViewPicture* picture);
void ViewPixelAt(const ViewPicture* picture, int n, int* x, int* y);

// The screen pixels a picture covers from (VIEW_LEFT, VIEW_TOP): 2 x width + 2
// by 2 x height + 2 (a wall: 130 by 130); 0 by 0 when nothing is drawn.
void ViewCoveredSize(const ViewPicture* picture, int* width, int* height);

// The colour of index as the window system takes it: R | G << 8 | B << 16,
// the bytes of palette entry index as they stand.
unsigned long ViewColour(const unsigned char* palette, int index);

// Draws picture as the viewer does: for each picture pixel in drawing order
// its 4 x 4 block, row by row, one call of setpixel per screen pixel, at
// drawing-surface client coordinates. Later blocks overwrite the right and
// lower halves of earlier ones, so each pixel shows as a 2 x 2 square and the
// last column and row show 4 pixels wide and high. palette: 768 bytes.
typedef void (*ViewSetPixel)(void* context, int x, int y, unsigned long colour);
void DrawViewPicture(const ViewPicture* picture, const unsigned char* palette,
                     ViewSetPixel setpixel, void* context);

// Renders what DrawViewPicture puts on the screen into rgb: width x height
// pixels of 3 bytes (red, green, blue), row by row, its pixel (0, 0) being
// screen pixel (VIEW_LEFT, VIEW_TOP). Pixels outside the image are dropped;
// pixels the drawing does not reach are left as they are (there are none
// when the image is the covered size). Gives 1 when something was drawn, 0
// when the picture draws nothing or an argument is missing.
int RenderViewRgb(const ViewPicture* picture, const unsigned char* palette768, unsigned char* rgb,
                  int width, int height);

#endif
