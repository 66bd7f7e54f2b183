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

// Installs the headless shell's hooks for the front end: log lines printed
// to standard output, the causes of failures as "zarn: " lines on standard
// error, the progress line, the overwrite answer.
void InstallShellHooks(OverwriteMode overwritemode);

// Runs the work of one menu command on one file as the GUI does after its
// open-file dialog, and gives the command's result. The header values are
// printed as the dialog showed them, or with headerswritten 1 as the
// command writes them, the header options applied.
CommandResult RunShellCommand(CommandResult (*work)(const char* path), const char* file,
                              const CliOptions* options, int headerswritten);

// zarn list WAD: gives 1 on success, 0 when the WAD cannot be read.
int ListWad(const char* wadpath, int withheading);
// Opens the WAD for reading only, the viewer's own log lines ("ZARN WAD
// file is damaged!") then going to standard error. Gives the handle, or -1
// after the line that says why it cannot be opened.
int OpenWadToRead(const char* wadpath);
// zarn render WAD LUMP OUT: gives 1 when the picture was written, a PNG
// when OUT ends in ".png" (any letter case), else a BMP.
int RenderLump(const char* wadpath, const char* lump, const char* outpath);
// zarn gallery WAD OUT.html: gives 1 when the page was written, in the
// shell's palette (the game's, or the one --palette chose).
int MakeGallery(const char* wadpath, const char* htmlpath);

// The palette that --palette or --palette-lump chose (wadpath: the WAD
// whose lump is meant) into palette. Gives 1 when one was chosen and read,
// having said which on standard error when it is not the built-in one; 0
// when none was chosen; -1 after a failure line (after "zarn: COMMAND: "
// when command is not 0).
int LoadChosenPalette(const CliOptions* options, const char* wadpath, const char* command,
                      unsigned char palette[768]);

// The file that --palette FILE or FILE:K names, with *which the palette
// of it to take (from 1): FILE:K is split only when no file of the whole
// name exists.
std::string ChosenPaletteFile(const char* value, int* which);
// When no palette was chosen: says once, on standard error, which lump of
// wadpath --palette-lump would take (a lump of whole palettes whose name
// holds PAL), when it has one.
void HintPaletteLump(const char* wadpath);

// zarn extract WAD DIR and zarn build DIR OUT.wad, options->files holding
// the two paths. Give the exit status.
int RunExtract(const CliOptions* options);
int RunBuild(const CliOptions* options);
// What extract and build say: the extract's line (its warnings on standard
// error before it); the build's notes, then its lines or its failure.
// ReportBuild and ReportExtractFailure give the exit status.
void PrintExtracted(const char* dir, const ArchiveReport& report);
int ReportBuild(const char* dir, const char* out, int built, const ArchiveReport& report);
int ReportExtractFailure(const char* dir, const ArchiveReport& report);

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

// zarn diff A B, merge BASE PATCH... OUT, get WAD LUMP OUT, put WAD LUMP
// FILE and rm WAD LUMP... (zarn_mods.cpp). Give the exit status; diff's
// is 0 for the same WADs, 1 when they differ and 2 on trouble.
int RunDiff(const CliOptions* options);
int RunMerge(const CliOptions* options);
int RunGet(const CliOptions* options);
int RunPut(const CliOptions* options);
int RunRm(const CliOptions* options);

#endif
