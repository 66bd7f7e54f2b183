// zarn_archive.cpp: zarn extract and zarn build, over archive/: the
// arguments in, one line of result or of failure out.
#include <stdio.h>
#include <string.h>

#include <string>

#include "archive/archive.h"
#include "cli/zarn.h"
#include "picture/palette_file.h"

static int ArchiveUsage(const char* synopsis, const char* what, const char* arg) {
  fprintf(stderr, "zarn: %s%s%s\nusage: zarn %s\n", what, arg ? " " : "", arg ? arg : "",
          synopsis);
  return EXIT_USAGE;
}

// --format (extract only) and --palette, then exactly two paths. Gives
// EXIT_OK or EXIT_USAGE after a message.
static int ParseArchiveArguments(const char* synopsis, int withformat, int argc, char** argv,
                                 int* format, const char** palettepath, const char* paths[2]) {
  int count = 0, optionsdone = 0;
  *format = PICTURE_PNG;
  *palettepath = 0;
  for (int i = 2; i < argc; i++) {
    const char* arg = argv[i];
    const char* value = 0;
    if (!optionsdone && strcmp(arg, "--") == 0) {
      optionsdone = 1;
      continue;
    }
    if (optionsdone || arg[0] != '-' || arg[1] == '\0') {
      if (count == 2) return ArchiveUsage(synopsis, "one path too many:", arg);
      paths[count++] = arg;
      continue;
    }
    int isformat = withformat && strncmp(arg, "--format", 8) == 0 && (arg[8] == 0 || arg[8] == '=');
    int ispalette = strncmp(arg, "--palette", 9) == 0 && (arg[9] == 0 || arg[9] == '=');
    if (!isformat && !ispalette) return ArchiveUsage(synopsis, "unknown option", arg);
    const char* equals = strchr(arg, '=');
    if (equals) {
      value = equals + 1;
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return ArchiveUsage(synopsis, "a value is missing after", arg);
    }
    if (ispalette) {
      *palettepath = value;
    } else if (strcmp(value, "png") == 0 || strcmp(value, "pcx") == 0) {
      *format = strcmp(value, "png") == 0 ? PICTURE_PNG : PICTURE_PCX;
    } else {
      return ArchiveUsage(synopsis, "--format takes png or pcx, not", value);
    }
  }
  if (count != 2) return ArchiveUsage(synopsis, "two paths are needed", 0);
  return EXIT_OK;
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

static int TakePalette(const char* path, unsigned char palette[768]) {
  std::string error;
  if (LoadPaletteFile(path, palette, &error)) return 1;
  fprintf(stderr, "zarn: --palette %s: %s\n", path, error.c_str());
  return 0;
}

int RunExtract(const char* synopsis, int argc, char** argv) {
  int format;
  const char* palettepath;
  const char* paths[2];
  if (ParseArchiveArguments(synopsis, 1, argc, argv, &format, &palettepath, paths) != EXIT_OK) {
    return EXIT_USAGE;
  }
  unsigned char palette[768];
  memcpy(palette, BuiltinPalette(), sizeof(palette));
  if (palettepath && !TakePalette(palettepath, palette)) return EXIT_FAILED;
  ArchiveReport report;
  if (!ExtractWad(paths[0], paths[1], format, palette, &report)) {
    return PrintFailure("extract", paths[1], report);
  }
  for (size_t i = 0; i < report.warnings.size(); i++) {
    fprintf(stderr, "zarn: warning: %s\n", report.warnings[i].c_str());
  }
  const ArchiveCounts& c = report.counts;
  printf("%ld lumps extracted into %s: %ld walls, %ld sprites, %ld raw, %ld empty\n", c.lumps,
         paths[1], c.walls, c.sprites, c.raws, c.empties);
  return EXIT_OK;
}

int RunBuild(const char* synopsis, int argc, char** argv) {
  int format;
  const char* palettepath;
  const char* paths[2];
  if (ParseArchiveArguments(synopsis, 0, argc, argv, &format, &palettepath, paths) != EXIT_OK) {
    return EXIT_USAGE;
  }
  unsigned char palette[768];
  if (palettepath && !TakePalette(palettepath, palette)) return EXIT_FAILED;
  ArchiveReport report;
  if (!BuildWad(paths[0], paths[1], palettepath ? palette : 0, &report, palettepath)) {
    return PrintFailure("build", paths[0], report);
  }
  const ArchiveCounts& c = report.counts;
  printf("%s built with %ld lumps: %ld walls, %ld sprites, %ld raw, %ld empty\n", paths[1],
         c.lumps, c.walls, c.sprites, c.raws, c.empties);
  printf("%ld pictures as extracted, %ld encoded anew\n", c.keptpictures, c.encodedpictures);
  if (c.nearestpixels > 0) {
    printf("%ld pixel%s had no exact colour in the palette and took the nearest\n", c.nearestpixels,
           c.nearestpixels == 1 ? "" : "s");
  }
  return EXIT_OK;
}
