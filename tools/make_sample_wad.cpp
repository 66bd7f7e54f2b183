// make_sample_wad.cpp: draws a few walls and sprites and packs them, with
// marker and text lumps, into a small WAD for first steps and tests.
//
//   make_sample_wad OUT.wad
//
// The pictures are drawn here from shapes and a fixed pseudo-random
// sequence, so the WAD is the same bytes on every run and on every machine.
// It holds what a user meets in a real WAD: 64 x 64 walls, sprites with
// transparent parts (several posts in a column, fully transparent columns),
// zero-size marker lumps, a text lump the viewer does not draw, a name that
// repeats in another letter case and a zero-size name met three times.
// Sprite pixels never use the transparent index 1, so a sprite converted to
// PCX and back decodes to the same picture.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "formats/sprite.h"
#include "formats/sprite_encode.h"
#include "tests/common/wad_builder.h"
#include "formats/wad_directory.h"

// Palette ranges of the game palette (resources/palette.pal).
enum {
  GREY_LIGHT = 16,    // 16..36 runs from light to dark
  ORANGE_BRIGHT = 37, // 37..100 orange down to black
  GREEN_LIGHT = 101,  // 101..132
  BROWN_LIGHT = 133,  // 133..164
  BLUE_LIGHT = 165,   // 165..196
  YELLOW_LIGHT = 197, // 197..220
  RED_LIGHT = 221     // 221..240
};

static unsigned g_seed = 12345u;

// A small fixed pseudo-random sequence: the same WAD on every machine.
static int Noise(int range) {
  g_seed = g_seed * 1103515245u + 12345u;
  return (int)((g_seed >> 16) % (unsigned)range);
}

// A picture of colour indices, row by row; TRANSPARENT_INDEX where empty.
typedef struct Picture {
  int width;
  int height;
  Bytes pixels;
} Picture;

static Picture MakePicture(int width, int height, unsigned char fill) {
  Picture p;
  p.width = width;
  p.height = height;
  p.pixels.assign((size_t)width * (size_t)height, fill);
  return p;
}

static void Put(Picture* p, int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= p->width || y >= p->height) return;
  p->pixels[(size_t)y * (size_t)p->width + (size_t)x] = (unsigned char)colour;
}

// A wall lump holds its 64 runs of 64 bytes as columns (the viewer draws run
// k as column k), so the picture is written column by column.
static Bytes WallLump(const Picture& p) { return WallFromRows(p.pixels); }

// The sprite lump as the PCX-to-sprite conversion writes it: the header,
// then the project's own column encoder (index 1 pixels are gaps).
static Bytes SpriteLump(const Picture& p, int origsize, int leftoffset, int topoffset) {
  size_t laststart = 0;
  size_t size = EncodeSpriteColumns(p.pixels.data(), p.width, p.height, 0, 0, &laststart);
  Bytes lump(size, 0);
  WriteLE16(&lump[0], origsize);
  WriteLE16(&lump[2], p.width);
  WriteLE16(&lump[4], p.height);
  WriteLE16(&lump[6], leftoffset);
  WriteLE16(&lump[8], topoffset);
  EncodeSpriteColumns(p.pixels.data(), p.width, p.height, lump.data(), lump.size(), &laststart);
  return lump;
}

// Red bricks in offset rows with grey mortar.
static Picture DrawBricks(int brickbase) {
  Picture p = MakePicture(WALL_SIZE, WALL_SIZE, GREY_LIGHT + 8);
  for (int y = 0; y < WALL_SIZE; y++) {
    int row = y / 16;
    for (int x = 0; x < WALL_SIZE; x++) {
      int shifted = x + (row % 2) * 16;
      bool mortar = (y % 16) >= 14 || (shifted % 32) >= 30;
      if (!mortar) Put(&p, x, y, brickbase + Noise(6));
    }
  }
  return p;
}

// Grey stone: noise with a few darker cracks.
static Picture DrawStone(void) {
  Picture p = MakePicture(WALL_SIZE, WALL_SIZE, 0);
  for (int y = 0; y < WALL_SIZE; y++) {
    for (int x = 0; x < WALL_SIZE; x++) Put(&p, x, y, GREY_LIGHT + 4 + Noise(6));
  }
  for (int crack = 0; crack < 5; crack++) {
    int x = Noise(WALL_SIZE);
    for (int y = Noise(32); y < WALL_SIZE; y++) {
      Put(&p, x, y, GREY_LIGHT + 17);
      x += Noise(3) - 1;
    }
  }
  return p;
}

// A blue panel with a light frame and a yellow stripe across the middle.
static Picture DrawPanel(void) {
  Picture p = MakePicture(WALL_SIZE, WALL_SIZE, BLUE_LIGHT + 14);
  for (int i = 0; i < WALL_SIZE; i++) {
    for (int w = 0; w < 3; w++) {
      Put(&p, i, w, BLUE_LIGHT + 2);
      Put(&p, i, WALL_SIZE - 1 - w, BLUE_LIGHT + 24);
      Put(&p, w, i, BLUE_LIGHT + 2);
      Put(&p, WALL_SIZE - 1 - w, i, BLUE_LIGHT + 24);
    }
  }
  for (int y = 28; y < 36; y++) {
    for (int x = 3; x < WALL_SIZE - 3; x++) Put(&p, x, y, YELLOW_LIGHT + ((x / 4) % 2) * 6);
  }
  return p;
}

// A shaded ball: round, so every corner is transparent.
static Picture DrawBall(int size, int base) {
  Picture p = MakePicture(size, size, TRANSPARENT_INDEX);
  double r = size / 2.0;
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      double dx = x + 0.5 - r, dy = y + 0.5 - r;
      double d2 = dx * dx + dy * dy;
      if (d2 > r * r) continue;
      // Lit from the upper left: darker away from that point.
      double lx = x + 0.5 - r * 0.6, ly = y + 0.5 - r * 0.6;
      int shade = (int)((lx * lx + ly * ly) / (r * r) * 8.0);
      if (shade > 19) shade = 19;
      Put(&p, x, y, base + shade);
    }
  }
  return p;
}

// A ring: the hole gives two posts in each middle column.
static Picture DrawRing(int size) {
  Picture p = MakePicture(size, size, TRANSPARENT_INDEX);
  double r = size / 2.0, inner = size / 4.0;
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      double dx = x + 0.5 - r, dy = y + 0.5 - r;
      double d2 = dx * dx + dy * dy;
      if (d2 <= r * r && d2 >= inner * inner) Put(&p, x, y, YELLOW_LIGHT + (x + y) % 12);
    }
  }
  return p;
}

// A torch: a brown stick under a flame of separate tongues, with empty
// columns at both sides and gaps between flame and stick.
static Picture DrawTorch(void) {
  Picture p = MakePicture(16, 48, TRANSPARENT_INDEX);
  for (int y = 26; y < 48; y++) {
    for (int x = 6; x < 10; x++) Put(&p, x, y, BROWN_LIGHT + 14 + (x - 6) * 3);
  }
  for (int x = 5; x < 11; x++) Put(&p, x, 24, GREY_LIGHT + 12);
  for (int tongue = 0; tongue < 3; tongue++) {
    int cx = 4 + tongue * 4;
    int top = 2 + tongue % 2 * 6;
    for (int y = top; y < 22; y++) {
      int half = (y - top) / 5;
      for (int x = cx - half; x <= cx + half; x++) Put(&p, x, y, ORANGE_BRIGHT + (22 - y));
    }
  }
  return p;
}

// An arrow pointing right, in red with a dark outline.
static Picture DrawArrow(void) {
  Picture p = MakePicture(24, 16, TRANSPARENT_INDEX);
  for (int y = 6; y < 10; y++) {
    for (int x = 0; x < 14; x++) Put(&p, x, y, RED_LIGHT + 4);
  }
  for (int x = 14; x < 24; x++) {
    int half = 8 - (x - 14) * 8 / 10;
    for (int y = 8 - half; y < 8 + half; y++) Put(&p, x, y, RED_LIGHT + 2);
  }
  return p;
}

static void Add(std::vector<TestLump>* lumps, const char* name, const Bytes& data) {
  lumps->push_back({name, data});
}

static std::vector<TestLump> SampleLumps(void) {
  std::vector<TestLump> lumps;
  const char info[] =
      "Sample WAD of ZARN Multi Tool.\r\n"
      "Walls between W_START and W_END, sprites between S_START and S_END.\r\n";
  Add(&lumps, "W_START", Bytes());
  Add(&lumps, "BRICK1", WallLump(DrawBricks(RED_LIGHT + 6)));
  Add(&lumps, "STONE2", WallLump(DrawStone()));
  Add(&lumps, "PANEL3", WallLump(DrawPanel()));
  // The same name in other letters: breaking gives brick1.ZLX.
  Add(&lumps, "brick1", WallLump(DrawBricks(GREEN_LIGHT + 12)));
  Add(&lumps, "W_END", Bytes());
  Add(&lumps, "S_START", Bytes());
  Add(&lumps, "BALLA0", SpriteLump(DrawBall(32, GREEN_LIGHT), 128, 16, 32));
  Add(&lumps, "TORCHA0", SpriteLump(DrawTorch(), 128, 8, 48));
  Add(&lumps, "RINGA0", SpriteLump(DrawRing(40), 64, 20, 40));
  Add(&lumps, "ARROWA0", SpriteLump(DrawArrow(), 128, -4, 20));
  Add(&lumps, "S_END", Bytes());
  Add(&lumps, "INFO", Bytes(info, info + sizeof(info) - 1));
  // A zero-size name that repeats exactly: breaking gives S_END.ZLX, then
  // S_END.003 for its third occurrence.
  Add(&lumps, "S_END", Bytes());
  Add(&lumps, "S_END", Bytes());
  return lumps;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_sample_wad OUT.wad\n");
    return 2;
  }
  // Lumps back to back from offset 12, the directory behind them;
  // zero-size lumps point at offset 0.
  if (!WriteWadFile(argv[1], BuildWad(SampleLumps()))) {
    fprintf(stderr, "make_sample_wad: cannot write '%s'\n", argv[1]);
    return 1;
  }
  return 0;
}
