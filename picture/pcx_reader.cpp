// pcx_reader.cpp: reading an 8-bit PCX picture as the format defines it:
// the size from the window fields, lines of bytes-per-line decoded bytes,
// runs that may cross line ends.
#include <string.h>

#include "app/bytes.h"
#include "picture/pcx.h"

// Bytes past the end of the file read as 255, as a truncated file's missing
// header bytes and pixel data do.
enum { MISSING_BYTE = 255, READ_BLOCK = 4096 };

typedef struct ByteReader {
  FILE* stream;
  unsigned char block[READ_BLOCK];
  size_t pos;
  size_t count;
  int ended;
} ByteReader;

static int NextByte(ByteReader* reader) {
  if (reader->pos == reader->count) {
    if (reader->ended) return MISSING_BYTE;
    reader->count = fread(reader->block, 1, sizeof(reader->block), reader->stream);
    reader->pos = 0;
    if (reader->count == 0) {
      reader->ended = 1;
      return MISSING_BYTE;
    }
  }
  return reader->block[reader->pos++];
}

static long Word(const unsigned char* p) { return (long)ReadLEU16(p); }

void ReadPcxHeader(FILE* stream, PcxInfo* info) {
  unsigned char record[PCX_RECORD_SIZE];
  for (int i = 0; i < PCX_RECORD_SIZE; i++) {
    int c = getc(stream);
    record[i] = (unsigned char)(c == EOF ? MISSING_BYTE : c);
  }
  info->manufacturer = record[0];
  info->bitsperpixel = record[3];
  info->planes = record[65];
  info->xmin = Word(record + 4);
  info->ymin = Word(record + 6);
  info->xmax = Word(record + 8);
  info->ymax = Word(record + 10);
  info->bytesperline = Word(record + 66);
  info->width = info->xmax - info->xmin + 1;
  info->height = info->ymax - info->ymin + 1;
  fseek(stream, PCX_HEADER_SIZE, SEEK_SET);
}

int PcxIsEightBit(const PcxInfo* info) {
  return info->bitsperpixel == 8 && info->planes == 1 && info->xmax >= info->xmin &&
         info->ymax >= info->ymin;
}

unsigned long long PcxDataBytes(const PcxInfo* info) {
  unsigned long long width = (unsigned long long)info->width;
  unsigned long long bytesperline =
      info->bytesperline < info->width ? width : (unsigned long long)info->bytesperline;
  return ((unsigned long long)info->height - 1) * bytesperline + width;
}

void DecodePcx(FILE* stream, const PcxInfo* info, unsigned char* picture) {
  if (info->width < 1 || info->height < 1) return;
  size_t width = (size_t)info->width;
  size_t bytesperline = info->bytesperline < info->width ? width : (size_t)info->bytesperline;
  // Decoding stops at the last pixel of the last line: its padding, if any,
  // is never needed.
  size_t total = (size_t)PcxDataBytes(info);

  ByteReader reader;
  reader.stream = stream;
  reader.pos = reader.count = 0;
  reader.ended = 0;

  size_t done = 0, line = 0, column = 0;
  while (done < total) {
    int code = NextByte(&reader);
    size_t count = 1;
    int value = code;
    if (PcxIsRunCount((unsigned)code)) {
      count = PcxRunLength((unsigned)code);  // 0 stores nothing
      value = NextByte(&reader);
    }
    while (count > 0 && done < total) {
      size_t take = bytesperline - column;
      if (take > count) take = count;
      if (take > total - done) take = total - done;
      if (column < width) {
        size_t pixels = width - column < take ? width - column : take;
        memset(picture + line * width + column, value, pixels);
      }
      column += take;
      done += take;
      count -= take;
      if (column == bytesperline) {
        column = 0;
        line++;
      }
    }
  }
}
