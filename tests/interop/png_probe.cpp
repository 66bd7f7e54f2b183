// png_probe: decodes each PNG file given with DecodePng, writes it again
// with EncodePng and prints one line per file of what came out: size,
// mapping counts and digests of the pixels, the transparency and the
// written file, or the error. Built natively and as a Windows program, so
// that the two builds can be held to the same lines (run-wine-png.sh).
//   png_probe PALETTE FILE...
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "formats/palette_file.h"
#include "formats/picture_file.h"

static std::vector<unsigned char> ReadAll(const char* path) {
  std::vector<unsigned char> data;
  FILE* f = fopen(path, "rb");
  if (!f) return data;
  unsigned char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) data.insert(data.end(), buf, buf + n);
  fclose(f);
  return data;
}

// FNV-1a, 32 bits.
static unsigned long Digest(const std::vector<unsigned char>& v) {
  unsigned long h = 2166136261UL;
  for (unsigned char c : v) h = ((h ^ c) * 16777619UL) & 0xFFFFFFFFUL;
  return h;
}

static const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; p++) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: png_probe PALETTE FILE...\n");
    return 2;
  }
  unsigned char palette[768];
  Problem error;
  if (!LoadPaletteFile(argv[1], palette, &error)) {
    fprintf(stderr, "png_probe: %s\n", ProblemText(error).c_str());
    return 2;
  }
  for (int i = 2; i < argc; i++) {
    std::vector<unsigned char> data = ReadAll(argv[i]);
    IndexedPicture picture;
    PictureMapping mapping;
    std::vector<unsigned char> png;
    if (!DecodePng(data.data(), data.size(), palette, 16L << 20, &picture, &mapping, &error)) {
      printf("%s: %s\n", BaseName(argv[i]), ProblemText(error).c_str());
      continue;
    }
    if (!EncodePng(picture, palette, &png, &error)) {
      printf("%s: writing: %s\n", BaseName(argv[i]), ProblemText(error).c_str());
      continue;
    }
    printf("%s: %d x %d, %ld exact, %ld nearest, pixels %08lx, opaque %08lx, png %lu bytes %08lx\n",
           BaseName(argv[i]), picture.width, picture.height, mapping.exactpixels,
           mapping.nearestpixels, Digest(picture.pixels), Digest(picture.opaque),
           (unsigned long)png.size(), Digest(png));
  }
  return 0;
}
