// fuzz_pcx_to_sprite: any bytes as a PCX file, converted by the real
// ConvertPcxToSprite through the headless shell (header confirmed unchanged,
// overwrite answered Yes; for one input in four every write fails after a
// few bytes). Checks: nothing is left on disk but the input and the .ZLF
// beside it; a lump reported saved has the picture's size and origsize 128
// in its header, is followed by one zero byte, and decodes back to the
// picture that the PCX reader reads from the same file, every pixel of
// index 1 left transparent and every other one painted.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/headless.h"
#include "commands/commands.h"
#include "menu/menu_rows.h"
#include "platform/shell.h"
#include "fuzz_util.h"
#include "formats/pcx.h"
#include "formats/sprite.h"
#include "formats/wad_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string dir = FuzzWorkDir();
  std::string input = dir + "/in.pcx", output = dir + "/in.ZLF";
  FuzzWriteFile(input, data, size);
  long long budget = FuzzRunCommand(ConvertPcxToSprite, input, data, size);

  std::vector<std::string> log = HeadlessLogLines();
  FUZZ_CHECK(log.size() >= 2 && log[0] == "Opening " + input);
  for (const std::string& file : FuzzFilesBelow(FuzzRoot())) {
    FUZZ_CHECK(file == input || file == output);
  }
  std::vector<unsigned char> lump = FuzzReadFile(output);
  if (log.back() == " ") {
    FUZZ_CHECK(log.size() >= 4 && log[log.size() - 2] == "Conversion done");
    FUZZ_CHECK(log[log.size() - 3] == "ZARN Sprite saved as '" + output + "'");
    // The picture as the reader takes it from the same file.
    FILE* f = fopen(input.c_str(), "rb");
    FUZZ_CHECK(f != 0);
    PcxInfo info;
    ReadPcxHeader(f, &info);
    FUZZ_CHECK(info.width >= 1 && info.height >= 1 && info.height <= 255);
    int width = (int)info.width, height = (int)info.height;
    std::vector<unsigned char> picture((size_t)width * height, 0);
    // A picture is made only of a file that holds every one of its pixels.
    FUZZ_CHECK(info.headerbytes == PCX_HEADER_SIZE && DecodePcx(f, &info, picture.data(), 0) == 1);
    fclose(f);

    FUZZ_CHECK(lump.size() >= (size_t)PATCH_HEADER_SIZE + 2 * width + width + 1);
    FUZZ_CHECK(lump.back() == 0);
    size_t lumpsize = lump.size() - 1;
    FUZZ_CHECK(SpriteOrigsize(lump.data(), lumpsize) == 128);
    FUZZ_CHECK(SpriteWidth(lump.data(), lumpsize) == width);
    FUZZ_CHECK(SpriteHeight(lump.data(), lumpsize) == height);
    FUZZ_CHECK(ReadLE16(lump.data() + 6) == 0 && ReadLE16(lump.data() + 8) == 0);
    FUZZ_CHECK(SpriteColumnOffset(lump.data(), lumpsize, 0) == PATCH_HEADER_SIZE + 2 * width);
    // Over index 1 the lump paints the picture back exactly; over index 0
    // only the pixels of index 1 stay unpainted.
    std::vector<unsigned char> over1((size_t)width * height, 1);
    std::vector<unsigned char> over0((size_t)width * height, 0);
    DecodeSprite(lump.data(), lumpsize, over1.data(), width, height);
    DecodeSprite(lump.data(), lumpsize, over0.data(), width, height);
    FUZZ_CHECK(over1 == picture);
    for (size_t i = 0; i < picture.size(); i++) FUZZ_CHECK(over0[i] == (picture[i] == 1 ? 0 : picture[i]));
  } else {
    FUZZ_CHECK(log.back() == "Source is not a PCX picture!" ||
               log.back() == "Source is not an 8-bit PCX picture!" ||
               log.back() == "Picture too large for a ZARN sprite!" ||
               log.back() == "Source PCX picture is cut short!" ||
               log.back() == "PCX mem alloc error" || log.back() == "Conversion aborted");
    FUZZ_CHECK(lump.empty() || budget >= 0);
  }
  FuzzClearRoot();
  return 0;
}
