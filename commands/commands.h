// commands.h: the menu commands that the main window dispatches, the work
// of each as a function of its input path, and the program-wide state that
// the main window's creation clears.
#ifndef ZARN_COMMANDS_COMMANDS_H
#define ZARN_COMMANDS_COMMANDS_H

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
// characters, as the open-file dialog gives it.
CommandResult BreakWadFile(const char* wadpath);
CommandResult MakeWadFile(const char* listpath);
CommandResult ConvertSpriteToPcxFile(const char* path);
CommandResult ConvertPcxToSpriteFile(const char* path);

// The menu items: each chooses its input with ChooseInputFile and runs the
// work on it; COMMAND_CANCELLED when the dialog was cancelled.
CommandResult BreakWad(void);            // command 136
CommandResult MakeWad(void);             // command 137
CommandResult ConvertSpriteToPcx(void);  // command 129
CommandResult ConvertPcxToSprite(void);  // command 130

// The loaded lump of the sprite-to-PCX command; none at start-up.
extern unsigned char* ZarnSpriteMemptr;

#endif
