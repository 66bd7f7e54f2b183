// mainwindow_win32.cpp: the program's entry point, its main window (menu,
// accelerators, status bar and the log list box that fills it), the
// dispatch of menu commands and the About box. ANSI calls throughout.
#include <windows.h>
#include <commctrl.h>

#include "commands/commands.h"
#include "menu/menu_rows.h"
#include "platform/shell.h"
#include "gui/shell_win32.h"
#include "resources/resource.h"
#include "gui/viewer_win32.h"

HINSTANCE AppInstance;
HWND MainWindow;
HWND LogList;
HWND StatusBar;
char WindowTitle[100];
char WindowClassName[100];

// The status bar's fixed height; the log takes the client area above it.
static const int kStatusBarHeight = 21;

static void RunAboutBox(void) {
  DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_ABOUTBOX), MainWindow, AboutDlgProc, 0);
}

static void RunLumpViewer(void) {
  DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_LUMPVIEWER), MainWindow, LumpViewerDlgProc,
                  0);
}

static CommandResult ExitProgram(void) {
  DestroyWindow(MainWindow);
  return COMMAND_DONE;
}

static CommandResult AboutItem(void) {
  RunAboutBox();
  return COMMAND_DONE;
}

static CommandResult ViewerItem(void) {
  RunLumpViewer();
  return COMMAND_DONE;
}

// Menu commands and what runs them; a command runs to completion here, and
// its result is not looked at: the log has told the user.
static const struct {
  WORD id;
  CommandResult (*run)(void);
} kCommandTable[] = {
    {IDM_ABOUT, AboutItem},
    {IDM_EXIT, ExitProgram},
    {IDM_SPRITE_TO_PCX, ConvertSpriteToPcx},
    {IDM_PCX_TO_SPRITE, ConvertPcxToSprite},
    {IDM_BREAK_WAD, BreakWad},
    {IDM_MAKE_WAD, MakeWad},
    {IDM_VIEW_WAD, ViewerItem},
};

ATOM RegisterMainClass(HINSTANCE instance) {
  WNDCLASSEXA wc;
  ZeroMemory(&wc, sizeof(wc));
  wc.cbSize = sizeof(WNDCLASSEXA);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWndProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_PROGRAM));
  wc.hCursor = LoadCursorA(NULL, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszMenuName = MAKEINTRESOURCEA(IDM_MAINMENU);
  wc.lpszClassName = WindowClassName;
  wc.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(IDI_SMALL));
  return RegisterClassExA(&wc);
}

BOOL CreateMainWindow(HINSTANCE instance, int showcommand) {
  AppInstance = instance;
  // WM_CREATE runs inside this call, before MainWindow is set.
  HWND window = CreateWindowExA(0, WindowClassName, WindowTitle, WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, 0, 640, 480, NULL, NULL, instance, NULL);
  if (!window) return FALSE;
  MainWindow = window;
  ShowWindow(window, showcommand);
  UpdateWindow(window);
  return TRUE;
}

HWND CreateStatusBar(HWND parent) {
  InitCommonControls();
  // Bottom-aligned: the bar keeps itself along the parent's lower edge.
  StatusBar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_BOTTOM, "", parent,
                                  IDC_STATUSBAR);
  if (!StatusBar) MessageBoxA(NULL, "Status Bar not created!", NULL, MB_OK);
  return StatusBar;
}

HWND CreateLogList(HWND parent) {
  // Control id 0, so the log's own notifications arrive as command 0 and go
  // to default processing.
  HWND list = CreateWindowExA(0, "LISTBOX", "",
                              WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                                  WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent,
                              (HMENU)0, AppInstance, NULL);
  SendMessageA(list, WM_SETFONT, (WPARAM)GetStockObject(ANSI_FIXED_FONT), FALSE);
  return list;
}

static LRESULT OnCreate(HWND window) {
  // The first sprite conversion must find no earlier buffer to release.
  ClearSpriteConversion();
  StatusBar = CreateStatusBar(window);
  LogList = CreateLogList(window);
  SetWindowPos(LogList, NULL, 0, 0, 632, 405, SWP_SHOWWINDOW | SWP_NOZORDER);
  LogMessage("Please select a task");
  return 0;
}

LRESULT LayoutMainWindow(HWND window, LPARAM lParam) {
  // A minimised window reports a zero size; keep the layout it had.
  if (lParam == 0) return 0;
  RECT client;
  if (LogList) {
    GetClientRect(window, &client);
    SetWindowPos(LogList, NULL, 0, 0, client.right - client.left,
                 client.bottom - client.top - kStatusBarHeight, SWP_NOZORDER);
  }
  if (StatusBar) {
    GetClientRect(window, &client);
    SetWindowPos(StatusBar, NULL, 0, 0, client.right - client.left, kStatusBarHeight,
                 SWP_NOZORDER);
  }
  return 0;
}

static LRESULT OnPaint(HWND window) {
  // The log and the status bar cover the client area; nothing of our own.
  PAINTSTRUCT ps;
  BeginPaint(window, &ps);
  EndPaint(window, &ps);
  return 0;
}

static LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  // The high word (menu or accelerator) makes no difference.
  WORD id = LOWORD(wParam);
  for (size_t i = 0; i < sizeof(kCommandTable) / sizeof(kCommandTable[0]); i++) {
    if (kCommandTable[i].id == id) {
      kCommandTable[i].run();
      return 0;
    }
  }
  return DefWindowProcA(window, WM_COMMAND, wParam, lParam);
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate(window);
    case WM_SIZE:
      return LayoutMainWindow(window, lParam);
    case WM_PAINT:
      return OnPaint(window);
    case WM_COMMAND:
      return OnCommand(window, wParam, lParam);
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// The control of a dialog with the given id. The About box's template keeps
// ids as 16-bit values, so its unnamed static text (-1) carries 0xFFFF and
// GetDlgItem(-1) need not find it; compare the low 16 bits instead.
static HWND FindControl(HWND dialog, int id) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (LOWORD(GetDlgCtrlID(child)) == LOWORD(id)) return child;
  }
  return NULL;
}

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (message) {
    case WM_INITDIALOG: {
      // The text lines and the button take the fixed font; the icon keeps none.
      static const int kTextControls[] = {IDC_ABOUT_PRODUCT, IDC_ABOUT_LINE2, -1, IDC_ABOUT_OK};
      HGDIOBJ font = GetStockObject(ANSI_FIXED_FONT);
      for (size_t i = 0; i < sizeof(kTextControls) / sizeof(kTextControls[0]); i++) {
        HWND control = FindControl(dialog, kTextControls[i]);
        if (control) SendMessageA(control, WM_SETFONT, (WPARAM)font, FALSE);
      }
      return TRUE;  // the focus goes to the first tab stop, OK
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_ABOUT_OK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandline, int showcommand) {
  (void)previous;
  (void)commandline;
  LoadStringA(instance, IDS_APP_TITLE, WindowTitle, sizeof(WindowTitle));
  LoadStringA(instance, IDS_CLASS_NAME, WindowClassName, sizeof(WindowClassName));
  // A failed registration shows as a failed creation next.
  RegisterMainClass(instance);
  if (!CreateMainWindow(instance, showcommand)) return 0;
  HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDA_ACCELERATORS));
  MSG msg;
  ZeroMemory(&msg, sizeof(msg));
  // GetMessage gives -1 on an error; stop then rather than spin.
  while (GetMessageA(&msg, NULL, 0, 0) > 0) {
    // Any command goes to the window the keystroke was addressed to.
    if (!TranslateAcceleratorA(msg.hwnd, accelerators, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return (int)msg.wParam;
}
