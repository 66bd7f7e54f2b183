// console_probe.cpp: reads the console window of another program under
// Wine, as a person reads it, and types in it.
//   console_probe.exe PROGRAM.exe TEXT [KEYS]
// Finds the running PROGRAM.exe, attaches to its console, and waits until
// the console shows TEXT; then it types KEYS there (Enter when not given;
// a line end in KEYS is Enter) and prints what the console showed. Exit 0
// when TEXT was seen, 1 when the program ended or
// never showed it (each look is bounded, so a test never hangs on it).
#include <windows.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <string.h>

#include <string>

static DWORD FindProgram(const char* name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof(entry);
  DWORD found = 0;
  for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry)) {
    if (lstrcmpiA(entry.szExeFile, name) == 0) found = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  return found;
}

// The console's whole screen buffer as text, one line per row, blanks at
// the ends of rows taken off.
static std::string ScreenText(void) {
  HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                              OPEN_EXISTING, 0, 0);
  CONSOLE_SCREEN_BUFFER_INFO info;
  std::string text;
  if (screen == INVALID_HANDLE_VALUE) return text;
  if (GetConsoleScreenBufferInfo(screen, &info)) {
    std::string row((size_t)info.dwSize.X, ' ');
    for (SHORT y = 0; y < info.dwSize.Y; y++) {
      COORD at = {0, y};
      DWORD got = 0;
      if (!ReadConsoleOutputCharacterA(screen, &row[0], (DWORD)row.size(), at, &got)) break;
      std::string line = row.substr(0, got);
      line.erase(line.find_last_not_of(' ') + 1);
      text += line + "\n";
    }
  }
  CloseHandle(screen);
  text.erase(text.find_last_not_of('\n') + 1);
  return text;
}

// Types keys on the console, as on its keyboard; '\n' is Enter.
static void TypeKeys(const char* keys) {
  HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                             OPEN_EXISTING, 0, 0);
  for (const char* k = keys; *k; k++) {
    INPUT_RECORD press[2];
    memset(press, 0, sizeof(press));
    for (int i = 0; i < 2; i++) {
      KEY_EVENT_RECORD& key = press[i].Event.KeyEvent;
      press[i].EventType = KEY_EVENT;
      key.bKeyDown = i == 0;
      key.wRepeatCount = 1;
      key.wVirtualKeyCode = *k == '\n' ? VK_RETURN : (WORD)(VkKeyScanA(*k) & 0xFF);
      key.uChar.AsciiChar = *k == '\n' ? '\r' : *k;
    }
    DWORD written = 0;
    WriteConsoleInputA(input, press, 2, &written);
  }
  CloseHandle(input);
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: console_probe PROGRAM.exe TEXT [KEYS]\n");
    return 2;
  }
  // At most a minute for the program to start and show the text.
  DWORD pid = 0;
  for (int i = 0; i < 600 && !pid; i++) {
    pid = FindProgram(argv[1]);
    if (!pid) Sleep(100);
  }
  if (!pid) {
    fprintf(stderr, "console_probe: %s never ran\n", argv[1]);
    return 1;
  }
  // Attached once and for all: a program that comes and goes on a console
  // under Wine disturbs what the console's owner reads.
  FreeConsole();
  std::string text;
  int attached = 0;
  for (int i = 0; i < 600 && !attached; i++) {
    attached = AttachConsole(pid);
    if (!attached) Sleep(100);
  }
  for (int i = 0; attached && i < 600; i++) {
    text = ScreenText();
    if (text.find(argv[2]) != std::string::npos) {
      TypeKeys(argc > 3 ? argv[3] : "\n");
      printf("%s\n", text.c_str());
      return 0;
    }
    if (!FindProgram(argv[1])) break;
    Sleep(100);
  }
  fprintf(stderr, "console_probe: the console never showed \"%s\"; it showed:\n%s\n", argv[2], text.c_str());
  return 1;
}
