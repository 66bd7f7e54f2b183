// rendered_picture.cpp: a drawn lump as a BMP or PNG file (see
// rendered_picture.h).
#include "lumps/rendered_picture.h"

#include <stdlib.h>

#include <vector>

#include "platform/output_file.h"
#include "platform/text.h"
#include "formats/bmp_file.h"
#include "formats/picture_file.h"

// The pixels as a 24-bit BMP (formats/bmp_file.h).
static int WriteBmp(OutputFile* out, const unsigned char* rgb, int width, int height) {
  std::vector<unsigned char> bmp;
  // The file is built whole in memory first, so a failed encoding writes nothing.
  return EncodeBmp(width, height, rgb, &bmp) && OutputWrite(out, bmp.data(), bmp.size());
}

// The same pixels as an 8-bit RGB PNG.
static int WritePng(OutputFile* out, const unsigned char* rgb, int width, int height) {
  std::vector<unsigned char> png;
  Problem problem;
  // The encoder's problem text goes no further; the caller learns only that writing failed.
  if (!EncodePngRgb(width, height, rgb, &png, &problem)) return 0;
  return OutputWrite(out, png.data(), png.size());
}

static int WriteRenderedFile(const char* wadpath, const char* outpath, const unsigned char* rgb,
                             int width, int height, std::string* why) {
  OutputFile out;
  const char* inputs[] = {wadpath};
  // The encoder runs only once the output is open. Any path that does not end in .png gets a BMP.
  int written = OutputOpen(&out, outpath, inputs, 1) &&
                (EndsWithNoCase(outpath, ".png") ? WritePng : WriteBmp)(&out, rgb, width, height);
  if (!written) OutputAbandon(&out);
  // Commit comes last, after every byte is written; a failure before it abandons the output.
  if (!written || !OutputCommit(&out)) {
    *why = out.problem ? OutputProblemText(&out) : "";
    return 0;
  }
  return 1;
}

RenderProblem WriteRenderedPicture(const char* wadpath, const char* outpath,
                                   const ViewPicture* picture, const unsigned char* palette,
                                   std::string* why) {
  int width, height;
  ViewCoveredSize(picture, &width, &height);
  // Widening to size_t before multiplying keeps the product out of int range limits.
  unsigned char* rgb = (unsigned char*)calloc((size_t)width * (size_t)height * 3, 1);
  RenderProblem problem = RENDER_NO_MEMORY;
  // The problem starts as RENDER_NO_MEMORY, so a failed allocation and a failed RenderViewRgb
  // report alike, and *why is left untouched in both cases.
  if (rgb && RenderViewRgb(picture, palette, rgb, width, height)) {
    problem = WriteRenderedFile(wadpath, outpath, rgb, width, height, why) ? RENDER_DONE
                                                                           : RENDER_CANNOT_WRITE;
  }
  // Reached on every path; free accepts the null of a failed calloc.
  free(rgb);
  return problem;
}
