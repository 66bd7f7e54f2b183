// picture_file_zlib.cpp: a PNG written with zlib alone, for the Windows
// build: the platform's encoder chooses its own compression and chunks, so
// its files would differ from the native build's. Here every choice is
// libpng's as picture_file_libpng.cpp sets it, so both builds write the
// same bytes (given the same zlib release); the unit tests compare the two.
#include <string.h>

#include <zlib.h>

#include "base/bytes.h"
#include "formats/picture_file_parts.h"

namespace {

const size_t kIdatSize = PNG_IDAT_SIZE;

void Put32BE(std::vector<unsigned char>* out, unsigned long v) {
  unsigned char bytes[4];
  WriteBE32(bytes, (uint32_t)v);
  out->insert(out->end(), bytes, bytes + 4);
}

void PutChunk(std::vector<unsigned char>* out, const char* type, const unsigned char* data,
              size_t size) {
  Put32BE(out, (unsigned long)size);
  size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  if (size) out->insert(out->end(), data, data + size);
  Put32BE(out, crc32(0, &(*out)[start], (uInt)(size + 4)));
}

// The zlib window for `size` bytes of data: libpng asks for the smallest
// that still holds the data and zlib's 262 bytes of lookahead (at most 15
// bits), and then marks the stream with the smallest window that holds
// the data alone, which is all a reader needs.
int DeflateWindowBits(size_t size) {
  int bits = 15;
  while (bits > 9 && size <= 16384 && size + 262 <= ((size_t)1 << (bits - 1))) bits--;
  return bits;
}

void MarkWindow(unsigned char* stream, size_t size) {
  if (size > 16384) return;
  int info = stream[0] >> 4;
  while (info > 0 && size <= ((size_t)1 << (info + 7))) info--;
  unsigned cmf = (unsigned)(info << 4) | (stream[0] & 0x0F);
  unsigned flg = stream[1] & 0xE0;
  flg += 31 - ((cmf << 8) + flg) % 31;
  stream[0] = (unsigned char)cmf;
  stream[1] = (unsigned char)flg;
}

// The rows, each after its filter byte 0, deflated into out.
int Deflate(const PngLayout& layout, std::vector<unsigned char>* out) {
  size_t rowbytes = (size_t)layout.width * (size_t)layout.pixelbytes;
  size_t size = (rowbytes + 1) * (size_t)layout.height;
  std::vector<unsigned char> raw(size, 0);
  for (size_t y = 0; y < (size_t)layout.height; y++) {
    memcpy(&raw[y * (rowbytes + 1) + 1], &layout.rows[y * rowbytes], rowbytes);
  }
  z_stream z;
  memset(&z, 0, sizeof(z));
  if (deflateInit2(&z, PNG_ZLIB_LEVEL, Z_DEFLATED, DeflateWindowBits(size), PNG_ZLIB_MEMLEVEL,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return 0;
  }
  out->resize(deflateBound(&z, (uLong)size));
  z.next_in = raw.data();
  z.avail_in = (uInt)size;
  z.next_out = out->data();
  z.avail_out = (uInt)out->size();
  int ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out->resize(z.total_out);
  deflateEnd(&z);
  if (ok && out->size() >= 2) MarkWindow(out->data(), size);
  return ok;
}

}  // namespace

int WritePngWithZlib(const PngLayout& layout, const unsigned char palette[768],
                     std::vector<unsigned char>* out, Problem* problem) {
  std::vector<unsigned char> stream;
  out->clear();
  if (!Deflate(layout, &stream)) {
    return Fail(problem, "the PNG file could not be made");
  }
  out->assign(kPngSignature, kPngSignature + sizeof(kPngSignature));
  unsigned char ihdr[13] = {0};
  WriteBE32(ihdr, (uint32_t)layout.width);
  WriteBE32(ihdr + 4, (uint32_t)layout.height);
  ihdr[8] = 8;
  ihdr[9] = (unsigned char)layout.colourtype;
  PutChunk(out, "IHDR", ihdr, sizeof(ihdr));
  if (layout.colourtype == 3) {
    PutChunk(out, "PLTE", palette, (size_t)layout.colours * 3);
    if (layout.transparentindex >= 0) {
      unsigned char alpha[256];
      memset(alpha, 255, sizeof(alpha));
      alpha[layout.transparentindex] = 0;
      PutChunk(out, "tRNS", alpha, (size_t)layout.transparentindex + 1);
    }
  }
  // Full chunks, then the rest, if any (a zlib stream is never empty).
  for (size_t at = 0; at < stream.size(); at += kIdatSize) {
    size_t n = stream.size() - at < kIdatSize ? stream.size() - at : kIdatSize;
    PutChunk(out, "IDAT", stream.data() + at, n);
  }
  PutChunk(out, "IEND", 0, 0);
  return 1;
}
