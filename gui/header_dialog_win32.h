// header_dialog_win32.h: the sprite header dialog's procedure (template 135).
#ifndef ZARN_GUI_HEADER_DIALOG_WIN32_H
#define ZARN_GUI_HEADER_DIALOG_WIN32_H

#include <windows.h>

INT_PTR CALLBACK SpriteHeaderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#endif
