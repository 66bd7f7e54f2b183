// viewer_bench: how long the lump viewer takes to draw a 64 x 64 wall and a
// 320 x 200 sprite. Built for Windows (run under Wine by
// tools/bench-viewer.sh) it draws as the viewer does, one SetPixel per screen
// pixel into a window's device context; built natively it times the same
// drawing into an RGB image. Each figure is the best and the median of a few
// runs, decision (decoding) included.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/shell.h"
#include "tests/common/wad_builder.h"
#include "commands/lump_view.h"

static Bytes MakeWall(void) {
  Bytes wall(4096);
  for (size_t k = 0; k < wall.size(); k++) wall[k] = (unsigned char)(k * 31 + k / 64);
  return wall;
}

// 320 x 200: 16 distinct opaque columns of one 200-pixel post, shared in
// turn by all 320 columns so that every offset stays below 64000.
static Bytes MakeSprite(void) { return LargestSprite(320); }

#ifdef _WIN32
static void SetWindowPixel(void* context, int x, int y, unsigned long colour) {
  SetPixel((HDC)context, x, y, (COLORREF)colour);
}
#endif

typedef struct Target {
#ifdef _WIN32
  HWND window;
#endif
  std::vector<unsigned char> rgb;
} Target;

// One drawing of lump as DrawLump makes it; gives the seconds it took.
static double DrawOnce(Bytes& bytes, const unsigned char* palette, Target* target) {
  ViewLump lump = {bytes.data(), bytes.size(), (long long)bytes.size()};
  auto start = std::chrono::steady_clock::now();
  ViewPicture picture;
  if (!DecideLumpView(&lump, &picture)) {
    fprintf(stderr, "viewer_bench: the lump is not drawable (%d)\n", picture.result);
    exit(1);
  }
#ifdef _WIN32
  HDC dc = GetDC(target->window);
  DrawViewPicture(&picture, palette, SetWindowPixel, dc);
  GdiFlush();
  ReleaseDC(target->window, dc);
#else
  int w, h;
  ViewCoveredSize(&picture, &w, &h);
  target->rgb.assign((size_t)w * h * 3, 0);
  RenderViewRgb(&picture, palette, target->rgb.data(), w, h);
#endif
  FreeViewPicture(&picture);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

static void Report(const char* what, Bytes& bytes, long calls, const unsigned char* palette,
                   Target* target, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; i++) times.push_back(DrawOnce(bytes, palette, target));
  std::sort(times.begin(), times.end());
  double best = times.front(), median = times[times.size() / 2];
  printf("%-22s %9ld pixel calls  best %8.1f ms  median %8.1f ms  (%.0f ns a call)\n", what, calls,
         best * 1000.0, median * 1000.0, best * 1e9 / (double)calls);
}

int main(int argc, char** argv) {
  int runs = argc > 1 ? atoi(argv[1]) : 5;
  if (runs < 1) runs = 1;
  const unsigned char* palette = GamePalette();
  if (!palette) {
    fprintf(stderr, "viewer_bench: no palette\n");
    return 1;
  }
  Target target;
#ifdef _WIN32
  // A plain visible window as large as the viewer's drawing surface needs.
  target.window = CreateWindowExA(0, "STATIC", "viewer bench", WS_POPUP | WS_VISIBLE, 0, 0, 800, 450,
                                  NULL, NULL, GetModuleHandleA(NULL), NULL);
  if (!target.window) {
    fprintf(stderr, "viewer_bench: no window\n");
    return 1;
  }
  UpdateWindow(target.window);
  printf("viewer_bench: SetPixel into a window DC, %d runs each\n", runs);
#else
  printf("viewer_bench: into an RGB image (no window system), %d runs each\n", runs);
#endif
  Bytes wall = MakeWall();
  Bytes sprite = MakeSprite();
  Report("wall 64 x 64", wall, 64L * 64 * 16, palette, &target, runs);
  Report("sprite 320 x 200", sprite, 320L * 200 * 16, palette, &target, runs);
#ifdef _WIN32
  DestroyWindow(target.window);
#endif
  return 0;
}
