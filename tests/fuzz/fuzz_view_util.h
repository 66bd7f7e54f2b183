// fuzz_view_util.h: checking a picture the viewer decided to draw: where its
// screen pixels land and which colour each shows.
#ifndef ZARN_TESTS_FUZZ_FUZZ_VIEW_UTIL_H
#define ZARN_TESTS_FUZZ_FUZZ_VIEW_UTIL_H

#include <vector>

#include "platform/shell.h"
#include "fuzz_util.h"
#include "commands/lump_view.h"

struct FuzzScreen {
  int width, height;
  long calls;
  std::vector<unsigned char> hit;
};

static void FuzzCountPixel(void* context, int x, int y, unsigned long colour) {
  FuzzScreen* screen = (FuzzScreen*)context;
  FUZZ_CHECK(colour <= 0xFFFFFF);
  FUZZ_CHECK(x >= VIEW_LEFT && x < VIEW_LEFT + screen->width);
  FUZZ_CHECK(y >= VIEW_TOP && y < VIEW_TOP + screen->height);
  screen->hit[(size_t)(y - VIEW_TOP) * screen->width + (x - VIEW_LEFT)] = 1;
  screen->calls++;
}

// Draws picture as the dialog would and renders it as the companion would:
// 16 calls a picture pixel, all inside the covered area and covering all of
// it, and the screen pixel at each block's corner shows that pixel's colour.
inline void FuzzCheckDrawing(const ViewPicture* picture) {
  const unsigned char* palette = GamePalette();
  FUZZ_CHECK(palette != 0);
  FuzzScreen screen;
  ViewCoveredSize(picture, &screen.width, &screen.height);
  FUZZ_CHECK(screen.width == 2 * picture->width + 2 && screen.height == 2 * picture->height + 2);
  screen.calls = 0;
  screen.hit.assign((size_t)screen.width * screen.height, 0);
  DrawViewPicture(picture, palette, FuzzCountPixel, &screen);
  FUZZ_CHECK(screen.calls == 16L * picture->width * picture->height);
  for (unsigned char h : screen.hit) FUZZ_CHECK(h == 1);

  std::vector<unsigned char> rgb((size_t)screen.width * screen.height * 3, 0);
  FUZZ_CHECK(RenderViewRgb(picture, palette, rgb.data(), screen.width, screen.height) == 1);
  for (int y = 0; y < picture->height; y++) {
    for (int x = 0; x < picture->width; x++) {
      const unsigned char* entry = palette + 3 * picture->pixels[(size_t)y * picture->width + x];
      const unsigned char* shown = &rgb[3 * ((size_t)(2 * y) * screen.width + 2 * x)];
      FUZZ_CHECK(shown[0] == entry[0] && shown[1] == entry[1] && shown[2] == entry[2]);
    }
  }
}

#endif
