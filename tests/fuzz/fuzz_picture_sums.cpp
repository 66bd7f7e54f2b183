// fuzz_picture_sums: any bytes as originals/pictures.sum. Whatever entries
// the text gives print and parse back to the very same entries, digests,
// stamps and files, and the palette's digest with them.
#include <stdint.h>
#include <string.h>

#include <string>

#include "wadfolder/picture_sums.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text((const char*)data, size);
  PictureSums sums;
  ParsePictureSums(text, &sums);
  for (const PictureSum& sum : sums.entries) {
    FUZZ_CHECK(!sum.file.empty() && sum.file.find('\n') == std::string::npos);
  }
  std::string printed = FormatPictureSums(sums.palettedigest, sums.entries);
  PictureSums again;
  ParsePictureSums(printed, &again);
  FUZZ_CHECK(again.version == PICTURE_SUMS_VERSION && again.haspalette);
  FUZZ_CHECK(again.palettedigest == sums.palettedigest);
  FUZZ_CHECK(again.entries.size() == sums.entries.size());
  for (size_t i = 0; i < sums.entries.size(); i++) {
    const PictureSum& a = sums.entries[i];
    const PictureSum& b = again.entries[i];
    FUZZ_CHECK(a.file == b.file && a.picturedigest == b.picturedigest &&
               a.originaldigest == b.originaldigest && a.stamped == b.stamped);
    if (a.stamped) {
      FUZZ_CHECK(SameFileId(&a.stamp.id, &b.stamp.id) && a.stamp.size == b.stamp.size &&
                 a.stamp.modified == b.stamp.modified && a.stamp.changed == b.stamp.changed);
    }
  }
  return 0;
}
