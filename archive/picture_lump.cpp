// picture_lump.cpp: lumps and their picture files (see picture_lump.h).
#include "archive/picture_lump.h"

#include <string.h>

#include "app/fileio.h"
#include "archive/file_bytes.h"
#include "archive/lump_picture.h"
#include "archive/manifest.h"
#include "picture/pcx.h"
#include "picture/picture_file.h"
#include "picture/sprite.h"
#include "picture/sprite_encode.h"
#include "viewer/lump_view.h"
#include "wad/wad_format.h"

// Every post of every column inside the lump, closed by its 0xFF, and
// inside the picture (start row + length at most height).
static int SpritePostsInside(const unsigned char* lump, size_t size) {
  int width = SpriteWidth(lump, size);
  int height = SpriteHeight(lump, size);
  for (int x = 0; x < width; x++) {
    // A negative result stands for a column without a usable offset and must be caught before the
    // cast to size_t, which would turn it into a huge position.
    long offset = SpriteColumnOffset(lump, size, x);
    if (offset < 0) return 0;
    size_t at = (size_t)offset;
    SpritePost post;
    SpritePostStep step;
    while ((step = NextSpritePost(lump, size, &at, &post)) == SPRITE_POST) {
      // have below length means the lump ends inside the post's pixels. In a picture 64 rows high,
      // a post at row 60 with length 10 would reach 70 and is refused.
      if (post.have < post.length || post.row + post.length > (size_t)height) return 0;
    }
    // The loop also ends when the data runs out before the closing byte; only a properly closed
    // column goes on to the next.
    if (step == SPRITE_POSTS_CUT) return 0;
  }
  return 1;
}

// Size decides first: a lump of exactly WALL_LUMP_SIZE bytes is a wall whatever it holds. Another
// non-empty lump is a sprite only if the viewer's decision and the stricter post check agree, and
// raw otherwise.
LumpKind ClassifyLump(const unsigned char* lump, size_t size) {
  if (size == 0) return LUMP_EMPTY;
  if (size == WALL_LUMP_SIZE) return LUMP_WALL;
  ViewLump view = {(unsigned char*)lump, size, (long long)size};
  ViewPicture decided;
  int drawn = DecideLumpView(&view, &decided);
  // The verdict is copied out before FreeViewPicture, which runs whether or not anything was
  // drawn.
  int sprite = drawn && decided.result == VIEW_SPRITE;
  FreeViewPicture(&decided);
  return sprite && SpritePostsInside(lump, size) ? LUMP_SPRITE : LUMP_RAW;
}

// Takes no size, so the caller must know that the lump has at least 10 bytes. Bytes 2 to 5,
// skipped here, hold the width and height.
void ReadSpriteHeaderValues(const unsigned char* lump, SpriteHeaderValues* values) {
  values->origsize = ReadLE16(lump);
  values->leftoffset = ReadLE16(lump + 6);
  values->topoffset = ReadLE16(lump + 8);
}

static int LumpAsPicture(const unsigned char* lump, size_t size, LumpKind kind,
                         IndexedPicture* picture) {
  if (kind == LUMP_WALL) {
    if (size != WALL_LUMP_SIZE) return 0;
    WallPicture(lump, picture);
    return 1;
  }
  // Multiplied as long long so that a large width and height cannot overflow int; the limit is
  // tested before SpritePicture builds the pixels.
  long long pixels = (long long)SpriteWidth(lump, size) * SpriteHeight(lump, size);
  return pixels <= MAX_PICTURE_PIXELS && SpritePicture(lump, size, picture);
}

int LumpPictureFile(const unsigned char* lump, size_t size, LumpKind kind, PictureFormat format,
                    const unsigned char* palette, std::vector<unsigned char>* file,
                    int* usesindex1, std::string* error) {
  IndexedPicture picture;
  *usesindex1 = 0;
  if (!LumpAsPicture(lump, size, kind, &picture)) {
    *error = "not a wall or sprite";
    return 0;
  }
  // EncodePng gets the picture with its opacity mask. The PCX path has no mask to pass on, so the
  // loop below writes transparent pixels as TRANSPARENT_INDEX; an opaque sprite pixel that already
  // has this index would read back as transparent, which usesindex1 reports.
  if (format == PICTURE_PNG) return EncodePng(picture, palette, file, error);
  for (size_t i = 0; i < picture.pixels.size(); i++) {
    if (!picture.opaque[i]) {
      picture.pixels[i] = TRANSPARENT_INDEX;
    } else if (picture.pixels[i] == TRANSPARENT_INDEX && kind == LUMP_SPRITE) {
      *usesindex1 = 1;
    }
  }
  if (!BuildPcxFile(picture.pixels.data(), picture.width, picture.height, palette, file)) {
    *error = "the picture does not fit a PCX file";
    return 0;
  }
  return 1;
}

// 1 when the run-length data behind the header gives every pixel. The
// conversion reads a cut-short picture's missing bytes as 255; build takes
// such a file for damaged instead of making a lump of them.
static int PcxDataComplete(const std::vector<unsigned char>& data, const PcxInfo& info) {
  unsigned long long total = PcxDataBytes(&info);
  unsigned long long done = 0;
  size_t at = PCX_HEADER_SIZE;
  // Counts pixels without storing them. A plain byte gives one; a run count takes the value byte
  // after it and gives its whole length. With total 8, three plain bytes and a run of 5 finish the
  // count. Each round uses up input, so even a run of length 0 cannot stall the loop.
  while (done < total) {
    if (at >= data.size()) return 0;
    unsigned char code = data[at++];
    if (!PcxIsRunCount(code)) {
      done++;
    } else if (at++ >= data.size()) {
      return 0;
    } else {
      done += PcxRunLength(code);
    }
  }
  return 1;
}

// data: the whole file, released once it has been checked.
static int ReadPcxPicture(const char* path, LumpKind kind, std::vector<unsigned char>* data,
                          IndexedPicture* picture, std::string* error) {
  // The file is opened a second time here: data serves the completeness check, while the header
  // and the pixels are read from the stream.
  FILE* stream = OpenStream(path, "rb");
  if (!stream) {
    *error = "cannot be read";
    return 0;
  }
  PcxInfo info;
  ReadPcxHeader(stream, &info);
  // From here on a failure clears ok instead of returning, so the first message stands, later
  // checks are skipped and the one fclose at the end is reached.
  int ok = PcxIsEightBit(&info);
  if (!ok) *error = "not an 8-bit single-plane PCX picture";
  if (ok && info.width * info.height > MAX_PICTURE_PIXELS) {
    *error = "the PCX picture is too large for a lump";
    ok = 0;
  }
  if (ok && !PcxDataComplete(*data, info)) {
    *error = "the PCX file is cut short";
    ok = 0;
  }
  // Swapping with an empty vector gives the memory back, which clear() need not do, before the
  // pixel buffers are allocated.
  std::vector<unsigned char>().swap(*data);
  if (ok) {
    picture->width = (int)info.width;
    picture->height = (int)info.height;
    picture->pixels.assign((size_t)(info.width * info.height), 0);
    DecodePcx(stream, &info, picture->pixels.data());
    // A wall keeps all its pixels opaque, TRANSPARENT_INDEX included; only for a sprite does that
    // index mean a hole.
    picture->opaque.assign(picture->pixels.size(), 1);
    if (kind == LUMP_SPRITE) {
      for (size_t i = 0; i < picture->pixels.size(); i++) {
        picture->opaque[i] = picture->pixels[i] != TRANSPARENT_INDEX;
      }
    }
  }
  fclose(stream);
  return ok;
}

// The first bytes of the file choose the decoder, not its name. The mapping counts stay 0 for a
// PCX, whose indexes are taken as they are without matching colours to the palette.
int ReadPictureFile(const char* path, LumpKind kind, const unsigned char* palette,
                    IndexedPicture* picture, PictureFormat* format, PictureMapping* mapping,
                    std::string* error) {
  std::vector<unsigned char> data;
  mapping->exactpixels = 0;
  mapping->nearestpixels = 0;
  if (!ReadWholeFile(path, MAX_PICTURE_FILE, &data, error)) {
    if (*error == "too large") *error = "larger than 32 MiB, too large for a picture of a lump";
    return 0;
  }
  if (data.size() >= sizeof(kPngSignature) &&
      memcmp(data.data(), kPngSignature, sizeof(kPngSignature)) == 0) {
    *format = PICTURE_PNG;
    if (!DecodePng(data.data(), data.size(), palette, MAX_PICTURE_PIXELS, picture, mapping,
                   error)) {
      return 0;
    }
    // An empty mask from the decoder is taken as fully opaque. Filling it in lets later code index
    // opaque by pixel without asking.
    if (picture->opaque.empty()) picture->opaque.assign(picture->pixels.size(), 1);
    return 1;
  }
  if (!data.empty() && data[0] == PCX_MANUFACTURER) {
    *format = PICTURE_PCX;
    return ReadPcxPicture(path, kind, &data, picture, error);
  }
  *error = "neither a PNG nor a PCX picture";
  return 0;
}

// A pixel's look: transparent, or the colour of its index. In a PCX sprite
// index 1 is transparent, so an original that paints it reads so too.
static int SameLook(const IndexedPicture& a, const IndexedPicture& b, int pcx,
                    const unsigned char* palette) {
  if (a.width != b.width || a.height != b.height) return 0;
  for (size_t i = 0; i < a.pixels.size(); i++) {
    int clearA = !a.opaque[i] || (pcx && a.pixels[i] == TRANSPARENT_INDEX);
    int clearB = !b.opaque[i] || (pcx && b.pixels[i] == TRANSPARENT_INDEX);
    if (clearA != clearB) return 0;
    // Two different indexes still look the same when their palette triples are equal: index 5 is
    // compared by the three bytes from 15 on.
    if (!clearA && a.pixels[i] != b.pixels[i] &&
        memcmp(palette + 3 * a.pixels[i], palette + 3 * b.pixels[i], 3) != 0) {
      return 0;
    }
  }
  return 1;
}

static int OriginalStillHolds(const IndexedPicture& picture, LumpKind kind, PictureFormat format,
                              const SpriteHeaderValues& header, const unsigned char* palette,
                              const unsigned char* original, size_t originalsize) {
  // The kind test comes before the header is read: a lump classed as a sprite has a header for
  // ReadSpriteHeaderValues, which checks no size itself.
  if (!original || ClassifyLump(original, originalsize) != kind) return 0;
  if (kind == LUMP_SPRITE) {
    SpriteHeaderValues was;
    ReadSpriteHeaderValues(original, &was);
    if (was.origsize != header.origsize || was.leftoffset != header.leftoffset ||
        was.topoffset != header.topoffset) {
      return 0;
    }
  }
  IndexedPicture shown;
  if (!LumpAsPicture(original, originalsize, kind, &shown)) return 0;
  // The index rule applies to PCX sprites only, matching how ReadPcxPicture fills the mask.
  return SameLook(picture, shown, format == PICTURE_PCX && kind == LUMP_SPRITE, palette);
}

static int WallLump(const IndexedPicture& picture, std::vector<unsigned char>* lump,
                    std::string* error) {
  if (picture.width != WALL_SIZE || picture.height != WALL_SIZE) {
    *error = "a wall must be 64 x 64 pixels, this picture is " + std::to_string(picture.width) +
             " x " + std::to_string(picture.height);
    return 0;
  }
  // The lump is sized before the pixels are checked, so after a failure it holds a partly filled
  // wall and must not be used.
  lump->resize(WALL_LUMP_SIZE);
  // The picture is stored by rows, so x 3, y 2 is pixel 2 * 64 + 3 = 131, while WallByteAt gives
  // the place in the lump. Going column by column, the message names the topmost hole of the
  // leftmost column that has one.
  for (int x = 0; x < WALL_SIZE; x++) {
    for (int y = 0; y < WALL_SIZE; y++) {
      if (!picture.opaque[y * WALL_SIZE + x]) {
        *error = "a wall has no transparent pixels, this picture has one at (" +
                 std::to_string(x) + ", " + std::to_string(y) + ")";
        return 0;
      }
      (*lump)[WallByteAt(x, y)] = picture.pixels[y * WALL_SIZE + x];
    }
  }
  return 1;
}

static int SpriteLump(const IndexedPicture& picture, const SpriteHeaderValues& header,
                      std::vector<unsigned char>* lump, std::string* error) {
  if (picture.height > SPRITE_MAX_HEIGHT) {
    *error = "a sprite is at most 255 rows high, this picture has " +
             std::to_string(picture.height);
    return 0;
  }
  // size stays 0 when SpriteSizeFits refuses, so the single test below covers that case, an
  // encoder that gives 0 and a last column that starts too far in.
  size_t laststart = 0;
  size_t size = 0;
  if (SpriteSizeFits(picture.width, picture.height)) {
    // First pass, without a buffer: it only measures the size and the last column's start. The
    // second pass must get the same picture, or the buffer allocated from this size would not
    // match.
    size = EncodeMaskedSpriteColumns(picture.pixels.data(), picture.opaque.data(), picture.width,
                                     picture.height, 0, 0, &laststart);
  }
  if (size == 0 || laststart > SPRITE_MAX_OFFSET) {
    *error = "the picture is too wide for a sprite's 16-bit column offsets (" +
             std::to_string(picture.width) + " columns)";
    return 0;
  }
  lump->assign(size, 0);
  unsigned char* bytes = lump->data();
  WriteLE16(bytes + 0, header.origsize);
  WriteLE16(bytes + 2, picture.width);
  WriteLE16(bytes + 4, picture.height);
  WriteLE16(bytes + 6, header.leftoffset);
  WriteLE16(bytes + 8, header.topoffset);
  EncodeMaskedSpriteColumns(picture.pixels.data(), picture.opaque.data(), picture.width,
                            picture.height, bytes, size, &laststart);
  return 1;
}

// Keeps the original bytes when the picture still looks like them, so an unedited picture gives
// back an identical lump even where the encoder would lay out posts differently. Otherwise the
// lump is built anew, and any kind but a wall is built as a sprite. For a wall the header values
// play no part.
int PictureLump(const IndexedPicture& picture, LumpKind kind, PictureFormat format,
                const SpriteHeaderValues& header, const unsigned char* palette,
                const unsigned char* original, size_t originalsize,
                std::vector<unsigned char>* lump, int* kept, std::string* error) {
  *kept = 0;
  if (OriginalStillHolds(picture, kind, format, header, palette, original, originalsize)) {
    lump->assign(original, original + originalsize);
    *kept = 1;
    return 1;
  }
  if (kind == LUMP_WALL) return WallLump(picture, lump, error);
  return SpriteLump(picture, header, lump, error);
}
