// zarn.h: the pieces of the command-line companion. zarn is a second front
// end over the headless shell: it answers the questions that the GUI asks
// in dialogs from its arguments and runs the very same command functions.
#ifndef ZARN_CLI_ZARN_H
#define ZARN_CLI_ZARN_H

#include <stdio.h>

#include <string>

#include "commands/commands.h"
#include "platform/fileio.h"
#include "lumps/picture_lump.h"
#include "wadfolder/wadfolder.h"

enum { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

// How the overwrite question is answered.
enum OverwriteMode { OVERWRITE_ASK = 0, OVERWRITE_YES = 1, OVERWRITE_NO = 2 };

// What the arguments after the command name ask for, as the one parser of
// zarn.cpp reads them from its tables.
typedef struct CliOptions {
  OverwriteMode overwrite;
  int cancel;              // 1: Cancel in the header dialog
  const char* origsize;    // header dialog field texts; 0 keeps the shown text
  const char* leftoffset;
  const char* topoffset;
  const char* palette;     // --palette FILE, or 0 for the built-in palette
  const char* palettelump; // --palette-lump NAME: a lump of the WAD read, or 0
  int pwad;                // --pwad (build): the WAD's identification is PWAD
  PictureFormat format;    // --format (extract), PICTURE_PNG when not given
  int quiet;               // diff -q
  const char* html;        // diff --html FILE
  const char* patch;       // diff --patch FILE
  long textlines;          // diff --text-lines N, -1 when not given
  int wall;                // put --wall
  int section;             // rm --section
  int replace;             // extract --replace: DIR may be an earlier extract
  int haskey;              // --key R,G,B (build, put): key holds the colour
  unsigned char key[3];
  int strict;              // merge --strict
  char** files;            // the path arguments, in order
  int filecount;
} CliOptions;

// Prints one line to out: format and its values (no line end in them), with
// the control bytes of the whole line shown as \xNN (ShowControlBytes), and
// a line end. Every line that tells of a path, a lump name or a value from
// a file goes through it, so nothing a file holds reaches the terminal as a
// byte it would obey.
void PrintLine(FILE* out, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// The same for a line of any length (a deep section's address is long):
// the text as it is, shown by the same rule, never cut.
void PrintText(FILE* out, const std::string& text);

// Flushes standard output; the cause of its first failure is kept. zarn
// flushes standard output only through it.
void FlushStandardOutput(void);
// The errno of the first write to standard output that failed in
// PrintLine or FlushStandardOutput, or 0 while none did.
int FirstStandardOutputError(void);

// Terminal tests of the standard streams (0 or 1).
int StdinIsTerminal(void);
int StderrIsTerminal(void);

// The exit status of a run's result, the one mapping for every command: 0
// for work done and for WADs that compare the same; 1 for a failure and
// for WADs that differ; 2 for a comparison that could not be made.
int ExitStatus(CommandResult result);

// The open-file dialog offers only existing files and refuses paths longer
// than its buffer; on the command line that is said. Gives 1 for a file
// the dialog would give.
int CheckInputFile(const char* path);

// The palette that --palette or --palette-lump chose (wadpath: the WAD
// whose lump is meant) into palette. Gives 1 when one was chosen and read,
// having said which on standard error when it is not the built-in one; 0
// when none was chosen; -1 after a failure line (after "zarn: COMMAND: "
// when command is not 0).
int LoadChosenPalette(const CliOptions* options, const char* wadpath, const char* command,
                      unsigned char palette[768]);
// The palette chosen, or the game palette when none was (*chosen, when
// given, tells which). Gives 1, or 0 after a failure line.
int ChosenPalette(const CliOptions* options, const char* wadpath, const char* command,
                  unsigned char palette[768], int* chosen = 0);

// Opens the WAD for reading only, the viewer's own log lines ("ZARN WAD
// file is damaged!") then going to standard error. Gives the handle, or -1
// after the line that says why it cannot be opened.
int OpenWadToRead(const char* wadpath);

// The file that --palette FILE or FILE:K names, with *which the palette
// of it to take (from 1): FILE:K is split only when no file of the whole
// name exists.
std::string ChosenPaletteFile(const char* value, int* which);
// When no palette was chosen: says once, on standard error, which lump of
// wadpath --palette-lump would take (a lump of whole palettes whose name
// holds PAL), when it has one.
void HintPaletteLump(const char* wadpath);

// The commands, one function each, as the command table names them; each
// takes the parsed arguments, prints what it did or why it failed, and
// gives its result (ExitStatus makes it the exit status).
// break, make, sprite2pcx and pcx2sprite (zarn_run.cpp): the GUI's own
// work through the headless shell, once for each file in order, the header
// options answering the header dialog.
CommandResult RunBreak(const CliOptions* options);
CommandResult RunMake(const CliOptions* options);
CommandResult RunSpriteToPcx(const CliOptions* options);
CommandResult RunPcxToSprite(const CliOptions* options);
// list WAD... and render WAD LUMP OUT (zarn_view.cpp): the viewer's
// directory and drawing; render writes a PNG when OUT ends in ".png" (any
// letter case), else a BMP.
CommandResult RunList(const CliOptions* options);
CommandResult RunRender(const CliOptions* options);
// gallery WAD OUT.html (zarn_gallery.cpp).
CommandResult RunGallery(const CliOptions* options);
// The gallery of the WAD at htmlpath in palette: 1 when written, else 0
// after the line that says why (the drop's page too).
int MakeGallery(const char* wadpath, const char* htmlpath, const unsigned char* palette);
// extract WAD DIR and build DIR OUT.wad (zarn_archive.cpp).
CommandResult RunExtract(const CliOptions* options);
CommandResult RunBuild(const CliOptions* options);
// diff A B, merge BASE PATCH... OUT, get WAD LUMP OUT, put WAD LUMP FILE and
// rm WAD LUMP... (zarn_mods.cpp). diff gives COMMAND_SAME, COMMAND_DIFFERENT
// or COMMAND_TROUBLE.
CommandResult RunDiff(const CliOptions* options);
CommandResult RunMerge(const CliOptions* options);
CommandResult RunGet(const CliOptions* options);
CommandResult RunPut(const CliOptions* options);
CommandResult RunRm(const CliOptions* options);

// What extract and build say: the extract's line (its warnings on standard
// error before it); the build's notes, then its lines or its failure.
// ReportBuild and ReportExtractFailure give the result.
void PrintExtracted(const char* dir, const ArchiveReport& report);
CommandResult ReportBuild(const char* dir, const char* out, int built, const ArchiveReport& report);
CommandResult ReportExtractFailure(const char* dir, const ArchiveReport& report);

// Asks on the console whether to replace path, which exists: 1 for y or
// yes. Any other answer, the end of input, or input that is not a console
// is No; the last says so.
int AskToReplace(const char* path);

// zarn with paths alone (a drop on the program): what drop.h plans, run
// through the commands' own functions. Gives the exit status: 0 when every
// output that was to be written was written.
int RunDrop(char** paths, int count);
// The two-WAD drop's comparison of other against base: its summary, the
// page (page 0: kept, not written), and the patch when the WADs differ,
// asked for when one stands there. Gives the exit status.
int RunDropComparison(const char* base, const char* other, const char* page, const char* patch);

// Ends a run whose console goes away with it (ConsoleClosesWithProgram of
// the facts seen when the run started, before any other program could
// attach to the console): "Press Enter to close this window." and a wait
// for Enter.
void WaitBeforeConsoleCloses(const ConsoleFacts* facts);


#endif
