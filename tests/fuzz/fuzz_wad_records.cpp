// fuzz_wad_records: any bytes as a WAD header followed by a directory, read
// with the record helpers and checked against the file's length the way the
// readers check them. A header or entry that the checks accept must really
// lie inside the file, and every record must format back to its bytes.
#include <stdint.h>
#include <string.h>

#include "fuzz_util.h"
#include "wad/wad_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < WADINFO_SIZE) return 0;
  wadinfo info;
  ParseWadInfo(data, &info);
  unsigned char again[WADINFO_SIZE];
  FormatWadInfo(&info, again);
  FUZZ_CHECK(memcmp(again, data, WADINFO_SIZE) == 0);

  long long filesize = (long long)size;
  if (WadHeaderFits(&info, filesize)) {
    FUZZ_CHECK(info.numlumps >= 0 && info.infotableofs >= 0);
    FUZZ_CHECK((long long)info.infotableofs + 16LL * info.numlumps <= filesize);
    for (int32_t i = 0; i < info.numlumps; i++) {
      const uint8_t* raw = data + info.infotableofs + (size_t)i * LUMPINFO_SIZE;
      lumpinfo entry;
      ParseLumpInfo(raw, &entry);
      FUZZ_CHECK(entry.name[LUMPNAME_SIZE] == '\0');
      size_t namelen = strlen(entry.name);
      FUZZ_CHECK(namelen <= LUMPNAME_SIZE);
      FUZZ_CHECK(memcmp(entry.name, raw + 8, namelen) == 0);
      FUZZ_CHECK(namelen == LUMPNAME_SIZE || raw[8 + namelen] == 0);
      unsigned char bytes[LUMPINFO_SIZE];
      FormatLumpInfo(entry.filepos, entry.size, entry.name, bytes);
      FUZZ_CHECK(memcmp(bytes, raw, 8 + namelen) == 0);
      if (LumpFits(&entry, filesize) && entry.size != 0) {
        FUZZ_CHECK(entry.filepos >= 0 && entry.size > 0);
        FUZZ_CHECK((long long)entry.filepos + entry.size <= filesize);
      }
    }
  }
  return 0;
}
