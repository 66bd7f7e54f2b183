// picture_file.cpp: EncodePng, EncodePngRgb and DecodePng over the build's
// codec, and what does not depend on the codec (picture_file_parts.h).
// Keeping the checks, the layout and the colour fitting here is what makes
// the native and the Windows build agree on every file.
#include "formats/picture_file_parts.h"

#include <stdio.h>
#include <string.h>

#include <unordered_map>

#include "base/bytes.h"

namespace {


// PNG's chunk checksum. The table holds the result of eight shift steps for each byte value, so
// the loop over the data needs one lookup per byte. The register starts with all bits set and is
// inverted at the end; both the check of read files and the chunks made by InsertPngChunk depend
// on that form.
unsigned long ChunkCrc(const unsigned char* p, size_t n) {
  static unsigned long table[256];
  static int ready = 0;
  if (!ready) {
    for (unsigned long i = 0; i < 256; i++) {
      unsigned long c = i;
      for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320UL ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    ready = 1;
  }
  unsigned long c = 0xFFFFFFFFUL;
  for (size_t i = 0; i < n; i++) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFUL;
}

// Gives 1 only for the pairs of colour type and bit depth that PNG defines. Type 3 stops at 8 bits
// because its samples are indices into a table of at most 256 entries.
int ValidDepth(int colourtype, int bitdepth) {
  switch (colourtype) {
    case 0:
      return bitdepth == 1 || bitdepth == 2 || bitdepth == 4 || bitdepth == 8 || bitdepth == 16;
    case 3:
      return bitdepth == 1 || bitdepth == 2 || bitdepth == 4 || bitdepth == 8;
    case 2:
    case 4:
    case 6:
      return bitdepth == 8 || bitdepth == 16;
    default:
      return 0;
  }
}

int IsChunkLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int Damaged(Problem* problem, const char* why) {
  return Fail(problem, std::string("the PNG file is damaged: ") + why);
}

// p is the 13-byte body of the header chunk; CheckPngBytes has tested that length before the call.
// The fields are stored before they are checked, so header means something only when this gives 1.
int ParseHeader(const unsigned char* p, long maxpixels, PngHeader* header, Problem* problem) {
  header->width = ReadBE32(p);
  header->height = ReadBE32(p + 4);
  header->bitdepth = p[8];
  header->colourtype = p[9];
  header->interlaced = p[12];
  if (header->width == 0 || header->height == 0) return Damaged(problem, "its picture has no pixels");
  if (!ValidDepth(header->colourtype, header->bitdepth) || p[10] != 0 || p[11] != 0 || p[12] > 1) {
    return Damaged(problem, "its header is not one of a PNG picture");
  }
  char text[160];
  if (header->width > 65535 || header->height > 65535) {
    snprintf(text, sizeof(text), "the PNG picture is %lu x %lu pixels: wider or taller than 65535",
             header->width, header->height);
    return Fail(problem, text);
  }
  // Multiplied as double, so that the product neither wraps nor mixes signed and unsigned where
  // long has 32 bits.
  if (maxpixels < 0 || (double)header->width * header->height > (double)maxpixels) {
    snprintf(text, sizeof(text), "the PNG picture is %lu x %lu pixels, more than the %ld allowed",
             header->width, header->height, maxpixels);
    return Fail(problem, text);
  }
  return 1;
}

}  // namespace

// The first chunk of type in a PNG that CheckPngBytes accepted, before its
// picture data when beforeidat; 0 when there is none.
static const unsigned char* FindPngChunk(const unsigned char* data, size_t size, const char* type,
                                         int beforeidat, size_t* length) {
  // Chunks start after the 8-byte signature, and each takes 12 bytes (length, name, checksum)
  // besides its data. Because n is held to size - at - 12, at never passes size and the unsigned
  // subtraction cannot wrap.
  for (size_t at = 8; size - at >= 12;) {
    size_t n = ReadBE32(data + at);
    if (n > size - at - 12) return 0;
    const unsigned char* name = data + at + 4;
    // Compared before the stop test below, so a search for one of the stopping names would still
    // find it.
    if (memcmp(name, type, 4) == 0) {
      *length = n;
      return name + 4;
    }
    if (memcmp(name, "IEND", 4) == 0 || (beforeidat && memcmp(name, "IDAT", 4) == 0)) return 0;
    at += 12 + n;
  }
  return 0;
}

// Puts a chunk of type and data into the PNG out, before its first IDAT.
static void InsertPngChunk(std::vector<unsigned char>* out, const char* type,
                           const unsigned char* data, size_t size) {
  // The walk trusts the lengths, since out comes straight from the codec. It passes the 25-byte
  // header chunk (12 + 13), going from 8 to 33, then any colour table and transparency chunks.
  // Without an IDAT it would stop at the end and append there.
  size_t at = 8;
  while (out->size() - at >= 12 && memcmp(&(*out)[at + 4], "IDAT", 4) != 0) {
    at += 12 + ReadBE32(&(*out)[at]);
  }
  std::vector<unsigned char> chunk(12 + size);
  WriteBE32(chunk.data(), (uint32_t)size);
  memcpy(&chunk[4], type, 4);
  if (size) memcpy(&chunk[8], data, size);
  // The checksum covers the name and the data but not the length field, hence the start at 4 and
  // size + 4 bytes. For a grAb chunk of 8 data bytes the chunk is 20 bytes long and the checksum
  // lies at 16.
  WriteBE32(&chunk[8 + size], (uint32_t)ChunkCrc(&chunk[4], size + 4));
  out->insert(out->begin() + (long)at, chunk.begin(), chunk.end());
}

// What the chunk walk has met so far.
typedef struct PngChunksSeen {
  // Set by a PLTE chunk; CheckPngBytes asks for it at the end only when the colour type is 3.
  int palette;
  int picturedata;
  // Points into the caller's file bytes and owns nothing, so it is good only while the walk runs
  // over them.
  const unsigned char* offsets;  // the first grAb chunk's 8 bytes, 0 before one
} PngChunksSeen;

// The chunks whose bytes zarn reads itself, held to their form: a colour
// table of 1 to 256 entries of 3 bytes; the offsets (grAb) of 8 bytes, and
// when given again, the same. Gives 1, or 0 with the problem stored.
static int CheckChunkForm(const unsigned char* type, unsigned long length, PngChunksSeen* seen,
                          Problem* problem) {
  // The caller has already shown that length bytes follow the name, so body can be read without
  // another bounds test.
  const unsigned char* body = type + 4;
  if (memcmp(type, "PLTE", 4) == 0) {
    if (length == 0 || length % 3 != 0 || length > 768) {
      char why[120];
      snprintf(why, sizeof(why), "its colour table is %lu bytes long, not 1 to 256 entries of 3 bytes",
               length);
      return Damaged(problem, why);
    }
    seen->palette = 1;
  }
  if (memcmp(type, "grAb", 4) == 0) {
    if (length != 8) {
      char why[120];
      snprintf(why, sizeof(why), "its offsets (the grAb chunk) are %lu bytes long, not 8", length);
      return Damaged(problem, why);
    }
    if (seen->offsets && memcmp(seen->offsets, body, 8) != 0) {
      return Damaged(problem, "its offsets (the grAb chunk) are given twice, with different values");
    }
    if (!seen->offsets) seen->offsets = body;
  }
  if (memcmp(type, "IDAT", 4) == 0) seen->picturedata = 1;
  return 1;
}

// Walks the chunks from the signature to IEND and gives 1 only there; whatever follows IEND is not
// looked at. Running out of bytes in any chunk leaves the loop and is reported as cut short.
// FindPngChunk relies on this having passed, and the codec is called only afterwards, with the
// header stored here.
int CheckPngBytes(const unsigned char* data, size_t size, long maxpixels, PngHeader* header,
                  Problem* problem) {
  if (size < 8 || memcmp(data, kPngSignature, sizeof(kPngSignature)) != 0) {
    return Fail(problem, "not a PNG file");
  }
  size_t at = 8;
  int chunks = 0;
  PngChunksSeen seen = {0, 0, 0};
  while (at < size) {
    if (size - at < 12) break;
    unsigned long length = ReadBE32(data + at);
    const unsigned char* type = data + at + 4;
    if (length > 0x7FFFFFFFUL) return Damaged(problem, "a chunk is longer than a PNG allows");
    // Has to come before the checksum, which reads length + 4 bytes from the name on and then the
    // 4 stored bytes.
    if (length > size - at - 12) break;
    if (!IsChunkLetter(type[0]) || !IsChunkLetter(type[1]) || !IsChunkLetter(type[2]) ||
        !IsChunkLetter(type[3])) {
      return Damaged(problem, "a chunk has no name");
    }
    if (ChunkCrc(type, length + 4) != ReadBE32(type + 4 + length)) {
      char why[80];
      snprintf(why, sizeof(why), "the checksum of its %.4s chunk is wrong", (const char*)type);
      return Damaged(problem, why);
    }
    int ihdr = memcmp(type, "IHDR", 4) == 0;
    // Refuses both a first chunk that is not IHDR and an IHDR that comes later. header is
    // therefore filled exactly once, before the IEND branch reads its colour type.
    if ((chunks == 0) != ihdr || (ihdr && length != 13)) {
      return Damaged(problem, "it does not start with its header");
    }
    if (ihdr && !ParseHeader(type + 4, maxpixels, header, problem)) return 0;
    if (!CheckChunkForm(type, length, &seen, problem)) return 0;
    if (memcmp(type, "IEND", 4) == 0) {
      if (!seen.picturedata) return Damaged(problem, "it holds no picture data");
      if (header->colourtype == 3 && !seen.palette) return Damaged(problem, "it has no colour table");
      return 1;
    }
    chunks++;
    at += 12 + length;
  }
  return Fail(problem, "the PNG file is cut short");
}

namespace {

int CheckSize(int width, int height, Problem* problem) {
  if (width < 1 || height < 1 || width > 65535 || height > 65535) {
    return Fail(problem, "a picture must be 1 to 65535 pixels wide and high");
  }
  return 1;
}

// Resets the transparent index and the colour count too, which lets PlanPngLayout call it a second
// time to drop an indexed plan for RGBA. An index of -1 means that no entry is transparent.
void SetLayout(PngLayout* layout, int width, int height, int colourtype, int pixelbytes) {
  layout->width = width;
  layout->height = height;
  layout->colourtype = colourtype;
  layout->pixelbytes = pixelbytes;
  layout->transparentindex = -1;
  layout->colours = 256;
}

}  // namespace

// rgb must hold width * height * 3 bytes. The size is checked before they are copied into rows, so
// a refused picture is never read.
int PlanRgbPngLayout(int width, int height, const unsigned char* rgb, PngLayout* layout,
                     Problem* problem) {
  if (!CheckSize(width, height, problem)) return 0;
  SetLayout(layout, width, height, 2, 3);
  layout->rows.assign(rgb, rgb + (size_t)width * (size_t)height * 3);
  return 1;
}

// Chooses between three layouts: the pixels as they are, indexed with one spare entry made
// transparent, or RGBA when no entry is spare. The codec then only writes out what is planned
// here.
int PlanPngLayout(const IndexedPicture& picture, const unsigned char palette[768], int table,
                  PngLayout* layout, Problem* problem) {
  if (!CheckSize(picture.width, picture.height, problem)) return 0;
  size_t count = (size_t)picture.width * (size_t)picture.height;
  if (picture.pixels.size() != count || (!picture.opaque.empty() && picture.opaque.size() != count)) {
    return Fail(problem, "the picture's pixels do not match its size");
  }
  int used[256] = {0};
  int transparent = 0;
  for (size_t i = 0; i < count; i++) {
    // Only opaque pixels mark an entry as used. The index stored under a transparent pixel has no
    // meaning and must not take away a spare entry.
    if (picture.opaque.empty() || picture.opaque[i]) {
      used[picture.pixels[i]] = 1;
    } else {
      transparent = 1;
    }
  }
  SetLayout(layout, picture.width, picture.height, 3, 1);
  // A short table starts at one entry and grows to the highest index used: a picture using 0 to 9
  // gets 10 entries.
  layout->colours = table == PNG_WHOLE_TABLE ? 256 : 1;
  for (int i = 0; i < 256; i++) {
    if (used[i] && i + 1 > layout->colours) layout->colours = i + 1;
  }
  if (!transparent) {
    layout->rows = picture.pixels;
    return 1;
  }
  // Takes the lowest unused entry. With 0 to 9 in use that is 10, and the short table grows to 11
  // just below; with a gap at 3 it is 3, and the table stays at 10.
  for (int i = 0; i < 256 && layout->transparentindex < 0; i++) {
    if (!used[i]) layout->transparentindex = i;
  }
  if (layout->transparentindex >= layout->colours) layout->colours = layout->transparentindex + 1;
  if (layout->transparentindex >= 0) {
    layout->rows.resize(count);
    for (size_t i = 0; i < count; i++) {
      layout->rows[i] = picture.opaque[i] ? picture.pixels[i] : (unsigned char)layout->transparentindex;
    }
    return 1;
  }
  // All 256 entries are in use, so the indexed plan is replaced. The rows start as zeros, which
  // leaves each transparent pixel black with alpha 0; only opaque ones are filled in.
  SetLayout(layout, picture.width, picture.height, 6, 4);
  layout->rows.assign(count * 4, 0);
  for (size_t i = 0; i < count; i++) {
    if (!picture.opaque[i]) continue;
    memcpy(&layout->rows[i * 4], palette + 3 * picture.pixels[i], 3);
    layout->rows[i * 4 + 3] = 255;
  }
  return 1;
}

// Fills all 256 entries of 4 bytes, so that any index byte in the picture has an entry: those past
// count become opaque black. alpha may be shorter than the table, the rest being opaque, and is
// not read when alphacount is 0.
void SetPngTable(DecodedPng* decoded, const unsigned char* rgb, int count,
                 const unsigned char* alpha, int alphacount) {
  for (int i = 0; i < 256; i++) {
    unsigned char* entry = decoded->table + 4 * i;
    if (i < count) {
      memcpy(entry, rgb + 3 * i, 3);
    } else {
      memset(entry, 0, 3);
    }
    entry[3] = i < alphacount ? alpha[i] : 255;
  }
}

namespace {

// The palette entry for a colour: the lowest index of exactly that colour,
// else the nearest by the sum of squared differences (the lowest on ties).
int NearestEntry(const unsigned char palette[768], const unsigned char* rgb, int* exact) {
  long best = -1;
  int bestindex = 0;
  for (int i = 0; i < 256; i++) {
    long dr = (long)palette[3 * i] - rgb[0];
    long dg = (long)palette[3 * i + 1] - rgb[1];
    long db = (long)palette[3 * i + 2] - rgb[2];
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index on a tie. The largest distance is 3 * 255 * 255
    // = 195075, well within a long, and -1 marks that nothing has been compared yet.
    if (best < 0 || d < best) {
      best = d;
      bestindex = i;
      if (d == 0) break;
    }
  }
  *exact = best == 0;
  return bestindex;
}

// Per pixel: the index, or -1 for transparent; exact set for a palette colour.
typedef struct Fit {
  int index;
  int exact;
} Fit;

// Alpha 127 gives a transparent fit and 128 a full colour; there is no blending between them.
Fit FitColour(const unsigned char palette[768], const unsigned char* rgba) {
  Fit fit = {-1, 0};
  if (rgba[3] < 128) return fit;
  fit.index = NearestEntry(palette, rgba, &fit.exact);
  return fit;
}

// Writes pixel i and counts it. Transparent pixels enter neither count, so the two counts add up
// to the opaque pixels. *transparent is only ever set here, so the caller must clear it first.
void Store(const Fit& fit, size_t i, IndexedPicture* picture, PictureMapping* mapping,
           int* transparent) {
  if (fit.index < 0) {
    picture->pixels[i] = 0;
    picture->opaque[i] = 0;
    *transparent = 1;
    return;
  }
  picture->pixels[i] = (unsigned char)fit.index;
  picture->opaque[i] = 1;
  if (fit.exact) {
    mapping->exactpixels++;
  } else {
    mapping->nearestpixels++;
  }
}

}  // namespace

// Works out a fit for each colour rather than for each pixel: an indexed file needs at most 256,
// and RGBA pixels share theirs through a map. Everything in picture but the offsets is replaced,
// and the counts start again from 0.
void FitToPalette(const DecodedPng& decoded, const unsigned char palette[768],
                  const unsigned char* key, IndexedPicture* picture, PictureMapping* mapping) {
  size_t count = (size_t)decoded.width * (size_t)decoded.height;
  picture->width = decoded.width;
  picture->height = decoded.height;
  picture->pixels.assign(count, 0);
  picture->opaque.assign(count, 1);
  mapping->exactpixels = 0;
  mapping->nearestpixels = 0;
  int transparent = 0;
  if (decoded.indexed) {
    Fit fits[256];
    for (int j = 0; j < 256; j++) {
      const unsigned char* entry = decoded.table + 4 * j;
      // The key is tested first, so an entry of that colour is transparent even where it equals
      // the palette's own entry.
      if (key && memcmp(entry, key, 3) == 0) {
        fits[j].index = -1;
        fits[j].exact = 0;
      } else if (entry[3] >= 128 && memcmp(entry, palette + 3 * j, 3) == 0) {
        // Keeps the index where the palette holds a colour twice. If entries 5 and 200 are the
        // same, a pixel of 200 stays 200, while the search in NearestEntry would give 5.
        fits[j].index = j;
        fits[j].exact = 1;
      } else {
        fits[j] = FitColour(palette, entry);
      }
    }
    for (size_t i = 0; i < count; i++) Store(fits[decoded.data[i]], i, picture, mapping, &transparent);
  } else {
    // Searching 256 entries for every pixel would be slow, so each distinct colour is searched
    // once and remembered.
    std::unordered_map<unsigned long, Fit> known;
    for (size_t i = 0; i < count; i++) {
      const unsigned char* p = &decoded.data[i * 4];
      Fit fit = {-1, 0};
      if (p[3] >= 128 && !(key && memcmp(p, key, 3) == 0)) {
        // Packs the colour into 24 bits: 16, 32, 48 becomes 0x102030. Alpha can be left out
        // because only pixels of 128 and more get here, and FitColour treats those alike. Inside
        // this block the name key means the packed colour, not the parameter.
        unsigned long key = ((unsigned long)p[0] << 16) | ((unsigned long)p[1] << 8) | p[2];
        std::unordered_map<unsigned long, Fit>::iterator found = known.find(key);
        if (found == known.end()) found = known.emplace(key, FitColour(palette, p)).first;
        fit = found->second;
      }
      Store(fit, i, picture, mapping, &transparent);
    }
  }
  if (!transparent) picture->opaque.clear();
}

// Plans, encodes, then adds the offsets to the finished bytes, so the codecs need not know the
// grAb chunk. A failed plan has already stored its problem.
static int EncodeIndexedPng(const IndexedPicture& picture, const unsigned char palette[768],
                            int table, std::vector<unsigned char>* out, Problem* problem) {
  PngLayout layout;
  if (!PlanPngLayout(picture, palette, table, &layout, problem)) return 0;
  if (!CodecWritePng(layout, palette, out)) {
    return Fail(problem, "the PNG file could not be made");
  }
  if (picture.hasoffsets) {
    unsigned char offsets[8];
    // A negative offset is stored in two's complement: -5 becomes 0xFFFFFFFB, which DecodePng
    // turns back through int32_t.
    WriteBE32(offsets, (uint32_t)picture.leftoffset);
    WriteBE32(offsets + 4, (uint32_t)picture.topoffset);
    InsertPngChunk(out, "grAb", offsets, sizeof(offsets));
  }
  return 1;
}

int EncodePng(const IndexedPicture& picture, const unsigned char palette[768],
              std::vector<unsigned char>* out, Problem* problem) {
  return EncodeIndexedPng(picture, palette, PNG_WHOLE_TABLE, out, problem);
}

int EncodePngShortTable(const IndexedPicture& picture, const unsigned char palette[768],
                        std::vector<unsigned char>* out, Problem* problem) {
  return EncodeIndexedPng(picture, palette, PNG_SHORT_TABLE, out, problem);
}

int EncodePngRgb(int width, int height, const unsigned char* rgb, std::vector<unsigned char>* out,
                 Problem* problem) {
  PngLayout layout;
  if (!PlanRgbPngLayout(width, height, rgb, &layout, problem)) return 0;
  // No palette is passed: the layout has colour type 2, whose pixels carry their own colours.
  if (CodecWritePng(layout, 0, out)) return 1;
  return Fail(problem, "the PNG file could not be made");
}

// 1 when the file says itself where it is transparent: an alpha channel,
// an entry of its colour table below half alpha, or a tRNS colour.
static int HasOwnTransparency(const unsigned char* data, size_t size, const PngHeader& header,
                              const DecodedPng& decoded) {
  if (header.colourtype == 4 || header.colourtype == 6) return 1;
  if (header.colourtype == 3) {
    // Reads the table that CodecReadPng filled, so it must run after decoding. One entry below 128
    // is enough, whether or not a pixel uses it.
    for (int j = 0; j < 256; j++) {
      if (decoded.table[4 * j + 3] < 128) return 1;
    }
    return 0;
  }
  size_t length = 0;
  return FindPngChunk(data, size, "tRNS", 1, &length) != 0;
}

int DecodePng(const unsigned char* data, size_t size, const unsigned char palette[768],
              long maxpixels, IndexedPicture* picture, PictureMapping* mapping,
              Problem* problem, const unsigned char* key) {
  PngHeader header;
  // Comes first because the codec sizes its buffers from this header. The limit of 65535 also
  // makes the casts to int below exact.
  if (!CheckPngBytes(data, size, maxpixels, &header, problem)) return 0;
  DecodedPng decoded;
  decoded.width = (int)header.width;
  decoded.height = (int)header.height;
  decoded.indexed = 0;
  if (!CodecReadPng(data, size, header, &decoded)) {
    return Fail(problem, "the PNG file is damaged: its picture data cannot be read");
  }
  // Dropped before the fitting, so that a file with its own transparency keeps pixels of the key
  // colour as colours.
  if (key && HasOwnTransparency(data, size, header, decoded)) key = 0;
  FitToPalette(decoded, palette, key, picture, mapping);
  size_t length = 0;
  // A grAb chunk after the start of the picture data is not found, and the picture then has no
  // offsets.
  const unsigned char* grab = FindPngChunk(data, size, "grAb", 1, &length);
  picture->hasoffsets = grab && length == 8;
  // The step through int32_t restores the sign where long has 64 bits; without it 0xFFFFFFFB would
  // read as 4294967291 instead of -5.
  picture->leftoffset = picture->hasoffsets ? (long)(int32_t)ReadBE32(grab) : 0;
  picture->topoffset = picture->hasoffsets ? (long)(int32_t)ReadBE32(grab + 4) : 0;
  return 1;
}

int PngColourTable(const unsigned char* data, size_t size, unsigned char rgb[768], int* count,
                   Problem* problem) {
  PngHeader header;
  *count = 0;
  // Checks the whole file, checksums included, but decodes no pixels, so the limit can be as high
  // as a 32-bit long allows.
  if (!CheckPngBytes(data, size, 0x7FFFFFFFL, &header, problem)) return 0;
  size_t length = 0;
  const unsigned char* table = FindPngChunk(data, size, "PLTE", 1, &length);
  // Having no table is a success with *count 0. rgb is then left untouched, as are its bytes past
  // *count entries otherwise.
  if (!table) return 1;
  *count = (int)(length / 3 < 256 ? length / 3 : 256);
  memcpy(rgb, table, (size_t)*count * 3);
  return 1;
}
