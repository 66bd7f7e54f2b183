// fuzz_view_wad: any bytes as a WAD file, listed by the viewer's
// ReadWadDirectory through a low-level handle as the dialog opens it, then
// every listed lump decided and drawn as DrawLump does. Checks: a damaged
// directory is refused with its one log line and empty lists; otherwise the
// three lists hold each entry's name, size and filepos in directory order;
// each lump's picture is the one its bytes give (bytes the file does not
// hold counting as 0); the working lists are all destroyed.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/headless.h"
#include "platform/shell.h"
#include "fuzz_util.h"
#include "fuzz_view_util.h"
#include "commands/lump_view.h"
#include "formats/wad_directory.h"

enum { MAX_LUMPS_DRAWN = 64, MAX_CHECKED_SIZE = 1 << 20 };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = FuzzWorkDir() + "/in.wad";
  FuzzWriteFile(path, data, size);
  HeadlessReset(0);
  int fd = LowOpenUpdate(path.c_str());
  FUZZ_CHECK(fd >= 0);
  StringList* sizes = CreateStringList();
  StringList* offsets = CreateStringList();
  StringList* names = CreateStringList();
  std::vector<WadEntry> typed;
  int listed = ReadWadDirectory(fd, sizes, offsets, names, &typed);

  // The header as the file holds it, missing bytes as 0.
  unsigned char head[WAD_HEADER_SIZE] = {0};
  memcpy(head, data, size < WAD_HEADER_SIZE ? size : WAD_HEADER_SIZE);
  WadHeader info;
  ParseWadHeader(head, &info);
  int count = StringListCount(names);
  FUZZ_CHECK(StringListCount(sizes) == count && StringListCount(offsets) == count);
  if (CheckWadHeader(&info, (long long)size) != WAD_SOUND) {
    FUZZ_CHECK(listed == 0 && count == 0);
    FUZZ_CHECK(HeadlessLogLines() == std::vector<std::string>{"ZARN WAD file is damaged!"});
  } else {
    FUZZ_CHECK(count == info.numlumps && HeadlessLogLines().empty());
  }
  for (int i = 0; i < count; i++) {
    WadEntry entry;
    ParseWadEntry(data + info.infotableofs + (size_t)i * WAD_ENTRY_SIZE, &entry);
    char text[64];
    char name[LUMP_NAME_SIZE + 1];
    LumpNameText(&entry.name, name);
    FUZZ_CHECK(StringListGet(names, i, text, sizeof(text)) && strcmp(text, name) == 0);
    FUZZ_CHECK(StringListGet(sizes, i, text, sizeof(text)) && text == std::to_string(entry.size));
    FUZZ_CHECK(StringListGet(offsets, i, text, sizeof(text)) && text == std::to_string(entry.filepos));
    if (i >= MAX_LUMPS_DRAWN) continue;

    ViewPicture picture;
    FUZZ_CHECK(typed[(size_t)i].size == entry.size && typed[(size_t)i].filepos == entry.filepos);
    int drawn = DecideListedLump(fd, &typed[(size_t)i], &picture);
    FUZZ_CHECK(drawn == (picture.pixels != 0));
    if (entry.size == 0) FUZZ_CHECK(picture.result == VIEW_EMPTY_LUMP);
    if (entry.size < 0 || (entry.size != 0 && entry.filepos < 0)) {
      FUZZ_CHECK(picture.result == VIEW_BAD_ENTRY);
    }
    if (entry.size > 0 && entry.filepos >= 0 && entry.size <= MAX_CHECKED_SIZE) {
      // The same decision on the lump's bytes as they stand, zeros behind.
      std::vector<unsigned char> bytes((size_t)entry.size, 0);
      for (size_t k = 0; k < bytes.size() && (size_t)entry.filepos + k < size; k++) {
        bytes[k] = data[entry.filepos + k];
      }
      ViewLump lump = {bytes.data(), bytes.size(), entry.size};
      ViewPicture direct;
      DecideLumpView(&lump, &direct);
      FUZZ_CHECK(direct.result == picture.result);
      if (drawn) {
        FUZZ_CHECK(direct.width == picture.width && direct.height == picture.height);
        FUZZ_CHECK(memcmp(direct.pixels, picture.pixels, (size_t)picture.width * picture.height) == 0);
      }
      FreeViewPicture(&direct);
    }
    if (drawn) FuzzCheckDrawing(&picture);
    FreeViewPicture(&picture);
  }
  DestroyStringList(names);
  DestroyStringList(offsets);
  DestroyStringList(sizes);
  FUZZ_CHECK(HeadlessLiveStringLists() == 0);
  LowClose(fd);
  FuzzClearRoot();
  return 0;
}
