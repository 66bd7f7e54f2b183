// fuzz_gallery: any bytes as a WAD file, made into zarn gallery's page.
// Checks: a file shorter than a header, or a damaged directory, gives no
// page and the error (the directory its one log line too); otherwise the page holds one entry per directory entry, its own
// script and nothing of the WAD as markup: no second script element, no
// byte below blank but the line ends, every card's picture or its bytes
// shown raw, and no link but the section index's inside the page.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/palette.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "pages/gallery.h"
#include "tests/common/adapters.h"
#include "fuzz_util.h"
#include "formats/palette_file.h"
#include "formats/wad_directory.h"

static size_t Occurrences(const std::string& text, const char* what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = FuzzWorkDir() + "/in.wad";
  FuzzWriteFile(path, data, size);
  HeadlessReset(0);
  int fd = LowOpenRead(path.c_str());
  FUZZ_CHECK(fd >= 0);
  std::string page;
  Problem problem;
  int ok = MakeGalleryPage(fd, path.c_str(), "in.wad", kGamePaletteData, &page, &problem);
  std::string error = ProblemText(problem);
  LowClose(fd);

  if (size < WAD_HEADER_SIZE) {
    FUZZ_CHECK(!ok && page.empty() && error.find("too short for a WAD header") != std::string::npos);
    FUZZ_CHECK(HeadlessLogLines().empty());
    return 0;
  }
  unsigned char head[WAD_HEADER_SIZE] = {0};
  memcpy(head, data, size < WAD_HEADER_SIZE ? size : WAD_HEADER_SIZE);
  WadHeader info;
  ParseWadHeader(head, &info);
  if (CheckWadHeader(&info, (long long)size) != WAD_SOUND) {
    FUZZ_CHECK(!ok && page.empty() && !error.empty());
    FUZZ_CHECK(HeadlessLogLines() == std::vector<std::string>{"ZARN WAD file is damaged!"});
    return 0;
  }
  FUZZ_CHECK(ok);
  size_t entries = Occurrences(page, "<h2 class=\"entry\"") + Occurrences(page, "<article class=\"entry");
  FUZZ_CHECK(entries == (size_t)info.numlumps);
  FUZZ_CHECK(Occurrences(page, "<script") == 1 && Occurrences(page, "</script") == 1);
  for (unsigned char c : page) FUZZ_CHECK(c >= 0x20 || c == '\n');
  // Every card a picture or the lump's bytes as raw text; why a lump is no
  // sprite only on some of the raw ones; the section index of links inside
  // the page alone.
  size_t cards = Occurrences(page, "<article");
  size_t raws = Occurrences(page, "<pre class=\"raw ");
  FUZZ_CHECK(Occurrences(page, "data:image/png;base64,") + raws == cards);
  FUZZ_CHECK(Occurrences(page, "<pre") == raws && Occurrences(page, "</pre>") == raws);
  FUZZ_CHECK(Occurrences(page, "not drawn: ") <= raws);
  FUZZ_CHECK(Occurrences(page, "<a ") == Occurrences(page, "<li><a href=\"#lump"));
  FUZZ_CHECK(Occurrences(page, "href=\"") == Occurrences(page, "<a href=\"#lump"));
  return 0;
}
