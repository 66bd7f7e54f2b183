// pending_commands_win32.cpp: TEMPORARY. Stand-ins for the menu commands,
// the sprite header dialog and the lump viewer's dialog procedure, so that
// zarntool.exe links while their real versions are being written. Delete
// this file when they land; nothing else refers to it.
#include <windows.h>

#include "app/commands.h"
#include "app/shell.h"
#include "viewer/viewer_win32.h"

unsigned char* ZarnSpriteMemptr;
unsigned char* CurrentSprite;
int DialogCancelled;

void ConvertSpriteToPcx(void) { LogMessage("Not available yet"); }
void ConvertPcxToSprite(void) { LogMessage("Not available yet"); }

// No dialog yet: answer as a cancel would.
void SpriteHeaderDialog(void) { DialogCancelled = 1; }

INT_PTR CALLBACK LumpViewerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  (void)lParam;
  if (message == WM_INITDIALOG) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}
