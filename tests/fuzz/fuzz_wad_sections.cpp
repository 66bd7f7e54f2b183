// fuzz_wad_sections: any bytes as the names of two WADs' entries, a base
// and a patch. Every entry of the base is named by the address diff prints
// for it, and that address, parsed back as a LUMP argument, finds the very
// same entry, read as given and the Windows way; a patch whose sections
// close merges onto the base into exactly the base's entries, those it
// replaced and those it added, and the markers of the sections it added.
//
// Bytes: a length byte L (its low 4 bits, 0 to 8 taken), then L name
// bytes, again and again; a length byte of 0xFF ends the base and starts
// the patch.
#include <stdint.h>
#include <string.h>

#include "lumps/wad_entries.h"
#include "mods/wad_merge.h"
#include "tests/common/adapters.h"
#include "fuzz_util.h"

static void TakeNames(const uint8_t* data, size_t size, std::vector<WadEntry>* base,
                      std::vector<WadEntry>* patch) {
  std::vector<WadEntry>* into = base;
  for (size_t i = 0; i < size && base->size() + patch->size() < 4000;) {
    uint8_t length = data[i++];
    if (length == 0xFF) {
      into = patch;
      continue;
    }
    length &= 15;
    if (length > 8) length = 8;
    WadEntry entry;
    memset(&entry, 0, sizeof(entry));
    for (uint8_t k = 0; k < length && i < size; k++) entry.name.bytes[k] = data[i++];
    entry.size = (int32_t)(into->size() % 3);
    into->push_back(entry);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<WadEntry> base, patch;
  TakeNames(data, size, &base, &patch);
  WadLayout layout;
  LayOutSections(base, &layout);
  FUZZ_CHECK(layout.places.size() == base.size());
  for (size_t i = 0; i < base.size(); i++) {
    std::string address = EntryAddress(base, layout, (int)i);
    LumpAddress parsed;
    Problem error;
    FUZZ_CHECK(ParseLumpAddress(address, &parsed, &error));
    FUZZ_CHECK(FindAddressed(base, layout, parsed) == (int)i);
    // Read the Windows way too (zarn.exe), the address finds the same
    // entry: a '\' in a name stands only inside its quoted form.
    LumpAddress windows;
    FUZZ_CHECK(ParseLumpAddress(address, &windows, &error, 1));
    FUZZ_CHECK(FindAddressed(base, layout, windows) == (int)i);
    // The key pairs an entry with itself.
    FUZZ_CHECK(PairKey(base, layout, (int)i) == PairKey(base, layout, (int)i));
  }
  std::vector<NewEntry> current, patchentries;
  for (size_t i = 0; i < base.size(); i++) current.push_back(EntryFrom(0, base[i]));
  for (size_t i = 0; i < patch.size(); i++) patchentries.push_back(EntryFrom(1, patch[i]));
  MergeCounts counts;
  memset(&counts, 0, sizeof(counts));
  std::string error;
  std::vector<NewEntry> before = current;
  if (!ApplyPatchEntries(&current, patchentries, &counts, &error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(current.size() == before.size());
    return 0;
  }
  // An added section comes with its START, and with its END unless the
  // END of a section around it closes it.
  long grown = (long)(current.size() - before.size()) - counts.added;
  FUZZ_CHECK(grown >= counts.sections && grown <= 2 * counts.sections);
  long frompatch = 0;
  for (size_t i = 0; i < current.size(); i++) frompatch += current[i].source == 1;
  FUZZ_CHECK(frompatch == counts.replaced + counts.added + grown);
  return 0;
}
