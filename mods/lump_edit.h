// lump_edit.h: one lump of a WAD at a time, in place: out as bytes or as a
// picture, in from a file or a picture, or away. LUMP is a name, a
// SECTION/NAME, a NAME#2 or an index (wad_entries.h). put and rm write the
// WAD anew beside it, copying the other lumps a block at a time (entries
// that shared bytes keep sharing them), and move it onto the old one only
// when complete; on any failure the old WAD is untouched.
#ifndef ZARN_MODS_LUMP_EDIT_H
#define ZARN_MODS_LUMP_EDIT_H

#include <string>
#include <vector>

#include "lumps/picture_lump.h"
#include "platform/problem.h"

// What a get, put or rm did, for the front end to say.
typedef struct LumpEditReport {
  std::string done;  // one line: "replaced S/BALLA0: 1056 -> 1290 bytes, sprite ..."
  std::vector<std::string> warnings;  // one line each; the edit is done all the same
  std::string note;  // put and rm: a line for standard error, or "" (the WAD's other names)
} LumpEditReport;

// Writes lump LUMP of the WAD to outpath, or to the open handle tohandle
// when it is not -1 (standard output). When picture is 1 (OUT ends in .png,
// .pcx or .bmp; format PICTURE_PNG, PICTURE_PCX or PICTURE_BMP) a wall or
// sprite is written as its picture in palette (768 bytes), a sprite's
// offsets in the PNG's grAb chunk; any other lump is refused. Gives 1, or 0 with the problem stored and
// nothing written.
int GetLump(const char* wadpath, const char* lump, const char* outpath, int tohandle,
            int picture, PictureFormat format, const unsigned char* palette,
            LumpEditReport* report, Problem* problem);

// What kind a picture put as a new lump is made.
enum NewPictureKind { NEW_SPRITE = 0, NEW_WALL = 1 };

// Replaces lump LUMP of the WAD with the file's bytes, or adds it (at the
// end of the WAD, or of the section SECTION/NAME names, which is added when
// the WAD lacks it) when the WAD has no such entry. A file ending in .png or
// .pcx (picture 1) is encoded as the kind of lump it replaces: a sprite
// keeps its header values but takes the offsets of a PNG's grAb chunk when
// it has one, and a picture
// that shows what the lump shows gives back the lump's bytes exactly; a
// new picture is made newkind. key (red, green, blue, or 0): the colour that
// is transparent in a sprite picture without transparency of its own.
// Gives 1, or 0 with the problem stored and the WAD untouched.
int PutLump(const char* wadpath, const char* lump, const char* filepath, int picture,
            int newkind, const unsigned char* palette, LumpEditReport* report, Problem* problem,
            const unsigned char* key = 0);

// put and rm write the new WAD under the WAD's name only: where the file
// has other names (hard links), those keep the old WAD, and report->note
// says so.

// Removes the lumps named. A section marker goes only with its whole
// section, and only when sections is 1. Gives 1, or 0 with the problem stored and
// the WAD untouched.
int RemoveLumps(const char* wadpath, const std::vector<std::string>& lumps, int sections,
                LumpEditReport* report, Problem* problem);

#endif
