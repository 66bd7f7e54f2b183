// pcx_writer.cpp: the PCX output of the sprite-to-PCX conversion, and the
// low-level writes that both conversions use for their output files.
#include <errno.h>
#include <stdint.h>
#include <string.h>

#include "platform/explain.h"
#include "platform/fileio.h"
#include "platform/shell.h"
#include "formats/pcx.h"
#include "formats/picture_alloc.h"
#include "base/bytes.h"

// The writer's output buffer: the encoded rows of one picture, built whole
// in memory and written with one WriteChunked call.
static unsigned char* PcxOut = 0;
static size_t PcxOutCapacity = 0;
static size_t PcxOutCount = 0;

// The 16-colour map of the header, red, green, blue for entries 0 to 15.
static const unsigned char kHeaderColours[48] = {
    0,  2,  3,  63, 65, 66, 48, 50, 51, 44, 46, 47, 40, 42, 43, 37,
    39, 40, 34, 36, 37, 31, 33, 34, 29, 31, 32, 26, 28, 29, 23, 25,
    26, 20, 22, 23, 18, 20, 21, 15, 17, 18, 12, 14, 15, 9,  11, 12};

int SafeOpenWrite(const char* path, const char* input, OutputFile* out) {
  int ready = OutputPrepare(out, path);
  if (ready && input && OutputCheckInput(out, input) == OUTPUT_TEMP_IS_INPUT) {
    out->problem = OUTPUT_TEMP_IS_INPUT;
    ready = 0;
  }
  // The file there is held from here to the move (on Windows), unless it
  // is the input itself, read whole, which the run replaces.
  if (ready && !(input && OutputCheckInput(out, input) == OUTPUT_IS_INPUT)) ready = OutputHoldFinal(out);
  if (ready) ready = OutputCreate(out);
  if (!ready) {
    OutputAbandon(out);
    LogMessage("Error SafeOpenWrite!");
    ExplainPath(path, "cannot be created (%s)", OutputProblemText(out));
  }
  return ready;
}

int WriteChunked(OutputFile* out, const unsigned char* data, size_t length) {
  int whole = 1;
  for (size_t done = 0; done < length;) {
    size_t piece = length - done < (size_t)WRITE_PIECE ? length - done : (size_t)WRITE_PIECE;
    if (!OutputWrite(out, data + done, piece)) {
      LogMessage("File write failure!");
      whole = 0;
    }
    done += piece;
  }
  return whole;
}

int SafeCloseWrite(OutputFile* out, int whole) {
  if (!out->created) return 0;  // SafeOpenWrite said why
  if (!whole) {
    OutputAbandon(out);
    ExplainPath(out->path, "could not be written whole (%s)", OutputProblemText(out));
    return 0;
  }
  if (!OutputCommit(out)) {
    LogMessage("File write failure!");
    ExplainPath(out->path, "could not be written whole (%s)", OutputProblemText(out));
    return 0;
  }
  return 1;
}

void EncodePcxRow(const unsigned char* row, size_t length) {
  // Every pixel costs at most two bytes, and WritePcx sized the buffer for
  // that; the test below only guards against a caller that did not.
  if (PcxOutCapacity - PcxOutCount < 2 * length) return;
  unsigned char* out = PcxOut + PcxOutCount;
  size_t i = 0;
  while (i < length) {
    unsigned char v = row[i];
    size_t run = 1;
    while (i + run < length && row[i + run] == v && run < PCX_MAX_RUN) run++;
    if (run > 1 || PcxIsRunCount(v)) *out++ = (unsigned char)(PCX_RUN_MARK | run);
    *out++ = v;
    i += run;
  }
  PcxOutCount = (size_t)(out - PcxOut);
}

static void BuildPcxHeader(unsigned char header[PCX_HEADER_SIZE], int width, int height) {
  memset(header, 0, PCX_HEADER_SIZE);
  header[0] = PCX_MANUFACTURER;
  header[1] = 5;  // version: 256-colour palette at the end
  header[2] = 1;  // run-length encoding
  header[3] = 8;  // bits per pixel
  WriteLE16(header + 8, width - 1);
  WriteLE16(header + 10, height - 1);
  // The resolution fields carry the picture's size, not dots per inch.
  WriteLE16(header + 12, width);
  WriteLE16(header + 14, height);
  memcpy(header + 16, kHeaderColours, sizeof(kHeaderColours));
  header[65] = 1;  // one colour plane
  WriteLE16(header + 66, width);  // bytes per line: odd widths stay odd
}

int BuildPcxFile(const unsigned char* picture, int width, int height,
                 const unsigned char* palette, std::vector<unsigned char>* out) {
  if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) return 0;
  size_t pixels = (size_t)width * (size_t)height;
  if (pixels > SIZE_MAX / 2) return 0;
  out->assign(PCX_HEADER_SIZE + 2 * pixels + 1 + PCX_PALETTE_SIZE, 0);
  BuildPcxHeader(out->data(), width, height);
  PcxOut = out->data() + PCX_HEADER_SIZE;
  PcxOutCapacity = 2 * pixels;
  PcxOutCount = 0;
  for (int y = 0; y < height; y++) EncodePcxRow(picture + (size_t)y * (size_t)width, (size_t)width);
  size_t end = PCX_HEADER_SIZE + PcxOutCount;
  PcxOut = 0;
  PcxOutCapacity = 0;
  PcxOutCount = 0;
  (*out)[end] = PCX_PALETTE_MARK;
  memcpy(out->data() + end + 1, palette, PCX_PALETTE_SIZE);
  out->resize(end + 1 + PCX_PALETTE_SIZE);
  return 1;
}

int WritePcx(const char* path, const unsigned char* picture, int width, int height,
             const unsigned char* palette, const char* input) {
  if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) return 0;
  size_t pixels = (size_t)width * (size_t)height;
  if (pixels > SIZE_MAX / 2) return 0;
  PcxOut = PictureAlloc(2 * pixels);
  if (!PcxOut) {
    LogMessage("ZarnPCXptr mem alloc error");
    ExplainPath(path, "not enough memory to encode a picture of %d x %d; nothing was written",
                width, height);
    return 0;
  }
  PcxOutCapacity = 2 * pixels;
  PcxOutCount = 0;

  OutputFile out;
  int whole = SafeOpenWrite(path, input, &out);
  unsigned char header[PCX_HEADER_SIZE];
  BuildPcxHeader(header, width, height);
  whole &= WriteChunked(&out, header, PCX_RECORD_SIZE);
  whole &= WriteChunked(&out, header + PCX_RECORD_SIZE, PCX_HEADER_SIZE - PCX_RECORD_SIZE);

  for (int y = 0; y < height; y++) EncodePcxRow(picture + (size_t)y * (size_t)width, (size_t)width);
  whole &= WriteChunked(&out, PcxOut, PcxOutCount);

  unsigned char colours[PCX_PALETTE_SIZE];
  memset(colours, 0, sizeof(colours));
  if (palette) memcpy(colours, palette, sizeof(colours));
  const unsigned char mark = PCX_PALETTE_MARK;
  whole &= WriteChunked(&out, &mark, 1);
  whole &= WriteChunked(&out, colours, sizeof(colours));
  whole = SafeCloseWrite(&out, whole);
  PictureFree(PcxOut);
  PcxOut = 0;
  PcxOutCapacity = 0;
  PcxOutCount = 0;
  return whole;
}
