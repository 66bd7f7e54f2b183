// zarn_gallery.cpp: zarn gallery, one HTML page that shows a whole WAD
// (archive/gallery.h makes it). The page is written through the output
// helper as it is made and moved onto OUT.html when whole; a WAD that
// cannot be read writes nothing.
#include <stdio.h>
#include <string.h>

#include <string>

#include "app/fileio.h"
#include "app/headless.h"
#include "app/output_file.h"
#include "app/palette.h"
#include "app/shell.h"
#include "archive/gallery.h"
#include "cli/zarn.h"

// The file name of path, after its last '/' or '\'.
static std::string BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; p++) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

int MakeGallery(const char* wadpath, const char* htmlpath) {
  const unsigned char* palette = GamePalette();
  std::string error;
  if (!palette) {
    PrintLine(stderr, "zarn: the game palette is missing");
    return 0;
  }
  if (PathExists(htmlpath) && SameFile(wadpath, htmlpath)) {
    PrintLine(stderr, "zarn: the page would replace the WAD itself: %s", htmlpath);
    return 0;
  }
  // The viewer's own log lines ("ZARN WAD file is damaged!") go to standard error.
  HeadlessReset(0);
  HeadlessEchoLog(stderr);
  int handle = LowOpenRead(wadpath);
  if (handle < 0) {
    PrintLine(stderr, "zarn: cannot open '%s'", wadpath);
    return 0;
  }
  // What stops the output shows when the file is created, after the WAD
  // was read: a WAD that cannot be read is said first, as it always was.
  OutputFile out;
  OutputPrepare(&out, htmlpath);
  if (OutputCheckInput(&out, wadpath) == OUTPUT_TEMP_IS_INPUT) {
    LowClose(handle);
    PrintLine(stderr, "zarn: the page's temporary name is the WAD itself: %s", out.temppath);
    return 0;
  }
  int ok = WriteGalleryPage(handle, wadpath, BaseName(wadpath), palette, &out, &error);
  LowClose(handle);
  if (!ok && !error.empty()) {
    PrintLine(stderr, "zarn: no gallery of '%s': %s", wadpath, error.c_str());
    return 0;
  }
  if (!ok) {
    PrintLine(stderr, "zarn: cannot write '%s'", htmlpath);
    return 0;
  }
  return 1;
}
