// zarn_gallery.cpp: zarn gallery, one HTML page that shows a whole WAD
// (pages/gallery.h makes it). The page is written through the output
// helper as it is made: what stood at OUT.html stays until the page is
// whole, so a WAD that cannot be read or a disk that fills writes nothing.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "platform/fileio.h"
#include "platform/output_file.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "pages/gallery.h"
#include "cli/zarn.h"

static int CannotWrite(const char* htmlpath, OutputFile* out) {
  PrintLine(stderr, "zarn: cannot write '%s': %s", htmlpath, OutputProblemText(out));
  return 0;
}

int MakeGallery(const char* wadpath, const char* htmlpath, const unsigned char* palette) {
  Problem problem;
  if (PathExists(htmlpath) && SameFile(wadpath, htmlpath)) {
    PrintLine(stderr, "zarn: the page would replace the WAD itself: %s", htmlpath);
    return 0;
  }
  // What may not be replaced (a folder, a pipe, a read-only page) is said
  // before the WAD is read.
  OutputFile out;
  if (!OutputPrepare(&out, htmlpath)) return CannotWrite(htmlpath, &out);
  if (OutputCheckInput(&out, wadpath) == OUTPUT_TEMP_IS_INPUT) {
    out.problem = OUTPUT_TEMP_IS_INPUT;
    return CannotWrite(htmlpath, &out);
  }
  int handle = OpenWadToRead(wadpath);
  if (handle < 0) return 0;
  int ok = WriteGalleryPage(handle, wadpath, PathBaseName(wadpath), palette, &out, &problem);
  LowClose(handle);
  if (!ok && HasProblem(problem)) {
    PrintLine(stderr, "zarn: no gallery of '%s': %s", wadpath, ProblemText(problem).c_str());
    return 0;
  }
  if (!ok) return CannotWrite(htmlpath, &out);
  return 1;
}

CommandResult RunGallery(const CliOptions* options) {
  char** files = options->files;
  unsigned char palette[768];
  int chosen = 0;
  if (!ChosenPalette(options, files[0], 0, palette, &chosen) || !CheckInputFile(files[0])) {
    return COMMAND_FAILED;
  }
  if (!chosen) HintPaletteLump(files[0]);
  return MakeGallery(files[0], files[1], palette) ? COMMAND_DONE : COMMAND_FAILED;
}
