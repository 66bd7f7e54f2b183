// zarn_archive.cpp: zarn extract and zarn build, over archive/: the
// parsed arguments in, one line of result or of failure out; and the
// palette that --palette or --palette-lump chose, for every command.
#include <stdio.h>
#include <string.h>

#include <string>

#include "platform/fileio.h"
#include "platform/palette.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "wadfolder/wadfolder.h"
#include "lumps/palette_lump.h"
#include "cli/zarn.h"
#include "formats/palette_file.h"

// Turns the outcome of an extract or a build into printed lines and a CommandResult, and settles
// which 768 palette bytes a command works with. LoadChosenPalette reads a palette when an option
// names one, and ChosenPalette lays the built-in one beneath it. RunExtract needs a filled palette
// and goes through ChosenPalette, while RunBuild calls LoadChosenPalette itself and hands on a
// null palette when none was chosen. ArchiveReport carries the outcome from the archive call to
// the printers: the error after a failure, the counts and warnings after a success.
static CommandResult PrintFailure(const char* what, const char* where, const ArchiveReport& report) {
  // A positive line places the problem in the manifest, so the folder and line are printed;
  // otherwise where is left out.
  if (report.error.line > 0) {
    PrintLine(stderr, "zarn: %s: %s/%s line %d: %s", what, where, MANIFEST_FILE,
            report.error.line, ProblemText(report.error).c_str());
  } else {
    PrintLine(stderr, "zarn: %s: %s", what, ProblemText(report.error).c_str());
  }
  return COMMAND_FAILED;
}

// For "p.lmp:2", an existing file of that whole name is kept with palette 1; otherwise the value
// is split. RunBuild calls this again just for the file name.
std::string ChosenPaletteFile(const char* value, int* which) {
  std::string file = value;
  *which = 1;
  // FILE:K is the K-th palette of FILE, unless a file of the whole name is there.
  if (!PathExists(value)) SplitPaletteNumber(value, &file, which);
  return file;
}

// Gives 1 when a palette was loaded, 0 when no option asks for one, with palette untouched, and -1
// after printing the failure. If both options are set, --palette wins. wadpath matters just for
// --palette-lump.
int LoadChosenPalette(const CliOptions* options, const char* wadpath, const char* command,
                      unsigned char palette[768]) {
  std::string error, what, name;
  int ok, which = 1;
  if (options->palette) {
    name = ChosenPaletteFile(options->palette, &which);
    Problem problem;
    ok = LoadPaletteFile(name.c_str(), palette, &problem, &what, which);
    error = ProblemText(problem);
  } else if (options->palettelump) {
    SplitPaletteNumber(options->palettelump, &name, &which);
    Problem problem;
    ok = LoadPaletteLump(wadpath, name.c_str(), palette, &problem, &what, which);
    error = ProblemText(problem);
  } else {
    return 0;
  }
  if (!ok) {
    // A null command, as RunGallery passes, leaves out the command and its colon.
    PrintLine(stderr, "zarn: %s%s%s", command ? command : "", command ? ": " : "", error.c_str());
    return -1;
  }
  // Said when it is not the built-in one.
  if (memcmp(palette, kGamePaletteData, 768) != 0) PrintLine(stderr, "zarn: palette: %s", what.c_str());
  return 1;
}

void HintPaletteLump(const char* wadpath) {
  std::string name;
  long palettes = 0;
  if (!FindPaletteLump(wadpath, &name, &palettes)) return;
  PrintLine(stderr,
            "zarn: hint: %s holds lump %s of %s; the built-in palette is used, --palette-lump %s "
            "would use it",
            wadpath, name.c_str(), CountWords(palettes, "palette", "palettes").c_str(), name.c_str());
}

// Folds the three results of LoadChosenPalette into 1 or 0; a failure has been printed by then.
// chosen may be null.
int ChosenPalette(const CliOptions* options, const char* wadpath, const char* command,
                  unsigned char palette[768], int* chosen) {
  if (!GamePalette()) {
    PrintLine(stderr, "zarn: the game palette is missing");
    return 0;
  }
  // Copied first because LoadChosenPalette leaves the buffer alone when no option is given.
  memcpy(palette, GamePalette(), 768);
  int got = LoadChosenPalette(options, wadpath, command, palette);
  if (chosen) *chosen = got > 0;
  return got >= 0;
}

CommandResult RunExtract(const CliOptions* options) {
  char** paths = options->files;
  unsigned char palette[768];
  int chosen = 0;
  if (!ChosenPalette(options, paths[0], "extract", palette, &chosen)) return COMMAND_FAILED;
  // With a palette option given, the hint would be pointless.
  if (!chosen) HintPaletteLump(paths[0]);
  ArchiveReport report;
  if (!ExtractWad(paths[0], paths[1], options->format, palette, &report, options->replace)) {
    return PrintFailure("extract", paths[1], report);
  }
  PrintExtracted(paths[1], report);
  return COMMAND_DONE;
}

// "S/A.png (12), W/B.png (1) and 3 more pictures": the first pictures
// mapped to the nearest colours with their pixel counts, then how many more.
static std::string NearestNamed(const NearestPictures& nearest) {
  std::string text = nearest.pictures == 1 ? "" : CountWords(nearest.pictures, "picture", "pictures") + ": ";
  for (size_t i = 0; i < nearest.named.size(); i++) {
    if (i > 0) text += ", ";
    text += nearest.named[i].first + " (" + std::to_string(nearest.named[i].second) + ")";
  }
  // The size is cast so that the subtraction stays signed: 5 pictures with 2 named leave 3 more,
  // and a result of 0 or less adds nothing.
  long more = nearest.pictures - (long)nearest.named.size();
  if (more > 0) text += " and " + CountWords(more, "more picture", "more pictures");
  return text;
}

static void PrintWarnings(const ArchiveReport& report) {
  for (size_t i = 0; i < report.warnings.size(); i++) {
    PrintLine(stderr, "zarn: warning: %s", report.warnings[i].c_str());
  }
}

void PrintExtracted(const char* dir, const ArchiveReport& report) {
  PrintWarnings(report);
  const ArchiveCounts& c = report.counts;
  PrintLine(stdout, "%s extracted into %s: %s, %s, %ld raw, %ld empty",
            CountWords(c.lumps, "lump", "lumps").c_str(), dir, CountWords(c.walls, "wall", "walls").c_str(),
            CountWords(c.sprites, "sprite", "sprites").c_str(), c.raws, c.empties);
}

// Notes are printed whether or not the build succeeded, warnings after a success alone.
CommandResult ReportBuild(const char* dir, const char* out, int built, const ArchiveReport& report) {
  for (size_t i = 0; i < report.notes.size(); i++) {
    PrintLine(stderr, "zarn: %s", report.notes[i].c_str());
  }
  if (!built) return PrintFailure("build", dir, report);
  PrintWarnings(report);
  const ArchiveCounts& c = report.counts;
  PrintLine(stdout, "%s built with %s: %s, %s, %ld raw, %ld empty", out,
            CountWords(c.lumps, "lump", "lumps").c_str(), CountWords(c.walls, "wall", "walls").c_str(),
            CountWords(c.sprites, "sprite", "sprites").c_str(), c.raws, c.empties);
  PrintLine(stdout, "%s as extracted, %ld encoded anew",
            CountWords(c.keptpictures, "picture", "pictures").c_str(), c.encodedpictures);
  if (c.nearestpixels > 0) {
    PrintLine(stdout, "%s had no exact colour in the palette and took the nearest, in %s",
              CountWords(c.nearestpixels, "pixel", "pixels").c_str(), NearestNamed(report.nearest).c_str());
  }
  return COMMAND_DONE;
}

CommandResult ReportExtractFailure(const char* dir, const ArchiveReport& report) {
  return PrintFailure("extract", dir, report);
}

CommandResult RunBuild(const CliOptions* options) {
  char** paths = options->files;
  unsigned char palette[768];
  // A result of 0 leaves palette unset, so the BuildWad call below must test chosen before passing
  // it.
  int chosen = LoadChosenPalette(options, 0, "build", palette);
  if (chosen < 0) return COMMAND_FAILED;
  ArchiveReport report;
  int which = 1;
  // Held in a local string because BuildWad receives a pointer into it.
  std::string palettefile = options->palette ? ChosenPaletteFile(options->palette, &which) : "";
  int built = BuildWad(paths[0], paths[1], chosen ? palette : 0, options->pwad, &report,
                       options->palette ? palettefile.c_str() : 0,
                       options->haskey ? options->key : 0);
  return ReportBuild(paths[0], paths[1], built, report);
}
