// pcx_reader.cpp: reading an 8-bit PCX picture as the format defines it:
// the size from the window fields, lines of bytes-per-line decoded bytes,
// runs that may cross line ends.
#include <string.h>

#include "base/bytes.h"
#include "formats/pcx.h"

// Bytes past the end of the file read as 255; the reader then says the file
// was cut short, so no such byte passes for a pixel of the picture.
enum { MISSING_BYTE = 255, READ_BLOCK = 4096 };

typedef struct ByteReader {
  FILE* stream;
  unsigned char block[READ_BLOCK];
  size_t pos;
  size_t count;
  unsigned long long total;  // bytes the file gave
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
    reader->total += reader->count;
  }
  return reader->block[reader->pos++];
}

static long Word(const unsigned char* p) { return (long)ReadLEU16(p); }

void ReadPcxHeader(FILE* stream, PcxInfo* info) {
  unsigned char record[PCX_RECORD_SIZE];
  info->headerbytes = 0;
  for (int i = 0; i < PCX_RECORD_SIZE; i++) {
    int c = getc(stream);
    record[i] = (unsigned char)(c == EOF ? MISSING_BYTE : c);
    if (c != EOF) info->headerbytes++;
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
  // The rest of the header is passed over, its bytes only counted: a file
  // that ends in it has no picture data at all.
  if (info->headerbytes == PCX_RECORD_SIZE) {
    while (info->headerbytes < PCX_HEADER_SIZE && getc(stream) != EOF) info->headerbytes++;
  }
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

int DecodePcx(FILE* stream, const PcxInfo* info, unsigned char* picture, PcxCut* cut) {
  if (info->width < 1 || info->height < 1) return 1;
  size_t width = (size_t)info->width;
  size_t bytesperline = info->bytesperline < info->width ? width : (size_t)info->bytesperline;
  // Decoding stops at the last pixel of the last line: its padding, if any,
  // is never needed.
  size_t total = (size_t)PcxDataBytes(info);

  ByteReader reader;
  reader.stream = stream;
  reader.pos = reader.count = 0;
  reader.total = 0;
  reader.ended = 0;

  size_t done = 0, line = 0, column = 0, firstmissing = total;
  while (done < total) {
    int code = NextByte(&reader);
    size_t count = 1;
    int value = code;
    if (PcxIsRunCount((unsigned)code)) {
      count = PcxRunLength((unsigned)code);  // 0 stores nothing
      value = NextByte(&reader);
    }
    if (reader.ended && firstmissing == total) firstmissing = done;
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
  if (!reader.ended) return 1;
  if (cut) {
    cut->filesize = info->headerbytes + (long long)reader.total;
    cut->row = (long)(firstmissing / bytesperline);
  }
  return 0;
}
