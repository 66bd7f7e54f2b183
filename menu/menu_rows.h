// menu_rows.h: the rows of the main window's menu that open a file: each
// chooses its input in the open-file dialog and runs its command's work on
// it. zarntool.exe and the unit tests link them; zarn, which is given its
// files, does not.
#ifndef ZARN_MENU_MENU_ROWS_H
#define ZARN_MENU_MENU_ROWS_H

#include "commands/commands.h"

// COMMAND_CANCELLED when the dialog was cancelled (nothing logged).
CommandResult BreakWad(void);            // Break ZARN wad
CommandResult MakeWad(void);             // Make ZARN wad
CommandResult ConvertSpriteToPcx(void);  // Convert Zarn Sprite -> PCX
CommandResult ConvertPcxToSprite(void);  // Convert PCX -> Zarn Sprite

// The viewer's file: the path of the WAD chosen in its open-file dialog,
// valid until the next choice, or 0 after a cancel.
const char* ChooseViewerWad(void);

#endif
