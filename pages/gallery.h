// gallery.h: a whole WAD as one self-contained HTML page, for zarn gallery.
// The page holds everything it shows: each wall and sprite as a PNG inside
// the page, the styles and the script inline, nothing fetched. Every text
// that comes from the WAD or its file name is escaped, so nothing of them
// ever becomes markup.
#ifndef ZARN_PAGES_GALLERY_H
#define ZARN_PAGES_GALLERY_H

#include <string>

#include "platform/output_file.h"
#include "platform/problem.h"
#include "pages/page_parts.h"  // HtmlText

// Reads the directory of the WAD open for reading at wadhandle the way the
// viewer does (a damaged directory logs "ZARN WAD file is damaged!" through
// the shell) and writes the page as it is made into out:
//  - a header with wadname (the file name shown), the counts of lumps,
//    walls, sprites, other lumps and zero-size entries, and the WAD's size;
//  - each directory entry in order: a zero-size entry as a section heading,
//    any other as a card with its index, its name as the manifest writes
//    names, its size and kind; a wall or sprite drawn with its transparency
//    (a sprite with its header values and offset point), any other lump
//    with the viewer's reason for drawing nothing;
//  - a filter box and a zoom choice (1x, 2x, 4x), both for the keyboard.
// palette: 768 bytes of red, green, blue. out has been prepared by the
// caller (OutputPrepare, OutputCheckInput) but not created: the WAD is read
// through once before the file is created, so a WAD that cannot be read
// creates nothing; the page is moved into place only when whole. Holds one
// card at a time and a piece of the page, whatever the WAD's size. Gives 1,
// or 0 with nothing left at the temporary name and what stood at the final
// path unchanged: with the problem stored for a WAD that cannot be made a
// page (a damaged WAD's problem is about its path, with the cause that
// every reader of a directory gives, formats/wad_directory.h), or none
// stored and out->problem set when the file could not be written.
int WriteGalleryPage(int wadhandle, const char* wadpath, const std::string& wadname,
                     const unsigned char* palette, OutputFile* out, Problem* problem);

#endif
