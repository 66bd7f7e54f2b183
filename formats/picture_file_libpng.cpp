// picture_file_libpng.cpp: the native build's PNG codec, with libpng.
// libpng reports errors by longjmp to the setjmp of the one
// function that drives it (WritePng, ReadPng); those functions own no C++
// object, so nothing is skipped on the way out, and the caller releases the
// libpng structures on its one cleanup path.
//
// Writing fixes every choice the library would otherwise make (no row
// filter, the zlib settings and IDAT size of picture_file_parts.h), because
// the Windows build writes the same bytes with zlib itself.
#include <setjmp.h>
#include <string.h>

#include <png.h>

#include "formats/picture_file_parts.h"

namespace {

typedef struct PngIo {
  jmp_buf jump;
  const unsigned char* data;  // reading
  size_t size;
  size_t at;
  std::vector<unsigned char>* out;  // writing
} PngIo;

void OnError(png_structp png, png_const_charp message) {
  (void)message;
  PngIo* io = (PngIo*)png_get_error_ptr(png);
  longjmp(io->jump, 1);
}

void OnWarning(png_structp png, png_const_charp message) {
  (void)png;
  (void)message;
}

void ReadBytes(png_structp png, png_bytep into, png_size_t count) {
  PngIo* io = (PngIo*)png_get_io_ptr(png);
  if (count > io->size - io->at) png_error(png, "cut short");
  memcpy(into, io->data + io->at, count);
  io->at += count;
}

void WriteBytes(png_structp png, png_bytep from, png_size_t count) {
  PngIo* io = (PngIo*)png_get_io_ptr(png);
  io->out->insert(io->out->end(), from, from + count);
}

void Flush(png_structp png) { (void)png; }

int WritePng(png_structp png, png_infop info, PngIo* io, const PngLayout* layout,
             const unsigned char* palette, png_bytep* rows) {
  if (setjmp(io->jump)) return 0;
  png_set_write_fn(png, io, WriteBytes, Flush);
  png_set_IHDR(png, info, (png_uint_32)layout->width, (png_uint_32)layout->height, 8,
               layout->colourtype, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (layout->colourtype == PNG_COLOR_TYPE_PALETTE) {
    png_color colours[256];
    for (int i = 0; i < layout->colours; i++) {
      colours[i].red = palette[3 * i];
      colours[i].green = palette[3 * i + 1];
      colours[i].blue = palette[3 * i + 2];
    }
    png_set_PLTE(png, info, colours, layout->colours);
    if (layout->transparentindex >= 0) {
      png_byte alpha[256];
      memset(alpha, 255, sizeof(alpha));
      alpha[layout->transparentindex] = 0;
      png_set_tRNS(png, info, alpha, layout->transparentindex + 1, 0);
    }
  }
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, PNG_ZLIB_LEVEL);
  png_set_compression_strategy(png, 0);  // Z_DEFAULT_STRATEGY
  png_set_compression_mem_level(png, PNG_ZLIB_MEMLEVEL);
  png_set_compression_window_bits(png, 15);
  png_set_compression_buffer_size(png, PNG_IDAT_SIZE);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, 0);
  return 1;
}

// Reads the picture into decoded: indices with the file's colour table, or
// 8-bit RGBA for every other kind. decoded->data is sized by the caller
// from the checked header; rows points into it.
int ReadPng(png_structp png, png_infop info, PngIo* io, DecodedPng* decoded, png_bytep* rows) {
  if (setjmp(io->jump)) return 0;
  png_set_read_fn(png, io, ReadBytes);
  png_set_user_limits(png, 65535, 65535);
  // Of the ancillary chunks only tRNS matters here; the compressed text and
  // colour-profile chunks are passed over unread, and so cost nothing.
  static const png_byte kSkipped[] = "iCCP\0iTXt\0zTXt\0tEXt\0sPLT\0eXIf\0";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 6);
  png_read_info(png, info);
  int colourtype = png_get_color_type(png, info);
  if (colourtype == PNG_COLOR_TYPE_PALETTE) {
    png_colorp colours = 0;
    int count = 0;
    png_bytep alpha = 0;
    int alphacount = 0;
    png_color_16p unused = 0;
    png_get_PLTE(png, info, &colours, &count);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_get_tRNS(png, info, &alpha, &alphacount, &unused);
    unsigned char rgb[768] = {0};
    for (int i = 0; i < count && i < 256; i++) {
      rgb[3 * i] = colours[i].red;
      rgb[3 * i + 1] = colours[i].green;
      rgb[3 * i + 2] = colours[i].blue;
    }
    SetPngTable(decoded, rgb, count, alpha, alphacount);
    png_set_packing(png);
  } else {
    int hastrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_strip_16(png);
    if (!(colourtype & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    if (!(colourtype & PNG_COLOR_MASK_ALPHA) && !hastrns) png_set_add_alpha(png, 255, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  size_t rowbytes = (size_t)decoded->width * (decoded->indexed ? 1 : 4);
  if (png_get_rowbytes(png, info) != rowbytes) png_error(png, "unexpected row size");
  png_read_image(png, rows);
  return 1;
}

}  // namespace

int CodecWritePng(const PngLayout& layout, const unsigned char* palette,
                  std::vector<unsigned char>* out) {
  size_t rowbytes = (size_t)layout.width * (size_t)layout.pixelbytes;
  std::vector<png_bytep> rows((size_t)layout.height);
  // libpng takes rows as writable though it only reads them.
  for (size_t y = 0; y < rows.size(); y++) rows[y] = (png_bytep)&layout.rows[y * rowbytes];
  PngIo io;
  io.data = 0;
  io.size = io.at = 0;
  io.out = out;
  out->clear();
  int ok = 0;
  png_infop info = 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, OnError, OnWarning);
  if (png) info = png_create_info_struct(png);
  if (png && info) ok = WritePng(png, info, &io, &layout, palette, rows.data());
  png_destroy_write_struct(&png, &info);
  if (!ok) out->clear();
  return ok;
}

int CodecReadPng(const unsigned char* data, size_t size, const PngHeader& header,
                 DecodedPng* decoded) {
  decoded->indexed = header.colourtype == 3;
  size_t rowbytes = (size_t)decoded->width * (decoded->indexed ? 1 : 4);
  decoded->data.assign(rowbytes * (size_t)decoded->height, 0);
  std::vector<png_bytep> rows((size_t)decoded->height);
  for (size_t y = 0; y < rows.size(); y++) rows[y] = &decoded->data[y * rowbytes];
  PngIo io;
  io.data = data;
  io.size = size;
  io.at = 0;
  io.out = 0;
  int ok = 0;
  png_infop info = 0;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, OnError, OnWarning);
  if (png) info = png_create_info_struct(png);
  if (png && info) ok = ReadPng(png, info, &io, decoded, rows.data());
  png_destroy_read_struct(&png, &info, 0);
  return ok;
}
