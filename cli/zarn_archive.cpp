// zarn_archive.cpp: zarn extract and zarn build, over archive/: the
// parsed arguments in, one line of result or of failure out; and the
// palette that --palette or --palette-lump chose, for every command.
#include <stdio.h>
#include <string.h>

#include <string>

#include "platform/palette.h"
#include "platform/text.h"
#include "wadfolder/wadfolder.h"
#include "lumps/palette_lump.h"
#include "cli/zarn.h"
#include "formats/palette_file.h"

static int PrintFailure(const char* what, const char* where, const ArchiveReport& report) {
  if (report.error.line > 0) {
    PrintLine(stderr, "zarn: %s: %s/%s line %d: %s", what, where, MANIFEST_FILE,
            report.error.line, report.error.message.c_str());
  } else {
    PrintLine(stderr, "zarn: %s: %s", what, report.error.message.c_str());
  }
  return EXIT_FAILED;
}

int LoadChosenPalette(const CliOptions* options, const char* wadpath, const char* command,
                      unsigned char palette[768]) {
  std::string error, what;
  int ok;
  if (options->palette) {
    ok = LoadPaletteFile(options->palette, palette, &error, &what);
  } else if (options->palettelump) {
    ok = LoadPaletteLump(wadpath, options->palettelump, palette, &error, &what);
  } else {
    return 0;
  }
  if (!ok) {
    PrintLine(stderr, "zarn: %s%s%s", command ? command : "", command ? ": " : "", error.c_str());
    return -1;
  }
  // Said when it is not the built-in one.
  if (memcmp(palette, kGamePaletteData, 768) != 0) PrintLine(stderr, "zarn: palette: %s", what.c_str());
  return 1;
}

int RunExtract(const CliOptions* options) {
  char** paths = options->files;
  unsigned char palette[768];
  if (!GamePalette()) {
    PrintLine(stderr, "zarn: the game palette is missing");
    return EXIT_FAILED;
  }
  memcpy(palette, GamePalette(), sizeof(palette));
  if (LoadChosenPalette(options, paths[0], "extract", palette) < 0) return EXIT_FAILED;
  ArchiveReport report;
  if (!ExtractWad(paths[0], paths[1], options->format, palette, &report)) {
    return PrintFailure("extract", paths[1], report);
  }
  PrintExtracted(paths[1], report);
  return EXIT_OK;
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

int ReportBuild(const char* dir, const char* out, int built, const ArchiveReport& report) {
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
    PrintLine(stdout, "%ld pixel%s had no exact colour in the palette and took the nearest", c.nearestpixels,
           c.nearestpixels == 1 ? "" : "s");
  }
  return EXIT_OK;
}

int ReportExtractFailure(const char* dir, const ArchiveReport& report) {
  return PrintFailure("extract", dir, report);
}

int RunBuild(const CliOptions* options) {
  char** paths = options->files;
  unsigned char palette[768];
  int chosen = LoadChosenPalette(options, 0, "build", palette);
  if (chosen < 0) return EXIT_FAILED;
  ArchiveReport report;
  int built = BuildWad(paths[0], paths[1], chosen ? palette : 0, options->pwad, &report,
                       options->palette);
  return ReportBuild(paths[0], paths[1], built, report);
}
