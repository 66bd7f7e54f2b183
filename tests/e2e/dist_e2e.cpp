// dist_e2e.cpp: the release zip as a user meets it, unpacked into a fresh
// folder (tests/dist/check-dist.sh makes that folder the scratch folder and
// runs these scenarios on the zarntool.exe inside it; the ordinary e2e run
// leaves them out): zarn.exe breaks the sample WAD there and makes its
// gallery, and zarntool.exe starts there and waits for a task.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/driver.h"

namespace {

// The folder the tool under test lies in: the unpacked release.
std::string ReleaseFolder() {
  std::string tool = e2e::ToolPath();
  size_t slash = tool.find_last_of("\\/");
  return slash == std::string::npos ? "." : tool.substr(0, slash);
}

// Runs a console program from folder, with standard output and error into
// a file; gives its exit code, or -1 when it did not start or end in time.
int RunConsole(const std::string& commandline, const std::string& folder, std::string* output) {
  // A file of its own each run: under Wine the last run's may still be open.
  static int runs = 0;
  std::string outpath = folder + "\\console-output-" + std::to_string(++runs) + ".txt";
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), NULL, TRUE};
  HANDLE out = CreateFileA(outpath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (out == INVALID_HANDLE_VALUE) {
    *output = "cannot create " + outpath + ", error " + std::to_string(GetLastError());
    return -1;
  }
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION process;
  ZeroMemory(&process, sizeof(process));
  std::string line = commandline;
  int code = -1;
  if (CreateProcessA(NULL, &line[0], NULL, NULL, TRUE, CREATE_NO_WINDOW, NULL, folder.c_str(),
                     &startup, &process)) {
    DWORD exitcode = 0;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process.hProcess, &exitcode)) {
      code = (int)exitcode;
    } else {
      TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  DWORD starterror = code == -1 ? GetLastError() : 0;
  CloseHandle(out);
  std::vector<unsigned char> bytes = e2e::ReadFileBytes(outpath);
  output->assign(bytes.begin(), bytes.end());
  DeleteFileA(outpath.c_str());
  if (code == -1) *output += "(did not run or end, error " + std::to_string(starterror) + ")";
  return code;
}

TEST(DistE2e, ZarnBreaksTheSampleWadInTheUnpackedFolder) {
  std::string folder = ReleaseFolder();
  ASSERT_TRUE(e2e::FileExists(folder + "\\zarn.exe"));
  ASSERT_TRUE(e2e::FileExists(folder + "\\sample.wad"));
  ASSERT_TRUE(e2e::FileExists(folder + "\\README.md"));
  std::string output;
  EXPECT_EQ(RunConsole("\"" + folder + "\\zarn.exe\" break sample.wad", folder, &output), 0)
      << output;
  EXPECT_EQ(output, "Splitting 'sample.wad'\r\nWriting Zarn Lump Files ...\r\n15 files extracted\r\n");
  std::vector<unsigned char> list = e2e::ReadFileBytes(folder + "\\WadRes\\sample.lst");
  std::string text(list.begin(), list.end());
  EXPECT_EQ(text.find("W_START.ZLF\r\nBRICK1.ZLF\r\n"), 0u) << text;
  EXPECT_EQ(e2e::ReadFileBytes(folder + "\\WadRes\\BALLA0.ZLF").size(), 982u);
}

// The page of the sample WAD; check-dist.sh compares it with the native
// zarn's page of the same WAD afterwards.
TEST(DistE2e, ZarnMakesTheSampleGalleryInTheUnpackedFolder) {
  std::string folder = ReleaseFolder();
  std::string output;
  EXPECT_EQ(RunConsole("\"" + folder + "\\zarn.exe\" gallery sample.wad sample.html", folder, &output), 0)
      << output;
  EXPECT_EQ(output, "");
  std::vector<unsigned char> page = e2e::ReadFileBytes(folder + "\\sample.html");
  std::string text(page.begin(), page.end());
  EXPECT_NE(text.find("<h1>sample.wad</h1>"), std::string::npos);
}

TEST(DistE2e, ZarntoolStartsInTheUnpackedFolder) {
  e2e::Tool tool;
  ASSERT_TRUE(tool.Start()) << e2e::ToolPath() << " did not come up";
  EXPECT_TRUE(tool.WaitLogEndsWith({"Please select a task", ">_"}));
  EXPECT_EQ(tool.LogLines(), std::vector<std::string>({"Please select a task", ">_"}));
  EXPECT_EQ(tool.Close(), 0u);
}

}  // namespace
