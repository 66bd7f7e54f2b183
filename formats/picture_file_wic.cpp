// picture_file_wic.cpp: the Windows build's PNG codec.
// Reading goes through the Windows Imaging Component's PNG decoder, taking
// the frame in the decoder's own pixel format and bringing it to 8 bits
// here, as libpng does natively (16-bit samples keep their high byte, grey
// of 1, 2 or 4 bits is scaled to 0..255): the platform's own conversions
// may take 16-bit samples as linear light and give other colours.
// Writing uses zlib (picture_file_zlib.cpp), so that both builds write the
// same bytes.
#include <initguid.h>
#include <windows.h>
#include <wincodec.h>

#include <string.h>

#include "formats/picture_file_parts.h"

namespace {

enum SampleKind { SAMPLES_INDEXED, SAMPLES_GREY, SAMPLES_BGR, SAMPLES_BGRA, SAMPLES_RGB16,
                  SAMPLES_RGBA16, SAMPLES_RGBA };

typedef struct FrameFormat {
  const GUID* format;
  int kind;
  int bits;  // per pixel
} FrameFormat;

const FrameFormat kFormats[] = {
    {&GUID_WICPixelFormat1bppIndexed, SAMPLES_INDEXED, 1},
    {&GUID_WICPixelFormat2bppIndexed, SAMPLES_INDEXED, 2},
    {&GUID_WICPixelFormat4bppIndexed, SAMPLES_INDEXED, 4},
    {&GUID_WICPixelFormat8bppIndexed, SAMPLES_INDEXED, 8},
    {&GUID_WICPixelFormatBlackWhite, SAMPLES_GREY, 1},
    {&GUID_WICPixelFormat2bppGray, SAMPLES_GREY, 2},
    {&GUID_WICPixelFormat4bppGray, SAMPLES_GREY, 4},
    {&GUID_WICPixelFormat8bppGray, SAMPLES_GREY, 8},
    {&GUID_WICPixelFormat16bppGray, SAMPLES_GREY, 16},
    {&GUID_WICPixelFormat24bppBGR, SAMPLES_BGR, 24},
    {&GUID_WICPixelFormat32bppBGRA, SAMPLES_BGRA, 32},
    {&GUID_WICPixelFormat32bppRGBA, SAMPLES_RGBA, 32},
    {&GUID_WICPixelFormat48bppRGB, SAMPLES_RGB16, 48},
    {&GUID_WICPixelFormat64bppRGBA, SAMPLES_RGBA16, 64},
};

// The sample of `bits` bits (1, 2, 4 or 8) at pixel x of row.
unsigned Sample(const unsigned char* row, int x, int bits) {
  if (bits == 8) return row[x];
  int perbyte = 8 / bits;
  int shift = 8 - bits * (x % perbyte + 1);
  return (row[x / perbyte] >> shift) & ((1u << bits) - 1);
}

// One row of frame samples into decoded's indices or RGBA.
void ConvertRow(const unsigned char* row, const FrameFormat& f, int width, unsigned char* to) {
  for (int x = 0; x < width; x++) {
    unsigned char* px = f.kind == SAMPLES_INDEXED ? to + x : to + 4 * x;
    const unsigned char* s = row + (size_t)x * (f.bits / 8);
    switch (f.kind) {
      case SAMPLES_INDEXED:
        *px = (unsigned char)Sample(row, x, f.bits);
        break;
      case SAMPLES_GREY: {
        unsigned v = f.bits == 16 ? s[1] : Sample(row, x, f.bits) * 255 / ((1u << f.bits) - 1);
        px[0] = px[1] = px[2] = (unsigned char)v;
        px[3] = 255;
        break;
      }
      case SAMPLES_BGR:
      case SAMPLES_BGRA:
        px[0] = s[2];
        px[1] = s[1];
        px[2] = s[0];
        px[3] = f.kind == SAMPLES_BGRA ? s[3] : 255;
        break;
      case SAMPLES_RGBA:
        memcpy(px, s, 4);
        break;
      case SAMPLES_RGB16:
      case SAMPLES_RGBA16:  // little-endian words: the high byte is the second
        px[0] = s[1];
        px[1] = s[3];
        px[2] = s[5];
        px[3] = f.kind == SAMPLES_RGBA16 ? s[7] : 255;
        break;
    }
  }
}

int CopyTable(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, DecodedPng* decoded) {
  IWICPalette* palette = 0;
  WICColor colours[256];
  UINT count = 0;
  int ok = SUCCEEDED(factory->CreatePalette(&palette)) && SUCCEEDED(frame->CopyPalette(palette)) &&
           SUCCEEDED(palette->GetColors(256, colours, &count));
  if (palette) palette->Release();
  if (!ok) return 0;
  unsigned char rgb[768] = {0};
  unsigned char alpha[256];
  for (UINT i = 0; i < count && i < 256; i++) {
    rgb[3 * i] = (unsigned char)(colours[i] >> 16);
    rgb[3 * i + 1] = (unsigned char)(colours[i] >> 8);
    rgb[3 * i + 2] = (unsigned char)colours[i];
    alpha[i] = (unsigned char)(colours[i] >> 24);
  }
  SetPngTable(decoded, rgb, (int)count, alpha, (int)count);
  return 1;
}

// Copies the frame (source: the frame itself, or its conversion to 32-bit
// BGRA when the decoder gives a format not listed) into decoded.
int ReadFrame(IWICBitmapSource* source, const FrameFormat& f, DecodedPng* decoded) {
  unsigned long long stride = ((unsigned long long)decoded->width * f.bits + 7) / 8;
  unsigned long long total = stride * (unsigned long long)decoded->height;
  if (total > 0x7FFFFFFFULL) return 0;
  std::vector<unsigned char> samples((size_t)total);
  if (FAILED(source->CopyPixels(0, (UINT)stride, (UINT)total, samples.data()))) return 0;
  size_t rowbytes = (size_t)decoded->width * (f.kind == SAMPLES_INDEXED ? 1 : 4);
  decoded->data.resize(rowbytes * (size_t)decoded->height);
  for (int y = 0; y < decoded->height; y++) {
    ConvertRow(&samples[(size_t)y * (size_t)stride], f, decoded->width, &decoded->data[(size_t)y * rowbytes]);
  }
  return 1;
}

int DecodeFrame(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, DecodedPng* decoded) {
  UINT width = 0, height = 0;
  WICPixelFormatGUID format;
  if (FAILED(frame->GetSize(&width, &height)) || (int)width != decoded->width ||
      (int)height != decoded->height || FAILED(frame->GetPixelFormat(&format))) {
    return 0;
  }
  for (size_t i = 0; i < sizeof(kFormats) / sizeof(kFormats[0]); i++) {
    if (!IsEqualGUID(format, *kFormats[i].format)) continue;
    decoded->indexed = kFormats[i].kind == SAMPLES_INDEXED;
    if (decoded->indexed && !CopyTable(factory, frame, decoded)) return 0;
    return ReadFrame(frame, kFormats[i], decoded);
  }
  IWICBitmapSource* converted = 0;
  if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame, &converted))) return 0;
  const FrameFormat bgra = {&GUID_WICPixelFormat32bppBGRA, SAMPLES_BGRA, 32};
  decoded->indexed = 0;
  int ok = ReadFrame(converted, bgra, decoded);
  converted->Release();
  return ok;
}

}  // namespace

int CodecWritePng(const PngLayout& layout, const unsigned char* palette,
                  std::vector<unsigned char>* out) {
  Problem problem;
  return WritePngWithZlib(layout, palette, out, &problem);
}

int CodecReadPng(const unsigned char* data, size_t size, const PngHeader& header,
                 DecodedPng* decoded) {
  (void)header;
  int ok = 0;
  IWICImagingFactory* factory = 0;
  IWICStream* stream = 0;
  IWICBitmapDecoder* decoder = 0;
  IWICBitmapFrameDecode* frame = 0;
  // Already initialised in another mode is fine: the objects are in-process.
  HRESULT com = CoInitializeEx(0, COINIT_MULTITHREADED);
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, 0, CLSCTX_INPROC_SERVER,
                                 IID_IWICImagingFactory, (void**)&factory)) &&
      SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromMemory((BYTE*)data, (DWORD)size)) &&
      SUCCEEDED(CoCreateInstance(CLSID_WICPngDecoder, 0, CLSCTX_INPROC_SERVER,
                                 IID_IWICBitmapDecoder, (void**)&decoder)) &&
      SUCCEEDED(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame))) {
    ok = DecodeFrame(factory, frame, decoded);
  }
  if (frame) frame->Release();
  if (decoder) decoder->Release();
  if (stream) stream->Release();
  if (factory) factory->Release();
  if (SUCCEEDED(com)) CoUninitialize();
  return ok;
}
