// picture_lump.cpp: lumps and their picture files (see picture_lump.h).
#include "lumps/picture_lump.h"

#include <string.h>

#include "platform/fileio.h"
#include "lumps/file_bytes.h"
#include "lumps/lump_picture.h"
#include "formats/bmp_file.h"
#include "formats/pcx.h"
#include "formats/picture_file.h"
#include "formats/sprite.h"
#include "formats/sprite_encode.h"
#include "formats/wad_directory.h"


// Converts wall and sprite lumps to picture files and back, by way of an IndexedPicture: one
// palette index per pixel plus a mask of opaque pixels. ClassifyLump settles the kind first, and
// the other functions decode by that kind. On the way out LumpPictureFile decodes the lump and
// encodes a PNG, PCX or BMP. On the way back ReadPictureFile must run before PictureLump, since it
// fills the mask that the comparison and both lump encoders index pixel by pixel. PictureLump
// tries to keep the original bytes before it encodes anything.
LumpKind ClassifyLump(const unsigned char* lump, size_t size) {
  if (size == 0) return LUMP_EMPTY;
  // Size is tested before shape, so a lump of exactly 4096 bytes is a wall even if its bytes would
  // also read as a sprite.
  if (size == WALL_LUMP_SIZE) return LUMP_WALL;
  if (SpriteShapeOf(lump, size) != SPRITE_WHOLE) return LUMP_RAW;
  long long pixels = (long long)SpriteWidth(lump, size) * SpriteHeight(lump, size);
  return pixels <= MAX_PICTURE_PIXELS ? LUMP_SPRITE : LUMP_RAW;
}

// Width and height, at bytes 2 and 4, are left out because they follow from the picture.
// SpriteLump writes these three values back at the same places: 0, 6 and 8.
void ReadSpriteHeaderValues(const unsigned char* lump, SpriteHeaderValues* values) {
  values->origsize = ReadLE16(lump);
  values->leftoffset = ReadLE16(lump + 6);
  values->topoffset = ReadLE16(lump + 8);
}

// Both the export and the comparison with an original decode through here, so the two see a lump
// the same way. The pixel limit is tested before SpritePicture runs, so an oversized sprite is
// refused undecoded.
static int LumpAsPicture(const unsigned char* lump, size_t size, LumpKind kind,
                         IndexedPicture* picture) {
  if (kind == LUMP_WALL) {
    if (size != WALL_LUMP_SIZE) return 0;
    WallPicture(lump, picture);
    return 1;
  }
  long long pixels = (long long)SpriteWidth(lump, size) * SpriteHeight(lump, size);
  return pixels <= MAX_PICTURE_PIXELS && SpritePicture(lump, size, picture);
}

// The picture in the palette's colours, as the viewer draws it: a pixel
// no post covers in the colour of index 0.
static int PictureBmp(const IndexedPicture& picture, const unsigned char* palette,
                      std::vector<unsigned char>* file, std::string* error) {
  std::vector<unsigned char> rgb(picture.pixels.size() * 3);
  for (size_t i = 0; i < picture.pixels.size(); i++) {
    // An empty mask means that every pixel is opaque. Each palette entry takes 3 bytes, so index 5
    // copies palette bytes 15 to 17.
    int index = picture.opaque.empty() || picture.opaque[i] ? picture.pixels[i] : 0;
    memcpy(&rgb[3 * i], palette + 3 * index, 3);
  }
  if (!EncodeBmp(picture.width, picture.height, rgb.data(), file)) {
    *error = "the picture does not fit a BMP file";
    return 0;
  }
  return 1;
}

int LumpPictureFile(const unsigned char* lump, size_t size, LumpKind kind, PictureFormat format,
                    const unsigned char* palette, std::vector<unsigned char>* file,
                    long* index1pixels, std::string* error) {
  IndexedPicture picture;
  *index1pixels = 0;
  if (!LumpAsPicture(lump, size, kind, &picture)) {
    *error = "not a wall or sprite";
    return 0;
  }
  if (format == PICTURE_PNG) {
    // Other sprite editors read a sprite's offsets from its grAb chunk.
    if (kind == LUMP_SPRITE) {
      SpriteHeaderValues header;
      // The offsets go into the picture before EncodePng sees it; a wall has no header to read
      // them from.
      ReadSpriteHeaderValues(lump, &header);
      picture.hasoffsets = 1;
      picture.leftoffset = header.leftoffset;
      picture.topoffset = header.topoffset;
    }
    Problem problem;
    if (EncodePng(picture, palette, file, &problem)) return 1;
    *error = ProblemText(problem);
    return 0;
  }
  if (format == PICTURE_BMP) return PictureBmp(picture, palette, file, error);
  // A PCX has no mask, so transparency has to be written into the indices themselves. An opaque
  // sprite pixel that already has the transparent index stays as it is and is counted, because
  // ReadPcxPicture will read it back as transparent. Walls are not counted, since index 1 is an
  // ordinary colour there.
  for (size_t i = 0; i < picture.pixels.size(); i++) {
    if (!picture.opaque[i]) {
      picture.pixels[i] = TRANSPARENT_INDEX;
    } else if (picture.pixels[i] == TRANSPARENT_INDEX && kind == LUMP_SPRITE) {
      (*index1pixels)++;
    }
  }
  if (!BuildPcxFile(picture.pixels.data(), picture.width, picture.height, palette, file)) {
    *error = "the picture does not fit a PCX file";
    return 0;
  }
  return 1;
}

// data: the whole file, released once it has been checked.
static int ReadPcxPicture(const char* path, LumpKind kind, std::vector<unsigned char>* data,
                          IndexedPicture* picture, std::string* error) {
  // The PCX is decoded from a stream opened anew on the path, not from the bytes in data, which
  // only served to recognise the format.
  FILE* stream = OpenStream(path, "rb");
  if (!stream) {
    *error = "cannot be read";
    return 0;
  }
  PcxInfo info;
  ReadPcxHeader(stream, &info);
  int ok = PcxIsEightBit(&info);
  if (!ok) *error = "not an 8-bit single-plane PCX picture";
  // The header's dimensions are tested before they size the pixel buffer.
  if (ok && info.width * info.height > MAX_PICTURE_PIXELS) {
    *error = "the PCX picture is too large for a lump";
    ok = 0;
  }
  // Swapping with an empty vector gives the memory back before the pixels are allocated; clear()
  // would keep the capacity.
  std::vector<unsigned char>().swap(*data);
  if (ok) {
    picture->width = (int)info.width;
    picture->height = (int)info.height;
    picture->pixels.assign((size_t)(info.width * info.height), 0);
    // A file that ends before the picture's last pixel is damaged: no lump
    // is made of the bytes read in place of the missing ones.
    if (!DecodePcx(stream, &info, picture->pixels.data(), 0)) {
      *error = "the PCX file is cut short";
      ok = 0;
    }
  }
  if (ok) {
    // Everything starts opaque, which is final for a wall. For a sprite the mask is then derived
    // from the indices, undoing what the PCX export did.
    picture->opaque.assign(picture->pixels.size(), 1);
    if (kind == LUMP_SPRITE) {
      for (size_t i = 0; i < picture->pixels.size(); i++) {
        picture->opaque[i] = picture->pixels[i] != TRANSPARENT_INDEX;
      }
    }
  }
  // Every path after the open comes through here, which is why failures clear ok and do not return
  // early.
  fclose(stream);
  return ok;
}

// The content decides the format, not the file's extension. Both mapping counts are zeroed first
// and stay 0 for a PCX, whose indices are taken unchanged. The key has no effect on a PCX.
int ReadPictureFile(const char* path, LumpKind kind, const unsigned char* palette,
                    IndexedPicture* picture, PictureFormat* format, PictureMapping* mapping,
                    std::string* error, const unsigned char* key) {
  std::vector<unsigned char> data;
  mapping->exactpixels = 0;
  mapping->nearestpixels = 0;
  if (!ReadWholeFile(path, MAX_PICTURE_FILE, &data, error)) {
    // This matches the exact words ReadWholeFile puts in error; if they change there, the longer
    // message is no longer given.
    if (*error == "too large") *error = "larger than 32 MiB, too large for a picture of a lump";
    return 0;
  }
  // The length is tested first so that memcmp does not read past a file shorter than the
  // signature.
  if (data.size() >= sizeof(kPngSignature) &&
      memcmp(data.data(), kPngSignature, sizeof(kPngSignature)) == 0) {
    *format = PICTURE_PNG;
    Problem problem;
    if (!DecodePng(data.data(), data.size(), palette, MAX_PICTURE_PIXELS, picture, mapping,
                   &problem, kind == LUMP_SPRITE ? key : 0)) {
      *error = ProblemText(problem);
      return 0;
    }
    // Later steps index the mask without testing for an empty one, so it is filled in here.
    if (picture->opaque.empty()) picture->opaque.assign(picture->pixels.size(), 1);
    return 1;
  }
  // One byte is only a hint; ReadPcxPicture checks the header properly.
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
    // Two transparent pixels match whatever their indices. Opaque ones match by colour, so if
    // entries 3 and 200 are both 0, 0, 0, a 3 equals a 200.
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
  // An original of another kind never counts as unchanged, and neither does a sprite with any
  // header value altered, even if all its pixels match.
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
  return SameLook(picture, shown, format == PICTURE_PCX && kind == LUMP_SPRITE, palette);
}

// An edited picture read by its colours (a colour table in another order,
// or RGB) gives each colour its lowest index of the palette, and a palette
// may hold a colour twice: where a pixel still shows the original's colour
// at that place, it takes the original's index back, so only the edit
// changes the lump's bytes.
static void TakeOriginalIndices(IndexedPicture* picture, LumpKind kind,
                                const unsigned char* palette, const unsigned char* original,
                                size_t originalsize) {
  IndexedPicture was;
  // The decode must come before the size tests, as it fills was. Equal sizes then let one i
  // address the same place in both pictures.
  if (!original || ClassifyLump(original, originalsize) != kind ||
      !LumpAsPicture(original, originalsize, kind, &was) || was.width != picture->width ||
      was.height != picture->height || picture->opaque.size() != picture->pixels.size()) {
    return;
  }
  // Say entries 10 and 90 hold the same colour and the original used 90: a PNG read as 10 gets 90
  // back. This runs for a PCX too, so swapping an index for one of equal colour does not reach the
  // lump.
  for (size_t i = 0; i < picture->pixels.size(); i++) {
    unsigned char now = picture->pixels[i], then = was.pixels[i];
    if (picture->opaque[i] && was.opaque[i] && now != then &&
        memcmp(palette + 3 * now, palette + 3 * then, 3) == 0) {
      picture->pixels[i] = then;
    }
  }
}

static int WallLump(const IndexedPicture& picture, std::vector<unsigned char>* lump,
                    std::string* error) {
  if (picture.width != WALL_SIZE || picture.height != WALL_SIZE) {
    *error = "a wall must be 64 x 64 pixels, this picture is " + std::to_string(picture.width) +
             " x " + std::to_string(picture.height);
    return 0;
  }
  lump->resize(WALL_LUMP_SIZE);
  // The picture is stored by rows, so (2, 3) is read from 3 * 64 + 2 = 194, while WallByteAt gives
  // the place in the lump. Going column by column, the error names the leftmost transparent pixel,
  // the topmost in its column. The lump is partly filled by then, so it must not be used after a
  // 0.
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
  size_t laststart = 0;
  size_t size = 0;
  // The encoder runs twice: here without a buffer, to learn the size and the last column's start,
  // then below to write.
  if (SpriteSizeFits(picture.width, picture.height)) {
    size = EncodeMaskedSpriteColumns(picture.pixels.data(), picture.opaque.data(), picture.width,
                                     picture.height, 0, 0, &laststart);
  }
  // A size still 0 means SpriteSizeFits refused. The limit applies to the last start, not to the
  // size, so the lump itself may run past it.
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
  // The arguments must match the sizing pass, or the size allocated would not fit what is written.
  EncodeMaskedSpriteColumns(picture.pixels.data(), picture.opaque.data(), picture.width,
                            picture.height, bytes, size, &laststart);
  return 1;
}

int PictureLump(const IndexedPicture& picture, LumpKind kind, PictureFormat format,
                const SpriteHeaderValues& header, const unsigned char* palette,
                const unsigned char* original, size_t originalsize,
                std::vector<unsigned char>* lump, int* kept, std::string* error) {
  *kept = 0;
  // This comes first because encoding anew could lay out the same pixels in different bytes.
  if (OriginalStillHolds(picture, kind, format, header, palette, original, originalsize)) {
    lump->assign(original, original + originalsize);
    *kept = 1;
    return 1;
  }
  // The caller's picture is const, so the indices are restored in a copy.
  IndexedPicture indexed = picture;
  TakeOriginalIndices(&indexed, kind, palette, original, originalsize);
  if (kind == LUMP_WALL) return WallLump(indexed, lump, error);
  return SpriteLump(indexed, header, lump, error);
}

std::string SpriteResizedWords(const IndexedPicture& picture, const SpriteHeaderValues& header,
                               const unsigned char* original, size_t originalsize) {
  if (!original || ClassifyLump(original, originalsize) != LUMP_SPRITE) return "";
  int width = SpriteWidth(original, originalsize), height = SpriteHeight(original, originalsize);
  SpriteHeaderValues was;
  ReadSpriteHeaderValues(original, &was);
  // Changing either offset is taken as a deliberate adjustment and silences the words. A 40 x 50
  // sprite that becomes 80 x 50 with both offsets kept gets them.
  if ((width == picture.width && height == picture.height) ||
      was.leftoffset != header.leftoffset || was.topoffset != header.topoffset) {
    return "";
  }
  return "the sprite is now " + std::to_string(picture.width) + " x " +
         std::to_string(picture.height) + ", was " + std::to_string(width) + " x " +
         std::to_string(height) + ", and keeps its offsets " + std::to_string(header.leftoffset) +
         ", " + std::to_string(header.topoffset) +
         ", so it shifts in the game unless they change with it";
}
