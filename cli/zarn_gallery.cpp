// zarn_gallery.cpp: zarn gallery, one HTML page that shows a whole WAD
// (archive/gallery.h makes it). The page is made whole in memory before
// OUT.html is opened, so a WAD that cannot be read writes nothing.
#include <stdio.h>
#include <string.h>

#include <string>

#include "app/fileio.h"
#include "app/headless.h"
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

static int WritePage(const char* htmlpath, const std::string& page) {
  FILE* out = OpenStream(htmlpath, "wb");
  if (!out) return 0;
  int ok = StreamWrite(page.data(), page.size(), out) == page.size();
  if (fclose(out) != 0) ok = 0;
  return ok;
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
  std::string page;
  int ok = MakeGalleryPage(handle, wadpath, BaseName(wadpath), palette, &page, &error);
  LowClose(handle);
  if (!ok) {
    PrintLine(stderr, "zarn: no gallery of '%s': %s", wadpath, error.c_str());
    return 0;
  }
  if (!WritePage(htmlpath, page)) {
    PrintLine(stderr, "zarn: cannot write '%s'", htmlpath);
    return 0;
  }
  return 1;
}
