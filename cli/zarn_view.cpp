// zarn_view.cpp: zarn list and zarn render, the lump viewer without its
// dialog. The directory is read and each lump decided and drawn by the
// viewer's own portable code (viewer/lump_view.h); render keeps the screen
// pixels of the drawing surface's covered area as a 24-bit BMP.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/bytes.h"
#include "app/fileio.h"
#include "app/headless.h"
#include "app/shell.h"
#include "app/text.h"
#include "archive/lump_reason.h"
#include "cli/zarn.h"
#include "picture/picture_file.h"
#include "picture/sprite.h"
#include "resources/resource.h"
#include "viewer/lump_view.h"

enum { BMP_FILE_HEADER = 14, BMP_INFO_HEADER = 40, ITEM_SIZE = 64 };

// The viewer's directory of one WAD: the three lists and the open handle.
typedef struct WadView {
  int handle;
  StringList* sizes;
  StringList* offsets;
  StringList* names;
} WadView;

static void CloseWadView(WadView* view) {
  DestroyStringList(view->names);
  DestroyStringList(view->offsets);
  DestroyStringList(view->sizes);
  if (view->handle >= 0) LowClose(view->handle);
  view->handle = -1;
  view->sizes = view->offsets = view->names = 0;
}

// Opens the WAD for reading only (zarn never writes it, so a read-only WAD
// is listed too) and reads its directory. The viewer's log lines, such as
// "ZARN WAD file is damaged!", go to standard error. Gives 1, or 0 after a
// message with nothing left open.
static int OpenWadView(const char* wadpath, WadView* view) {
  view->handle = -1;
  view->sizes = view->offsets = view->names = 0;
  HeadlessReset(0);
  HeadlessEchoLog(stderr);
  view->handle = LowOpenRead(wadpath);
  if (view->handle < 0) {
    fprintf(stderr, "zarn: cannot open '%s'\n", wadpath);
    return 0;
  }
  view->sizes = CreateStringList();
  view->offsets = CreateStringList();
  view->names = CreateStringList();
  if (!view->sizes || !view->offsets || !view->names ||
      !ReadWadDirectory(view->handle, view->sizes, view->offsets, view->names)) {
    fprintf(stderr, "zarn: cannot read the directory of '%s'\n", wadpath);
    CloseWadView(view);
    return 0;
  }
  return 1;
}

// A lump name as one field of a line: bytes that would break the line or
// move the cursor show as "?".
static void PrintableName(const char* name, char* out, size_t outsize) {
  size_t i = 0;
  for (; name[i] != '\0' && i + 1 < outsize; i++) {
    unsigned char c = (unsigned char)name[i];
    out[i] = (c < 32 || c == 127) ? '?' : (char)c;
  }
  out[i] = '\0';
}

int ListWad(const char* wadpath, int withheading) {
  WadView view;
  if (!OpenWadView(wadpath, &view)) return 0;
  if (withheading) printf("WAD: %s\n", wadpath);
  int count = StringListCount(view.names);
  for (int i = 0; i < count; i++) {
    char name[ITEM_SIZE], shown[ITEM_SIZE], size[ITEM_SIZE], filepos[ITEM_SIZE];
    StringListGet(view.names, i, name, sizeof(name));
    StringListGet(view.sizes, i, size, sizeof(size));
    StringListGet(view.offsets, i, filepos, sizeof(filepos));
    PrintableName(name, shown, sizeof(shown));
    printf("%5d  %-8s  %10s  %10s\n", i, shown, size, filepos);
  }
  fflush(stdout);
  CloseWadView(&view);
  return 1;
}

// LUMP as an index when it is all digits, else the first entry of that
// name, ASCII letter case ignored. Gives the index, or -1 after a message.
static int FindLump(const WadView* view, const char* lump, const char* wadpath) {
  int count = StringListCount(view->names);
  size_t len = strlen(lump);
  if (len > 0 && strspn(lump, "0123456789") == len) {
    long long index = -1;
    if (ParseDecimal(lump, &index) && index < count) return (int)index;
    fprintf(stderr, "zarn: '%s' has %d lumps (0 to %d); there is no lump %s\n", wadpath, count,
            count - 1, lump);
    return -1;
  }
  int found = StringListFindExact(view->names, -1, lump);
  if (found < 0) fprintf(stderr, "zarn: '%s' has no lump named %s\n", wadpath, lump);
  return found;
}

// Why the viewer leaves the drawing surface empty, with the header values
// that decided it.
static void SayNotDrawn(const WadView* view, int index, int result) {
  char name[ITEM_SIZE], size[ITEM_SIZE], filepos[ITEM_SIZE];
  StringListGet(view->names, index, name, sizeof(name));
  StringListGet(view->sizes, index, size, sizeof(size));
  StringListGet(view->offsets, index, filepos, sizeof(filepos));
  int width = 0, height = 0;
  long long sizevalue = 0, fileposvalue = 0;
  ViewLump lump;
  memset(&lump, 0, sizeof(lump));
  if (ParseDecimal(size, &sizevalue) && ParseDecimal(filepos, &fileposvalue) &&
      LoadLumpForView(view->handle, fileposvalue, sizevalue, &lump)) {
    width = SpriteWidth(lump.bytes, lump.length);
    height = SpriteHeight(lump.bytes, lump.length);
  }
  FreeViewLump(&lump);
  std::string why = NotDrawnReason(result, width, height, size, filepos);
  fprintf(stderr, "zarn: lump %d (%s, %s bytes) is not drawn: %s\n", index, name, size,
          why.c_str());
}

// A 24-bit BMP: rows from the bottom, blue-green-red, each row padded to a
// multiple of 4 bytes. rgb holds width x height red-green-blue triplets
// from the top row.
static int WriteBmp(const char* path, const unsigned char* rgb, int width, int height) {
  size_t rowsize = ((size_t)width * 3 + 3) / 4 * 4;
  size_t datasize = rowsize * (size_t)height;
  unsigned char header[BMP_FILE_HEADER + BMP_INFO_HEADER];
  memset(header, 0, sizeof(header));
  header[0] = 'B';
  header[1] = 'M';
  WriteLE32(header + 2, (unsigned long)(sizeof(header) + datasize));
  WriteLE32(header + 10, (unsigned long)sizeof(header));
  WriteLE32(header + 14, BMP_INFO_HEADER);
  WriteLE32(header + 18, (unsigned long)width);
  WriteLE32(header + 22, (unsigned long)height);
  WriteLE16(header + 26, 1);   // planes
  WriteLE16(header + 28, 24);  // bits per pixel
  WriteLE32(header + 34, (unsigned long)datasize);
  WriteLE32(header + 38, 2835);  // 72 dots per inch, as pixels per metre
  WriteLE32(header + 42, 2835);
  int ok = 0;
  unsigned char* row = (unsigned char*)calloc(rowsize, 1);
  FILE* out = row ? OpenStream(path, "w+b") : 0;
  if (!out) goto done;
  if (StreamWrite(header, sizeof(header), out) != sizeof(header)) goto done;
  for (int y = height - 1; y >= 0; y--) {
    const unsigned char* from = rgb + (size_t)y * (size_t)width * 3;
    for (int x = 0; x < width; x++) {
      row[3 * x] = from[3 * x + 2];
      row[3 * x + 1] = from[3 * x + 1];
      row[3 * x + 2] = from[3 * x];
    }
    if (StreamWrite(row, rowsize, out) != rowsize) goto done;
  }
  ok = 1;
done:
  if (out && fclose(out) != 0) ok = 0;
  free(row);
  return ok;
}

// The same pixels as an 8-bit RGB PNG.
static int WritePng(const char* path, const unsigned char* rgb, int width, int height) {
  std::vector<unsigned char> png;
  std::string error;
  if (!EncodePngRgb(width, height, rgb, &png, &error)) return 0;
  int ok = 0;
  FILE* out = OpenStream(path, "w+b");
  if (out) ok = StreamWrite(png.data(), png.size(), out) == png.size();
  if (out && fclose(out) != 0) ok = 0;
  return ok;
}

static int EndsWithPng(const char* path) {
  size_t n = strlen(path);
  if (n < 4) return 0;
  const char* ext = path + n - 4;
  return ext[0] == '.' && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 'n' && (ext[3] | 0x20) == 'g';
}

int RenderLump(const char* wadpath, const char* lump, const char* outpath) {
  WadView view;
  if (!OpenWadView(wadpath, &view)) return 0;
  int ok = 0;
  unsigned char* rgb = 0;
  const unsigned char* palette = 0;
  ViewPicture picture;
  memset(&picture, 0, sizeof(picture));
  int index = FindLump(&view, lump, wadpath);
  if (index < 0) goto done;
  if (!DecideListedLump(view.handle, view.sizes, view.offsets, index, &picture)) {
    SayNotDrawn(&view, index, picture.result);
    goto done;
  }
  int width, height;
  ViewCoveredSize(&picture, &width, &height);
  if (LoadResourceData("PAL", IDR_PALETTE, &palette) < 768) {
    fprintf(stderr, "zarn: the game palette is missing\n");
    goto done;
  }
  rgb = (unsigned char*)calloc((size_t)width * (size_t)height * 3, 1);
  if (!rgb || !RenderViewRgb(&picture, palette, rgb, width, height)) {
    fprintf(stderr, "zarn: not enough memory to render lump %d\n", index);
    goto done;
  }
  if (!(EndsWithPng(outpath) ? WritePng : WriteBmp)(outpath, rgb, width, height)) {
    fprintf(stderr, "zarn: cannot write '%s'\n", outpath);
    goto done;
  }
  ok = 1;
done:
  free(rgb);
  FreeViewPicture(&picture);
  CloseWadView(&view);
  return ok;
}
