// extract.cpp: a WAD out into a folder (see archive.h).
#include <stdint.h>
#include <string.h>

#include "app/fileio.h"
#include "app/paths.h"
#include "archive/archive.h"
#include "archive/file_bytes.h"
#include "archive/lump_name_text.h"
#include "picture/sprite.h"
#include "wad/lump_names.h"
#include "wad/wad_directory.h"
#include "wad/wad_format.h"

static int IsKeptByte(unsigned char c) {
  return c > 0x20 && c < 0x7F && c != '%' && IsFileNameByte(c);
}

static void AppendEscape(std::string* text, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  *text += '%';
  *text += kHex[c >> 4];
  *text += kHex[c & 15];
}

static std::string Folded(const std::string& text) {
  std::string folded = text;
  for (size_t i = 0; i < folded.size(); i++) {
    if (folded[i] >= 'A' && folded[i] <= 'Z') folded[i] = (char)(folded[i] - 'A' + 'a');
  }
  return folded;
}

std::string LumpFileStem(const unsigned char name[8], std::set<std::string>* taken) {
  size_t length = 0;
  while (length < 8 && name[length] != 0) length++;
  std::string stem;
  for (size_t i = 0; i < length; i++) {
    unsigned char c = name[i];
    // Dots at either end are dropped or hidden by some file systems.
    int enddot = c == '.' && (i == 0 || i == length - 1);
    if (IsKeptByte(c) && !enddot) {
      stem += (char)c;
    } else {
      AppendEscape(&stem, c);
    }
  }
  if (stem.empty()) stem = "(unnamed)";
  if (!IsPlainFileName(stem)) {
    // A device name: its first letter escaped, it is one no longer.
    std::string rest = stem.substr(1);
    stem.clear();
    AppendEscape(&stem, (unsigned char)name[0]);
    stem += rest;
  }
  std::string unique = stem;
  for (int n = 2; taken->count(Folded(unique)); n++) unique = stem + "~" + std::to_string(n);
  taken->insert(Folded(unique));
  return unique;
}

// The name as extract has always written it: the bytes before the first
// NUL, zeros after.
static LumpName KeptName(const WadEntry& entry) {
  LumpName name = entry.name;
  for (size_t i = LumpNameLength(&entry.name); i < sizeof(name.bytes); i++) name.bytes[i] = 0;
  return name;
}

// The state of one extract: what it has written, to take back on failure.
typedef struct ExtractRun {
  std::string dir;
  int madedir;
  int madeoriginals;
  std::vector<std::string> written;
  ArchiveReport* report;
} ExtractRun;

static int Fail(ExtractRun* run, const std::string& message) {
  run->report->error.line = 0;
  run->report->error.message = message;
  return 0;
}


// Files are made new, never opened over one that is there, so nothing of
// the user's is replaced even if the folder fills while extract runs.
static int WriteNewFile(ExtractRun* run, const std::string& file, const unsigned char* data,
                        size_t size) {
  std::string path = run->dir + "/" + file;
  int fd = LowCreateNew(path.c_str());
  if (fd < 0) return Fail(run, "cannot create " + path);
  run->written.push_back(path);
  int ok = WriteWhole(fd, data, size);
  if (LowClose(fd) != 0) ok = 0;
  return ok ? 1 : Fail(run, "cannot write " + path);
}

// A raw lump goes across in blocks, so its size costs no memory.
static int CopyRawLump(ExtractRun* run, int wad, const WadEntry& entry, const std::string& file) {
  std::string path = run->dir + "/" + file;
  int fd = LowCreateNew(path.c_str());
  if (fd < 0) return Fail(run, "cannot create " + path);
  run->written.push_back(path);
  std::vector<unsigned char> block(COPY_BLOCK);
  int ok = LowSeek(wad, entry.filepos) == entry.filepos;
  for (int32_t done = 0; ok && done < entry.size;) {
    unsigned piece = (unsigned)(entry.size - done < COPY_BLOCK ? entry.size - done : (int32_t)COPY_BLOCK);
    ok = LowRead(wad, block.data(), piece) == (int)piece && WriteWhole(fd, block.data(), piece);
    done += (int32_t)piece;
  }
  if (LowClose(fd) != 0) ok = 0;
  return ok ? 1 : Fail(run, "cannot copy lump " + FormatLumpName(KeptName(entry).bytes) + " to " + path);
}

static int ReadLump(int wad, const WadEntry& entry, std::vector<unsigned char>* lump) {
  lump->resize((size_t)entry.size);
  return LowSeek(wad, entry.filepos) == entry.filepos &&
         LowRead(wad, lump->data(), (unsigned)entry.size) == entry.size;
}

// One directory entry into the folder and its manifest line.
static int ExtractEntry(ExtractRun* run, int wad, const WadEntry& entry, int index, PictureFormat format,
                        const unsigned char* palette, std::set<std::string>* taken,
                        ManifestEntry* line) {
  ArchiveCounts* counts = &run->report->counts;
  line->name = KeptName(entry);
  line->line = 0;
  line->origsize = line->leftoffset = line->topoffset = 0;
  counts->lumps++;
  if (entry.size == 0) {
    line->kind = LUMP_EMPTY;
    counts->empties++;
    return 1;
  }
  std::string stem = LumpFileStem(line->name.bytes, taken);
  std::vector<unsigned char> lump;
  LumpKind kind = LUMP_RAW;
  if (entry.size <= MAX_PICTURE_FILE) {
    if (!ReadLump(wad, entry, &lump)) return Fail(run, "cannot read lump " + std::to_string(index));
    kind = ClassifyLump(lump.data(), lump.size());
  }
  line->kind = kind;
  if (kind == LUMP_RAW) {
    line->file = stem + ".lmp";
    counts->raws++;
    if (!lump.empty()) return WriteNewFile(run, line->file, lump.data(), lump.size());
    return CopyRawLump(run, wad, entry, line->file);
  }
  std::vector<unsigned char> picture;
  std::string error;
  int usesindex1 = 0;
  line->file = stem + (format == PICTURE_PNG ? ".png" : ".pcx");
  if (!LumpPictureFile(lump.data(), lump.size(), kind, format, palette, &picture, &usesindex1,
                       &error)) {
    return Fail(run, "lump " + std::to_string(index) + " (" + FormatLumpName(line->name.bytes) +
                         "): " + error);
  }
  if (kind == LUMP_SPRITE) {
    SpriteHeaderValues header;
    ReadSpriteHeaderValues(lump.data(), &header);
    line->origsize = header.origsize;
    line->leftoffset = header.leftoffset;
    line->topoffset = header.topoffset;
    counts->sprites++;
  } else {
    counts->walls++;
  }
  if (usesindex1) {
    run->report->warnings.push_back(
        line->file + ": the sprite paints colour index 1, which a PCX picture shows as "
        "transparent; it stays exact unless this picture is edited");
  }
  return WriteNewFile(run, line->file, picture.data(), picture.size()) &&
         WriteNewFile(run, std::string(ORIGINALS_FOLDER) + "/" + stem + ".lmp", lump.data(),
                      lump.size());
}

// The typed directory, every entry inside the file; a damaged WAD gets the
// cause every reader gives, after its path.
static int ReadDirectory(ExtractRun* run, const char* wadpath, int wad,
                         std::vector<WadEntry>* entries) {
  WadSource source = WadSourceFromHandle(wad);
  WadDirectory dir;
  if (ReadWadHeader(&source, &dir) != WAD_SOUND || LoadWadEntries(&source, &dir, entries) != WAD_SOUND) {
    char shown[1040];
    char cause[256];
    DisplayPath(wadpath, shown, sizeof(shown));
    WadProblemText(&dir, cause, sizeof(cause));
    return Fail(run, std::string(shown) + ": " + cause);
  }
  for (size_t i = 0; i < entries->size(); i++) {
    if (!WadEntryFits(&(*entries)[i], dir.filesize)) {
      return Fail(run, "the WAD is damaged: lump " + std::to_string(i) + " (" +
                           FormatLumpName(KeptName((*entries)[i]).bytes) + ") does not lie inside the file");
    }
  }
  return 1;
}

static int PrepareFolder(ExtractRun* run) {
  const char* dir = run->dir.c_str();
  if (PathExists(dir)) {
    if (!IsDirectory(dir)) return Fail(run, run->dir + " is a file, not a folder; it is not replaced");
    if (!FolderIsEmpty(dir)) {
      return Fail(run, run->dir + " exists and is not an empty folder; nothing in it is replaced");
    }
  } else if (!MakeFolder(dir)) {
    return Fail(run, "cannot make the folder " + run->dir);
  } else {
    run->madedir = 1;
  }
  std::string originals = run->dir + "/" + ORIGINALS_FOLDER;
  if (!MakeFolder(originals.c_str())) return Fail(run, "cannot make the folder " + originals);
  run->madeoriginals = 1;
  return 1;
}

static void TakeBack(ExtractRun* run) {
  for (size_t i = run->written.size(); i-- > 0;) DeletePath(run->written[i].c_str());
  if (run->madeoriginals) RemoveFolder((run->dir + "/" + ORIGINALS_FOLDER).c_str());
  if (run->madedir) RemoveFolder(run->dir.c_str());
}

int ExtractWad(const char* wadpath, const char* dirpath, PictureFormat format,
               const unsigned char* palette, ArchiveReport* report) {
  ExtractRun run;
  run.dir = dirpath;
  while (run.dir.size() > 1 && (run.dir.back() == '/' || run.dir.back() == '\\')) run.dir.pop_back();
  run.madedir = run.madeoriginals = 0;
  run.report = report;
  memset(&report->counts, 0, sizeof(report->counts));
  report->warnings.clear();
  report->error.line = 0;
  report->error.message.clear();

  std::vector<WadEntry> entries;
  std::vector<ManifestEntry> lines;
  std::set<std::string> taken;
  taken.insert(ORIGINALS_FOLDER);
  int ok = 0;
  if (IsDirectory(wadpath)) {
    Fail(&run, std::string(wadpath) + " is a folder, not a WAD");
    return 0;
  }
  int wad = LowOpenRead(wadpath);
  if (wad < 0) {
    Fail(&run, std::string("cannot open the WAD ") + wadpath);
    return 0;
  }
  if (!ReadDirectory(&run, wadpath, wad, &entries) || !PrepareFolder(&run)) goto done;
  if (!WriteNewFile(&run, PALETTE_FILE, palette, 768)) goto done;
  lines.resize(entries.size());
  for (size_t i = 0; i < entries.size(); i++) {
    if (!ExtractEntry(&run, wad, entries[i], (int)i, format, palette, &taken, &lines[i])) goto done;
  }
  {
    std::string manifest = FormatManifest(lines);
    ok = WriteNewFile(&run, MANIFEST_FILE, (const unsigned char*)manifest.data(), manifest.size());
  }
done:
  LowClose(wad);
  if (!ok) TakeBack(&run);
  return ok;
}
