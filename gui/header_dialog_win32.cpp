// header_dialog_win32.cpp: the sprite header dialog on Windows, the Win32
// side of SpriteHeaderDialog. The procedure only moves texts between the edit
// boxes and the header at CurrentSprite; printing and parsing are the
// portable header field code.
#include <windows.h>

#include "platform/shell.h"
#include "gui/shell_win32.h"
#include "gui/header_dialog_win32.h"
#include "platform/header_fields.h"
#include "resources/resource.h"

// The header the open dialog shows and edits, set before it opens; kept
// until the next opening sets it again.
static unsigned char* CurrentSprite = 0;
// 1 after Cancel, 0 after OK; the opening resets it from an earlier Cancel.
static int DialogCancelled = 0;

// Every control but the "{" label shows its text in the fixed font, labels
// first, then the edit boxes, then the buttons.
static void SetFixedFonts(HWND dialog) {
  WPARAM font = (WPARAM)GetStockObject(ANSI_FIXED_FONT);
  for (int id = IDC_LABEL_ORIGSIZE; id <= IDC_LABEL_PATCH_T; id++) {
    SendDlgItemMessageA(dialog, id, WM_SETFONT, font, FALSE);
  }
  for (int id = IDC_EDIT_ORIGSIZE; id <= IDC_EDIT_COLLUMNOFS; id++) {
    SendDlgItemMessageA(dialog, id, WM_SETFONT, font, FALSE);
  }
  SendDlgItemMessageA(dialog, IDOK, WM_SETFONT, font, FALSE);
  SendDlgItemMessageA(dialog, IDCANCEL, WM_SETFONT, font, FALSE);
}

static void OnInitDialog(HWND dialog) {
  DialogCancelled = 0;
  SetFixedFonts(dialog);
  char texts[HEADER_FIELD_COUNT][HEADER_TEXT_SIZE];
  FormatHeaderFields(CurrentSprite, texts);
  for (int i = 0; i < HEADER_FIELD_COUNT; i++) {
    SetDlgItemTextA(dialog, IDC_EDIT_ORIGSIZE + i, texts[i]);
  }
}

static void StoreEditBox(HWND dialog, int id, int at) {
  char text[HEADER_FIELD_MAX_CHARS + 1];
  text[0] = '\0';
  GetDlgItemTextA(dialog, id, text, (int)sizeof(text));
  StoreHeaderField(CurrentSprite, at, text);
}

static void OnOk(HWND dialog) {
  DialogCancelled = 0;
  StoreEditBox(dialog, IDC_EDIT_ORIGSIZE, ORIGSIZE_AT);
  StoreEditBox(dialog, IDC_EDIT_LEFTOFFSET, LEFTOFFSET_AT);
  StoreEditBox(dialog, IDC_EDIT_TOPOFFSET, TOPOFFSET_AT);
  EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK SpriteHeaderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(dialog);
      // The dialog manager focuses the first tab stop, the OK button.
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          OnOk(dialog);
          return TRUE;
        case IDCANCEL:
          // Cancel, Esc and the close box: the header stays as it was.
          DialogCancelled = 1;
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

namespace {
class Win32HeaderDialog : public SpriteHeaderDialog {
 public:
  int Confirm(unsigned char* header) override {
    CurrentSprite = header;
    DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_SPRITEHEADER), MainWindow,
                    SpriteHeaderDlgProc, 0);
    return DialogCancelled != 1;
  }
};
}  // namespace

SpriteHeaderDialog& ShellHeaderDialog(void) {
  static Win32HeaderDialog dialog;
  return dialog;
}
