// picture_sums.cpp: the text of originals/pictures.sum (see picture_sums.h).
#include "wadfolder/picture_sums.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Writes the digests and file stamps of pictures as text, one line each, reads them back, and
// judges by a stamp whether a picture is unchanged. The version line has to come before the
// entries, because ParseEntry needs it to know how many fields stand before the file name. Reading
// reports no errors: a line that cannot be parsed gives no entry.
static const char kSumsHead[] = "# zarn digests ";
static const char kSumsWords[] = ": the picture files and originals as extract wrote them\n";

static std::string Hex64(uint64_t value) {
  // Sixteen digits and the NUL fit; the leading zeros matter, as ParseHex takes exactly 16 digits.
  char text[20];
  snprintf(text, sizeof(text), "%016llx", (unsigned long long)value);
  return text;
}

std::string FormatPictureSums(uint64_t palettedigest, const std::vector<PictureSum>& entries) {
  std::string text = kSumsHead + std::to_string((int)PICTURE_SUMS_VERSION) + kSumsWords;
  text += "palette " + Hex64(palettedigest) + "\n";
  for (const PictureSum& sum : entries) {
    text += Hex64(sum.picturedigest) + " " + Hex64(sum.originaldigest) + " ";
    if (sum.stamped) {
      text += Hex64(sum.stamp.id.volume) + " " + Hex64(sum.stamp.id.index) + " " +
              std::to_string(sum.stamp.size) + " " + std::to_string(sum.stamp.modified) + " " +
              std::to_string(sum.stamp.changed) + " ";
    } else {
      // Five dashes hold the places of the five stamp fields, so FILE stays in its column;
      // ParseHex refuses "-", and the entry reads back as not stamped.
      text += "- - - - - ";
    }
    text += sum.file + "\n";
  }
  return text;
}

// The blank-separated field of line at *at, moving past it.
static std::string NextField(const std::string& line, size_t* at) {
  // At the end of the line this gives an empty field, which both number parsers refuse.
  size_t end = line.find(' ', *at);
  if (end == std::string::npos) end = line.size();
  std::string field = line.substr(*at, end - *at);
  *at = end < line.size() ? end + 1 : end;
  return field;
}

static int ParseHex(const std::string& field, unsigned long long* value) {
  // Checked before strtoull, which would also take blanks, a sign or 0x.
  if (field.size() != 16 || field.find_first_not_of("0123456789abcdef") != std::string::npos) return 0;
  *value = strtoull(field.c_str(), 0, 16);
  return 1;
}

static int ParseNumber(const std::string& field, long long* value) {
  if (field.empty() || field.size() > 19) return 0;
  size_t start = field[0] == '-' ? 1 : 0;
  if (start == field.size() || field.find_first_not_of("0123456789", start) != std::string::npos) return 0;
  *value = strtoll(field.c_str(), 0, 10);
  return 1;
}

// PICTURE ORIGINAL [VOLUME INDEX SIZE MODIFIED CHANGED] FILE
static int ParseEntry(const std::string& line, int version, PictureSum* sum) {
  size_t at = 0;
  unsigned long long picture = 0, original = 0;
  if (!ParseHex(NextField(line, &at), &picture) || !ParseHex(NextField(line, &at), &original)) return 0;
  sum->picturedigest = picture;
  sum->originaldigest = original;
  sum->stamped = 0;
  if (version >= 2) {
    std::string fields[5];
    // All five are taken before any is parsed, so at stands at FILE even when the stamp is bad;
    // that costs the entry its stamp only.
    for (int i = 0; i < 5; i++) fields[i] = NextField(line, &at);
    sum->stamped = ParseHex(fields[0], &sum->stamp.id.volume) &&
                   ParseHex(fields[1], &sum->stamp.id.index) && ParseNumber(fields[2], &sum->stamp.size) &&
                   ParseNumber(fields[3], &sum->stamp.modified) &&
                   ParseNumber(fields[4], &sum->stamp.changed);
  }
  // FILE is the rest of the line, blanks included.
  sum->file = line.substr(at);
  return !sum->file.empty();
}

void ParsePictureSums(const std::string& text, PictureSums* sums) {
  sums->version = 0;
  sums->haspalette = 0;
  sums->palettedigest = 0;
  sums->entries.clear();
  size_t headsize = strlen(kSumsHead);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    unsigned long long digest = 0;
    PictureSum sum;
    if (line.compare(0, headsize, kSumsHead) == 0) {
      long version = strtol(line.c_str() + headsize, 0, 10);
      // Held between 0 and 1000 so that the cast to int keeps the value.
      sums->version = version < 0 ? 0 : version > 1000 ? 1000 : (int)version;
    } else if (line.compare(0, 8, "palette ") == 0) {
      sums->haspalette = ParseHex(line.substr(8), &digest);
      sums->palettedigest = digest;
    } else if (ParseEntry(line, sums->version, &sum)) {
      sums->entries.push_back(sum);
    }
  }
}

int StampStillHolds(const PictureSum& sum, const FileStamp& now, long long sumwritten) {
  const long long second = 1000000000LL;
  // Rounds down to the start of the second: for 5700000000 this is 5000000000, so a file changed
  // at 4900000000 can pass and one changed at 5200000000 cannot.
  long long racy = sumwritten - sumwritten % second;
  // The stamped flag is tested first, since without it the stamp may be unset or half filled.
  return sum.stamped && SameFileId(&sum.stamp.id, &now.id) && sum.stamp.size == now.size &&
         sum.stamp.modified == now.modified && sum.stamp.changed == now.changed &&
         now.modified < racy && now.changed < racy;
}
