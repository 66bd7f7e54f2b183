// commands.h: the work of the menu's commands, each a function of its input
// path and options that gives its outcome.
#ifndef ZARN_COMMANDS_COMMANDS_H
#define ZARN_COMMANDS_COMMANDS_H

#include "platform/shell.h"

// What a command's run came to. The log says it to the user; the result
// says it to the caller (zarn makes it its exit status), so nothing reads
// log text to learn what happened. Commands that compare two inputs give
// one of the last three.
enum CommandResult {
  COMMAND_DONE = 0,       // the work was done whole
  COMMAND_FAILED = 1,     // a failure was logged; what is on disk is told by the log
  COMMAND_CANCELLED = 2,  // the file dialog was cancelled: nothing logged, nothing written
  COMMAND_SAME = 3,       // compared: no difference
  COMMAND_DIFFERENT = 4,  // compared: differences found
  COMMAND_TROUBLE = 5     // compared: an input could not be read
};

// The work of each command on its input path: logs every step, builds its
// output names from path, and gives the outcome. path: at most 259
// characters, as the open-file dialog gives it. The conversions show their
// header in dialog before they write; the PCX carries palette (768 bytes).
CommandResult BreakWadFile(const char* wadpath);
CommandResult MakeWadFile(const char* listpath);

// The working lists of break and make, made when the command starts: in
// the menu row before its file dialog, whose cancel destroys them again.
// DestroyMakeLists leaves each pointer 0.
typedef struct BreakLists {
  StringList* names;
  StringList* sizes;
  StringList* offsets;
  StringList* usednames;
} BreakLists;
void CreateBreakLists(BreakLists* lists);
void DestroyBreakLists(BreakLists* lists);
typedef struct MakeLists {
  StringList* names;
  StringList* sizes;
  StringList* offsets;
} MakeLists;
void CreateMakeLists(MakeLists* lists);
void DestroyMakeLists(MakeLists* lists);

// The same work with the lists made for it, which it destroys: break's at
// its end, once the list and the WAD are closed; make's before its last
// line ("Creation of IWAD done."), or at its end after a failure.
// BreakWadFile and MakeWadFile make the lists and run these.
CommandResult BreakWadWithLists(const char* wadpath, BreakLists* lists);
CommandResult MakeWadWithLists(const char* listpath, const MakeLists* lists);
CommandResult ConvertSpriteToPcxFile(const char* path, const unsigned char* palette,
                                     SpriteHeaderDialog& dialog);
CommandResult ConvertPcxToSpriteFile(const char* path, SpriteHeaderDialog& dialog);

// Sets the sprite-to-PCX command's loaded lump to none, as the main window's
// creation does, so the first conversion finds no earlier buffer to release.
void ClearSpriteConversion(void);
// 1 while the sprite-to-PCX command holds its lump or its picture; every
// run releases both before it returns.
int SpriteConversionHoldsBuffers(void);

#endif
