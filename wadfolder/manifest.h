// manifest.h: the manifest of an extracted WAD, manifest.txt, one line per
// directory entry in WAD order, behind the settings of the WAD as a whole:
//
//   # zarn manifest 3: one line per lump, in WAD order
//   #= signature PWAD
//   #= palette palette.pal
//   #= key 255,0,255          (written by hand: extract's PNGs have alpha)
//   # NAME      KIND    FILE          header values (sprites)
//   W_START     empty   -
//   BRICK1      wall    W/BRICK1.png
//   W_END       empty   -
//   S_START     empty   -
//   BALLA0      sprite  S/BALLA0.png  origsize=128 leftoffset=16 topoffset=32
//   S_END       empty   -
//   INFO        raw     INFO.lmp
//
// A line that starts with "#=" is a setting, which no lump line can be
// taken for (a lump line starts with its name, and a name that starts with
// '#' is quoted); any other line that starts with '#' is a comment. The
// first line says the manifest's format: a manifest of a format newer than
// MANIFEST_FORMAT is refused as such. Printing and parsing are pure
// functions between text and entries, so the parser can be driven on any
// bytes; a manifest file is read line by line, so its size costs no memory
// beyond its entries.
#ifndef ZARN_WADFOLDER_MANIFEST_H
#define ZARN_WADFOLDER_MANIFEST_H

#include <stddef.h>

#include <functional>
#include <string>
#include <vector>

#include "lumps/picture_lump.h"  // LumpKind
#include "formats/wad_directory.h"     // LumpName
#include "platform/problem.h"


// What a new sprite line without header values gets: the values the header
// dialog proposes for a converted picture.
enum { DEFAULT_ORIGSIZE = 128, DEFAULT_OFFSET = 0 };

// The longest FILE field: paths in the folder stay well inside what both
// platforms take.
enum { MAX_FILE_FIELD = 200 };

// The format this release writes and the newest it reads. 1 has no
// settings; up to 2 a picture file in a subfolder has no original; from 3
// on originals/ mirrors the subfolders (the original of S/BALLA0.png is
// originals/S/BALLA0.lmp), which an older release would not find.
enum { MANIFEST_FORMAT = 3, FIRST_MIRRORED_FORMAT = 3 };

// The longest line read from a manifest file: a lump line is far shorter.
enum { MAX_MANIFEST_LINE = 1 << 20 };

// The manifest and the folder of original lumps inside an extracted folder.
#define MANIFEST_FILE "manifest.txt"
#define ORIGINALS_FOLDER "originals"
#define PALETTE_FILE "palette.pal"

typedef struct ManifestEntry {
  int line;                  // 1 for the first line of the text; 0 when not parsed
  LumpName name;             // the directory entry's name field, NUL-padded
  LumpKind kind;
  std::string file;          // relative to the folder, '/' between parts; "" for empty
  int origsize;              // header values, sprites only
  int leftoffset;
  int topoffset;
  int offsetsgiven = 0;      // 1 when the line gives leftoffset= or topoffset=
} ManifestEntry;

// The settings of the WAD as a whole: the palette file that the folder's
// pictures are in, and the four identification bytes of the WAD.
typedef struct ManifestSettings {
  int format;                    // the format its first line gives, 0 when it gives none
  int palette;                   // 1 when a palette file is named
  std::string palettefile;       // relative to the folder, as a FILE field
  int paletteline;               // its line, 0 when not parsed
  int signature;                 // 1 when the identification is given
  unsigned char identification[4];
  int key;                       // 1 when a key colour is given ("#= key R,G,B")
  unsigned char keycolour[3];    // red, green, blue: transparent in sprites without transparency
} ManifestSettings;

// No palette named, no identification given.
void ClearManifestSettings(ManifestSettings* settings);

// The manifest's text, in pieces, for a manifest written as it is made:
// the lines above the lump lines (the format line, the settings given, the
// column heading), then each entry's line with its LF.
std::string FormatManifestHead(const ManifestSettings& settings);
std::string FormatManifestLine(const ManifestEntry& entry);

// Reads the manifest file at path line by line (comments and blank lines
// skipped, LF or CR LF line ends), each entry handed to each as it is
// parsed and then forgotten, so that a manifest of any length costs a line
// of memory; a line longer than MAX_MANIFEST_LINE is refused. each gives 1
// to go on, or 0 to stop the read, which then gives 0 (error as each left
// it). Gives 1, or 0 with error set to the first line that is wrong and why
// (line 0 when the file cannot be read, with the cause in plain words
// behind the path).
typedef std::function<int(const ManifestEntry&)> ManifestEach;
int ReadManifestFileEach(const char* path, ManifestSettings* settings, const ManifestEach& each,
                         Problem* error);

// The parse that ReadManifestFileEach runs, one line at a time: what it
// has met so far.
typedef struct ManifestParse {
  ManifestSettings* settings;
  const ManifestEach* each;  // takes each entry as it is parsed
  Problem* error;
  int number;  // the line being parsed, 1 for the first
} ManifestParse;
// Settings cleared, no line met, error emptied.
void BeginManifestParse(ManifestParse* parse, ManifestSettings* settings, const ManifestEach* each,
                        Problem* error);
// The next line, without its LF (a CR before it is dropped): 1 to go on, or
// 0 with parse->error set.
int ParseManifestLine(ManifestParse* parse, const char* text, size_t length);

// A key colour as written on the command line and in the manifest: three
// decimal numbers 0 to 255 joined by commas, red first ("255,0,255").
// Gives 1 with rgb filled, or 0.
int ParseKeyColour(const std::string& text, unsigned char rgb[3]);
std::string KeyColourText(const unsigned char rgb[3]);

// 1 when file is a FILE field that stays inside the folder: parts joined by
// '/', each a plain file name (see IsPlainFileName), no empty part.
int IsInsideFileField(const std::string& file);

// 1 when name can stand as a file name in the folder on both platforms as it
// is: printable ASCII other than blank and \ / : < > " | ? *, not
// beginning or ending with a dot, and not a device name.
int IsPlainFileName(const std::string& name);

#endif
