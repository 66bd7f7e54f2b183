// pending_commands_win32.cpp: TEMPORARY. Stand-ins for the WAD commands
// and the lump viewer's dialog procedure, so that
// zarntool.exe links while their real versions are being written. Delete
// this file when they land; nothing else refers to it.
#include <windows.h>

#include "app/commands.h"
#include "app/shell.h"
#include "viewer/viewer_win32.h"

void BreakWad(void) { LogMessage("Not available yet"); }
void MakeWad(void) { LogMessage("Not available yet"); }

INT_PTR CALLBACK LumpViewerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  (void)lParam;
  if (message == WM_INITDIALOG) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}
