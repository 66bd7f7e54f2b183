// shell_win32.h: the program-wide handles of the Win32 shell, for the
// Win32 parts of the other subsystems (their dialogs and hidden controls).
// All are null until start-up sets them; none is ever released.
#ifndef ZARN_GUI_SHELL_WIN32_H
#define ZARN_GUI_SHELL_WIN32_H

#include <windows.h>

// The instance handle; set before the main window is created.
extern HINSTANCE AppInstance;
// The main window: owner of dialogs, parent of the hidden string lists. Still
// null while its WM_CREATE runs.
extern HWND MainWindow;
// The log list box (control id 0), owner of the overwrite question.
extern HWND LogList;
// The status bar (control id 12345); stays null when it could not be made.
extern HWND StatusBar;
// Strings 103 (title) and 109 (class name), loaded at start-up.
extern char WindowTitle[100];
extern char WindowClassName[100];

ATOM RegisterMainClass(HINSTANCE instance);
BOOL CreateMainWindow(HINSTANCE instance, int showcommand);
LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Main window pieces, created while WM_CREATE runs.
HWND CreateStatusBar(HWND parent);
HWND CreateLogList(HWND parent);
LRESULT LayoutMainWindow(HWND window, LPARAM lParam);

#endif
