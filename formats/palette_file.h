// palette_file.h: a palette chosen by the user (--palette FILE) in place of
// the built-in game palette.
#ifndef ZARN_FORMATS_PALETTE_FILE_H
#define ZARN_FORMATS_PALETTE_FILE_H

#include <stddef.h>

#include <string>

#include "platform/problem.h"

// Takes a palette from a file's bytes: N x 768 bytes of red, green, blue
// (the first palette of the N, as games keep several in one lump), a
// 256-colour PCX (the byte 0x0C and 768 palette bytes at its end), or the
// colour table of a PNG that has 256 colours. Gives 1 with palette filled
// and *what (when what is not 0) saying which part was taken, to be
// followed by the file's name ("the first of 14 palettes of "), or 0 with
// the problem stored.
// which: the palette of several to take, counted from 1 (a picture holds
// one); one beyond those the file holds is refused, saying how many it has.
int ParsePaletteFile(const unsigned char* data, size_t size, unsigned char palette[768],
                     Problem* problem, std::string* what = 0, int which = 1);

// Reads path and parses it as above, *what then naming path; 0 with the
// problem stored when it cannot be read or holds no palette.
int LoadPaletteFile(const char* path, unsigned char palette[768], Problem* problem,
                    std::string* what = 0, int which = 1);

// A palette chosen as NAME:K, the K-th of several: splits text at its last
// ':' when only digits follow it. Gives 1 with *name and *which (0 for
// ":0", which names no palette) set, or 0 when text has no such ending
// (*name is then text and *which 1).
int SplitPaletteNumber(const std::string& text, std::string* name, int* which);


#endif
