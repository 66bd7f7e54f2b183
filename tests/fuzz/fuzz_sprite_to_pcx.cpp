// fuzz_sprite_to_pcx: any bytes as a lump file, converted by the real
// ConvertSpriteToPcx through the headless shell (header confirmed unchanged,
// overwrite answered Yes; for one input in four every write fails after a
// few bytes). Checks: the command ends with its closing lines or one refusal
// line; nothing is left on disk but the input and the .PCX beside it, and
// that only on success or after a failed write; a PCX reported saved is the
// wall's rows as they stand or the sprite decoded over transparent index 1;
// both buffers are released.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "commands/commands.h"
#include "menu/menu_rows.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "platform/shell.h"
#include "fuzz_pcx_util.h"
#include "fuzz_util.h"
#include "commands/convert.h"
#include "formats/sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string dir = FuzzWorkDir();
  std::string input = dir + "/in.zlf", output = dir + "/in.PCX";
  FuzzWriteFile(input, data, size);
  long long budget = FuzzRunCommand(ConvertSpriteToPcx, input, data, size);

  FUZZ_CHECK(!SpriteConversionHoldsBuffers());
  std::vector<std::string> log = HeadlessLogLines();
  FUZZ_CHECK(log.size() >= 4);
  FUZZ_CHECK(log[0] == "Opening " + input);
  for (const std::string& file : FuzzFilesBelow(FuzzRoot())) {
    FUZZ_CHECK(file == input || file == output);
  }
  std::vector<unsigned char> pcx = FuzzReadFile(output);
  if (log.back() == " " && log[log.size() - 2] == "Conversion done") {
    FUZZ_CHECK(log[log.size() - 3] == "PCX saved as '" + output + "'");
    int width = 64, height = 64;
    std::vector<unsigned char> expected(data, data + size);
    if (size != 4096) {
      // The header as the command holds it: a short file's missing header
      // bytes are the 0xFF mark and the zeros of its buffer.
      std::vector<unsigned char> held(data, data + size);
      held.push_back(0xFF);
      held.resize(size + 512, 0);
      width = SpriteWidth(held.data(), held.size());
      height = SpriteHeight(held.data(), held.size());
      FUZZ_CHECK(width >= 1 && height >= 1 && (long)width * height < 120000);
      // The sprite in a buffer of its own exact size, as the command read it.
      unsigned char* lump = (unsigned char*)malloc(size ? size : 1);
      if (size) memcpy(lump, data, size);
      expected.assign((size_t)width * height, 1);
      DecodeSprite(lump, size, expected.data(), width, height);
      free(lump);
    }
    std::vector<unsigned char> picture;
    FUZZ_CHECK(FuzzReadWrittenPcx(pcx, width, height, &picture));
    FUZZ_CHECK(picture == expected);
  } else {
    // One refusal and nothing written, or a write that failed part-way.
    FUZZ_CHECK(log.back() == "Error in Sprite header size" || log.back() == "Conversion aborted" ||
               log.back() == "ZarnSpriteMemptr mem alloc error");
    FUZZ_CHECK(pcx.empty() || budget >= 0);
  }
  FuzzClearRoot();
  return 0;
}
