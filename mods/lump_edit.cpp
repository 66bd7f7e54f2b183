// lump_edit.cpp: get, put and rm of one lump at a time (see lump_edit.h).
#include "mods/lump_edit.h"

#include <errno.h>
#include <string.h>

#include <algorithm>

#include "platform/fileio.h"
#include "platform/output_file.h"
#include "platform/text.h"
#include "lumps/file_bytes.h"
#include "formats/lump_name.h"
#include "wadfolder/manifest.h"
#include "lumps/picture_lump.h"
#include "lumps/wad_entries.h"
#include "mods/wad_merge.h"
#include "mods/wad_rewrite.h"
#include "formats/sprite.h"

// A WAD open for reading, its directory read an entry at a time, and the
// entry that LUMP names (index -1 when it has none).
typedef struct AddressedWad {
  int handle;
  EntryList list;
  SectionPaths paths;
  LumpAddress address;
  LocatedEntry found;
} AddressedWad;

static int OpenAddressed(const char* wadpath, const char* lump, AddressedWad* wad,
                         Problem* problem) {
  wad->handle = -1;
  wad->found.index = -1;
  if (!ParseLumpAddress(lump, &wad->address, problem)) return 0;
  if (!OpenEntryList(wadpath, 0, &wad->list, &wad->handle, problem)) return 0;
  BeginSectionPaths(&wad->paths);
  if (!LocateEntry(&wad->list, &wad->paths, wad->address, 0, &wad->found)) {
    Fail(problem, std::string(wadpath) + ": " + WAD_UNREADABLE_WORDS);
    LowClose(wad->handle);
    wad->handle = -1;
    return 0;
  }
  return 1;
}

static std::string NoSuchLump(const char* wadpath, const char* lump, const LumpAddress& address,
                              int32_t count) {
  if (address.isindex) {
    return std::string(wadpath) + " has " + CountWords(count, "lump", "lumps") +
           (count ? " (0 to " + std::to_string(count - 1) + ")" : "") + "; there is no lump " +
           lump;
  }
  return std::string(wadpath) + " has no lump " + lump + " (" + LumpAddressForms() + ")";
}

// The WAD is rewritten where its bytes are: through a link, onto the file
// the link leads to, so that the link stays.
static int RewriteWad(NewWad* out, const char* wadpath, Problem* problem) {
  char target[4096];
  int link = KindAtPath(wadpath) == PATH_LINK && RealFolderPath(wadpath, target, sizeof(target));
  return WriteNewWad(out, link ? target : wadpath, problem);
}

static int ReadLumpBytes(int handle, const WadEntry& entry, std::vector<unsigned char>* lump) {
  lump->resize((size_t)entry.size);
  return entry.size == 0 || (LowSeek(handle, entry.filepos) == entry.filepos &&
                             LowRead(handle, lump->data(), (unsigned)entry.size) == entry.size);
}

static std::string SpriteText(const unsigned char* lump, size_t size) {
  SpriteHeaderValues header;
  ReadSpriteHeaderValues(lump, &header);
  return "sprite " + std::to_string(SpriteWidth(lump, size)) + " x " +
         std::to_string(SpriteHeight(lump, size)) + ", offsets " +
         std::to_string(header.leftoffset) + ", " + std::to_string(header.topoffset);
}

// Where got bytes go: the output file, or an open handle.
typedef struct GotSink {
  OutputFile* out;
  int handle;
} GotSink;

static int SinkWrite(const GotSink& sink, const unsigned char* data, size_t size) {
  return sink.out ? OutputWrite(sink.out, data, size) : WriteWhole(sink.handle, data, size);
}

// The bytes of the lump: a picture file, or the lump as it stands.
static int WriteGot(const AddressedWad& wad, const WadEntry& entry, const GotSink& sink, int picture,
                    PictureFormat format, const unsigned char* palette, std::string* what,
                    Problem* problem) {
  if (!picture) {
    std::vector<unsigned char> block(COPY_BLOCK);
    if (LowSeek(wad.handle, entry.filepos) != entry.filepos && entry.size > 0) {
      return Fail(problem, "the lump cannot be read");
    }
    for (int32_t done = 0; done < entry.size;) {
      unsigned piece = (unsigned)(entry.size - done < COPY_BLOCK ? entry.size - done : (int32_t)COPY_BLOCK);
      if (LowRead(wad.handle, block.data(), piece) != (int)piece) {
        return Fail(problem, "the lump cannot be read");
      }
      if (!SinkWrite(sink, block.data(), piece)) return 0;
      done += (int32_t)piece;
    }
    *what = CountWords(entry.size, "byte", "bytes");
    return 1;
  }
  std::vector<unsigned char> lump, file;
  LumpKind kind = LUMP_RAW;
  if (entry.size <= MAX_PICTURE_FILE) {
    if (!ReadLumpBytes(wad.handle, entry, &lump)) {
      return Fail(problem, "the lump cannot be read");
    }
    kind = ClassifyLump(lump.data(), lump.size());
  }
  if (kind != LUMP_WALL && kind != LUMP_SPRITE) {
    return Fail(problem, std::string("it is ") + (entry.size == 0 ? "empty" : "no wall or sprite") +
                             ", so it has no picture; a name not ending in .png, .pcx or .bmp "
                             "gets its bytes");
  }
  long index1pixels = 0;
  if (!LumpPictureFile(lump.data(), lump.size(), kind, format, palette, &file, &index1pixels,
                       problem)) {
    return 0;
  }
  if (!SinkWrite(sink, file.data(), file.size())) return 0;
  *what = kind == LUMP_WALL ? "wall 64 x 64" : SpriteText(lump.data(), lump.size());
  return 1;
}

int GetLump(const char* wadpath, const char* lump, const char* outpath, int tohandle,
            int picture, PictureFormat format, const unsigned char* palette,
            LumpEditReport* report, Problem* problem) {
  AddressedWad wad;
  ClearProblem(problem);
  if (tohandle < 0 && IsDirectory(outpath)) {
    return Fail(problem, std::string(outpath) + " is a folder");
  }
  if (tohandle < 0 && SameFile(wadpath, outpath)) {
    return Fail(problem, std::string(outpath) + " is the WAD itself; it is not replaced");
  }
  if (!OpenAddressed(wadpath, lump, &wad, problem)) return 0;
  if (wad.found.index < 0) {
    Fail(problem, NoSuchLump(wadpath, lump, wad.address, wad.list.count));
    LowClose(wad.handle);
    return 0;
  }
  const WadEntry& entry = wad.found.entry;
  std::string address = wad.found.address, what;
  int ok;
  if (tohandle >= 0) {
    GotSink sink = {0, tohandle};
    ok = WriteGot(wad, entry, sink, picture, format, palette, &what, problem);
    if (!ok && !HasProblem(*problem)) FailErrno(problem, "cannot write to standard output", errno);
  } else {
    OutputFile out;
    GotSink sink = {&out, -1};
    ok = OutputOpen(&out, outpath, &wadpath, 1) &&
         WriteGot(wad, entry, sink, picture, format, palette, &what, problem) && OutputCommit(&out);
    if (!ok) {
      OutputAbandon(&out);
      if (out.problem != OUTPUT_OK) FailOutput(problem, &out);
    }
  }
  LowClose(wad.handle);
  if (!ok) return FailAbout(problem, address);
  report->done = "got " + address + ": " + what;
  return 1;
}

// The lump that a picture file makes for entry (index -1: a new lump of
// newkind). Gives 1, or 0 with the problem stored.
static int PictureOf(const AddressedWad& wad, const char* filepath, int newkind,
                     const unsigned char* palette, const unsigned char* key,
                     std::vector<unsigned char>* lump, std::string* kindtext,
                     LumpEditReport* report, Problem* problem) {
  std::vector<unsigned char> original;
  LumpKind kind = newkind == NEW_WALL ? LUMP_WALL : LUMP_SPRITE;
  SpriteHeaderValues header = {DEFAULT_ORIGSIZE, DEFAULT_OFFSET, DEFAULT_OFFSET};
  if (wad.found.index >= 0) {
    const WadEntry& entry = wad.found.entry;
    kind = LUMP_RAW;
    if (entry.size <= MAX_PICTURE_FILE) {
      if (!ReadLumpBytes(wad.handle, entry, &original)) {
        return Fail(problem, "the lump cannot be read");
      }
      kind = ClassifyLump(original.data(), original.size());
    }
    if (kind != LUMP_WALL && kind != LUMP_SPRITE) {
      return Fail(problem, std::string("the lump is ") +
                               (entry.size == 0 ? "empty" : "no wall or sprite") +
                               ", so a picture cannot say what its bytes should be; a file name "
                               "not ending in .png or .pcx is put as it is");
    }
    if (kind == LUMP_SPRITE) ReadSpriteHeaderValues(original.data(), &header);
  }
  IndexedPicture image;
  PictureMapping mapping;
  PictureFormat format = PICTURE_PNG;
  int kept = 0;
  if (!ReadPictureFile(filepath, kind, palette, &image, &format, &mapping, problem, key)) {
    return FailAbout(problem, filepath);
  }
  // Offsets a PNG carries in its grAb chunk, as other editors keep them,
  // win over the lump's own; without one they are kept.
  if (kind == LUMP_SPRITE && image.hasoffsets) {
    if (image.leftoffset < -32768 || image.leftoffset > 32767 || image.topoffset < -32768 ||
        image.topoffset > 32767) {
      return Fail(problem, std::string(filepath) + ": its grAb offsets " +
                               std::to_string(image.leftoffset) + ", " +
                               std::to_string(image.topoffset) + " do not fit a sprite's header");
    }
    header.leftoffset = (int)image.leftoffset;
    header.topoffset = (int)image.topoffset;
  }
  std::string resized = kind == LUMP_SPRITE && !original.empty()
                            ? SpriteResizedWords(image, header, original.data(), original.size())
                            : "";
  if (!resized.empty()) report->warnings.push_back(std::string(filepath) + ": " + resized);
  if (!PictureLump(image, kind, format, header, palette, original.empty() ? 0 : original.data(),
                   original.size(), lump, &kept, problem)) {
    return FailAbout(problem, filepath);
  }
  *kindtext = kind == LUMP_WALL ? "wall 64 x 64" : SpriteText(lump->data(), lump->size());
  if (kept) *kindtext += ", the lump's own bytes";
  return 1;
}

// The entries that add a lump in the section path of the address, as a
// patch of markers around the one entry, merged in as merge adds.
static std::vector<NewEntry> AddingPatch(const LumpAddress& address, const NewEntry& lump) {
  std::vector<NewEntry> patch;
  NewEntry marker = lump;
  marker.source = 0;
  marker.filepos = 0;
  marker.size = 0;
  for (size_t i = 0; i < address.sections.size(); i++) {
    std::string text((const char*)address.sections[i].bytes, LumpNameLength(&address.sections[i]));
    marker.name = LumpNameFromText((text + "_START").c_str());
    patch.push_back(marker);
  }
  patch.push_back(lump);
  for (size_t i = address.sections.size(); i-- > 0;) {
    std::string text((const char*)address.sections[i].bytes, LumpNameLength(&address.sections[i]));
    marker.name = LumpNameFromText((text + "_END").c_str());
    patch.push_back(marker);
  }
  return patch;
}

// The new WAD is a new file moved onto the name: the file's other names,
// if it has any, keep the old one. Asked before the move, said after it.
static int RewriteNamedWad(NewWad* out, const char* wadpath, LumpEditReport* report,
                           Problem* problem) {
  int names = PathLinkCount(wadpath);
  if (!RewriteWad(out, wadpath, problem)) return 0;
  if (names > 1) {
    report->note = std::string(wadpath) + " has other names (hard links): only this name gets the "
                   "change; the others keep the WAD as it was";
  }
  return 1;
}

// What put may do with the address: an index or an occurrence names an
// entry that must be there, and a section's name has at most 2 bytes.
// Gives 1, or 0 with the problem stored.
static int PutAddressFits(const AddressedWad& wad, const char* wadpath, const char* lump,
                          Problem* problem) {
  int ok = 1;
  if (wad.found.index < 0 && (wad.address.isindex || wad.address.hasoccurrence)) {
    ok = Fail(problem, NoSuchLump(wadpath, lump, wad.address, wad.list.count));
  }
  for (size_t i = 0; i < wad.address.sections.size(); i++) {
    if (LumpNameLength(&wad.address.sections[i]) > 2) {
      ok = Fail(problem, "a section name has at most 2 bytes, as X_START has 8");
    }
  }
  return ok;
}

// The file's bytes as the new lump's, the file open as out's second source
// (closed with the others, also after a failure). Gives 1, or 0 with
// the problem stored.
static int FileEntryOf(NewWad* out, const char* filepath, NewEntry* entry, std::string* what,
                       Problem* problem) {
  int file = LowOpenRead(filepath);
  int err = errno;
  long long size = file < 0 ? -1 : LowSize(file);
  int ok = 1;
  if (file < 0 || size < 0) {
    ok = Fail(problem, std::string(filepath) + ": " +
             (!PathExists(filepath)   ? "no such file"
              : IsDirectory(filepath) ? "a folder, not a file"
              : file < 0              ? FileErrorText(err)
                                      : "cannot be read"));
  } else if (size > INT32_MAX) {
    ok = Fail(problem, std::string(filepath) + ": larger than a lump can be");
  }
  if (file >= 0) out->sources.push_back(file);
  entry->source = 1;
  entry->filepos = 0;
  entry->size = (int32_t)size;
  *what = CountWords(size, "byte", "bytes");
  return ok;
}

// The WAD's own entries into out, entry in the place of the old one or
// added as merge adds it; made and madelist hold it until the WAD is
// written. Gives 1, or 0 with the problem stored.
static int PlaceEntry(NewWad* out, AddressedWad* wad, const NewEntry& entry,
                      std::vector<NewEntry>* made, EntryList* madelist, const char* lump,
                      const std::string& what, LumpEditReport* report, Problem* problem) {
  int32_t index = wad->found.index;
  BeginSequence(&out->entries);
  out->entries.lists.push_back(&wad->list);
  out->entries.lists.push_back(madelist);
  if (index >= 0) {
    made->push_back(entry);
    ListOfNewEntries(madelist, made);
    AppendRun(&out->entries, 0, 0, index);
    AppendRun(&out->entries, 1, 0, 1);
    AppendRun(&out->entries, 0, index + 1, wad->list.count - index - 1);
    report->done = "replaced " + wad->found.address + ": " + std::to_string(wad->found.entry.size) +
                   " -> " + what;
    return 1;
  }
  *made = AddingPatch(wad->address, entry);
  ListOfNewEntries(madelist, made);
  AppendRun(&out->entries, 0, 0, wad->list.count);
  MergeCounts counts;
  memset(&counts, 0, sizeof(counts));
  int ok = ApplyPatch(&out->entries, 1, &wad->paths, &counts, problem);
  report->done = std::string("added ") + lump + ": " + what +
                 (counts.sections ? ", in a new section" : "");
  return ok;
}

int PutLump(const char* wadpath, const char* lump, const char* filepath, int picture,
            int newkind, const unsigned char* palette, LumpEditReport* report, Problem* problem,
            const unsigned char* key) {
  report->note.clear();
  AddressedWad wad;
  if (!OpenAddressed(wadpath, lump, &wad, problem)) return 0;
  NewWad out;
  out.sources.push_back(wad.handle);
  memcpy(out.signature, wad.list.head.header.identification, 4);
  int ok = PutAddressFits(wad, wadpath, lump, problem);
  NewEntry entry;
  entry.name = wad.found.index >= 0 ? wad.found.entry.name : wad.address.name;
  std::string what;
  if (ok && picture) {
    std::vector<unsigned char> bytes;
    ok = PictureOf(wad, filepath, newkind, palette, key, &bytes, &what, report, problem);
    if (ok) entry = EntryOfLump(&out, entry.name, bytes);
  } else if (ok) {
    ok = FileEntryOf(&out, filepath, &entry, &what, problem);
  }
  std::vector<NewEntry> made;
  EntryList madelist;
  if (ok) ok = PlaceEntry(&out, &wad, entry, &made, &madelist, lump, what, report, problem);
  if (ok) ok = RewriteNamedWad(&out, wadpath, report, problem);
  CloseSources(&out);
  return ok;
}

// The entries from..to, a range that rm takes away.
typedef struct GoneRange {
  int32_t from, to;
} GoneRange;

// The entries the address names to remove: the entry, or a marker's whole
// section when sections is 1. Gives 1, or 0 with the problem stored.
static int RangeToRemove(EntryList* list, SectionPaths* paths, const char* wadpath,
                         const std::string& lump, const LumpAddress& address, int sections,
                         GoneRange* range, Problem* problem) {
  LocatedEntry found;
  if (!LocateEntry(list, paths, address, sections, &found)) {
    return Fail(problem, std::string(wadpath) + ": " + WAD_UNREADABLE_WORDS);
  }
  if (found.index < 0) {
    return Fail(problem, NoSuchLump(wadpath, lump.c_str(), address, list->count));
  }
  range->from = range->to = found.index;
  if (found.marker == MARKER_NONE) return 1;
  if (!sections) {
    return Fail(problem, found.address +
                             " is a section marker: rm --section removes it with its whole section");
  }
  if (found.end < 0) {
    return Fail(problem,
                found.address + ": its section does not close, so where it ends is not known");
  }
  range->from = found.start;
  range->to = found.end;
  return 1;
}

// What is left of count entries into entries: the runs between the ranges
// taken away, which may overlap. Gives the number of entries taken away.
static long long KeepTheRest(std::vector<GoneRange> gone, int32_t count, EntrySequence* entries) {
  std::sort(gone.begin(), gone.end(), [](const GoneRange& a, const GoneRange& b) { return a.from < b.from; });
  long long removed = 0;
  int32_t next = 0;  // the first entry not yet kept or taken away
  for (size_t k = 0; k < gone.size(); k++) {
    if (gone[k].to < next) continue;
    int32_t from = gone[k].from > next ? gone[k].from : next;
    AppendRun(entries, 0, next, from - next);
    removed += gone[k].to - from + 1;
    next = gone[k].to + 1;
  }
  AppendRun(entries, 0, next, count - next);
  return removed;
}

int RemoveLumps(const char* wadpath, const std::vector<std::string>& lumps, int sections,
                LumpEditReport* report, Problem* problem) {
  report->note.clear();
  EntryList list;
  SectionPaths paths;
  int handle = -1;
  std::vector<LumpAddress> addresses(lumps.size());
  for (size_t k = 0; k < lumps.size(); k++) {
    if (!ParseLumpAddress(lumps[k], &addresses[k], problem)) return 0;
  }
  if (!OpenEntryList(wadpath, 0, &list, &handle, problem)) return 0;
  BeginSectionPaths(&paths);
  std::vector<GoneRange> gone(lumps.size());
  int ok = 1;
  for (size_t k = 0; ok && k < lumps.size(); k++) {
    ok = RangeToRemove(&list, &paths, wadpath, lumps[k], addresses[k], sections, &gone[k], problem);
  }
  NewWad out;
  out.sources.push_back(handle);
  memcpy(out.signature, list.head.header.identification, 4);
  BeginSequence(&out.entries);
  out.entries.lists.push_back(&list);
  long long removed = 0;
  if (ok) removed = KeepTheRest(gone, list.count, &out.entries);
  if (ok) ok = RewriteNamedWad(&out, wadpath, report, problem);
  CloseSources(&out);
  if (ok) {
    report->done = "removed " + std::to_string(removed) + (removed == 1 ? " entry" : " entries") +
                   " from " + wadpath + ", " + std::to_string(out.entries.count) + " left";
  }
  return ok;
}
