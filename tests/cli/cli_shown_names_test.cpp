// cli_shown_names_test.cpp: a lump whose name holds a terminal's escape
// sequence, read by every zarn command that shows lump names: each shows
// the escape as \x1B where the name appears (the terminal, the manifest,
// the gallery page) and nowhere gives the raw byte.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli_process.h"

TEST(ZarnShownNames, AnEscapeInALumpNameIsShownAsItsEscapeByEveryReader) {
  const std::string name = "A\x1B[2JB";
  struct Reader {
    std::vector<std::string> args;  // relative to the case's folder
    const char* file;               // where the name shows: "" for the terminal
    std::string shows;
  } readers[] = {
      {{"list", "game.wad"}, "", "    0  A\\x1B[2JB           3          12"},
      {{"render", "game.wad", "0", "out.bmp"}, "",
       "zarn: lump 0 (A\\x1B[2JB, 3 bytes) is not drawn: as a sprite its width 0 is less than 1"},
      {{"extract", "game.wad", "out"}, "out/manifest.txt", "\n\"A\\x1B[2JB\" raw "},
      {{"gallery", "game.wad", "out.html"}, "out.html", "A\\x1B[2JB"},
      {{"break", "game.wad"}, "",
       "zarn: lump 0 \"A\\x1B[2JB\" is not a plain file name (it holds a control byte)"},
  };
  for (const Reader& reader : readers) {
    TempDir d;
    WriteFileBytes(d / "game.wad", BuildWad({{name, Bytes{'x', 'y', 'z'}}, {"OK", Bytes{'a', 'b'}}}));
    ZarnRun run;
    run.args = reader.args;
    run.cwd = d.path();
    ZarnResult r = RunZarn(run);
    std::string shown = reader.file[0] ? ReadFileText(d / reader.file) : r.out + r.err;
    EXPECT_NE(shown.find(reader.shows), std::string::npos) << reader.args[0] << "\n" << shown;
    for (const std::string* text : {&r.out, &r.err, &shown}) {
      EXPECT_EQ(std::count(text->begin(), text->end(), '\x1B'), 0) << reader.args[0] << "\n" << *text;
    }
  }
}
