// wadfolder.h: a WAD's lumps out into a folder of pictures, raw files and a
// manifest, and back into a WAD, losing nothing. Both are functions over
// files that return what they did or what went wrong; the front end prints.
//
//   ExtractWad("game.wad", "game", PICTURE_PNG, palette, &extracted)
//   ... the user edits game/*.png and game/manifest.txt ...
//   BuildWad("game", "new.wad", 0, &built)
#ifndef ZARN_WADFOLDER_WADFOLDER_H
#define ZARN_WADFOLDER_WADFOLDER_H

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "wadfolder/file_stems.h"
#include "wadfolder/manifest.h"
#include "lumps/picture_lump.h"

typedef struct ArchiveCounts {
  long lumps;
  long walls;
  long sprites;
  long raws;
  long empties;
  long keptpictures;     // build: pictures that gave back their original bytes
  long encodedpictures;  // build: pictures encoded anew
  long nearestpixels;    // build: PNG pixels mapped to the nearest palette colour
} ArchiveCounts;

// The pictures that build mapped to the nearest colours, the first few
// named with their pixel counts.
enum { NEAREST_NAMED = 5 };
typedef struct NearestPictures {
  std::vector<std::pair<std::string, long> > named;  // file, pixels: the first NEAREST_NAMED
  long pictures = 0;                                  // how many in all
} NearestPictures;

typedef struct ArchiveReport {
  ArchiveCounts counts;
  NearestPictures nearest;            // build
  std::vector<std::string> warnings;  // one line each, the run still succeeds
  std::vector<std::string> notes;     // what the run took, such as its palette, one line each
  Problem error;                      // set when the run gives 0: its manifest line, if any
  int taken = 0;                      // extract: something stood at the folder's name, so
                                      // nothing was written there
} ArchiveReport;

// Makes the folder dirpath (it must not exist, or be an empty folder) and
// puts in it manifest.txt, the palette used (palette.pal), each wall and
// sprite as a picture in format, each other non-empty lump as NAME.lmp, and
// the original bytes of every picture's lump in originals/, which lets
// build give them back exactly. The files of a marker section's entries go
// into a folder named after the section (S/ for S_START ... S_END, nested
// sections in nested folders, sections found as wad_entries.h finds them),
// their originals into the same folders under originals/. palette: 768
// bytes. With replace 1, dirpath may also be an earlier extract (a folder
// holding manifest.txt), which the new folder replaces whole once it is
// complete (platform/output_file.h's OutputFolderOpenReplacing); any other
// folder that is not empty is refused all the same. Gives 1, or 0 with
// report->error set, having removed whatever it wrote, its folders too,
// and left an earlier extract as it was.
int ExtractWad(const char* wadpath, const char* dirpath, PictureFormat format,
               const unsigned char* palette, ArchiveReport* report, int replace = 0);

// Makes outpath from the manifest of dirpath, in its order, laid out as
// MakeWad lays one out, with the identification the manifest gives (IWAD
// when it gives none; PWAD whatever it gives when pwad is 1). The WAD is
// written beside outpath under a temporary name and moved onto outpath
// only when complete. palette: 768 bytes, or 0 for the palette file the
// manifest names, which must be there when the manifest has pictures (a
// manifest that names none: the folder's palette.pal, else the built-in
// palette, which report->notes then says); palettepath: the file a given
// palette was read from, which outpath may not be either. Through the
// output helper (platform/output_file.h): an outpath that is a file the build
// reads, or whose temporary name is one, is refused. key (red, green,
// blue), or 0 for the manifest's "#= key" when it gives one: the colour
// that is transparent in sprite pictures without transparency of their own.
// Gives 1, or 0 with report->error set (the manifest's line when the
// failure has one) and nothing written.
int BuildWad(const char* dirpath, const char* outpath, const unsigned char* palette, int pwad,
             ArchiveReport* report, const char* palettepath = 0, const unsigned char* key = 0);

#endif
