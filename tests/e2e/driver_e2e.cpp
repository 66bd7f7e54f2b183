// driver_e2e.cpp: the driver's own helpers against the real Wine dialogs,
// through zarn_e2e_probe.exe (probe_window.cpp), so that a scenario of the
// tool that fails points at the tool, not at its driver.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/driver.h"
#include "tests/e2e/probe_window.h"

namespace {

// zarn_e2e_probe.exe lies next to this test program.
std::string ProbePath() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(NULL, path, sizeof(path));
  std::string folder(path);
  // Either separator counts, and the slash itself is kept: in "Z:\out\a.exe" it is at 6, so
  // substr(0, 7) gives "Z:\out\". With no separator, npos + 1 wraps to 0 and the bare program name
  // is left.
  size_t slash = folder.find_last_of("\\/");
  return folder.substr(0, slash + 1) + "zarn_e2e_probe.exe";
}

// GoogleTest builds a new fixture for each test, so each one gets its own probe process and log,
// and the Tool's destructor ends a probe the test left running.
class DriverE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(probe.StartProgram(ProbePath())) << ProbePath() << " did not come up";
    ASSERT_EQ(probe.LogLines(), std::vector<std::string>{"probe ready"});
  }
  // Makes the scratch file name and opens the probe's file dialog; null if
  // either failed.
  HWND OpenDialogWithFixture(const std::string& path) {
    if (!e2e::WriteFileText(path, "probe")) return NULL;
    probe.Command(kProbeOpenFile);
    return probe.WaitDialog(kProbeOpenTitle);
  }
  e2e::Tool probe;
};

TEST_F(DriverE2e, ChoosesAFileInTheOpenDialog) {
  std::string path = e2e::ScratchPath("chosen by name.prb");
  HWND dialog = OpenDialogWithFixture(path);
  ASSERT_NE(dialog, (HWND)NULL);
  // Has to be checked while the dialog is still up, since the main window is disabled only as long
  // as the dialog is modal over it.
  EXPECT_FALSE(IsWindowEnabled(probe.Main()));
  ASSERT_TRUE(e2e::ChooseFileInDialog(dialog, path));
  EXPECT_TRUE(probe.WaitLogEndsWith({"chose " + path})) << probe.LogLines().back();
}

TEST_F(DriverE2e, TypesAFileNameIntoTheOpenDialog) {
  std::string path = e2e::ScratchPath("Typed-Name.prb");
  HWND dialog = OpenDialogWithFixture(path);
  ASSERT_NE(dialog, (HWND)NULL);
  // SendInput reaches whatever window is in the foreground, so without this the path would be
  // typed elsewhere.
  ASSERT_TRUE(e2e::MakeForeground(dialog));
  e2e::TypeText(path);
  e2e::PressKey(VK_RETURN);
  EXPECT_TRUE(e2e::WaitGone(dialog));
  // The comparison is exact, so a Shift lost on the capitals of the name would show here.
  EXPECT_TRUE(probe.WaitLogEndsWith({"chose " + path})) << probe.LogLines().back();
}

TEST_F(DriverE2e, CancelsTheOpenDialog) {
  probe.Command(kProbeOpenFile);
  HWND dialog = probe.WaitDialog(kProbeOpenTitle);
  ASSERT_NE(dialog, (HWND)NULL);
  ASSERT_TRUE(e2e::CancelDialog(dialog));
  EXPECT_TRUE(probe.WaitLogEndsWith({"cancelled"}));
  EXPECT_TRUE(probe.NoDialogs());
}

TEST_F(DriverE2e, ReadsAndAnswersAMessageBox) {
  const int answers[] = {IDNO, IDYES};
  // The two answers log different lines, "answer 7" and then "answer 6", so the second wait cannot
  // be met by the first round's line.
  for (int answer : answers) {
    probe.Command(kProbeAsk);
    HWND box = probe.WaitDialog(kProbeQuestionCaption);
    ASSERT_NE(box, (HWND)NULL);
    EXPECT_EQ(e2e::MessageBoxText(box), kProbeQuestion);
    ASSERT_TRUE(e2e::AnswerMessageBox(box, answer));
    EXPECT_TRUE(probe.WaitLogEndsWith({"answer " + std::to_string(answer)}));
  }
}

TEST_F(DriverE2e, ReadsTheStatusBar) {
  // An empty text also proves the read worked, because a failed one gives a message instead.
  EXPECT_EQ(probe.StatusText(), "");
  probe.Command(kProbeSetStatus);
  // The command is only posted; reading the status before this line appears could still find the
  // old text.
  ASSERT_TRUE(probe.WaitLogEndsWith({"status set"}));
  EXPECT_EQ(probe.StatusText(), kProbeStatusText);
}

TEST_F(DriverE2e, SelectsAListItemAsAClickWould) {
  ASSERT_TRUE(e2e::SelectListBoxItem(probe.Log(), 0));
  EXPECT_TRUE(probe.WaitLogEndsWith({"selected 0"}));
  EXPECT_EQ(e2e::ListBoxCurSel(probe.Log()), 0);
}

TEST_F(DriverE2e, EndsAProgramLeftRunning) {
  DWORD pid = probe.Pid();
  probe.Command(kProbeAsk);
  ASSERT_NE(probe.WaitDialog(kProbeQuestionCaption), (HWND)NULL);
  probe.Kill();
  EXPECT_FALSE(probe.Running());
  // Null class and title match any visible window, so a question box left behind would be found
  // too.
  EXPECT_TRUE(e2e::TopLevelWindows(pid, NULL, NULL).empty());
}

}  // namespace
