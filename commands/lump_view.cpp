// lump_view.cpp: what the viewer draws of a lump and where each screen pixel
// of the drawing lands.
#include "commands/lump_view.h"

#include <stdlib.h>
#include <string.h>

#include "formats/sprite.h"

// A wall's bytes are its columns: byte k is column k / 64, row k % 64.
static int MakeWall(const ViewLump* lump, ViewPicture* out) {
  out->pixels = (unsigned char*)calloc(WALL_LUMP_SIZE, 1);
  if (!out->pixels) {
    out->result = VIEW_NO_MEMORY;
    return 0;
  }
  WallToRows(lump->bytes, lump->length, out->pixels);
  out->width = WALL_SIZE;
  out->height = WALL_SIZE;
  // Only the order of drawing follows the columns; WallToRows has already laid the pixels out row
  // by row, as a sprite's are.
  out->columnorder = 1;
  out->result = VIEW_WALL;
  return 1;
}

// The sprite checks, in their order; the first that fails decides.
static int CheckSprite(const unsigned char* bytes, size_t length, int width, int height) {
  if (width > VIEW_MAX_WIDTH) return VIEW_TOO_WIDE;
  if (height > VIEW_MAX_HEIGHT) return VIEW_TOO_HIGH;
  // Must come before the loop: a width of 0 would run no column check and pass as a sprite.
  if (width < 1) return VIEW_TOO_NARROW;
  // Against the picture's size, not the lump's: a height below 1 makes the
  // product 0 or negative and fails every column here.
  long area = (long)width * (long)height;
  for (int x = 0; x < width; x++) {
    // A negative offset is refused like one too large. For an 8 x 8 sprite the area is 64, so
    // offset 63 passes and 64 fails.
    long offset = SpriteColumnOffset(bytes, length, x);
    if (offset < 0 || offset >= area) return VIEW_COLUMN_OUTSIDE;
  }
  return VIEW_SPRITE;
}

static int MakeSprite(const ViewLump* lump, ViewPicture* out) {
  int width = SpriteWidth(lump->bytes, lump->length);
  int height = SpriteHeight(lump->bytes, lump->length);
  out->result = CheckSprite(lump->bytes, lump->length, width, height);
  // Past this line width is 1 to 320 and height 1 to 200, so the picture takes at most 64000
  // bytes.
  if (out->result != VIEW_SPRITE) return 0;
  // Zero-filled: what no post covers shows as index 0, black.
  out->pixels = (unsigned char*)calloc((size_t)width * (size_t)height, 1);
  if (!out->pixels) {
    out->result = VIEW_NO_MEMORY;
    return 0;
  }
  DecodeSprite(lump->bytes, lump->length, out->pixels, width, height);
  out->width = width;
  out->height = height;
  out->columnorder = 0;
  return 1;
}

// Repeats the tests of DecideLumpView in the same order, so a change to one belongs in both. The
// wall test reads size, not length, because lump may hold only the head.
int JudgeLumpView(const ViewLump* lump) {
  if (lump->size < 0) return VIEW_BAD_ENTRY;
  if (lump->size == 0 || !lump->bytes) return VIEW_EMPTY_LUMP;
  if (lump->size == WALL_LUMP_SIZE) return VIEW_WALL;
  int width = SpriteWidth(lump->bytes, lump->length);
  int height = SpriteHeight(lump->bytes, lump->length);
  return CheckSprite(lump->bytes, lump->length, width, height);
}

int DecideLumpView(const ViewLump* lump, ViewPicture* out) {
  // Overwrites the pixels pointer without freeing it, so a picture still held in out must go
  // through FreeViewPicture first. Every refusal then leaves pixels 0.
  memset(out, 0, sizeof(*out));
  if (lump->size < 0) {
    out->result = VIEW_BAD_ENTRY;
    return 0;
  }
  if (lump->size == 0 || !lump->bytes) {
    out->result = VIEW_EMPTY_LUMP;
    return 0;
  }
  // By its size alone, even when its first bytes would pass as a sprite.
  if (lump->size == WALL_LUMP_SIZE) return MakeWall(lump, out);
  return MakeSprite(lump, out);
}

// Clearing the pointer lets a second call do nothing and makes Drawable refuse the picture, though
// its width, height and result stay.
void FreeViewPicture(ViewPicture* picture) {
  free(picture->pixels);
  picture->pixels = 0;
}

static int Drawable(const ViewPicture* picture) {
  return picture && picture->pixels && picture->width > 0 && picture->height > 0;
}

int ViewPixelCount(const ViewPicture* picture) {
  if (!Drawable(picture)) return 0;
  return picture->width * picture->height;
}

// Checks nothing: n must lie from 0 to ViewPixelCount - 1, since a size of 0 would divide by zero.
// In a wall n = 130 is column 2, row 2; in a sprite 100 wide n = 250 is column 50, row 2.
void ViewPixelAt(const ViewPicture* picture, int n, int* x, int* y) {
  if (picture->columnorder) {
    *x = n / picture->height;
    *y = n % picture->height;
  } else {
    *x = n % picture->width;
    *y = n / picture->width;
  }
}

void ViewCoveredSize(const ViewPicture* picture, int* width, int* height) {
  if (!Drawable(picture)) {
    *width = 0;
    *height = 0;
    return;
  }
  *width = VIEW_GRID * picture->width + (VIEW_BLOCK - VIEW_GRID);
  *height = VIEW_GRID * picture->height + (VIEW_BLOCK - VIEW_GRID);
}

// The mask keeps the read within the 768 bytes for any index. An entry of 255, 128, 0 gives
// 0x0080FF.
unsigned long ViewColour(const unsigned char* palette, int index) {
  const unsigned char* entry = palette + 3 * (size_t)(index & 0xFF);
  return (unsigned long)entry[0] | ((unsigned long)entry[1] << 8) | ((unsigned long)entry[2] << 16);
}

void DrawViewPicture(const ViewPicture* picture, const unsigned char* palette,
                     ViewSetPixel setpixel, void* context) {
  if (!palette || !setpixel) return;
  int count = ViewPixelCount(picture);
  for (int n = 0; n < count; n++) {
    int x, y;
    ViewPixelAt(picture, n, &x, &y);
    // Either drawing order ends in the same image, because where blocks overlap the one furthest
    // right and down is drawn last.
    unsigned long colour = ViewColour(palette, picture->pixels[(size_t)y * picture->width + x]);
    int left = VIEW_LEFT + VIEW_GRID * x;
    int top = VIEW_TOP + VIEW_GRID * y;
    for (int j = 0; j < VIEW_BLOCK; j++) {
      for (int i = 0; i < VIEW_BLOCK; i++) setpixel(context, left + i, top + j, colour);
    }
  }
}

typedef struct RgbTarget {
  unsigned char* rgb;
  int width;
  int height;
} RgbTarget;

// Undoes the placing and the colour packing of DrawViewPicture. In an image 10 wide, screen pixel
// (133, 13) becomes (3, 1), at byte 3 * 13 = 39.
static void SetRgbPixel(void* context, int x, int y, unsigned long colour) {
  RgbTarget* target = (RgbTarget*)context;
  int ix = x - VIEW_LEFT;
  int iy = y - VIEW_TOP;
  if (ix < 0 || iy < 0 || ix >= target->width || iy >= target->height) return;
  unsigned char* p = target->rgb + 3 * ((size_t)iy * (size_t)target->width + (size_t)ix);
  p[0] = (unsigned char)(colour & 0xFF);
  p[1] = (unsigned char)((colour >> 8) & 0xFF);
  p[2] = (unsigned char)((colour >> 16) & 0xFF);
}

int RenderViewRgb(const ViewPicture* picture, const unsigned char* palette768, unsigned char* rgb,
                  int width, int height) {
  if (!Drawable(picture) || !palette768 || !rgb || width <= 0 || height <= 0) return 0;
  RgbTarget target = {rgb, width, height};
  // The target can live on the stack because setpixel is called only during this call. Picture
  // pixel (0, 0) lands on the image's first pixel, so even a 1 x 1 image receives something.
  DrawViewPicture(picture, palette768, SetRgbPixel, &target);
  return 1;
}
