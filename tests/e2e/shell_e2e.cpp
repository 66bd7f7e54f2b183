// shell_e2e.cpp: the main window as a user meets it: its title and class,
// the first log lines, the layout of the log and the status bar through
// resizes and a minimise, the About box with every way to open and close
// it, and the two ways to end the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/resource.h"
#include "zarn_version.h"
#include "tests/e2e/driver.h"

namespace {

const char kAboutCaption[] = "About ZARN Multi Tool ";
const std::vector<std::string> kFirstLog = {"Please select a task", ">_"};
const int kStatusBand = 21;

// A string of the program's string table, read from the exe itself.
std::string ToolString(UINT id) {
  HMODULE exe = LoadLibraryExA(e2e::ToolPath().c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
  char text[256] = "";
  if (exe) {
    LoadStringA(exe, id, text, sizeof(text));
    FreeLibrary(exe);
  }
  return text;
}

// A child's rectangle in its parent's client coordinates.
RECT RectInParent(HWND child) {
  RECT rect = e2e::WindowRectOf(child);
  MapWindowPoints(NULL, GetParent(child), (POINT*)&rect, 2);
  return rect;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// True once the log covers the client area above the status band and the
// status bar lies along the client area's bottom edge, full width.
bool LaidOutOverClient(const e2e::Tool& tool) {
  RECT client = e2e::ClientRectOf(tool.Main());
  RECT log = RectInParent(tool.Log());
  RECT bar = RectInParent(tool.StatusBar());
  return log.left == 0 && log.top == 0 && Width(log) == Width(client) &&
         Height(log) == Height(client) - kStatusBand && bar.left == 0 &&
         bar.right == client.right && bar.bottom == client.bottom &&
         bar.top >= client.bottom - kStatusBand;
}

std::string Describe(const e2e::Tool& tool) {
  RECT client = e2e::ClientRectOf(tool.Main());
  RECT log = RectInParent(tool.Log());
  RECT bar = RectInParent(tool.StatusBar());
  char text[200];
  snprintf(text, sizeof(text), "client %dx%d, log (%d,%d) %dx%d, status bar (%d,%d)-(%d,%d)",
           Width(client), Height(client), (int)log.left, (int)log.top, Width(log), Height(log),
           (int)bar.left, (int)bar.top, (int)bar.right, (int)bar.bottom);
  return text;
}

// Resizes the main window from outside, as dragging its border would.
void ResizeMain(const e2e::Tool& tool, int width, int height) {
  SetWindowPos(tool.Main(), NULL, 0, 0, width, height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
}

using ShellE2e = e2e::ToolTest<>;

TEST_F(ShellE2e, StartsWithTitleClassAndPrompt) {
  std::string title = ToolString(IDS_APP_TITLE);
  EXPECT_EQ(title.compare(0, 20, "ZARN Multi Tool  1.0"), 0) << title;
  EXPECT_EQ(e2e::WindowText(tool.Main()), title);
  EXPECT_EQ(e2e::ClassOf(tool.Main()), "ZARNTOOL");
  RECT frame = e2e::WindowRectOf(tool.Main());
  EXPECT_EQ(Width(frame), 640);
  EXPECT_EQ(Height(frame), 480);
  EXPECT_EQ(tool.LogLines(), kFirstLog);
  ASSERT_NE(tool.StatusBar(), (HWND)NULL);
  EXPECT_EQ(tool.StatusText(), "");
  EXPECT_TRUE(tool.NoDialogs());
}

// The log is made 632 x 405 and the first WM_SIZE, before the window
// shows, lays it out over the client area of the 640 x 480 window: 632
// wide here too, and as high as the client area less the status band
// (Wine's frame and menu bar make that 434 - 21 = 413).
TEST_F(ShellE2e, LogFillsTheWindowAboveTheStatusBar) {
  RECT log = RectInParent(tool.Log());
  RECT client = e2e::ClientRectOf(tool.Main());
  EXPECT_EQ(log.left, 0);
  EXPECT_EQ(log.top, 0);
  EXPECT_EQ(Width(log), 632);
  EXPECT_EQ(Height(log), Height(client) - kStatusBand);
  EXPECT_TRUE(LaidOutOverClient(tool)) << Describe(tool);
  // Painted: below its two lines the log shows the window colour.
  POINT empty = e2e::ClientToScreenPoint(tool.Log(), Width(log) / 2, Height(log) - 40);
  EXPECT_EQ(e2e::ScreenPixel(empty), GetSysColor(COLOR_WINDOW));
}

TEST_F(ShellE2e, ResizeLaysTheLogAndStatusBarOutAgain) {
  const SIZE sizes[] = {{800, 600}, {420, 260}, {1000, 700}};
  for (const SIZE& size : sizes) {
    ResizeMain(tool, size.cx, size.cy);
    EXPECT_TRUE(e2e::WaitFor([&] { return Width(e2e::WindowRectOf(tool.Main())) == size.cx; }));
    EXPECT_TRUE(e2e::WaitFor([&] { return LaidOutOverClient(tool); }))
        << size.cx << "x" << size.cy << ": " << Describe(tool);
  }
  EXPECT_EQ(tool.LogLines(), kFirstLog);
}

TEST_F(ShellE2e, MinimiseChangesNothingAndRestoreLaysOutAgain) {
  ResizeMain(tool, 700, 520);
  ASSERT_TRUE(e2e::WaitFor([&] { return Width(e2e::WindowRectOf(tool.Main())) == 700; }));
  ASSERT_TRUE(e2e::WaitFor([&] { return LaidOutOverClient(tool); })) << Describe(tool);
  RECT log = RectInParent(tool.Log());
  RECT bar = RectInParent(tool.StatusBar());

  ShowWindowAsync(tool.Main(), SW_MINIMIZE);
  ASSERT_TRUE(e2e::WaitFor([&] { return IsIconic(tool.Main()) != 0; }));
  // Whatever the minimise made the tool do (its WM_SIZE, a layout) is done
  // once the tool's thread answers a message sent after it.
  ASSERT_TRUE(e2e::WaitHandled(tool.Main()));
  RECT minimisedlog = RectInParent(tool.Log());
  RECT minimisedbar = RectInParent(tool.StatusBar());
  EXPECT_EQ(Width(minimisedlog), Width(log));
  EXPECT_EQ(Height(minimisedlog), Height(log));
  EXPECT_EQ(Width(minimisedbar), Width(bar));
  EXPECT_EQ(Height(minimisedbar), Height(bar));

  ShowWindowAsync(tool.Main(), SW_RESTORE);
  ASSERT_TRUE(e2e::WaitFor([&] { return !IsIconic(tool.Main()); }));
  EXPECT_TRUE(e2e::WaitFor([&] { return LaidOutOverClient(tool); })) << Describe(tool);
  EXPECT_EQ(Width(RectInParent(tool.Log())), Width(log));
  EXPECT_EQ(tool.LogLines(), kFirstLog);
}

// The About box as it shows: its texts, and the main window disabled
// behind it.
void ExpectAboutBox(const e2e::Tool& tool, HWND about) {
  EXPECT_EQ(e2e::ControlText(about, IDC_ABOUT_PRODUCT), "ZARN Multi Tool 1.0");
  EXPECT_EQ(e2e::ControlText(about, IDC_ABOUT_LINE2),
            std::string("Release ") + ZARN_VERSION + " - breaks, makes, views wads");
  EXPECT_EQ(e2e::ControlText(about, IDC_ABOUT_OK), "OK");
  EXPECT_FALSE(IsWindowEnabled(tool.Main()));
}

void ExpectAboutBoxGone(const e2e::Tool& tool, HWND about) {
  EXPECT_TRUE(e2e::WaitGone(about));
  EXPECT_TRUE(e2e::WaitFor([&] { return tool.NoDialogs() && IsWindowEnabled(tool.Main()); }));
  EXPECT_EQ(tool.LogLines(), kFirstLog);
  EXPECT_TRUE(tool.Running());
}

enum class AboutClose { kOkButton, kEscape, kCloseBox, kCloseMessage };

struct AboutCloseCase {
  const char* name;
  AboutClose how;
};

void CloseAbout(HWND about, AboutClose how) {
  switch (how) {
    case AboutClose::kOkButton: {
      RECT ok = e2e::WindowRectOf(GetDlgItem(about, IDC_ABOUT_OK));
      ASSERT_TRUE(e2e::MakeForeground(about));
      e2e::ClickAt({(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2});
      break;
    }
    case AboutClose::kEscape:
      ASSERT_TRUE(e2e::MakeForeground(about));
      e2e::PressKey(VK_ESCAPE);
      break;
    case AboutClose::kCloseBox:
      e2e::PostClose(about);
      break;
    case AboutClose::kCloseMessage:
      PostMessageA(about, WM_CLOSE, 0, 0);
      break;
  }
}

class AboutBoxCloses : public e2e::ToolTest<::testing::TestWithParam<AboutCloseCase>> {};

TEST_P(AboutBoxCloses, FromTheHelpMenu) {
  tool.Command(IDM_ABOUT);
  HWND about = tool.WaitDialog(kAboutCaption);
  ASSERT_NE(about, (HWND)NULL) << "no About box";
  ExpectAboutBox(tool, about);
  CloseAbout(about, GetParam().how);
  ExpectAboutBoxGone(tool, about);
  // It opens again as often as asked.
  tool.Command(IDM_ABOUT);
  about = tool.WaitDialog(kAboutCaption);
  ASSERT_NE(about, (HWND)NULL) << "no About box the second time";
  CloseAbout(about, GetParam().how);
  ExpectAboutBoxGone(tool, about);
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutBoxCloses,
                         ::testing::Values(AboutCloseCase{"OkButton", AboutClose::kOkButton},
                                           AboutCloseCase{"Escape", AboutClose::kEscape},
                                           AboutCloseCase{"CloseBox", AboutClose::kCloseBox},
                                           AboutCloseCase{"CloseMessage",
                                                          AboutClose::kCloseMessage}),
                         [](const ::testing::TestParamInfo<AboutCloseCase>& info) {
                           return std::string(info.param.name);
                         });

// The menu as a keyboard user walks it: Alt+H opens "&Help", A picks
// "&About ...".
TEST_F(ShellE2e, AboutBoxFromTheMenuByKeyboard) {
  ASSERT_TRUE(e2e::MakeForeground(tool.Main()));
  e2e::PressAltChar('h');
  e2e::TypeText("a");
  HWND about = tool.WaitDialog(kAboutCaption);
  ASSERT_NE(about, (HWND)NULL) << "Alt+H, A opened no About box";
  ExpectAboutBox(tool, about);
  CloseAbout(about, AboutClose::kEscape);
  ExpectAboutBoxGone(tool, about);
}

class AboutBoxKeys : public e2e::ToolTest<::testing::TestWithParam<char>> {};

TEST_P(AboutBoxKeys, AltWithTheCharacterOpensIt) {
  ASSERT_TRUE(e2e::MakeForeground(tool.Main()));
  e2e::PressAltChar(GetParam());
  HWND about = tool.WaitDialog(kAboutCaption);
  ASSERT_NE(about, (HWND)NULL) << "Alt+" << GetParam() << " opened no About box";
  ExpectAboutBox(tool, about);
  CloseAbout(about, AboutClose::kOkButton);
  ExpectAboutBoxGone(tool, about);
}

TEST_P(AboutBoxKeys, IgnoredWhileTheLogHasTheFocus) {
  ASSERT_TRUE(e2e::MakeForeground(tool.Main()));
  // A click in the log gives it the focus; its notification (command 0)
  // leaves the log as it was.
  e2e::ClickAt(e2e::ClientToScreenPoint(tool.Log(), 100, 200));
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::FocusOf(tool.Main()) == tool.Log(); }));
  e2e::PressKey(VK_DOWN);
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::ListBoxCurSel(tool.Log()) == 0; }));
  // Keys are taken in the order pressed: once Down behind the Alt key has
  // moved the log's selection, the Alt key has been handled, and a dialog it
  // opened would have taken Down instead.
  e2e::PressAltChar(GetParam());
  e2e::PressKey(VK_DOWN);
  EXPECT_TRUE(e2e::WaitFor([&] { return e2e::ListBoxCurSel(tool.Log()) == 1; }))
      << "the log's selection: " << e2e::ListBoxCurSel(tool.Log());
  EXPECT_EQ(tool.WaitDialog(kAboutCaption, 0), (HWND)NULL);
  EXPECT_EQ(tool.LogLines(), kFirstLog);
}

INSTANTIATE_TEST_SUITE_P(Keys, AboutBoxKeys, ::testing::Values('?', '/'),
                         [](const ::testing::TestParamInfo<char>& info) {
                           return std::string(info.param == '?' ? "Question" : "Slash");
                         });

TEST_F(ShellE2e, ExitEndsTheProgramWithCodeZero) {
  tool.Command(IDM_EXIT);
  EXPECT_EQ(tool.WaitExit(), 0u);
}

TEST_F(ShellE2e, ExitFromTheFileMenuByKeyboard) {
  ASSERT_TRUE(e2e::MakeForeground(tool.Main()));
  e2e::PressAltChar('f');
  e2e::TypeText("x");
  EXPECT_EQ(tool.WaitExit(), 0u);
}

TEST_F(ShellE2e, CloseBoxEndsTheProgramWithCodeZero) {
  EXPECT_EQ(tool.Close(), 0u);
}

}  // namespace
