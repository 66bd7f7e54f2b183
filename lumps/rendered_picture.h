// rendered_picture.h: a lump as the viewer draws it, written as a file:
// the covered area of the drawing surface (commands/lump_view.h) as a
// 24-bit BMP, or as an 8-bit RGB PNG of the same pixels when the path ends
// in .png (any letter case).
#ifndef ZARN_LUMPS_RENDERED_PICTURE_H
#define ZARN_LUMPS_RENDERED_PICTURE_H

#include <string>

#include "commands/lump_view.h"

enum RenderProblem {
  RENDER_DONE = 0,
  RENDER_NO_MEMORY = 1,    // the pixels cannot be held
  RENDER_CANNOT_WRITE = 2  // the file cannot be written whole
};

// Writes picture in palette (768 bytes) to outpath through the writing
// helper, whole or not at all: what stood at outpath stays until the
// picture is complete, and wadpath, the input, is never replaced. Gives
// RENDER_DONE, or the problem; for RENDER_CANNOT_WRITE *why holds the
// output's cause in plain words (empty when it has none).
RenderProblem WriteRenderedPicture(const char* wadpath, const char* outpath,
                                   const ViewPicture* picture, const unsigned char* palette,
                                   std::string* why);

#endif
