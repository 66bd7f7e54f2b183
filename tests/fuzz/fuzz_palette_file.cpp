// fuzz_palette_file: the bytes of a --palette file. Parsed in memory, a
// palette is taken or refused with a reason; read from a file, which reads
// only its head and its last 769 bytes unless it is a PNG, the answer is
// the same, palette and all. A file of N x 768 bytes that is neither a PNG
// nor a PCX with its palette at the end gives its first 768 bytes.
#include <stdint.h>
#include <string.h>

#include <string>

#include "fuzz_util.h"
#include "formats/palette_file.h"
#include "formats/picture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unsigned char parsed[768], loaded[768];
  memset(parsed, 0xAA, sizeof(parsed));
  memset(loaded, 0x55, sizeof(loaded));
  Problem problem;
  std::string what;
  int ok = ParsePaletteFile(data, size, parsed, &problem, &what);
  std::string error = ProblemText(problem);
  FUZZ_CHECK(ok ? !what.empty() : !error.empty());

  int png = size >= sizeof(kPngSignature) && memcmp(data, kPngSignature, sizeof(kPngSignature)) == 0;
  int pcxpalette = size >= 4 && data[0] == 10 && data[3] == 8 && size >= 128 + 769 &&
                   data[size - 769] == 0x0C;
  if (!png && size > 0 && size % 768 == 0 && (size == 768 || !pcxpalette)) {
    FUZZ_CHECK(ok && memcmp(parsed, data, 768) == 0);
  }

  std::string path = FuzzRoot() + "/palette.bin";
  FuzzWriteFile(path, data, size);
  Problem loadproblem;
  std::string loadwhat;
  int fromfile = LoadPaletteFile(path.c_str(), loaded, &loadproblem, &loadwhat);
  std::string loaderror = ProblemText(loadproblem);
  FUZZ_CHECK(fromfile == ok);
  if (ok) {
    FUZZ_CHECK(memcmp(parsed, loaded, 768) == 0);
    FUZZ_CHECK(loadwhat == what + path);
  } else {
    FUZZ_CHECK(loaderror == path + ": " + error);
  }
  return 0;
}
