// probe_window.cpp: zarn_e2e_probe.exe, a small stand-in window for the
// driver's own checks (driver_e2e.cpp). It looks to the driver like the
// tool (class "ZARNTOOL", a visible log list box with id 0, a status bar)
// and opens the common dialogs on command, so the driver's helpers for the
// open-file dialog, message boxes, list boxes and the status bar are
// proven against the real Wine dialogs, apart from the tool's commands.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>

#include "tests/e2e/probe_window.h"

static HWND g_log;
static HWND g_status;

static void Log(const char* line) {
  SendMessageA(g_log, LB_ADDSTRING, 0, (LPARAM)line);
  UpdateWindow(g_log);
}

static void OpenFile(HWND owner) {
  char file[260] = "";
  char filter[] = "All Files (*.*)\0*.*\0Probe Files (*.prb)\0*.PRB\0";
  OPENFILENAMEA request;
  ZeroMemory(&request, sizeof(request));
  request.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  request.hwndOwner = owner;
  request.lpstrFilter = filter;
  request.nFilterIndex = 1;
  request.lpstrFile = file;
  request.nMaxFile = sizeof(file);
  request.nMaxFileTitle = 260;
  request.lpstrTitle = kProbeOpenTitle;
  request.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  char line[300];
  if (GetOpenFileNameA(&request)) {
    snprintf(line, sizeof(line), "chose %s", file);
  } else {
    snprintf(line, sizeof(line), "cancelled");
  }
  Log(line);
}

static void Ask(void) {
  int answer = MessageBoxA(g_log, kProbeQuestion, kProbeQuestionCaption,
                           MB_YESNO | MB_ICONEXCLAMATION);
  char line[40];
  snprintf(line, sizeof(line), "answer %d", answer);
  Log(line);
}

static LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      InitCommonControls();
      g_status = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | CCS_BOTTOM, "", window, 12345);
      g_log = CreateWindowExA(0, "LISTBOX", "",
                              WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 0,
                              400, 250, window, (HMENU)0, NULL, NULL);
      Log("probe ready");
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kProbeOpenFile:
          OpenFile(window);
          return 0;
        case kProbeAsk:
          Ask();
          return 0;
        case kProbeSetStatus:
          SendMessageA(g_status, SB_SETTEXTA, 0, (LPARAM)kProbeStatusText);
          Log("status set");
          return 0;
        case 0:
          if (HIWORD(wParam) == LBN_SELCHANGE) {
            char line[40];
            snprintf(line, sizeof(line), "selected %d", (int)SendMessageA(g_log, LB_GETCURSEL, 0, 0));
            Log(line);
          }
          return 0;
      }
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandline, int showcommand) {
  (void)previous;
  (void)commandline;
  WNDCLASSA wc;
  ZeroMemory(&wc, sizeof(wc));
  wc.lpfnWndProc = ProbeProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(NULL, MAKEINTRESOURCEA(32512));
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = "ZARNTOOL";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "ZARNTOOL", "e2e probe", WS_OVERLAPPEDWINDOW, 40, 40, 420,
                                320, NULL, NULL, instance, NULL);
  if (!window) return 1;
  ShowWindow(window, showcommand);
  UpdateWindow(window);
  MSG msg;
  while (GetMessageA(&msg, NULL, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return (int)msg.wParam;
}
