// fuzz_paths: arbitrary chosen paths through SplitPath and MakeOutputPath.
// The first byte picks the code page (none or a double-byte one) and the
// output's extension and subfolder; the rest is the path. Checks: the parts
// join back to the path when none was cut, and an output path never passes
// its 520 bytes and always ends with the extension it was given.
#include <stdint.h>
#include <string.h>

#include <string>

#include "platform/headless.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "fuzz_util.h"

static int DoubleByteLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  unsigned char mode = data[0];
  HeadlessSetLeadBytes((mode & 1) ? DoubleByteLead : 0);
  std::string path((const char*)data + 1, size - 1);
  path = path.substr(0, strnlen(path.c_str(), path.size()));
  if (path.size() >= CHOSEN_PATH_SIZE) path.resize(CHOSEN_PATH_SIZE - 1);

  PathParts parts;
  int whole = SplitPath(path.c_str(), &parts);
  FUZZ_CHECK(strlen(parts.drive) < sizeof(parts.drive));
  FUZZ_CHECK(strlen(parts.dir) <= 255 && strlen(parts.fname) <= 255 && strlen(parts.ext) <= 255);
  std::string joined = std::string(parts.drive) + parts.dir + parts.fname + parts.ext;
  FUZZ_CHECK(whole == (joined == path));
  if (strlen(parts.dir) < 255 && strlen(parts.fname) < 255 && strlen(parts.ext) < 255) {
    FUZZ_CHECK(joined == path);
  }
  FUZZ_CHECK(strchr(parts.fname, '\\') == 0 || (mode & 1));
  FUZZ_CHECK(parts.ext[0] == '\0' || parts.ext[0] == '.');

  static const char* const exts[] = {".PCX", ".ZLF", ".lst", ".wad"};
  const char* ext = exts[(mode >> 1) & 3];
  const char* subfolder = (mode & 8) ? "WadRes\\" : 0;
  // The path as the open-file dialog gives it.
  char chosen[CHOSEN_PATH_SIZE];
  memcpy(chosen, path.c_str(), path.size() + 1);
  char out[520];
  memset(out, 'x', sizeof(out));
  if (MakeOutputPath(chosen, ext, subfolder, out, sizeof(out))) {
    size_t len = strnlen(out, sizeof(out));
    FUZZ_CHECK(len < sizeof(out));
    FUZZ_CHECK(len >= strlen(ext) && strcmp(out + len - strlen(ext), ext) == 0);
    std::string expect = std::string(parts.drive) + parts.dir + (subfolder ? subfolder : "") +
                         parts.fname + ext;
    FUZZ_CHECK(expect == out);
  } else {
    FUZZ_CHECK(out[0] == '\0');
  }
  return 0;
}
