// file_dialog_e2e.cpp: the open-file dialog of each of the five commands:
// its title, the file types it offers and the one it starts on, the main
// window disabled behind it, and a cancel that ends the command without a
// word in the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/resource.h"
#include "tests/e2e/driver.h"

namespace {

struct CommandDialog {
  const char* name;
  WORD command;
  const char* title;
  std::vector<std::string> types;  // as offered, the second one chosen first
};

const CommandDialog kCommandDialogs[] = {
    {"BreakWad", IDM_BREAK_WAD, "Open IWAD for breaking to ZLF files",
     {"All Files (*.*)", "Zarn WAD Files (*.wad)"}},
    {"MakeWad", IDM_MAKE_WAD, "Open Wad List for making IWAD",
     {"All Files (*.*)", "List Files (*.lst)"}},
    {"SpriteToPcx", IDM_SPRITE_TO_PCX, "Open Zarn Sprite for converting to PCX",
     {"All Files (*.*)", "Zarn Lump Files (*.zlf)"}},
    {"PcxToSprite", IDM_PCX_TO_SPRITE, "Open PCX for converting to ZarnSprite",
     {"All Files (*.*)", "PCX picture files (*.pcx)"}},
    {"ViewWad", IDM_VIEW_WAD, "Open Wad for  SFX view",
     {"All Files (*.*)", "Zarn Wad Files (*.wad)"}},
};

class FileDialogE2e : public e2e::ToolTest<::testing::TestWithParam<CommandDialog>> {};

TEST_P(FileDialogE2e, OffersTheCommandsFileTypesAndCancelsSilently) {
  const CommandDialog& c = GetParam();
  tool.Command(c.command);
  HWND dialog = tool.WaitDialog(c.title);
  ASSERT_NE(dialog, (HWND)NULL) << "no dialog titled \"" << c.title << "\"";
  EXPECT_FALSE(IsWindowEnabled(tool.Main()));
  EXPECT_EQ(e2e::ComboBoxLines(GetDlgItem(dialog, e2e::kFileTypeBox)), c.types);
  EXPECT_EQ(e2e::ChosenFileType(dialog), c.types[1]);

  ASSERT_TRUE(e2e::CancelDialog(dialog));
  // The viewer's own dialog closes with the cancel too.
  EXPECT_TRUE(e2e::WaitFor([&] { return tool.NoDialogs() && IsWindowEnabled(tool.Main()); }));
  EXPECT_EQ(tool.LogLines(), (std::vector<std::string>{"Please select a task", ">_"}));
  EXPECT_TRUE(tool.Running());
}

INSTANTIATE_TEST_SUITE_P(Commands, FileDialogE2e, ::testing::ValuesIn(kCommandDialogs),
                         [](const ::testing::TestParamInfo<CommandDialog>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
