// menu_rows.cpp: the menu rows that open a file. Each asks the shell's
// open-file dialog with its own title and filter, reads the chosen path
// right after it, and hands it to the command with what the command needs
// of the shell: its header dialog and the game palette.
#include "menu/menu_rows.h"

#include "commands/commands.h"
#include "platform/shell.h"

// The path chosen in the last open-file dialog, the empty text after a
// cancel. Only ChooseInputFile writes it.
static char SelectedFile[CHOSEN_PATH_SIZE];

static int ChooseInputFile(int filterindex, const char* title, const char* initialfile,
                           const char* filtertext) {
  return RunOpenFileDialog(filterindex, title, initialfile, filtertext, SelectedFile);
}

// Kept: break and make make their working lists before the file dialog,
// and a cancelled dialog discards them.
CommandResult BreakWad(void) {
  BreakLists lists;
  CreateBreakLists(&lists);
  if (!ChooseInputFile(2, "Open IWAD for breaking to ZLF files", "",
                       "All Files (*.*)#*.*#Zarn WAD Files (*.wad)#*.WAD")) {
    DestroyBreakLists(&lists);
    return COMMAND_CANCELLED;
  }
  return BreakWadWithLists(SelectedFile, &lists);
}

CommandResult MakeWad(void) {
  MakeLists lists;
  CreateMakeLists(&lists);
  if (!ChooseInputFile(2, "Open Wad List for making IWAD", "",
                       "All Files (*.*)#*.*#List Files (*.lst)#*.LST")) {
    DestroyMakeLists(&lists);
    return COMMAND_CANCELLED;
  }
  return MakeWadWithLists(SelectedFile, &lists);
}

CommandResult ConvertSpriteToPcx(void) {
  if (!ChooseInputFile(2, "Open Zarn Sprite for converting to PCX", "",
                       "All Files (*.*)#*.*#Zarn Lump Files (*.zlf)#*.ZLF")) {
    return COMMAND_CANCELLED;
  }
  return ConvertSpriteToPcxFile(SelectedFile, GamePalette(), ShellHeaderDialog());
}

CommandResult ConvertPcxToSprite(void) {
  if (!ChooseInputFile(2, "Open PCX for converting to ZarnSprite", "",
                       "All Files (*.*)#*.*#PCX picture files (*.pcx)#*.PCX")) {
    return COMMAND_CANCELLED;
  }
  return ConvertPcxToSpriteFile(SelectedFile, ShellHeaderDialog());
}

const char* ChooseViewerWad(void) {
  if (!ChooseInputFile(2, "Open Wad for  SFX view", "",
                       "All Files (*.*)#*.*#Zarn Wad Files (*.wad)#*.wad") ||
      SelectedFile[0] == '\0') {
    return 0;
  }
  return SelectedFile;
}
