// fuzz_break_wad: any bytes as a WAD file, broken by the real BreakWad
// through the headless shell (for one input in four every write fails
// after a few bytes). Checks: the WAD itself is never changed; every file
// the command writes lies inside <dir>/WadRes; after "%d files extracted"
// the list names files that exist there, one line per directory entry, and
// a lump file named once holds exactly its lump's bytes; the working lists
// are gone.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "menu/menu_rows.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "platform/shell.h"
#include "fuzz_util.h"
#include "formats/wad_directory.h"

// The list's lines, each without its CR LF; false when a line break is not
// CR LF or the text does not end with one.
static bool SplitList(const std::vector<unsigned char>& text, std::vector<std::string>* lines) {
  std::string s(text.begin(), text.end());
  size_t at = 0;
  while (at < s.size()) {
    size_t lf = s.find('\n', at);
    if (lf == std::string::npos || lf == at || s[lf - 1] != '\r') return false;
    lines->push_back(s.substr(at, lf - 1 - at));
    at = lf + 1;
  }
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string dir = FuzzWorkDir();
  std::string input = dir + "/in.wad", wadres = dir + "/WadRes";
  FuzzWriteFile(input, data, size);
  FuzzRunCommand(BreakWad, input, data, size);

  FUZZ_CHECK(HeadlessLiveStringLists() == 0);
  std::vector<std::string> log = HeadlessLogLines();
  FUZZ_CHECK(!log.empty() && log[0] == "Splitting '" + input + "'");
  std::vector<std::string> files = FuzzFilesBelow(FuzzRoot());
  for (const std::string& file : files) FUZZ_CHECK(file == input || FuzzIsInside(file, wadres));
  FUZZ_CHECK(FuzzReadFile(input) == std::vector<unsigned char>(data, data + size));

  std::vector<std::string> lines;
  std::vector<unsigned char> list = FuzzReadFile(wadres + "/in.lst");
  int extracted = -1;
  if (sscanf(log.back().c_str(), "%d files extracted", &extracted) == 1) {
    FUZZ_CHECK(log.back() == std::to_string(extracted) + " files extracted");
    FUZZ_CHECK(SplitList(list, &lines));
    FUZZ_CHECK(!lines.empty() && lines.back().empty());
    lines.pop_back();
    // Every line names a file made in WadRes; a name used once holds the
    // bytes of its own directory entry.
    std::map<std::string, int> uses;
    for (const std::string& line : lines) uses[line]++;
    WadHeader info;
    FUZZ_CHECK(lines.empty() || size >= WAD_HEADER_SIZE);
    memset(&info, 0, sizeof(info));
    if (size >= WAD_HEADER_SIZE) ParseWadHeader(data, &info);
    FUZZ_CHECK(info.numlumps >= 0 && (size_t)info.numlumps >= lines.size());
    for (size_t i = 0; i < lines.size(); i++) {
      std::string path = wadres + "/" + lines[i];
      FUZZ_CHECK(!lines[i].empty() && lines[i].find('/') == std::string::npos);
      FUZZ_CHECK(FuzzIsInside(path, wadres));
      if (uses[lines[i]] != 1) continue;
      // A lump file was written for entry i, so its 16 bytes were in the file.
      FUZZ_CHECK(info.infotableofs >= 0 &&
                 (size_t)info.infotableofs + (i + 1) * WAD_ENTRY_SIZE <= size);
      WadEntry entry;
      ParseWadEntry(data + info.infotableofs + i * WAD_ENTRY_SIZE, &entry);
      std::vector<unsigned char> lump = FuzzReadFile(path);
      if (entry.size == 0) {
        FUZZ_CHECK(lump.empty());
      } else {
        FUZZ_CHECK(WadEntryFits(&entry, (long long)size));
        FUZZ_CHECK(lump == std::vector<unsigned char>(data + entry.filepos,
                                                      data + entry.filepos + entry.size));
      }
    }
  }
  FuzzClearRoot();
  return 0;
}
