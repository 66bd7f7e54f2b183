// palette_file.h: a palette chosen by the user (--palette FILE) in place of
// the built-in game palette.
#ifndef ZARN_PICTURE_PALETTE_FILE_H
#define ZARN_PICTURE_PALETTE_FILE_H

#include <stddef.h>

#include <string>

// Takes a palette from a file's bytes: exactly 768 bytes of red, green,
// blue, or a 256-colour PCX (the byte 0x0C and 768 palette bytes at its
// end). Gives 1 with palette filled, or 0 with error set.
int ParsePaletteFile(const unsigned char* data, size_t size, unsigned char palette[768],
                     std::string* error);

// Reads path and parses it as above; 0 with error set when it cannot be read.
int LoadPaletteFile(const char* path, unsigned char palette[768], std::string* error);


#endif
