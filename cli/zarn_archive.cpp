// zarn_archive.cpp: zarn extract and zarn build, over archive/: the
// parsed arguments in, one line of result or of failure out.
#include <stdio.h>
#include <string.h>

#include <string>

#include "archive/archive.h"
#include "cli/zarn.h"
#include "archive/palette_lump.h"
#include "picture/palette_file.h"

// "1 sprite", "2 sprites": a count that agrees with its number.
static std::string Count(long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

static int PrintFailure(const char* what, const char* where, const ArchiveReport& report) {
  if (report.error.line > 0) {
    fprintf(stderr, "zarn: %s: %s/%s line %d: %s\n", what, where, MANIFEST_FILE,
            report.error.line, report.error.message.c_str());
  } else {
    fprintf(stderr, "zarn: %s: %s\n", what, report.error.message.c_str());
  }
  return EXIT_FAILED;
}

// The line that says which palette a command uses, when it is not the
// built-in one.
static void SayPalette(const unsigned char palette[768], const std::string& what) {
  if (memcmp(palette, BuiltinPalette(), 768) != 0) fprintf(stderr, "zarn: palette: %s\n", what.c_str());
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
    fprintf(stderr, "zarn: %s%s%s\n", command ? command : "", command ? ": " : "",
            error.c_str());
    return -1;
  }
  SayPalette(palette, what);
  return 1;
}

int RunExtract(const CliOptions* options) {
  char** paths = options->files;
  unsigned char palette[768];
  memcpy(palette, BuiltinPalette(), sizeof(palette));
  if (LoadChosenPalette(options, paths[0], "extract", palette) < 0) return EXIT_FAILED;
  ArchiveReport report;
  if (!ExtractWad(paths[0], paths[1], options->format, palette, &report)) {
    return PrintFailure("extract", paths[1], report);
  }
  for (size_t i = 0; i < report.warnings.size(); i++) {
    fprintf(stderr, "zarn: warning: %s\n", report.warnings[i].c_str());
  }
  const ArchiveCounts& c = report.counts;
  printf("%s extracted into %s: %s, %s, %ld raw, %ld empty\n",
         Count(c.lumps, "lump", "lumps").c_str(), paths[1], Count(c.walls, "wall", "walls").c_str(),
         Count(c.sprites, "sprite", "sprites").c_str(), c.raws, c.empties);
  return EXIT_OK;
}

int RunBuild(const CliOptions* options) {
  char** paths = options->files;
  unsigned char palette[768];
  int chosen = LoadChosenPalette(options, 0, "build", palette);
  if (chosen < 0) return EXIT_FAILED;
  ArchiveReport report;
  int built = BuildWad(paths[0], paths[1], chosen ? palette : 0, options->pwad, &report);
  for (size_t i = 0; i < report.notes.size(); i++) {
    fprintf(stderr, "zarn: %s\n", report.notes[i].c_str());
  }
  if (!built) return PrintFailure("build", paths[0], report);
  for (size_t i = 0; i < report.warnings.size(); i++) {
    fprintf(stderr, "zarn: warning: %s\n", report.warnings[i].c_str());
  }
  const ArchiveCounts& c = report.counts;
  printf("%s built with %s: %s, %s, %ld raw, %ld empty\n", paths[1],
         Count(c.lumps, "lump", "lumps").c_str(), Count(c.walls, "wall", "walls").c_str(),
         Count(c.sprites, "sprite", "sprites").c_str(), c.raws, c.empties);
  printf("%s as extracted, %ld encoded anew\n",
         Count(c.keptpictures, "picture", "pictures").c_str(), c.encodedpictures);
  if (c.nearestpixels > 0) {
    printf("%ld pixel%s had no exact colour in the palette and took the nearest\n", c.nearestpixels,
           c.nearestpixels == 1 ? "" : "s");
  }
  return EXIT_OK;
}
