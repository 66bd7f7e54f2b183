// zarn.h: the pieces of the command-line companion. zarn is a second front
// end over the headless shell: it answers the questions that the GUI asks
// in dialogs from its arguments and runs the very same command functions.
#ifndef ZARN_CLI_ZARN_H
#define ZARN_CLI_ZARN_H

#include "app/commands.h"

enum { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

// How the overwrite question is answered.
enum OverwriteMode { OVERWRITE_ASK = 0, OVERWRITE_YES = 1, OVERWRITE_NO = 2 };

// What the arguments after the command name ask for.
typedef struct CliOptions {
  int overwrite;           // an OverwriteMode
  int cancel;              // 1: Cancel in the header dialog
  const char* origsize;    // header dialog field texts; 0 keeps the shown text
  const char* leftoffset;
  const char* topoffset;
  const char* palette;     // --palette FILE, or 0 for the built-in palette
  int firstfile;           // index in argv of the first file argument
  int filecount;           // how many file arguments follow it
} CliOptions;

// Terminal tests of the standard streams (0 or 1).
int StdinIsTerminal(void);
int StderrIsTerminal(void);

// Installs the headless shell's hooks for the front end: log lines printed
// to standard output, the causes of failures as "zarn: " lines on standard
// error, the progress line, the overwrite answer.
void InstallShellHooks(int overwritemode);

// Runs the work of one menu command on one file as the GUI does after its
// open-file dialog, and gives the command's result.
CommandResult RunShellCommand(CommandResult (*work)(const char* path), const char* file,
                              const CliOptions* options);

// zarn list WAD: gives 1 on success, 0 when the WAD cannot be read.
int ListWad(const char* wadpath, int withheading);
// zarn render WAD LUMP OUT: gives 1 when the picture was written, a PNG
// when OUT ends in ".png" (any letter case), else a BMP.
int RenderLump(const char* wadpath, const char* lump, const char* outpath);
// zarn gallery WAD OUT.html: gives 1 when the page was written, in the
// shell's palette (the game's, or the one --palette chose).
int MakeGallery(const char* wadpath, const char* htmlpath);

// zarn extract and zarn build: argv as main has it (argv[1] the command).
// Give the exit status.
int RunExtract(const char* synopsis, int argc, char** argv);
int RunBuild(const char* synopsis, int argc, char** argv);

#endif
