// fuzz_manifest: any bytes as a manifest. The parser either gives entries,
// which print and parse back to the very same entries, or names a line of
// the text that exists and says why.
#include <stdint.h>
#include <string.h>

#include <algorithm>

#include "wadfolder/manifest.h"
#include "tests/common/adapters.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The text in a buffer of its own exact size, so a read past it is a finding.
  std::vector<char> text(data, data + size);
  std::vector<ManifestEntry> entries;
  ManifestSettings settings;
  Problem error;
  if (!ParseManifest(text.data(), text.size(), &settings, &entries, &error)) {
    long lines = 1 + (long)std::count(text.begin(), text.end(), '\n');
    FUZZ_CHECK(error.line >= 1 && error.line <= lines);
    FUZZ_CHECK(!error.cause.empty());
    return 0;
  }
  std::string printed = FormatManifest(settings, entries);
  std::vector<ManifestEntry> back;
  ManifestSettings again;
  FUZZ_CHECK(ParseManifest(printed.data(), printed.size(), &again, &back, &error));
  FUZZ_CHECK(again.palette == settings.palette && again.palettefile == settings.palettefile);
  FUZZ_CHECK(again.signature == settings.signature &&
             memcmp(again.identification, settings.identification, 4) == 0);
  FUZZ_CHECK(again.key == settings.key && memcmp(again.keycolour, settings.keycolour, 3) == 0);
  FUZZ_CHECK(back.size() == entries.size());
  for (size_t i = 0; i < entries.size(); i++) {
    FUZZ_CHECK(memcmp(back[i].name.bytes, entries[i].name.bytes, 8) == 0);
    FUZZ_CHECK(back[i].kind == entries[i].kind);
    FUZZ_CHECK(back[i].file == entries[i].file);
    FUZZ_CHECK(IsInsideFileField(back[i].file) || back[i].kind == LUMP_EMPTY);
    if (entries[i].kind == LUMP_SPRITE) {
      FUZZ_CHECK(back[i].origsize == entries[i].origsize);
      FUZZ_CHECK(back[i].leftoffset == entries[i].leftoffset);
      FUZZ_CHECK(back[i].topoffset == entries[i].topoffset);
    }
  }
  return 0;
}
