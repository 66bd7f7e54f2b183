// viewer_win32.cpp: the lump viewer's dialog (template 138) and its painting.
// The dialog opens a WAD, lists its lumps in list box 1017 and, on every
// event of that list, draws the selected lump onto the tab control 1018 with
// one SetPixel per screen pixel. What to draw and where each pixel goes are
// decided by lump_view.cpp; this file only moves data between the controls
// and that code.
#include <windows.h>
#include <stdio.h>

#include <vector>

#include "platform/fileio.h"
#include "platform/shell.h"
#include "resources/resource.h"
#include "commands/lump_view.h"
#include "menu/menu_rows.h"
#include "gui/viewer_win32.h"

// The viewer's state, from the dialog's opening to its end. Each opening
// sets all of it afresh; nothing is carried to the next.
static FILE* WadStream;
static int WadHandle = -1;
static HWND DrawingSurface;
static HWND NameList;
static StringList* SizeList;
static StringList* OffsetList;
// The typed directory the hidden lists are filled from; drawing takes an
// entry's size and filepos from here.
static std::vector<WadEntry> Entries;

// Closes the WAD and destroys the hidden lists, whichever of them exist.
static void ReleaseViewer(void) {
  DestroyStringList(OffsetList);
  DestroyStringList(SizeList);
  OffsetList = 0;
  SizeList = 0;
  std::vector<WadEntry>().swap(Entries);
  if (WadStream) fclose(WadStream);
  WadStream = 0;
  WadHandle = -1;
}

// The names go through a working list of their own, then into list box
// 1017, so the directory is read by the one portable reader.
static int ListDirectory(void) {
  StringList* names = CreateStringList();
  if (!names) return 0;
  int read = ReadWadDirectory(WadHandle, SizeList, OffsetList, names, &Entries);
  char name[16];
  int count = StringListCount(names);
  for (int i = 0; i < count; i++) {
    StringListGet(names, i, name, (int)sizeof(name));
    SendMessageA(NameList, LB_ADDSTRING, 0, (LPARAM)name);
  }
  DestroyStringList(names);
  return read;
}

static BOOL OnInitDialog(HWND dialog) {
  DrawingSurface = GetDlgItem(dialog, IDC_VIEWER_SURFACE);
  NameList = GetDlgItem(dialog, IDC_VIEWER_LIST);
  WadStream = 0;
  WadHandle = -1;
  SizeList = 0;
  OffsetList = 0;
  SendMessageA(NameList, WM_SETFONT, (WPARAM)GetStockObject(ANSI_FIXED_FONT), FALSE);

  const char* wadpath = ChooseViewerWad();
  if (!wadpath) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  WadStream = OpenStream(wadpath, "r+b");
  if (!WadStream) {
    LogMessage("Opening of ZARN WAD file failed!");
    return FALSE;
  }
  WadHandle = _fileno(WadStream);
  SizeList = CreateStringList();
  OffsetList = CreateStringList();
  // A damaged WAD (logged by the reader) leaves the dialog as after a failed
  // open: empty, under its template caption, with nothing left to release.
  if (!SizeList || !OffsetList || !ListDirectory()) {
    ReleaseViewer();
    return FALSE;
  }
  SetWindowTextA(dialog, "Wad  SFX view");
  return TRUE;
}

static void SetSurfacePixel(void* context, int x, int y, unsigned long colour) {
  SetPixel((HDC)context, x, y, (COLORREF)colour);
}

// Draws directory entry index onto the drawing surface. The paint cycle
// erases the rectangle the list's command invalidated and marks it valid,
// so no later paint of it wipes the drawing; the drawing itself goes through
// a device context of the whole client area.
static void DrawLump(int index) {
  PAINTSTRUCT paint;
  BeginPaint(DrawingSurface, &paint);
  HDC dc = GetDC(DrawingSurface);
  const unsigned char* palette = GamePalette();
  ViewPicture picture;
  if (dc && palette && index >= 0 && (size_t)index < Entries.size() &&
      DecideListedLump(WadHandle, &Entries[(size_t)index], &picture)) {
    DrawViewPicture(&picture, palette, SetSurfacePixel, dc);
    FreeViewPicture(&picture);
  }
  if (dc) ReleaseDC(DrawingSurface, dc);
  EndPaint(DrawingSurface, &paint);
}

// Every notification of the list redraws: selection changes, double clicks,
// and the focus coming and going.
static BOOL OnListEvent(void) {
  LRESULT selection = SendMessageA(NameList, LB_GETCURSEL, 0, 0);
  if (selection == LB_ERR || !SizeList) return FALSE;
  RECT client;
  GetClientRect(DrawingSurface, &client);
  RECT erased = {VIEW_LEFT, VIEW_TOP, client.right - 2, client.bottom - 2};
  InvalidateRect(DrawingSurface, &erased, TRUE);
  DrawLump((int)selection);
  return TRUE;
}

INT_PTR CALLBACK LumpViewerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  if (message == WM_INITDIALOG) return OnInitDialog(dialog);
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
    case IDCANCEL:
      EndDialog(dialog, LOWORD(wParam));
      ReleaseViewer();
      return TRUE;
    case IDC_VIEWER_LIST:
      return OnListEvent();
    default:
      return FALSE;
  }
}
