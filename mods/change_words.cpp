// change_words.cpp: what a changed entry's lumps show of the change (see
// change_words.h).
#include "mods/change_words.h"

#include <string.h>

#include <algorithm>

#include "platform/fileio.h"
#include "platform/text.h"
#include "lumps/file_bytes.h"
#include "lumps/lump_picture.h"
#include "lumps/picture_lump.h"
#include "formats/sprite.h"

static int IsPicture(const LumpLook& look) { return look.kind == LUMP_WALL || look.kind == LUMP_SPRITE; }

// A wall is decoded without being given its length, so the look must come from these same bytes. A
// sprite's length goes along, and one that does not decode gives 0.
int ChangedLumpPicture(const unsigned char* lump, size_t size, const LumpLook& look, IndexedPicture* picture) {
  if (look.kind == LUMP_WALL) {
    WallPicture(lump, picture);
    return 1;
  }
  return look.kind == LUMP_SPRITE && SpritePicture(lump, size, picture);
}

// Stops at the end of the shorter pixel list; DescribeLumpChange compares width and height first.
// A pixel transparent in both is equal whatever its index: 5 and 9 both hidden is no change, 5
// shown against 5 hidden is one.
long ChangedPixels(const IndexedPicture& a, const IndexedPicture& b, std::vector<unsigned char>* changed) {
  long count = 0;
  size_t n = std::min(a.pixels.size(), b.pixels.size());
  if (changed) changed->assign(n, 0);
  for (size_t i = 0; i < n; i++) {
    int shown = a.opaque[i] != 0;
    int differs = shown != (b.opaque[i] != 0) || (shown && a.pixels[i] != b.pixels[i]);
    count += differs;
    if (changed) (*changed)[i] = (unsigned char)differs;
  }
  return count;
}

// Called once the bytes are known to differ, so a count of 0 puts the difference outside the
// visible pixels, and a sprite's header values are compared next. A picture that does not decode
// gives no words.
static std::string PictureWords(const unsigned char* a, size_t asize, const LumpLook& alook,
                                const unsigned char* b, size_t bsize, const LumpLook& blook) {
  IndexedPicture pa, pb;
  if (!ChangedLumpPicture(a, asize, alook, &pa) || !ChangedLumpPicture(b, bsize, blook, &pb)) return "";
  long changed = ChangedPixels(pa, pb, 0);
  if (changed) return "; " + CountWords(changed, "pixel", "pixels") + " changed";
  if (alook.kind == LUMP_SPRITE) {
    SpriteHeaderValues ha, hb;
    ReadSpriteHeaderValues(a, &ha);
    ReadSpriteHeaderValues(b, &hb);
    if (ha.origsize != hb.origsize || ha.leftoffset != hb.leftoffset || ha.topoffset != hb.topoffset) {
      return "; offsets only";
    }
  }
  return "; same picture";
}

static std::string OffsetWords(long long offset) {
  return "; first difference at offset " + std::to_string(offset);
}

void DescribeLumpChange(const unsigned char* a, size_t asize, const LumpLook& alook,
                        const unsigned char* b, size_t bsize, const LumpLook& blook, long shown,
                        EntryChange* change) {
  change->words.clear();
  // Only the flag is reset: text may still hold an earlier entry's lines, so istext must be tested
  // before text is read.
  change->istext = 0;
  // The test for 0 keeps memcmp away from the data pointer of an empty vector, which may be null.
  if (asize == bsize && (asize == 0 || memcmp(a, b, asize) == 0)) return;
  if (IsPicture(alook) && alook.kind == blook.kind && alook.width == blook.width &&
      alook.height == blook.height) {
    change->words = PictureWords(a, asize, alook, b, bsize, blook);
    return;
  }
  // Pictures of unequal size, or a wall turned into a sprite, end here with empty words.
  if (alook.kind != LUMP_RAW || blook.kind != LUMP_RAW) return;
  if (IsText(a, asize) && IsText(b, bsize)) {
    change->istext = 1;
    DiffTexts(a, asize, b, bsize, shown, &change->text);
    const TextChange& t = change->text;
    change->words = t.listed ? "; text, " + CountWords(t.removed, "line", "lines") + " removed, " +
                                   std::to_string(t.added) + " added"
                             : "; text, " + CountWords(t.differ, "line", "lines") + " differ";
    return;
  }
  // The bytes are known to differ, so the loop stops at a real difference or at the end of the
  // shorter lump: ABC against ABCD gives 3.
  size_t at = 0;
  while (at < asize && at < bsize && a[at] == b[at]) at++;
  change->words = OffsetWords((long long)at);
}

// The first offset at which two large lumps differ, read a block at a
// time; -1 when none does or one cannot be read.
static long long FirstDifference(const WadComparison& c, const WadEntry& a, const WadEntry& b) {
  std::vector<unsigned char> blocka(COPY_BLOCK), blockb(COPY_BLOCK);
  int32_t common = a.size < b.size ? a.size : b.size;
  if (LowSeek(c.ahandle, a.filepos) != a.filepos || LowSeek(c.bhandle, b.filepos) != b.filepos) return -1;
  for (int32_t done = 0; done < common;) {
    unsigned piece = (unsigned)(common - done < COPY_BLOCK ? common - done : (int32_t)COPY_BLOCK);
    if (LowRead(c.ahandle, blocka.data(), piece) != (int)piece ||
        LowRead(c.bhandle, blockb.data(), piece) != (int)piece) {
      return -1;
    }
    for (unsigned i = 0; i < piece; i++) {
      if (blocka[i] != blockb[i]) return done + (long long)i;
    }
    done += (int32_t)piece;
  }
  // Here the shorter lump is the start of the longer one: sizes 10 and 12 give 10.
  return a.size == b.size ? -1 : common;
}

void DescribeChangedEntry(const WadComparison& c, const WadDifference& d, long shown, EntryChange* change) {
  change->words.clear();
  change->istext = 0;
  if (d.kind != DIFF_CHANGED) return;
  const WadEntry& a = d.beforeentry;
  const WadEntry& b = d.afterentry;
  // One lump over 33554432 bytes is enough to keep both from being loaded whole. Two raw lumps are
  // then compared block by block for an offset, without a text diff, and pictures get no words.
  if (a.size > TEXT_DIFF_MAX || b.size > TEXT_DIFF_MAX) {
    long long at = d.beforelook.kind == LUMP_RAW && d.afterlook.kind == LUMP_RAW ? FirstDifference(c, a, b) : -1;
    if (at >= 0) change->words = OffsetWords(at);
    return;
  }
  std::vector<unsigned char> la, lb;
  if (!ReadComparedLump(c, 0, a, &la) || !ReadComparedLump(c, 1, b, &lb)) return;
  DescribeLumpChange(la.data(), la.size(), d.beforelook, lb.data(), lb.size(), d.afterlook, shown, change);
}

std::vector<std::string> IndentedTextLines(const EntryChange& change) {
  std::vector<std::string> lines;
  // A text change whose lines were not listed has only its count in words, so nothing is printed
  // under it.
  if (!change.istext || !change.text.listed) return lines;
  for (const TextDiffLine& line : change.text.lines) lines.push_back("  " + line.text);
  if (change.text.more > 0) {
    lines.push_back("  ... " + std::to_string(change.text.more) + " more changed " +
                    (change.text.more == 1 ? "line" : "lines"));
  }
  return lines;
}
