// viewer_win32.h: the lump viewer's dialog procedure (dialog 138), run
// modally by the main window for command 141.
#ifndef ZARN_GUI_VIEWER_WIN32_H
#define ZARN_GUI_VIEWER_WIN32_H

#include <windows.h>

INT_PTR CALLBACK LumpViewerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#endif
