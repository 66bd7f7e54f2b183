// extract.cpp: a WAD out into a folder (see archive.h).
#include <errno.h>
#include <stdint.h>
#include <string.h>

#include "app/fileio.h"
#include "app/paths.h"
#include "archive/archive.h"
#include "archive/file_bytes.h"
#include "archive/lump_name_text.h"
#include "archive/wad_entries.h"
#include "picture/sprite.h"
#include "wad/lump_names.h"
#include "wad/wad_directory.h"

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

// The lump's name as a file name, before any ~N.
static std::string BaseStem(const unsigned char name[8]) {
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
  return stem;
}

// base~N for the first N from the stem's own counter on that is not taken;
// the counter stays past it for the next lump of the name.
static std::string TakeNumberedStem(const std::string& base, StemsTaken* taken) {
  int& n = taken->next[Folded(base)];
  if (n < 2) n = 2;
  for (;;) {
    std::string unique = base + "~" + std::to_string(n++);
    if (taken->stems.insert(Folded(unique)).second) return unique;
  }
}

std::string LumpFileStem(const unsigned char name[8], StemsTaken* taken) {
  std::string base = BaseStem(name);
  if (taken->stems.insert(Folded(base)).second) return base;
  return TakeNumberedStem(base, taken);
}

std::string NextLumpFileStem(const unsigned char name[8], StemsTaken* taken) {
  return TakeNumberedStem(BaseStem(name), taken);
}

enum {
  // Names found in use, one after another, before a lump's file is given up.
  MAX_STEM_TRIES = 64
};

// The state of one extract: what it has written, to take back on failure.
typedef struct ExtractRun {
  std::string dir;
  int madedir;
  int madeoriginals;
  std::vector<std::string> written;
  unsigned char identification[4];  // the WAD's own, for build to write again
  long index1pictures;              // PCX: sprites that paint colour index 1
  long index1pixels;
  std::vector<std::string> index1files;  // the first few of them
  int inuse;  // the last file could not be made because its name is in use
  ArchiveReport* report;
} ExtractRun;

static int Fail(ExtractRun* run, const std::string& message) {
  run->report->error.line = 0;
  run->report->error.message = message;
  return 0;
}

// The message and, in brackets, why the file system refused.
static int FailWithCause(ExtractRun* run, const std::string& message, const char* cause) {
  return Fail(run, message + " (" + cause + ")");
}


// Files are made new, never opened over one that is there, so nothing of
// the user's is replaced even if the folder fills while extract runs; with
// the usual mode of a new file (0666 less the umask). A failure takes back
// the whole folder, so no file of it is ever taken for whole. A name found
// in use is marked, so that the lump can take the next ~N.
static int CreateNewFile(ExtractRun* run, const std::string& path) {
  int fd = LowCreateNewMode(path.c_str(), -1);
  if (fd < 0) {
    int err = errno;
    run->inuse = err == EEXIST;
    FailWithCause(run, "cannot create " + path, CreateErrorText(path.c_str(), err));
  }
  return fd;
}

static int WriteNewFile(ExtractRun* run, const std::string& file, const unsigned char* data,
                        size_t size) {
  std::string path = run->dir + "/" + file;
  int fd = CreateNewFile(run, path);
  if (fd < 0) return 0;
  run->written.push_back(path);
  int ok = WriteWhole(fd, data, size);
  int err = errno;
  if (LowClose(fd) != 0 && ok) {
    ok = 0;
    err = errno;
  }
  return ok ? 1 : FailWithCause(run, "cannot write " + path, FileErrorText(err));
}

// A raw lump goes across in blocks, so its size costs no memory.
static int CopyRawLump(ExtractRun* run, int wad, const WadEntry& entry, const std::string& file) {
  std::string path = run->dir + "/" + file;
  int fd = CreateNewFile(run, path);
  if (fd < 0) return 0;
  run->written.push_back(path);
  std::vector<unsigned char> block(COPY_BLOCK);
  const char* cause = "the WAD cannot be read";
  int ok = LowSeek(wad, entry.filepos) == entry.filepos;
  for (int32_t done = 0; ok && done < entry.size;) {
    unsigned piece = (unsigned)(entry.size - done < COPY_BLOCK ? entry.size - done : (int32_t)COPY_BLOCK);
    ok = LowRead(wad, block.data(), piece) == (int)piece;
    if (ok && !WriteWhole(fd, block.data(), piece)) {
      ok = 0;
      cause = FileErrorText(errno);
    }
    done += (int32_t)piece;
  }
  if (LowClose(fd) != 0 && ok) {
    ok = 0;
    cause = FileErrorText(errno);
  }
  return ok ? 1
            : FailWithCause(run, "cannot copy lump " + FormatLumpName(entry.name.bytes) + " to " + path,
                            cause);
}

static int ReadLump(int wad, const WadEntry& entry, std::vector<unsigned char>* lump) {
  lump->resize((size_t)entry.size);
  return LowSeek(wad, entry.filepos) == entry.filepos &&
         LowRead(wad, lump->data(), (unsigned)entry.size) == entry.size;
}

// One directory entry into the folder and its manifest line.
static int ExtractEntry(ExtractRun* run, int wad, const WadEntry& entry, int index, PictureFormat format,
                        const unsigned char* palette, StemsTaken* taken,
                        ManifestEntry* line) {
  ArchiveCounts* counts = &run->report->counts;
  line->name = entry.name;  // all 8 bytes, those after a NUL too
  line->line = 0;
  line->origsize = line->leftoffset = line->topoffset = 0;
  counts->lumps++;
  if (entry.size == 0) {
    line->kind = LUMP_EMPTY;
    counts->empties++;
    return 1;
  }
  std::vector<unsigned char> lump;
  LumpKind kind = LUMP_RAW;
  if (entry.size <= MAX_PICTURE_FILE) {
    if (!ReadLump(wad, entry, &lump)) return Fail(run, "cannot read lump " + std::to_string(index));
    kind = ClassifyLump(lump.data(), lump.size());
  }
  line->kind = kind;
  std::vector<unsigned char> picture;
  long index1pixels = 0;
  if (kind == LUMP_RAW) {
    counts->raws++;
  } else {
    std::string error;
    if (!LumpPictureFile(lump.data(), lump.size(), kind, format, palette, &picture, &index1pixels,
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
  }
  // The folder was empty, yet under Windows a file made earlier can hold,
  // as its short 8.3 name, the very name this lump's file is to have:
  // creating it then fails as in use, and the lump takes the next ~N.
  std::string stem = LumpFileStem(line->name.bytes, taken);
  for (int tries = 1;; tries++) {
    size_t mark = run->written.size();
    run->inuse = 0;
    int ok;
    if (kind == LUMP_RAW) {
      line->file = stem + ".lmp";
      ok = !lump.empty() ? WriteNewFile(run, line->file, lump.data(), lump.size())
                         : CopyRawLump(run, wad, entry, line->file);
    } else {
      line->file = stem + (format == PICTURE_PNG ? ".png" : ".pcx");
      ok = WriteNewFile(run, line->file, picture.data(), picture.size()) &&
           WriteNewFile(run, std::string(ORIGINALS_FOLDER) + "/" + stem + ".lmp", lump.data(),
                        lump.size());
    }
    if (ok) break;
    if (!run->inuse || tries == MAX_STEM_TRIES) return 0;
    while (run->written.size() > mark) {
      DeletePath(run->written.back().c_str());
      run->written.pop_back();
    }
    stem = NextLumpFileStem(line->name.bytes, taken);
  }
  if (index1pixels > 0) {
    if (run->index1files.size() < 3) run->index1files.push_back(line->file);
    run->index1pictures++;
    run->index1pixels += index1pixels;
  }
  return 1;
}

// The typed directory, every entry inside the file; a damaged WAD gets the
// cause every reader gives, after its path.
static int ReadDirectory(ExtractRun* run, const char* wadpath, int wad,
                         std::vector<WadEntry>* entries) {
  WadContents contents;
  std::string cause;
  if (!ReadEntries(wad, &contents, &cause)) {
    if (contents.head.problem == WAD_SOUND) return Fail(run, cause);
    char shown[1040];
    DisplayPath(wadpath, shown, sizeof(shown));
    return Fail(run, std::string(shown) + ": " + cause);
  }
  memcpy(run->identification, contents.head.header.identification, 4);
  entries->swap(contents.entries);
  return 1;
}

static int PrepareFolder(ExtractRun* run) {
  const char* dir = run->dir.c_str();
  if (PathExists(dir)) {
    if (!IsDirectory(dir)) return Fail(run, run->dir + " is a file, not a folder; it is not replaced");
    if (!FolderIsEmpty(dir)) {
      if (errno != ENOTEMPTY) return FailWithCause(run, "cannot read the folder " + run->dir, FileErrorText(errno));
      return Fail(run, run->dir + " exists and is not an empty folder; nothing in it is replaced");
    }
  } else if (!MakeFolder(dir)) {
    return FailWithCause(run, "cannot make the folder " + run->dir, CreateErrorText(dir, errno));
  } else {
    run->madedir = 1;
  }
  std::string originals = run->dir + "/" + ORIGINALS_FOLDER;
  if (!MakeFolder(originals.c_str())) {
    return FailWithCause(run, "cannot make the folder " + originals, CreateErrorText(originals.c_str(), errno));
  }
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
  run.madedir = run.madeoriginals = run.inuse = 0;
  run.index1pictures = run.index1pixels = 0;
  run.report = report;
  memset(&report->counts, 0, sizeof(report->counts));
  report->warnings.clear();
  report->error.line = 0;
  report->error.message.clear();

  std::vector<WadEntry> entries;
  std::vector<ManifestEntry> lines;
  StemsTaken taken;
  taken.stems.insert(ORIGINALS_FOLDER);
  int ok = 0;
  if (IsDirectory(wadpath)) {
    Fail(&run, std::string(wadpath) + " is a folder, not a WAD");
    return 0;
  }
  int wad = LowOpenRead(wadpath);
  if (wad < 0) {
    Fail(&run, std::string("cannot open the WAD ") + wadpath + ": " + FileErrorText(errno));
    return 0;
  }
  int extracted = ReadDirectory(&run, wadpath, wad, &entries) && PrepareFolder(&run) &&
                  WriteNewFile(&run, PALETTE_FILE, palette, 768);
  if (extracted) lines.resize(entries.size());
  for (size_t i = 0; extracted && i < entries.size(); i++) {
    extracted = ExtractEntry(&run, wad, entries[i], (int)i, format, palette, &taken, &lines[i]);
  }
  if (extracted) {
    ManifestSettings settings;
    ClearManifestSettings(&settings);
    settings.signature = 1;
    memcpy(settings.identification, run.identification, 4);
    settings.palette = 1;
    settings.palettefile = PALETTE_FILE;
    std::string manifest = FormatManifest(settings, lines);
    ok = WriteNewFile(&run, MANIFEST_FILE, (const unsigned char*)manifest.data(), manifest.size());
  }
  if (ok && run.index1pictures > 0) {
    // One line for them all: a WAD may have hundreds.
    std::string files;
    for (size_t i = 0; i < run.index1files.size(); i++) files += (i ? ", " : "") + run.index1files[i];
    if (run.index1pictures > (long)run.index1files.size()) {
      files += " and " + std::to_string(run.index1pictures - (long)run.index1files.size()) + " more";
    }
    report->warnings.push_back(
        std::to_string(run.index1pixels) + (run.index1pixels == 1 ? " pixel" : " pixels") + " of " +
        std::to_string(run.index1pictures) + (run.index1pictures == 1 ? " sprite" : " sprites") +
        " (" + files + ") " + (run.index1pixels == 1 ? "has" : "have") +
        " colour index 1, which a PCX picture shows as transparent; each stays exact unless its "
        "picture is edited");
  }
  LowClose(wad);
  if (!ok) TakeBack(&run);
  return ok;
}
