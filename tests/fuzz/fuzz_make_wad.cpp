// fuzz_make_wad: any bytes as a lump list beside a few fixture lump files,
// packed by the real MakeWad through the headless shell (for one input in
// four every write fails after a few bytes). Checks: the only file made is
// the WAD beside the list, no fixture or the list is changed; a WAD
// reported done is laid out as the writer lays it out (data back to back
// from 12, the directory behind it, zero-size entries at filepos 0), and the
// bytes of every entry are the bytes of a file in the list's folder; the
// working lists are gone.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "commands/commands.h"
#include "menu/menu_rows.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "platform/shell.h"
#include "fuzz_util.h"
#include "formats/wad_directory.h"

typedef std::vector<unsigned char> Bytes;

struct Fixture {
  const char* name;
  Bytes bytes;
};

static std::vector<Fixture>& Fixtures() {
  static std::vector<Fixture> fixtures;
  if (fixtures.empty()) {
    Bytes counting(100), wall(4096);
    for (size_t i = 0; i < counting.size(); i++) counting[i] = (unsigned char)i;
    for (size_t i = 0; i < wall.size(); i++) wall[i] = (unsigned char)(i * 7);
    fixtures = {{"A.ZLF", Bytes{'a', 'b', 'c'}}, {"A.ZLX", Bytes{'x'}}, {"B.ZLF", counting},
                {"DOOR.ZLF", wall}, {"ABCDEFGH.ZLF", Bytes{1, 2, 3, 4, 5}}, {"EMPTY.ZLF", Bytes()}};
  }
  return fixtures;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string dir = FuzzWorkDir();
  std::string input = dir + "/in.lst", wad = dir + "/in.wad";
  Bytes listbytes(data, data + size);
  FuzzWriteFile(input, data, size);
  for (const Fixture& f : Fixtures()) {
    FuzzWriteFile(dir + "/" + f.name, f.bytes.data(), f.bytes.size());
  }
  FuzzRunCommand(MakeWad, input, data, size);

  FUZZ_CHECK(HeadlessLiveStringLists() == 0);
  std::vector<std::string> log = HeadlessLogLines();
  FUZZ_CHECK(!log.empty() && log[0] == "Found '" + input + "'");
  for (const std::string& file : FuzzFilesBelow(FuzzRoot())) {
    bool known = file == input || file == wad;
    for (const Fixture& f : Fixtures()) known = known || file == dir + "/" + f.name;
    FUZZ_CHECK(known);
  }
  FUZZ_CHECK(FuzzReadFile(input) == listbytes);
  for (const Fixture& f : Fixtures()) FUZZ_CHECK(FuzzReadFile(dir + "/" + f.name) == f.bytes);

  if (log.back() == "Creation of IWAD done.") {
    Bytes made = FuzzReadFile(wad);
    FUZZ_CHECK(made.size() >= WAD_HEADER_SIZE && memcmp(made.data(), "IWAD", 4) == 0);
    WadHeader info;
    ParseWadHeader(made.data(), &info);
    FUZZ_CHECK(info.numlumps >= 0 && info.infotableofs >= WAD_HEADER_SIZE);
    FUZZ_CHECK(made.size() == (size_t)info.infotableofs + 16 * (size_t)info.numlumps);
    long long next = WAD_HEADER_SIZE;
    for (int32_t i = 0; i < info.numlumps; i++) {
      WadEntry entry;
      ParseWadEntry(made.data() + info.infotableofs + (size_t)i * WAD_ENTRY_SIZE, &entry);
      FUZZ_CHECK(entry.size >= 0);
      if (entry.size == 0) {
        FUZZ_CHECK(entry.filepos == 0);
        continue;
      }
      FUZZ_CHECK(entry.filepos == next);
      next += entry.size;
      FUZZ_CHECK(next <= info.infotableofs);
      Bytes bytes(made.begin() + entry.filepos, made.begin() + next);
      bool found = bytes == listbytes;
      for (const Fixture& f : Fixtures()) found = found || bytes == f.bytes;
      FUZZ_CHECK(found);
    }
    FUZZ_CHECK(next == info.infotableofs);
  }
  FuzzClearRoot();
  return 0;
}
