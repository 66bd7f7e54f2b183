// log_win32.cpp: the message log (the list box that fills the main window)
// and the status bar text.
#include <windows.h>
#include <commctrl.h>

#include "platform/shell.h"
#include "gui/shell_win32.h"

void LogMessage(const char* text) {
  // Whatever is last goes: the prompt line, as long as every line came
  // through here. A count below 1 (an error included) deletes nothing.
  LRESULT count = SendMessageA(LogList, LB_GETCOUNT, 0, 0);
  if (count > 0) SendMessageA(LogList, LB_DELETESTRING, (WPARAM)(count - 1), 0);
  SendMessageA(LogList, LB_ADDSTRING, 0, (LPARAM)text);
  SendMessageA(LogList, LB_ADDSTRING, 0, (LPARAM)">_");
  // Commands keep the thread until they end; paint now so progress shows.
  UpdateWindow(LogList);
}

void LogAppendRaw(const char* text) { SendMessageA(LogList, LB_ADDSTRING, 0, (LPARAM)text); }

void SetStatusText(const char* text) {
  if (!StatusBar) return;
  // The bar's first and only pane, drawn by the bar; it keeps its own copy
  // of the text.
  SendMessageA(StatusBar, SB_SETTEXTA, 0, (LPARAM)text);
}
