// pcx.h: 8-bit run-length-encoded PCX pictures, written with the game
// palette and read back into a picture, and the two low-level writes that
// both picture conversions use for their output files.
#ifndef ZARN_FORMATS_PCX_H
#define ZARN_FORMATS_PCX_H

#include <stddef.h>
#include <stdio.h>

#include <vector>

#include "platform/output_file.h"

enum {
  PCX_HEADER_SIZE = 128,
  PCX_RECORD_SIZE = 68,       // the fields up to and including bytes per line
  PCX_MANUFACTURER = 10,
  PCX_PALETTE_MARK = 0x0C,
  PCX_PALETTE_SIZE = 768,
  PCX_MAX_RUN = 63,
  PCX_RUN_MARK = 0xC0,        // the two high bits of a run's count byte
  WRITE_PIECE = 32768
};

// Opens path for writing through the output helper (platform/output_file.h):
// the bytes go to a temporary file beside it, and only SafeCloseWrite of a
// whole file moves them onto path, so a failure keeps what stood there byte
// for byte. input: the file the conversion read (whole, before), which may
// be replaced after a Yes but never cleared as a leftover under the
// temporary name; 0 for none. Gives 1, or 0 after logging "Error
// SafeOpenWrite!" and the cause (writes to out then fail).
int SafeOpenWrite(const char* path, const char* input, OutputFile* out);

// Writes length bytes in pieces of at most WRITE_PIECE, one write call a
// piece. A piece not written whole logs "File write failure!" and writing
// goes on with the next (Kept: the log shows one failure line per piece).
// Gives 1 when every piece was written whole.
int WriteChunked(OutputFile* out, const unsigned char* data, size_t length);

// Ends the file opened by SafeOpenWrite: when whole (every write done),
// moves it onto its path; otherwise, or when that fails ("File write
// failure!"), removes it and explains, and what stood at the path stays.
// Gives 1 when the whole file stands at the path.
int SafeCloseWrite(OutputFile* out, int whole);

// Appends the run-length encoding of length bytes at row to the writer's
// output buffer, which WritePcx sets up with room for two bytes a pixel.
void EncodePcxRow(const unsigned char* row, size_t length);

// Writes picture (width x height, row by row) to path as a PCX file: the
// header, the encoded rows, 0x0C and palette (768 bytes; 0 writes zeros).
// Failures are logged
// as they happen ("Error SafeOpenWrite!", "File write failure!"); gives 1
// when the whole file was written, 0 otherwise (also when the encoding
// buffer cannot be had: "ZarnPCXptr mem alloc error", no file touched).
// input: as for SafeOpenWrite.
int WritePcx(const char* path, const unsigned char* picture, int width, int height,
             const unsigned char* palette, const char* input = 0);

// The whole PCX file that WritePcx writes, built in memory, with palette (768
// bytes) in place of the game palette. Gives 1, or 0 for a size the header
// cannot hold or no memory.
int BuildPcxFile(const unsigned char* picture, int width, int height,
                 const unsigned char* palette, std::vector<unsigned char>* out);

// What the reader takes from a PCX header.
typedef struct PcxInfo {
  int manufacturer;    // byte 0
  int bitsperpixel;    // byte 3
  int planes;          // byte 65
  long xmin, ymin, xmax, ymax;  // unsigned 16-bit
  long bytesperline;
  long width, height;  // xmax - xmin + 1, ymax - ymin + 1 (0 or less: refused)
  int headerbytes;     // how many of the header's 128 bytes the file holds
} PcxInfo;

// The run-length rule of the picture data: a byte of 0xC0 or more counts
// (its low six bits, 0 standing for nothing) the byte after it; any other
// byte stands for itself.
inline int PcxIsRunCount(unsigned code) { return code >= PCX_RUN_MARK; }
inline size_t PcxRunLength(unsigned code) { return code & PCX_MAX_RUN; }

// The decoded bytes that reach the last pixel of the last line: every line
// but the last with its padding (bytes per line, at least the width).
// width and height at least 1.
unsigned long long PcxDataBytes(const PcxInfo* info);

// Reads the 128-byte header of stream into info (the fields of its first
// 68 bytes; bytes past the end read as 255) and leaves the stream at the
// first encoded byte (offset 128) or at the end of a shorter file.
void ReadPcxHeader(FILE* stream, PcxInfo* info);

// 1 when the header describes one 8-bit plane with Xmax >= Xmin, Ymax >= Ymin.
int PcxIsEightBit(const PcxInfo* info);

// Where the data behind a header ended before the picture's last pixel.
typedef struct PcxCut {
  long long filesize;  // the bytes the file holds
  long row;            // the row of the first pixel it lacks, 0 the top row
} PcxCut;

// Decodes the run-length data that follows the header into picture
// (info->width x info->height bytes). The decoded bytes form lines of
// bytes-per-line bytes (the width when that field is smaller); the first
// width bytes of a line are its pixels, the rest is padding. Runs may cross
// line ends. Gives 1 when the file held every pixel; 0 when it ended first,
// with cut (when given) saying where: the pixels it lacks are 255 then, and
// the picture is not the file's.
int DecodePcx(FILE* stream, const PcxInfo* info, unsigned char* picture, PcxCut* cut);
#endif
