// driver.cpp: the Win32 side of the end-to-end driver (see driver.h).
// Every call that could block on the tool (a message sent to one of its
// windows while it is busy) goes through SendMessageTimeout, and every
// wait polls with a bound, so a stuck tool fails a scenario instead of
// hanging the run.
#include "tests/e2e/driver.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace e2e {

namespace {

// How long one message to the tool may take before the driver gives up on it.
const UINT kSendMs = 5000;
// Pause between two tries of a WaitFor condition, so a wait ends a little after its condition
// turns true, not at once.
const DWORD kPollMs = 15;
// StatusText gives this instead of "", so a failed read cannot pass for an empty status bar.
const char kNoStatusText[] = "(no status bar text could be read)";

// Both are set together by SetRunPaths. An empty scratch folder makes StartProgram leave the tool
// in this program's own current folder.
std::string g_toolpath;
std::string g_scratchdir;

// Sends and gives the result, or fallback when the tool did not answer in time.
LRESULT SendW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT fallback) {
  // The message's own answer lands here and may rightly be 0; the call's return value only tells
  // whether an answer came. Callers pick a fallback that the message would not give as a normal
  // answer where they must tell the two apart.
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendMs, &result)) {
    return fallback;
  }
  // The cast back to a signed type turns an all-ones answer into -1 again, which the LB_ERR and
  // CB_ERR tests rely on.
  return (LRESULT)result;
}

// Converts in two calls, one to measure and one to fill. The length is passed explicitly, so no
// terminator is counted into size. Comparisons in this driver are made on the resulting ANSI text.
std::string ToAnsi(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), (int)wide.size(), NULL, 0, NULL, NULL);
  if (size <= 0) return std::string();
  std::string text(size, '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), (int)wide.size(), &text[0], size, NULL, NULL);
  return text;
}

std::wstring ToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), (int)text.size(), NULL, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(size, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), (int)text.size(), &wide[0], size);
  return wide;
}

// The window's own text through WM_GETTEXT, answered by the control itself
// (edit boxes keep their text apart from the window name).
bool SentText(HWND window, std::string* text) {
  // The fallback of -1 marks a control that did not answer; a length of 0 is a real, empty text.
  LRESULT length = SendW(window, WM_GETTEXTLENGTH, 0, 0, -1);
  if (length < 0) return false;
  std::wstring wide(length + 1, L'\0');
  LRESULT got = SendW(window, WM_GETTEXT, length + 1, (LPARAM)&wide[0], -1);
  if (got < 0) return false;
  // The length may be more than the text that is then copied, or the text may change between the
  // two messages, so the smaller count wins: length 5 and got 3 leave 3 characters, without the
  // terminator.
  wide.resize(got < length ? got : length);
  *text = ToAnsi(wide);
  return true;
}

// A null class or title matches any window, while an empty title matches only a window without
// text. Classes compare without regard to case, titles must be equal in full.
bool Matches(HWND window, const char* cls, const char* title) {
  if (cls && lstrcmpiA(ClassOf(window).c_str(), cls) != 0) return false;
  if (title && WindowText(window) != title) return false;
  return true;
}

// Carried to the callback through its LPARAM. The strings are borrowed, which is enough because
// EnumWindows returns only after the last callback.
struct TopLevelSearch {
  DWORD pid;
  const char* cls;
  const char* title;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param) {
  TopLevelSearch* search = (TopLevelSearch*)param;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // The cheap tests come first, so titles are read only from visible windows of the wanted
  // process.
  if (pid == search->pid && IsWindowVisible(window) &&
      Matches(window, search->cls, search->title)) {
    search->found.push_back(window);
  }
  // TRUE keeps the enumeration going; FALSE would stop it at the first match.
  return TRUE;
}

struct ChildSearch {
  const char* cls;
  const char* title;
  std::vector<HWND> found;
};

// Takes hidden windows too, unlike CollectTopLevel; a caller that wants only visible children
// tests that itself, as Tool::Log does.
BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
  ChildSearch* search = (ChildSearch*)param;
  if (Matches(window, search->cls, search->title)) search->found.push_back(window);
  return TRUE;
}

INPUT KeyInput(WORD vk, bool up) {
  INPUT input;
  ZeroMemory(&input, sizeof(input));
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.wScan = (WORD)MapVirtualKeyA(vk, 0);  // MAPVK_VK_TO_VSC
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

// One SendInput call puts the whole row in the input stream together, so other input cannot fall
// between a modifier's press and its release. An empty vector has no first element to point at,
// hence the early return.
void Send(std::vector<INPUT>& inputs) {
  if (inputs.empty()) return;
  SendInput((UINT)inputs.size(), &inputs[0], sizeof(INPUT));
}

// The keys for typing ch: its virtual key with Shift, Ctrl or Alt as the
// layout needs them, wrapped around by outer (e.g. Alt) when given.
void AppendChar(std::vector<INPUT>* inputs, char ch) {
  // The low byte is the virtual key, the high byte the modifiers: 1 is Shift, 2 is Ctrl. On a US
  // layout 'A' gives 0x0141, which becomes Shift down, A down, A up, Shift up. A character without
  // a key gives -1 and adds nothing.
  SHORT scan = VkKeyScanA(ch);
  if (scan == -1) return;
  WORD vk = LOBYTE(scan);
  BYTE shifts = HIBYTE(scan);
  if (shifts & 1) inputs->push_back(KeyInput(VK_SHIFT, false));
  if (shifts & 2) inputs->push_back(KeyInput(VK_CONTROL, false));
  inputs->push_back(KeyInput(vk, false));
  inputs->push_back(KeyInput(vk, true));
  // Modifiers go up in the reverse order of going down, and after the key, so none stays pressed
  // for the next character.
  if (shifts & 2) inputs->push_back(KeyInput(VK_CONTROL, true));
  if (shifts & 1) inputs->push_back(KeyInput(VK_SHIFT, true));
}

// Finds the file name box of an open-file dialog: the explorer layout's
// ComboBoxEx32 (cmb13) or, on older layouts, its edit (edt1).
HWND FileNameBox(HWND dialog) {
  HWND box = GetDlgItem(dialog, 0x47c);
  if (!box) box = GetDlgItem(dialog, 0x480);
  return box;
}

// Every item of a list box or a combo box, with the wide messages given
// (LB_ERR and CB_ERR are the same value).
std::vector<std::string> ItemTexts(HWND control, UINT getcount, UINT getlength, UINT gettext) {
  std::vector<std::string> lines;
  // With no answer the count is -1, the loop does not run and the list comes back empty.
  LRESULT count = SendW(control, getcount, 0, 0, LB_ERR);
  for (LRESULT i = 0; i < count; i++) {
    LRESULT length = SendW(control, getlength, i, 0, LB_ERR);
    // An item that cannot be read ends the list there; the items before it are still returned.
    if (length == LB_ERR) break;
    std::wstring wide(length + 1, L'\0');
    LRESULT got = SendW(control, gettext, i, (LPARAM)&wide[0], LB_ERR);
    if (got == LB_ERR) break;
    wide.resize(got < length ? got : length);
    lines.push_back(ToAnsi(wide));
  }
  return lines;
}

}  // namespace

// Must run before Tool::Start and ScratchPath, which read these globals as they stand.
void SetRunPaths(const std::string& toolpath, const std::string& scratchdir) {
  g_toolpath = toolpath;
  g_scratchdir = scratchdir;
}

const std::string& ToolPath() { return g_toolpath; }
const std::string& ScratchDir() { return g_scratchdir; }

std::string ScratchPath(const std::string& name) { return g_scratchdir + "\\" + name; }

bool WaitFor(const std::function<bool()>& cond, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it is
  // 32 ms.
  while (GetTickCount() - start < timeout_ms) {
    if (cond()) return true;
    ::Sleep(kPollMs);
  }
  // One last try after the time is up catches a change during the final sleep, and gives a timeout
  // of 0 exactly one try. A condition may thus run many times and must bear being repeated.
  return cond();
}

std::string WindowText(HWND window) {
  // The window name as the system keeps it: answers even while the tool is
  // busy in a command. Controls that keep their own text: ControlText.
  int length = GetWindowTextLengthW(window);
  // One more character than the length, for the terminator that GetWindowTextW writes; resize then
  // drops it.
  std::wstring wide(length + 1, L'\0');
  int got = GetWindowTextW(window, &wide[0], length + 1);
  wide.resize(got > 0 ? got : 0);
  return ToAnsi(wide);
}

std::string ClassOf(HWND window) {
  char name[256] = "";
  GetClassNameA(window, name, sizeof(name));
  return name;
}

std::vector<HWND> TopLevelWindows(DWORD pid, const char* cls, const char* title) {
  TopLevelSearch search = {pid, cls, title, std::vector<HWND>()};
  EnumWindows(CollectTopLevel, (LPARAM)&search);
  return search.found;
}

// EnumChildWindows goes down through every level, so the result holds children of children as
// well. A caller that wants direct children must check GetParent.
std::vector<HWND> ChildWindows(HWND parent, const char* cls, const char* title) {
  ChildSearch search = {cls, title, std::vector<HWND>()};
  EnumChildWindows(parent, CollectChild, (LPARAM)&search);
  return search.found;
}

HWND FindChild(HWND parent, const char* cls, const char* title) {
  std::vector<HWND> found = ChildWindows(parent, cls, title);
  return found.empty() ? NULL : found[0];
}

RECT WindowRectOf(HWND window) {
  // The zeros stay when the call fails, for example because the window is already gone.
  RECT rect = {0, 0, 0, 0};
  GetWindowRect(window, &rect);
  return rect;
}

RECT ClientRectOf(HWND window) {
  RECT rect = {0, 0, 0, 0};
  GetClientRect(window, &rect);
  return rect;
}

POINT ClientToScreenPoint(HWND window, int x, int y) {
  POINT point = {x, y};
  ClientToScreen(window, &point);
  return point;
}

// A missing control, one that does not answer and one with no text all give "".
std::string ControlText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  std::string text;
  if (!control || !SentText(control, &text)) return std::string();
  return text;
}

bool SetControlText(HWND dialog, int id, const std::string& text) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return false;
  std::wstring wide = ToWide(text);
  // The system carries WM_SETTEXT's string across to the other process, so a pointer into this one
  // will do; StatusText has to work without that help.
  return SendW(control, WM_SETTEXT, 0, (LPARAM)wide.c_str(), 0) != 0;
}

// Posts the notification that a click would cause instead of sending it, so a handler that opens a
// modal dialog does not hold up the driver. True means only that the message was queued.
bool ClickButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button) != 0;
}

bool PostCommand(HWND window, WORD id) {
  return PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0) != 0;
}

// The same command as the window's close box; Kill posts WM_CLOSE directly instead.
bool PostClose(HWND window) { return PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0) != 0; }

bool WaitGone(HWND window, DWORD timeout_ms) {
  // A hidden window counts as gone, even if it has not been destroyed yet.
  return WaitFor([window] { return !IsWindow(window) || !IsWindowVisible(window); }, timeout_ms);
}

std::vector<std::string> ListBoxLines(HWND list) {
  return ItemTexts(list, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
}

int ListBoxCurSel(HWND list) { return (int)SendW(list, LB_GETCURSEL, 0, 0, LB_ERR); }

bool SelectListBoxItem(HWND list, int index) {
  // LB_SETCURSEL does not make the list box notify its parent, so the LBN_SELCHANGE that a user's
  // click would bring is posted below. An index of -1 clears the selection but answers LB_ERR, so
  // this returns false and posts nothing.
  if (SendW(list, LB_SETCURSEL, index, 0, LB_ERR) == LB_ERR) return false;
  int id = GetDlgCtrlID(list);
  return PostMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), (LPARAM)list) !=
         0;
}

std::vector<std::string> ComboBoxLines(HWND combo) {
  return ItemTexts(combo, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
}

int ComboBoxCurSel(HWND combo) { return (int)SendW(combo, CB_GETCURSEL, 0, 0, CB_ERR); }

// Windows may refuse the request or carry it out later, so it is repeated on each poll until the
// window is seen in front. Key presses go to whatever window has the focus, so call this before
// sending them.
bool MakeForeground(HWND window) {
  return WaitFor(
      [window] {
        if (GetForegroundWindow() == window) return true;
        SetForegroundWindow(window);
        return false;
      },
      2000);
}

// WM_NULL does nothing, so an answer shows just that the window's thread is handling messages
// again. Sent messages are served ahead of posted ones, so a command posted earlier may still be
// waiting.
bool WaitHandled(HWND window, DWORD timeout_ms) {
  DWORD_PTR answer = 0;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, timeout_ms, &answer) != 0;
}

HWND FocusOf(HWND window) {
  // GetFocus would see only the calling thread's own focus, so the state of the window's thread is
  // asked for. The call fails unless cbSize is set first.
  GUITHREADINFO info;
  ZeroMemory(&info, sizeof(info));
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, NULL), &info)) return NULL;
  return info.hwndFocus;
}

void PressKey(WORD vk) {
  std::vector<INPUT> inputs;
  inputs.push_back(KeyInput(vk, false));
  inputs.push_back(KeyInput(vk, true));
  Send(inputs);
}

// Alt is held around the whole character: 'f' gives Alt down, F down, F up, Alt up.
void PressAltChar(char ch) {
  std::vector<INPUT> inputs;
  inputs.push_back(KeyInput(VK_MENU, false));
  AppendChar(&inputs, ch);
  inputs.push_back(KeyInput(VK_MENU, true));
  Send(inputs);
}

void TypeText(const std::string& text) {
  std::vector<INPUT> inputs;
  for (size_t i = 0; i < text.size(); i++) AppendChar(&inputs, text[i]);
  Send(inputs);
}

void ClickAt(POINT screen) {
  // The button events below carry no position and act where the cursor is, so it has to be moved
  // first.
  SetCursorPos(screen.x, screen.y);
  std::vector<INPUT> inputs(2);
  ZeroMemory(&inputs[0], sizeof(INPUT) * 2);
  inputs[0].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1].type = INPUT_MOUSE;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  Send(inputs);
}

COLORREF ScreenPixel(POINT screen) {
  // The device context of the whole screen: the colour is what is really shown at that point,
  // whichever window lies on top.
  HDC dc = GetDC(NULL);
  COLORREF colour = GetPixel(dc, screen.x, screen.y);
  ReleaseDC(NULL, dc);
  return colour;
}

bool ChooseFileInDialog(HWND dialog, const std::string& path) {
  HWND box = NULL;
  if (!WaitFor([&] { return (box = FileNameBox(dialog)) != NULL; })) return false;
  // The dialog may still be filling its controls when it first shows: set the
  // name until it reads back, then press Open.
  std::wstring wide = ToWide(path);
  // Setting and reading back are one condition, so a name that the dialog overwrites while it
  // starts up is set again on the next poll.
  bool set = WaitFor([&] {
    SendW(box, WM_SETTEXT, 0, (LPARAM)wide.c_str(), 0);
    std::string now;
    return SentText(box, &now) && now == path;
  });
  if (!set) return false;
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDOK));
  // False if the dialog stays open, as it does when it does not accept the name.
  return WaitGone(dialog);
}

std::string ChosenFileType(HWND dialog) {
  HWND types = GetDlgItem(dialog, kFileTypeBox);
  std::vector<std::string> lines = ComboBoxLines(types);
  int chosen = ComboBoxCurSel(types);
  // Covers CB_ERR, which is -1, and a list that came back shorter than the selection because it
  // was read in a separate step.
  if (chosen < 0 || chosen >= (int)lines.size()) return std::string();
  return lines[chosen];
}

bool CancelDialog(HWND dialog) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               (LPARAM)GetDlgItem(dialog, IDCANCEL));
  return WaitGone(dialog);
}

std::string MessageBoxText(HWND box) {
  // The message box keeps its text in the static with id 0xffff; look for
  // the longest static text if a layout numbers it otherwise.
  std::string text = ControlText(box, 0xffff);
  if (!text.empty()) return text;
  std::vector<HWND> statics = ChildWindows(box, "Static", NULL);
  for (size_t i = 0; i < statics.size(); i++) {
    std::string candidate;
    // Only a strictly longer text replaces the one held, so of two equally long the first found
    // stays; a static that does not answer is passed over.
    if (SentText(statics[i], &candidate) && candidate.size() > text.size()) text = candidate;
  }
  return text;
}

bool AnswerMessageBox(HWND box, int button) {
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)GetDlgItem(box, button));
  return WaitGone(box);
}

bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  // An empty vector has no first byte to point at; the file is then created empty and counts as
  // written.
  bool ok = bytes.empty() || fwrite(&bytes[0], 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may reach the disk only in fclose, so its failure is a failed write too.
  if (fclose(file) != 0) ok = false;
  return ok;
}

bool WriteFileText(const std::string& path, const std::string& text) {
  return WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// A file that cannot be opened gives an empty vector, just as an empty file does; use FileExists
// to tell them apart.
std::vector<unsigned char> ReadFileBytes(const std::string& path) {
  std::vector<unsigned char> bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return bytes;
  unsigned char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  fclose(file);
  return bytes;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeFolder(const std::string& path) {
  // The result is ignored because the call also fails when the folder is already there. The
  // attributes decide: an existing folder is a success, a file of that name is not.
  CreateDirectoryA(path.c_str(), NULL);
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFileIfThere(const std::string& path) {
  // A failed delete still counts as success when nothing is at the path.
  return DeleteFileA(path.c_str()) || !FileExists(path);
}

bool RemoveTree(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFileA(path.c_str()) != 0;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      // Skipping these two keeps the recursion from going into the same folder again or up into
      // its parent. Results of inner removals are not needed here: whatever stays behind makes the
      // final RemoveDirectoryA fail.
      if (name != "." && name != "..") RemoveTree(path + "\\" + name);
    } while (FindNextFileA(search, &found));
    // The search handle keeps the folder open, so it must be closed before the folder can be
    // removed.
    FindClose(search);
  }
  return RemoveDirectoryA(path.c_str()) != 0;
}

// The Unix path of a Z: path, "" for any other.
static std::string UnixPath(const std::string& path) {
  // Only the drive is cut off and the slashes turned: Z:\tmp\a.txt becomes /tmp/a.txt. A bare "Z:"
  // is too short and gives "".
  if (path.size() < 3 || (path[0] != 'Z' && path[0] != 'z') || path[1] != ':') return "";
  std::string unixpath = path.substr(2);
  for (char& c : unixpath) {
    if (c == '\\') c = '/';
  }
  return unixpath;
}

bool MakeUnixLink(const std::string& target, const std::string& link) {
  std::string from = UnixPath(target), at = UnixPath(link);
  if (from.empty() || at.empty()) return false;
  // A dangling link is seen by no look: it is made to a file that is there
  // until the link is seen.
  bool dangling = !FileExists(target);
  if (dangling && !WriteFileText(target, "")) return false;
  std::string command = "Z:\\bin\\ln -s \"" + from + "\" \"" + at + "\"";
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process;
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  bool started = CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process);
  if (started) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // A Unix process started so cannot be waited on: the link is waited for.
  bool seen = started && WaitFor([&] { return FileExists(link); });
  // Removing the file again leaves the link pointing at nothing, the state the caller asked for.
  if (dangling) DeleteFileA(target.c_str());
  return seen;
}

// --- Tool ----------------------------------------------------------------------

Tool::Tool() : pid_(0), main_(NULL) { ZeroMemory(&process_, sizeof(process_)); }

// Ends a tool that a failed scenario left running. Kill needs the process handle, so the handles
// are closed after it.
Tool::~Tool() {
  if (process_.hProcess) {
    Kill();
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
}

bool Tool::Start(DWORD timeout_ms) { return StartProgram(g_toolpath, timeout_ms); }

bool Tool::StartProgram(const std::string& exe, DWORD timeout_ms) {
  // One object starts one program: process_ stays filled after the tool ends, so a second run
  // needs a new Tool.
  if (process_.hProcess) return false;
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  std::string commandline = "\"" + exe + "\"";
  const char* folder = g_scratchdir.empty() ? NULL : g_scratchdir.c_str();
  if (!CreateProcessA(exe.c_str(), &commandline[0], NULL, NULL, FALSE, 0, NULL, folder,
                      &startup, &process_)) {
    // A null hProcess is how the other methods know that nothing was started.
    ZeroMemory(&process_, sizeof(process_));
    return false;
  }
  pid_ = process_.dwProcessId;
  // The timeout applies to each of the three waits in turn, so 5000 can add up to about 15
  // seconds. After a failed wait the process is still running and is left to the destructor.
  main_ = WaitWindow("ZARNTOOL", NULL, timeout_ms);
  if (!main_) return false;
  // The first log lines come with the window; the loop is up once it idles.
  WaitForInputIdle(process_.hProcess, timeout_ms);
  return WaitLogLines(1, timeout_ms);
}

bool Tool::Running() const {
  // A process handle is signalled once the process ends, so a timeout on a wait of 0 ms means it
  // is still running.
  return process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

HWND Tool::Log() const {
  // The visible list box with id 0; the commands' hidden string lists are
  // list boxes under the main window too, but never shown.
  std::vector<HWND> lists = ChildWindows(main_, "ListBox", NULL);
  for (size_t i = 0; i < lists.size(); i++) {
    if (GetParent(lists[i]) == main_ && GetDlgCtrlID(lists[i]) == 0 &&
        IsWindowVisible(lists[i])) {
      return lists[i];
    }
  }
  return NULL;
}

HWND Tool::StatusBar() const { return FindChild(main_, STATUSCLASSNAMEA, NULL); }

void Tool::Command(WORD id) const { PostCommand(main_, id); }

std::vector<std::string> Tool::LogLines() const {
  HWND log = Log();
  return log ? ListBoxLines(log) : std::vector<std::string>();
}

// The log is looked up afresh on each poll and counts as empty while it does not exist yet.
bool Tool::WaitLogLines(size_t n, DWORD timeout_ms) const {
  return WaitFor([&] { return LogLines().size() >= n; }, timeout_ms);
}

bool Tool::WaitLogEndsWith(const std::vector<std::string>& tail, DWORD timeout_ms) const {
  return WaitFor(
      [&] {
        std::vector<std::string> lines = LogLines();
        // Without this test the subtraction below would reach before the first line. With 5 lines
        // and a tail of 2, the lines at index 3 and 4 are compared.
        if (lines.size() < tail.size()) return false;
        return std::equal(tail.begin(), tail.end(), lines.end() - tail.size());
      },
      timeout_ms);
}

std::string Tool::StatusText() const {
  // SB_GETTEXTW writes into a buffer in the tool's own address space, so
  // the buffer is made there and read back.
  HWND bar = StatusBar();
  if (!bar) return kNoStatusText;
  // The low word is the length, the high word holds drawing flags. A length of 10 makes a buffer
  // of 11 characters, 22 bytes, with the terminator.
  LRESULT length = LOWORD(SendW(bar, SB_GETTEXTLENGTHW, 0, 0, 0));
  SIZE_T bytes = (length + 1) * sizeof(WCHAR);
  void* remote = VirtualAllocEx(process_.hProcess, NULL, bytes, MEM_COMMIT, PAGE_READWRITE);
  if (!remote) return kNoStatusText;
  std::wstring wide(length + 1, L'\0');
  SIZE_T got = 0;
  LRESULT result = SendW(bar, SB_GETTEXTW, 0, (LPARAM)remote, -1);
  bool read = result != -1 && ReadProcessMemory(process_.hProcess, remote, &wide[0], bytes, &got);
  // Freed before the result is checked, so a failed read leaves no memory behind in the tool.
  // MEM_RELEASE requires a size of 0.
  VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
  if (!read) return kNoStatusText;
  wide.resize(wcsnlen(wide.c_str(), length));
  return ToAnsi(wide);
}

HWND Tool::WaitWindow(const char* cls, const char* title, DWORD timeout_ms) const {
  HWND found = NULL;
  WaitFor(
      [&] {
        std::vector<HWND> windows = TopLevelWindows(pid_, cls, title);
        found = windows.empty() ? NULL : windows[0];
        return found != NULL;
      },
      timeout_ms);
  return found;
}

HWND Tool::WaitDialog(const char* title, DWORD timeout_ms) const {
  // #32770 is the system's window class for dialogs, message boxes included.
  return WaitWindow("#32770", title, timeout_ms);
}

// Looks once and does not wait, so a dialog still on its way is not seen.
bool Tool::NoDialogs() const { return TopLevelWindows(pid_, "#32770", NULL).empty(); }

DWORD Tool::WaitExit(DWORD timeout_ms) {
  // STILL_ACTIVE stands for having no exit code, whether the tool never started or has not ended
  // in time.
  if (!process_.hProcess) return STILL_ACTIVE;
  if (WaitForSingleObject(process_.hProcess, timeout_ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

DWORD Tool::Close(DWORD timeout_ms) {
  // A tool that has already ended gives its exit code at once. One that does not end in time is
  // not killed here; the destructor does that.
  if (!Running()) return WaitExit(0);
  PostClose(main_);
  return WaitExit(timeout_ms);
}

void Tool::Kill() {
  if (!Running()) return;
  PostMessageA(main_, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process_.hProcess, 2000) == WAIT_OBJECT_0) return;
  TerminateProcess(process_.hProcess, 1);
  // TerminateProcess only starts the ending; the wait lets the process be gone before the caller
  // goes on.
  WaitForSingleObject(process_.hProcess, 5000);
}

// The holder lies next to this test program.
static std::string HolderPath() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(NULL, path, sizeof(path));
  std::string folder(path);
  size_t slash = folder.find_last_of("\\/");
  // Without a slash, npos + 1 wraps to 0 and the bare file name is left.
  return folder.substr(0, slash + 1) + "zarn_e2e_holder.exe";
}

HeldFile::HeldFile() : ready_(NULL), stop_(NULL) { ZeroMemory(&process_, sizeof(process_)); }

HeldFile::~HeldFile() { Release(); }

bool HeldFile::Hold(const std::string& path, Share share, DWORD timeout_ms) {
  if (process_.hProcess) return false;
  static LONG count = 0;
  char readyname[64], stopname[64];
  // Process id and counter together keep the event names apart between test programs and between
  // holds: the second hold in process 1234 uses zarn-e2e-held-1234-2-ready.
  LONG n = InterlockedIncrement(&count);
  snprintf(readyname, sizeof(readyname), "zarn-e2e-held-%lu-%ld-ready", GetCurrentProcessId(), n);
  snprintf(stopname, sizeof(stopname), "zarn-e2e-held-%lu-%ld-stop", GetCurrentProcessId(), n);
  // Both events are manual-reset and start unset, so once set they stay set, however late the
  // other side begins to wait.
  ready_ = CreateEventA(NULL, TRUE, FALSE, readyname);
  stop_ = CreateEventA(NULL, TRUE, FALSE, stopname);
  if (!ready_ || !stop_) return false;
  std::string exe = HolderPath();
  std::string commandline = "\"" + exe + "\" \"" + path + "\" " +
                            (share == kShareNone ? "none" : "nodelete") + " " + readyname + " " + stopname;
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  if (!CreateProcessA(exe.c_str(), &commandline[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                      &process_)) {
    ZeroMemory(&process_, sizeof(process_));
    return false;
  }
  // Held once the event is set; a holder that ends first could not open it.
  HANDLE either[2] = {ready_, process_.hProcess};
  // Index 0 is the ready event, and it wins if both are signalled. A holder that ended first or a
  // timeout gives false; the handles then wait for Release.
  return WaitForMultipleObjects(2, either, FALSE, timeout_ms) == WAIT_OBJECT_0;
}

// Can be called twice or after a Hold that failed halfway, since each handle is checked and then
// cleared. True means the holder ended by itself in time, or that there was none.
bool HeldFile::Release(DWORD timeout_ms) {
  bool ended = true;
  if (process_.hProcess) {
    SetEvent(stop_);
    ended = WaitForSingleObject(process_.hProcess, timeout_ms) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process_.hProcess, 1);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    ZeroMemory(&process_, sizeof(process_));
  }
  if (ready_) CloseHandle(ready_);
  if (stop_) CloseHandle(stop_);
  ready_ = stop_ = NULL;
  return ended;
}

}  // namespace e2e
