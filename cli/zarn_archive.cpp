// zarn_archive.cpp: zarn extract and zarn build, over archive/: the
// parsed arguments in, one line of result or of failure out.
#include <stdio.h>
#include <string.h>

#include <string>

#include "app/palette.h"
#include "archive/archive.h"
#include "cli/zarn.h"
#include "picture/palette_file.h"

static int PrintFailure(const char* what, const char* where, const ArchiveReport& report) {
  if (report.error.line > 0) {
    PrintLine(stderr, "zarn: %s: %s/%s line %d: %s", what, where, MANIFEST_FILE,
            report.error.line, report.error.message.c_str());
  } else {
    PrintLine(stderr, "zarn: %s: %s", what, report.error.message.c_str());
  }
  return EXIT_FAILED;
}

static int TakePalette(const char* path, unsigned char palette[768]) {
  std::string error;
  if (LoadPaletteFile(path, palette, &error)) return 1;
  PrintLine(stderr, "zarn: --palette %s: %s", path, error.c_str());
  return 0;
}

int RunExtract(const CliOptions* options) {
  const char* palettepath = options->palette;
  char** paths = options->files;
  unsigned char palette[768];
  if (!GamePalette()) {
    PrintLine(stderr, "zarn: the game palette is missing");
    return EXIT_FAILED;
  }
  memcpy(palette, GamePalette(), sizeof(palette));
  if (palettepath && !TakePalette(palettepath, palette)) return EXIT_FAILED;
  ArchiveReport report;
  if (!ExtractWad(paths[0], paths[1], options->format, palette, &report)) {
    return PrintFailure("extract", paths[1], report);
  }
  for (size_t i = 0; i < report.warnings.size(); i++) {
    PrintLine(stderr, "zarn: warning: %s", report.warnings[i].c_str());
  }
  const ArchiveCounts& c = report.counts;
  PrintLine(stdout, "%ld lumps extracted into %s: %ld walls, %ld sprites, %ld raw, %ld empty", c.lumps,
         paths[1], c.walls, c.sprites, c.raws, c.empties);
  return EXIT_OK;
}

int RunBuild(const CliOptions* options) {
  const char* palettepath = options->palette;
  char** paths = options->files;
  unsigned char palette[768];
  if (palettepath && !TakePalette(palettepath, palette)) return EXIT_FAILED;
  ArchiveReport report;
  if (!BuildWad(paths[0], paths[1], palettepath ? palette : 0, &report, palettepath)) {
    return PrintFailure("build", paths[0], report);
  }
  const ArchiveCounts& c = report.counts;
  PrintLine(stdout, "%s built with %ld lumps: %ld walls, %ld sprites, %ld raw, %ld empty", paths[1],
         c.lumps, c.walls, c.sprites, c.raws, c.empties);
  PrintLine(stdout, "%ld pictures as extracted, %ld encoded anew", c.keptpictures, c.encodedpictures);
  if (c.nearestpixels > 0) {
    PrintLine(stdout, "%ld pixel%s had no exact colour in the palette and took the nearest", c.nearestpixels,
           c.nearestpixels == 1 ? "" : "s");
  }
  return EXIT_OK;
}
