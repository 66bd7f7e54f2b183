// driver.h: drives the real zarntool.exe from outside, the way a person
// would, for the end-to-end scenarios (tests/e2e/*_e2e.cpp). The tool runs
// as its own process under Wine; everything here goes through Win32 calls
// that work across processes: window lookup, posted commands, real
// keystrokes (SendInput), WM_GETTEXT/WM_SETTEXT, the wide list-box reads,
// the status bar through a buffer inside the tool's process, screen pixels.
//
// Every wait is bounded (kWaitMs unless given) and reports failure instead
// of hanging. One Tool per scenario; its destructor ends a tool still running.
// The scratch folder (the tool's current folder, where its file dialog
// opens) is shared by the whole run: give each scenario's files own names.
//
// Writing a scenario: add tests/e2e/<name>_e2e.cpp (picked up by the build):
//
//   #include "resources/resource.h"
//   #include "tests/e2e/driver.h"
//   TEST(BreakWadE2e, WritesTheLumpList) {
//     std::string wad = e2e::ScratchPath("break1.wad");        // Z:\tmp\...
//     ASSERT_TRUE(e2e::WriteFileBytes(wad, MakeTestWad()));
//     e2e::Tool tool;
//     ASSERT_TRUE(tool.Start());                                // main window up
//     tool.Command(IDM_BREAK_WAD);                              // posted WM_COMMAND
//     HWND open = tool.WaitDialog("Open IWAD for breaking to ZLF files");
//     ASSERT_TRUE(open && e2e::ChooseFileInDialog(open, wad));  // closes it
//     ASSERT_TRUE(tool.WaitLogEndsWith({kLastLine, ">_"}));     // bounded wait
//     EXPECT_EQ(e2e::ReadFileBytes(e2e::ScratchPath("WadRes\\break1.lst")), ...);
//     EXPECT_EQ(tool.Close(), 0u);                               // exit code
//   }
//
// Paths given to and returned by the driver are Windows paths (Z:\... maps
// to the Unix root under Wine). Texts are in the ANSI code page (1252 in
// the runs of run-e2e.sh). The line "wine: Read access denied for device
// L"\\??\\Z:\\"" in a run's output comes from the open-file dialog looking
// at the drive and is harmless.
//
// Running a part of the scenarios:
//   tests/e2e/run-e2e.sh build/win32/zarn_e2e.exe build/win32/zarntool.exe
//       --gtest_filter='ShellE2e.*'          (one command line)
#ifndef ZARN_TESTS_E2E_DRIVER_H
#define ZARN_TESTS_E2E_DRIVER_H

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

// The default bound of every wait, in milliseconds.
const DWORD kWaitMs = 10000;

// Set once by the test program's main from its command line
// (--zarntool=PATH --scratch=DIR).
void SetRunPaths(const std::string& toolpath, const std::string& scratchdir);
const std::string& ToolPath();
const std::string& ScratchDir();
// ScratchDir() + "\" + name; name may hold subfolders ("WadRes\a.lst").
std::string ScratchPath(const std::string& name);

// Polls cond every few milliseconds until it holds (true) or timeout_ms
// has passed (false, after one last look).
bool WaitFor(const std::function<bool()>& cond, DWORD timeout_ms = kWaitMs);

// --- Windows of any process ------------------------------------------------
std::string WindowText(HWND window);  // WM_GETTEXT, works across processes
std::string ClassOf(HWND window);
// Visible top-level windows of process pid; cls or title null matches any.
std::vector<HWND> TopLevelWindows(DWORD pid, const char* cls, const char* title);
// Descendants of parent with this class and/or text; null matches any.
std::vector<HWND> ChildWindows(HWND parent, const char* cls, const char* title);
HWND FindChild(HWND parent, const char* cls, const char* title);  // first or null
RECT WindowRectOf(HWND window);           // screen coordinates
RECT ClientRectOf(HWND window);           // client coordinates: left = top = 0
POINT ClientToScreenPoint(HWND window, int x, int y);
std::string ControlText(HWND dialog, int id);
bool SetControlText(HWND dialog, int id, const std::string& text);
// Posts BN_CLICKED of button id to the dialog: like a click on it, and the
// driver does not wait inside whatever the click starts.
bool ClickButton(HWND dialog, int id);
bool PostCommand(HWND window, WORD id);   // WM_COMMAND with this id, posted
bool PostClose(HWND window);              // WM_SYSCOMMAND SC_CLOSE: the close box
bool WaitGone(HWND window, DWORD timeout_ms = kWaitMs);

// --- List boxes of another process (the wide messages: the ANSI ones come
// back one character long across processes under Wine) -----------------------
std::vector<std::string> ListBoxLines(HWND list);
int ListBoxCurSel(HWND list);
// Selects item index and tells the owner as a click would (LBN_SELCHANGE, posted).
bool SelectListBoxItem(HWND list, int index);

// The same for a combo box's list (CB_GETLBTEXT in its wide form).
std::vector<std::string> ComboBoxLines(HWND combo);
int ComboBoxCurSel(HWND combo);

// Returns once the thread that owns window has handled every message sent
// to it before (a message sent across threads is answered only then), or
// after timeout_ms (false).
bool WaitHandled(HWND window, DWORD timeout_ms = kWaitMs);

// --- Keyboard and mouse: real input through SendInput to the foreground -----
// The input is queued in order and these return at once: a test waits for
// what the input is to bring about (a dialog, the focus, a log line).
bool MakeForeground(HWND window);  // activates it and waits until it is
// The window with the keyboard focus in the thread that owns window.
HWND FocusOf(HWND window);
void PressKey(WORD vk);            // down and up
// Alt with a typed character, with Shift if the layout needs it ('?' is
// Shift+/ on a US layout); character-code accelerators react to it.
void PressAltChar(char ch);
void TypeText(const std::string& text);  // characters, each with its shifts
void ClickAt(POINT screen);             // left button at a screen point

// --- Screen ----------------------------------------------------------------
COLORREF ScreenPixel(POINT screen);

// --- Common dialogs and message boxes ----------------------------------------
// Puts path into an open-file dialog's file name box and presses Open;
// true once the dialog has closed (a name it refuses keeps it open).
bool ChooseFileInDialog(HWND dialog, const std::string& path);
// The file type list of an open-file dialog (cmb1), and the entry it shows.
const int kFileTypeBox = 0x470;
std::string ChosenFileType(HWND dialog);
bool CancelDialog(HWND dialog);  // IDCANCEL
std::string MessageBoxText(HWND box);
// IDYES, IDNO, IDOK, IDCANCEL
bool AnswerMessageBox(HWND box, int button);

// --- Files -------------------------------------------------------------------
bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
bool WriteFileText(const std::string& path, const std::string& text);
std::vector<unsigned char> ReadFileBytes(const std::string& path);  // empty if absent
bool FileExists(const std::string& path);
bool MakeFolder(const std::string& path);  // true if it exists afterwards
bool DeleteFileIfThere(const std::string& path);
// Deletes path and, when it is a folder, everything in it; true when
// nothing is left there.
bool RemoveTree(const std::string& path);
// Makes link (a Z: path) a Unix symbolic link to target (a Z: path, which
// need not exist), by starting the system's ln: under Wine a Windows
// program can start a Unix one, and no Win32 call makes a Unix link. True
// once ln has run.
bool MakeUnixLink(const std::string& target, const std::string& link);

// --- A file held by another program ----------------------------------------
// zarn_e2e_holder.exe (next to the test program) holding a file open, as
// an editor or a viewer may: with share mode 0 (kShareNone: nobody else
// may open it) or sharing reading and writing but not deleting or renaming
// (kShareNoDelete). Hold waits until the file is held; Release (or the
// destructor) lets it go and waits for the holder to end.
class HeldFile {
 public:
  enum Share { kShareNone, kShareNoDelete };
  HeldFile();
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool Hold(const std::string& path, Share share, DWORD timeout_ms = kWaitMs);
  bool Release(DWORD timeout_ms = kWaitMs);

 private:
  PROCESS_INFORMATION process_;
  HANDLE ready_;
  HANDLE stop_;
};

// --- The program under test --------------------------------------------------
class Tool {
 public:
  Tool();
  ~Tool();  // ends a tool that still runs (WM_CLOSE, then TerminateProcess)
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;

  // Starts ToolPath() with the scratch folder as its current folder and
  // waits for its visible main window (class "ZARNTOOL").
  bool Start(DWORD timeout_ms = kWaitMs);
  // The same for another program that shows such a window (the driver's
  // own stand-in, zarn_e2e_probe.exe).
  bool StartProgram(const std::string& exe, DWORD timeout_ms = kWaitMs);
  bool Running() const;
  DWORD Pid() const { return pid_; }
  HWND Main() const { return main_; }
  HWND Log() const;        // the log list box: control id 0 of the main window
  HWND StatusBar() const;  // the status bar (class msctls_statusbar32) or null

  void Command(WORD id) const;  // a menu command, posted
  std::vector<std::string> LogLines() const;
  // Until the log has at least n lines.
  bool WaitLogLines(size_t n, DWORD timeout_ms = kWaitMs) const;
  // Until the log's last lines equal tail (give ">_" last to include it).
  bool WaitLogEndsWith(const std::vector<std::string>& tail, DWORD timeout_ms = kWaitMs) const;
  // SB_GETTEXTW through a buffer in the tool's memory; a text no status bar
  // shows ("(no status bar text could be read)") when that fails.
  std::string StatusText() const;

  // A visible top-level window of the tool (dialogs and message boxes are
  // "#32770"); null after timeout_ms.
  HWND WaitWindow(const char* cls, const char* title, DWORD timeout_ms = kWaitMs) const;
  HWND WaitDialog(const char* title, DWORD timeout_ms = kWaitMs) const;
  // True while the tool shows no dialog or message box of its own.
  bool NoDialogs() const;

  // Exit code after the process ended by itself, or STILL_ACTIVE on timeout.
  DWORD WaitExit(DWORD timeout_ms = kWaitMs);
  // Closes the main window through its close box and gives the exit code.
  DWORD Close(DWORD timeout_ms = kWaitMs);
  void Kill();

 private:
  PROCESS_INFORMATION process_;
  DWORD pid_;
  HWND main_;
};

// A fixture whose tool is up before each test body runs:
//   using WadE2e = e2e::ToolTest<>;                   TEST_F(WadE2e, ...)
//   class Cases : public e2e::ToolTest<::testing::TestWithParam<Case>> {};
template <class Base = ::testing::Test>
class ToolTest : public Base {
 protected:
  void SetUp() override { ASSERT_TRUE(tool.Start()) << ToolPath() << " did not come up"; }
  Tool tool;
};

}  // namespace e2e

#endif
