// shell_win32.cpp: the Win32 side of the shell services the commands use:
// the open-file dialog, the overwrite question, the working string lists
// (list boxes that are never shown), the program's own resources and the
// code page's lead bytes.
#include <windows.h>
#include <commdlg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/fileio.h"
#include "platform/palette.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "gui/shell_win32.h"
#include "platform/text.h"
#include "resources/resource.h"

// Copies text into a zero-filled buffer of size bytes, cut to fit.
static void CopyBounded(char* buf, size_t size, const char* text) {
  memset(buf, 0, size);
  size_t len = strlen(text);
  if (len >= size) len = size - 1;
  memcpy(buf, text, len);
}

int RunOpenFileDialog(int filterindex, const char* title, const char* initialfile,
                      const char* filtertext, char chosen[CHOSEN_PATH_SIZE]) {
  char szFile[260];
  char szTitle[260];
  char szFilter[260];
  CopyBounded(szFile, sizeof(szFile), initialfile);
  CopyBounded(szTitle, sizeof(szTitle), title);
  ConvertFilter(filtertext, szFilter, (int)sizeof(szFilter));

  // The request in its 76-byte form (without the fields added after it),
  // which every version of the dialog accepts.
  OPENFILENAMEA request;
  ZeroMemory(&request, sizeof(request));
  request.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  request.hwndOwner = MainWindow;
  request.lpstrFilter = szFilter;
  request.nFilterIndex = (DWORD)filterindex;
  request.lpstrFile = szFile;
  request.nMaxFile = sizeof(szFile);
  request.lpstrFileTitle = NULL;
  request.nMaxFileTitle = 260;
  request.lpstrTitle = szTitle;
  request.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;

  // A cancel and a failure (a path too long for szFile included) look alike.
  if (!GetOpenFileNameA(&request)) {
    chosen[0] = '\0';
    return 0;
  }
  CopyBounded(chosen, CHOSEN_PATH_SIZE, szFile);
  return 1;
}

int ConfirmOverwrite(const char* path) {
  // Whatever stands there, a dangling link included, is asked about.
  if (!AnythingAtPath(path)) return 1;
  char question[600];
  snprintf(question, sizeof(question), "File '%s' allready exists, overwrite?      ", path);
  // Only a Yes replaces the file: a box that cannot be shown (0) is a No,
  // as nobody agreed to lose the file.
  int answer = MessageBoxA(LogList, question, "ZARN Converter info", MB_YESNO | MB_ICONEXCLAMATION);
  return answer == IDYES;
}

// A working string list is a list box that is never shown; the handle is the
// list itself, so making one allocates nothing of ours.
static HWND ListBox(StringList* list) { return (HWND)list; }

StringList* CreateStringList(void) {
  HWND box = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_BORDER, -6000, -6000, 700, 200,
                             MainWindow, NULL, AppInstance, NULL);
  return (StringList*)box;
}

void DestroyStringList(StringList* list) {
  if (list) DestroyWindow(ListBox(list));
}

int StringListAdd(StringList* list, const char* text) {
  LRESULT index = SendMessageA(ListBox(list), LB_ADDSTRING, 0, (LPARAM)text);
  return index >= 0;  // LB_ERR and LB_ERRSPACE are negative
}

int StringListCount(StringList* list) {
  LRESULT count = SendMessageA(ListBox(list), LB_GETCOUNT, 0, 0);
  return count < 0 ? 0 : (int)count;
}

int StringListGet(StringList* list, int index, char* buf, int bufsize) {
  if (bufsize <= 0) return 0;
  buf[0] = '\0';
  if (index < 0 || index >= StringListCount(list)) return 0;
  HWND box = ListBox(list);
  LRESULT len = SendMessageA(box, LB_GETTEXTLEN, (WPARAM)index, 0);
  if (len < 0) return 0;
  if (len < bufsize) {
    // LB_GETTEXT takes no size: only a buffer known to be long enough.
    if (SendMessageA(box, LB_GETTEXT, (WPARAM)index, (LPARAM)buf) < 0) buf[0] = '\0';
    return 1;
  }
  char* whole = (char*)calloc((size_t)len + 1, 1);
  if (!whole) return 0;
  int ok = SendMessageA(box, LB_GETTEXT, (WPARAM)index, (LPARAM)whole) >= 0;
  if (ok) {
    memcpy(buf, whole, (size_t)bufsize - 1);
    buf[bufsize - 1] = '\0';
  }
  free(whole);
  return ok;
}

int StringListFindExact(StringList* list, int after, const char* text) {
  int count = StringListCount(list);
  if (after < -1) after = -1;
  if (after >= count - 1) return -1;
  // Equal texts have equal lengths, so an item buffer of the text's own
  // length is enough to hold every candidate.
  size_t want = strlen(text);
  if (want == 0) {
    // The list box's search finds nothing for an empty text; look for an
    // empty item by its length.
    for (int i = after + 1; i < count; i++) {
      if (SendMessageA(ListBox(list), LB_GETTEXTLEN, (WPARAM)i, 0) == 0) return i;
    }
    return -1;
  }
  char* item = (char*)calloc(want + 1, 1);
  if (!item) return -1;
  // The list box's search ignores case by the code page's rules and wraps
  // around to the top; take only what ASCII case folding calls equal, and
  // stop once the search comes round again.
  HWND box = ListBox(list);
  int result = -1;
  int start = after;
  for (;;) {
    LRESULT found = SendMessageA(box, LB_FINDSTRINGEXACT, (WPARAM)start, (LPARAM)text);
    if (found < 0 || found <= start) break;
    LRESULT len = SendMessageA(box, LB_GETTEXTLEN, (WPARAM)found, 0);
    if (len == (LRESULT)want && SendMessageA(box, LB_GETTEXT, (WPARAM)found, (LPARAM)item) >= 0 &&
        AsciiEqualNoCase(item, text)) {
      result = (int)found;
      break;
    }
    start = (int)found;
  }
  free(item);
  return result;
}

// Resource data built into the program: gives the size and points data at
// the bytes, or gives 0 and leaves data unchanged when there is none.
static int LoadResourceData(const char* type, int id, const unsigned char** data) {
  HRSRC info = FindResourceA(AppInstance, MAKEINTRESOURCEA(id & 0xFFFF), type);
  if (!info) return 0;
  DWORD size = SizeofResource(AppInstance, info);
  HGLOBAL loaded = LoadResource(AppInstance, info);
  if (!loaded) return 0;
  // Resource bytes stay mapped with the module; nothing to release.
  const void* bytes = LockResource(loaded);
  if (!bytes) return 0;
  *data = (const unsigned char*)bytes;
  return (int)size;
}

const unsigned char* GamePalette(void) {
  const unsigned char* palette = 0;
  int size = LoadResourceData("PAL", IDR_PALETTE, &palette);
  return size >= GAME_PALETTE_SIZE ? palette : 0;
}

int IsLeadByte(unsigned char c) { return IsDBCSLeadByte(c) ? 1 : 0; }

void FoldNameCase(const char* text, char* out, int outsize) {
  if (outsize <= 0) return;
  size_t len = strlen(text);
  if (len >= (size_t)outsize) len = (size_t)outsize - 1;
  memcpy(out, text, len);
  out[len] = '\0';
  if (len > 0) CharUpperBuffA(out, (DWORD)len);
}

// The log shows the command's own lines; the window has nowhere else to say
// more.
void ExplainFailure(const char* text) { (void)text; }
void TellNotice(const char* text) { (void)text; }
