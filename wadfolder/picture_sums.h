// picture_sums.h: originals/pictures.sum, what extract keeps beside the
// original lumps so that build can give back an unchanged picture's
// original without decoding it, and, from version 2 on, without reading it:
//
//   # zarn digests 2: the picture files and originals as extract wrote them
//   palette 8c1f...                                   the palette's digest
//   PICTURE ORIGINAL VOLUME INDEX SIZE MODIFIED CHANGED FILE
//
// each picture file's digest and its original's (16 hex digits each), then
// the picture file's stamp as the file system gave it when the sum was
// written (identity in hex, size and the two times in nanoseconds, in
// decimal), then its FILE field. Version 1 lines carry only the two
// digests and FILE; they are read still, and such a picture is read to be
// told unchanged. Printing and parsing are pure functions of the text; a
// line that cannot be parsed is no entry (its picture is decoded).
#ifndef ZARN_WADFOLDER_PICTURE_SUMS_H
#define ZARN_WADFOLDER_PICTURE_SUMS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/fileio.h"

enum { PICTURE_SUMS_VERSION = 2 };

typedef struct PictureSum {
  std::string file;
  uint64_t picturedigest;
  uint64_t originaldigest;
  int stamped;      // 1 when stamp holds the picture file's stamp
  FileStamp stamp;
} PictureSum;

typedef struct PictureSums {
  int version;             // of the text read; 0 when it gave none
  int haspalette;
  uint64_t palettedigest;
  std::vector<PictureSum> entries;
} PictureSums;

std::string FormatPictureSums(uint64_t palettedigest, const std::vector<PictureSum>& entries);
void ParsePictureSums(const std::string& text, PictureSums* sums);

// 1 when a picture whose stamp is now can be taken for the one summed
// without reading it: the same identity, size and times, and neither time
// within or after the second the sum was written in (sumwritten, in
// nanoseconds), since a file changed in that second after the stamp was
// taken would show the same stamp.
int StampStillHolds(const PictureSum& sum, const FileStamp& now, long long sumwritten);

#endif
