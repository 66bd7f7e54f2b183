// fuzz_wad_records: any bytes as a WAD header followed by a directory, read
// with the record helpers and checked against the file's length the way the
// readers check them. A header or entry that the checks accept must really
// lie inside the file, and every record must format back to its bytes.
#include <stdint.h>
#include <string.h>

#include "fuzz_util.h"
#include "formats/wad_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < WAD_HEADER_SIZE) return 0;
  WadHeader info;
  ParseWadHeader(data, &info);
  unsigned char again[WAD_HEADER_SIZE];
  FormatWadHeader(&info, again);
  FUZZ_CHECK(memcmp(again, data, WAD_HEADER_SIZE) == 0);

  long long filesize = (long long)size;
  if (CheckWadHeader(&info, filesize) == WAD_SOUND) {
    FUZZ_CHECK(info.numlumps >= 0 && info.infotableofs >= 0);
    FUZZ_CHECK((long long)info.infotableofs + 16LL * info.numlumps <= filesize);
    for (int32_t i = 0; i < info.numlumps; i++) {
      const uint8_t* raw = data + info.infotableofs + (size_t)i * WAD_ENTRY_SIZE;
      WadEntry entry;
      ParseWadEntry(raw, &entry);
      size_t namelen = LumpNameLength(&entry.name);
      FUZZ_CHECK(namelen <= LUMP_NAME_SIZE);
      FUZZ_CHECK(namelen == LUMP_NAME_SIZE || raw[8 + namelen] == 0);
      char name[LUMP_NAME_SIZE + 1];
      LumpNameText(&entry.name, name);
      FUZZ_CHECK(strlen(name) == namelen && memcmp(name, raw + 8, namelen) == 0);
      // The whole 8-byte field is kept, bytes after a first NUL too.
      unsigned char bytes[WAD_ENTRY_SIZE];
      FormatWadEntry(&entry, bytes);
      FUZZ_CHECK(memcmp(bytes, raw, WAD_ENTRY_SIZE) == 0);
      if (WadEntryFits(&entry, filesize) && entry.size != 0) {
        FUZZ_CHECK(entry.filepos >= 0 && entry.size > 0);
        FUZZ_CHECK((long long)entry.filepos + entry.size <= filesize);
      }
    }
  }
  return 0;
}
