// build.cpp: a WAD from an extracted folder (see wadfolder.h).
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <unordered_map>
#include <utility>

#include "platform/fileio.h"
#include "platform/output_file.h"
#include "platform/palette.h"
#include "wadfolder/wadfolder.h"
#include "wadfolder/picture_sums.h"
#include "lumps/file_bytes.h"
#include "lumps/lump_picture.h"
#include "formats/palette_file.h"
#include "formats/sprite.h"
#include "commands/lump_view.h"
#include "formats/wad_directory.h"

static const long long kMaxWadSize = INT32_MAX;

typedef struct BuildRun {
  std::string dir;
  char realdir[4096];             // dir, absolute, its links resolved
  OutputFile out;                 // the WAD, under its temporary name until whole
  long long written;              // bytes of lump data so far, behind the header
  std::vector<unsigned char> directory;
  const unsigned char* palette;
  // From the folder's originals/pictures.sum when it was made with this
  // palette: each picture file's digest and its original's, as extract
  // wrote them, and the picture file's stamp then; by FILE field.
  PictureSums sums;
  std::unordered_map<std::string, size_t> sumat;
  long long sumwritten;           // when the sum was written, in nanoseconds
  int refreshsums;                // a picture was read and found unchanged: stamp it anew
  unsigned char identification[4];
  int mirrored;                   // originals/ mirrors the subfolders (the manifest's format)
  std::string otherpalette;       // the folder's palette file when a given one differs from it
  const unsigned char* key;       // the key colour (--key, else the manifest's), or 0
  unsigned char keycolour[3];
  ArchiveReport* report;
} BuildRun;

static int Fail(BuildRun* run, int line, const std::string& message) {
  return Fail(&run->report->error, line, message);
}

// The problem the call below stored in the run's record, as one about the
// folder's file at the manifest's line.
static int FailAboutFile(BuildRun* run, int line, const std::string& file) {
  run->report->error.line = line;
  return FailAbout(&run->report->error, file);
}

// The message and, in brackets, why the WAD could not be written.
static int FailOutput(BuildRun* run, int line, const std::string& message) {
  return Fail(run, line, message + " (" + OutputProblemText(&run->out) + ")");
}

// Why a read of a file gave got bytes where more were wanted.
static const char* ReadCause(int got) { return got < 0 ? FileErrorText(errno) : "it ended early"; }

// Why a file of the folder may not be read, or "" when it may. Build reads
// regular files inside the folder only: a link cannot pull a file from
// elsewhere into the WAD, nor a pipe or device stall the run.
static std::string FolderFileProblem(const BuildRun* run, const std::string& file) {
  if (IsRegularFileInside(run->dir.c_str(), run->realdir, file.c_str())) return "";
  std::string path = run->dir + "/" + file;
  if (!PathExists(path.c_str())) return "no such file";
  if (IsDirectory(path.c_str())) return "a folder, not a file";
  return "not a plain file of the folder (a link out of it, a pipe or a device)";
}

// The room left before the WAD would pass 2 GiB, the directory counted.
static int Fits(BuildRun* run, size_t entries, long long size) {
  return WAD_HEADER_SIZE + run->written + size + (long long)entries * WAD_ENTRY_SIZE <= kMaxWadSize;
}

static void AddDirectoryEntry(BuildRun* run, const ManifestEntry& entry, long long size) {
  unsigned char bytes[WAD_ENTRY_SIZE];
  WadEntry wadentry;
  wadentry.name = entry.name;  // all 8 bytes, those after a NUL too
  wadentry.filepos = size == 0 ? 0 : (int32_t)(WAD_HEADER_SIZE + run->written);
  wadentry.size = (int32_t)size;
  FormatWadEntry(&wadentry, bytes);
  run->directory.insert(run->directory.end(), bytes, bytes + WAD_ENTRY_SIZE);
  run->written += size;
}

static int AddRaw(BuildRun* run, const ManifestEntry& entry, size_t entries) {
  std::string path = run->dir + "/" + entry.file;
  std::string problem = FolderFileProblem(run, entry.file);
  if (!problem.empty()) return Fail(run, entry.line, entry.file + ": " + problem);
  int fd = LowOpenRead(path.c_str());
  if (fd < 0) return Fail(run, entry.line, entry.file + ": cannot be read (" + FileErrorText(errno) + ")");
  long long size = LowSize(fd);
  int ok = size >= 0;
  if (!ok) Fail(run, entry.line, entry.file + ": cannot be read (" + FileErrorText(errno) + ")");
  if (ok && !Fits(run, entries, size)) {
    ok = Fail(run, entry.line, entry.file + ": the WAD would pass 2 GiB with this lump");
  }
  std::vector<unsigned char> block(COPY_BLOCK);
  for (long long done = 0; ok && done < size;) {
    unsigned piece = (unsigned)(size - done < COPY_BLOCK ? size - done : (long long)COPY_BLOCK);
    int got = LowRead(fd, block.data(), piece);
    ok = got == (int)piece;
    if (!ok) Fail(run, entry.line, entry.file + ": cannot be read (" + ReadCause(got) + ")");
    if (ok && !OutputWrite(&run->out, block.data(), piece)) {
      ok = FailOutput(run, entry.line, "cannot write the WAD");
    }
    done += piece;
  }
  LowClose(fd);
  if (ok) AddDirectoryEntry(run, entry, size);
  return ok;
}

// Where in the folder extract kept the original bytes of a picture file:
// originals/ holds them in the picture's subfolders (S/BALLA0.png,
// originals/S/BALLA0.lmp). A manifest of a format before the mirror has
// none for a file in a subfolder: "".
static std::string OriginalFile(const BuildRun* run, const std::string& file) {
  size_t slash = file.rfind('/');
  if (slash != std::string::npos && !run->mirrored) return "";
  size_t dot = file.rfind('.');
  std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                         ? file
                         : file.substr(0, dot);
  return std::string(ORIGINALS_FOLDER) + "/" + stem + ".lmp";
}

static int ReadOriginal(BuildRun* run, const std::string& file, std::vector<unsigned char>* lump) {
  std::string original = OriginalFile(run, file);
  Problem ignored;
  return !original.empty() && FolderFileProblem(run, original).empty() &&
         ReadWholeFile(run->dir + "/" + original, MAX_PICTURE_FILE, lump, &ignored);
}

// The digests extract kept, when they were taken with the run's palette;
// a missing, unreadable or oversized file only means every picture is
// decoded.
enum { MAX_DIGESTS_FILE = 64 << 20 };

static void LoadDigests(BuildRun* run) {
  std::vector<unsigned char> text;
  Problem ignored;
  std::string path = run->dir + "/" + DIGESTS_FILE;
  FileStamp written;
  if (!FolderFileProblem(run, DIGESTS_FILE).empty() || !PathFileStamp(path.c_str(), &written) ||
      !ReadWholeFile(path, MAX_DIGESTS_FILE, &text, &ignored)) {
    return;
  }
  ParsePictureSums(std::string(text.begin(), text.end()), &run->sums);
  if (!run->sums.haspalette || run->sums.palettedigest != ContentDigest(run->palette, 768)) {
    run->sums.entries.clear();
    return;
  }
  run->sumwritten = written.modified;
  for (size_t i = 0; i < run->sums.entries.size(); i++) run->sumat[run->sums.entries[i].file] = i;
}

// A picture file is what extract wrote when its stamp is as the sum keeps
// it (and was not taken in the second the sum was written, when a later
// change would not show): then it is not read. Otherwise it is read and
// its digest compared; when that agrees, its stamp now is kept for the sum
// written anew after the build, so that the next build need not read it.
static int PictureAsSummed(BuildRun* run, const ManifestEntry& entry, PictureSum* sum) {
  std::string path = run->dir + "/" + entry.file;
  FileStamp now;
  int stamped = PathFileStamp(path.c_str(), &now);
  // The very file extract wrote, unchanged: not read, so not looked at
  // further either.
  if (stamped && StampStillHolds(*sum, now, run->sumwritten)) return 1;
  std::vector<unsigned char> picture;
  Problem ignored;
  if (!FolderFileProblem(run, entry.file).empty() ||
      !ReadWholeFile(path, MAX_PICTURE_FILE, &picture, &ignored) ||
      ContentDigest(picture.data(), picture.size()) != sum->picturedigest) {
    return 0;
  }
  if (stamped) {
    sum->stamp = now;
    sum->stamped = 1;
    run->refreshsums = 1;
  }
  return 1;
}

// 1 when the picture file and its original are byte for byte what extract
// wrote with this palette, and the manifest line still gives the original's
// kind and header values: decoding the picture would find that it still
// shows the original, so the original is given back as it is, in *original.
static int UnchangedPicture(BuildRun* run, const ManifestEntry& entry, std::vector<unsigned char>* original) {
  std::unordered_map<std::string, size_t>::const_iterator known = run->sumat.find(entry.file);
  if (known == run->sumat.end()) return 0;
  PictureSum* sum = &run->sums.entries[known->second];
  if (!PictureAsSummed(run, entry, sum) || !ReadOriginal(run, entry.file, original) ||
      ContentDigest(original->data(), original->size()) != sum->originaldigest ||
      ClassifyLump(original->data(), original->size()) != entry.kind) {
    return 0;
  }
  if (entry.kind != LUMP_SPRITE) return 1;
  SpriteHeaderValues was;
  ReadSpriteHeaderValues(original->data(), &was);
  return was.origsize == entry.origsize && was.leftoffset == entry.leftoffset &&
         was.topoffset == entry.topoffset;
}

// The sum written anew with the stamps of pictures read and found
// unchanged. It only spares later builds their reads: a folder that
// cannot be written builds all the same, and the sum stays as it was.
static void RefreshDigests(BuildRun* run) {
  if (!run->refreshsums) return;
  std::string text = FormatPictureSums(run->sums.palettedigest, run->sums.entries);
  std::string path = run->dir + "/" + DIGESTS_FILE;
  OutputFile out;
  if (!OutputOpen(&out, path.c_str(), 0, 0) || !OutputWrite(&out, text.data(), text.size())) {
    OutputAbandon(&out);
    return;
  }
  OutputCommit(&out);
}

static std::string Pair(long x, long y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// A sprite's offsets from its manifest line and its PNG's grAb chunk. With
// the original lump to tell what changed: a change in only one of them is
// taken, and a change in both must agree. Without one (a new picture):
// whichever is given, and the two must agree when both are. Gives 1 with
// header set, or 0 after the failure naming the line and both pairs.
static int ResolveOffsets(BuildRun* run, const ManifestEntry& entry,
                          const IndexedPicture& picture, int hasoriginal,
                          const std::vector<unsigned char>& original,
                          SpriteHeaderValues* header) {
  if (!picture.hasoffsets) return 1;
  long x = picture.leftoffset, y = picture.topoffset;
  if (x < -32768 || x > 32767 || y < -32768 || y > 32767) {
    return Fail(run, entry.line,
                entry.file + ": its grAb chunk gives the offsets " + Pair(x, y) +
                    ", which do not fit a sprite's 16-bit fields");
  }
  long mx = header->leftoffset, my = header->topoffset;
  int chunkchanged = 1, linechanged = entry.offsetsgiven;
  if (hasoriginal && original.size() >= PATCH_HEADER_SIZE) {
    SpriteHeaderValues was;
    ReadSpriteHeaderValues(original.data(), &was);
    chunkchanged = x != was.leftoffset || y != was.topoffset;
    linechanged = mx != was.leftoffset || my != was.topoffset;
  }
  if (chunkchanged && linechanged && (x != mx || y != my)) {
    return Fail(run, entry.line,
                entry.file + ": the offsets differ between the manifest " + Pair(mx, my) +
                    " and the picture's grAb chunk " + Pair(x, y) + "; make them agree");
  }
  if (chunkchanged) {
    header->leftoffset = (int)x;
    header->topoffset = (int)y;
  }
  return 1;
}

static int HasNoTransparentPixel(const IndexedPicture& picture) {
  for (size_t i = 0; i < picture.opaque.size(); i++) {
    if (!picture.opaque[i]) return 0;
  }
  return 1;
}

static int HadTransparentPixels(const std::vector<unsigned char>& original) {
  IndexedPicture was;
  if (ClassifyLump(original.data(), original.size()) != LUMP_SPRITE ||
      !SpritePicture(original.data(), original.size(), &was)) {
    return 0;
  }
  return !HasNoTransparentPixel(was);
}

// The warnings about a sprite decoded from a picture that replaces its
// original: transparency lost, or a new size with the old offsets.
static void WarnOfSprite(BuildRun* run, const ManifestEntry& entry, const IndexedPicture& picture,
                         const SpriteHeaderValues& header, const std::vector<unsigned char>& original) {
  std::string at = "line " + std::to_string(entry.line) + ": " + entry.file + ": ";
  if (HasNoTransparentPixel(picture) && HadTransparentPixels(original)) {
    run->report->warnings.push_back(
        at + "the sprite had transparent pixels and comes back with none (a picture saved without "
             "alpha, as RGB, is opaque throughout; --key R,G,B makes a colour of it transparent)");
  }
  std::string resized = SpriteResizedWords(picture, header, original.data(), original.size());
  if (!resized.empty()) run->report->warnings.push_back(at + resized);
}

// The lump of a picture that is not as extracted: decoded and encoded,
// its offsets resolved against the original's. Gives 1, or 0 after the failure.
static int DecodedPictureLump(BuildRun* run, const ManifestEntry& entry, PictureMapping* mapping,
                              std::vector<unsigned char>* lump, int* kept) {
  std::string path = run->dir + "/" + entry.file;
  IndexedPicture picture;
  PictureFormat format = PICTURE_PNG;
  Problem* problem = &run->report->error;
  if (!ReadPictureFile(path.c_str(), entry.kind, run->palette, &picture, &format, mapping, problem,
                       run->key)) {
    return FailAboutFile(run, entry.line, entry.file);
  }
  SpriteHeaderValues header = {entry.origsize, entry.leftoffset, entry.topoffset};
  std::vector<unsigned char> original;
  int hasoriginal = ReadOriginal(run, entry.file, &original);
  if (entry.kind == LUMP_SPRITE && !ResolveOffsets(run, entry, picture, hasoriginal, original, &header)) {
    return 0;
  }
  if (entry.kind == LUMP_SPRITE && hasoriginal) WarnOfSprite(run, entry, picture, header, original);
  if (!PictureLump(picture, entry.kind, format, header, run->palette,
                   hasoriginal ? original.data() : 0, original.size(), lump, kept, problem)) {
    return FailAboutFile(run, entry.line, entry.file);
  }
  return 1;
}

// What the picture did, counted: kept or encoded anew, and the pixels that
// took the nearest colours, the first pictures named.
static void CountPicture(BuildRun* run, const ManifestEntry& entry, const PictureMapping& mapping,
                         int kept) {
  ArchiveCounts* counts = &run->report->counts;
  // A picture mapped to the nearest colours may still look as extracted
  // and be kept; the mapping is said all the same.
  counts->nearestpixels += mapping.nearestpixels;
  if (mapping.nearestpixels > 0) {
    NearestPictures* nearest = &run->report->nearest;
    if (nearest->named.size() < NEAREST_NAMED) {
      nearest->named.push_back(std::make_pair(entry.file, mapping.nearestpixels));
    }
    nearest->pictures++;
  }
  if (kept) {
    counts->keptpictures++;
  } else {
    counts->encodedpictures++;
  }
}

static int AddPicture(BuildRun* run, const ManifestEntry& entry, size_t entries) {
  PictureMapping mapping;
  memset(&mapping, 0, sizeof(mapping));
  std::vector<unsigned char> lump;
  int kept = UnchangedPicture(run, entry, &lump);
  if (!kept) {
    // A picture to be read is a plain file of the folder.
    std::string error = FolderFileProblem(run, entry.file);
    if (!error.empty()) return Fail(run, entry.line, entry.file + ": " + error);
    if (!DecodedPictureLump(run, entry, &mapping, &lump, &kept)) return 0;
  }
  if (!Fits(run, entries, (long long)lump.size())) {
    return Fail(run, entry.line, entry.file + ": the WAD would pass 2 GiB with this lump");
  }
  if (!OutputWrite(&run->out, lump.data(), lump.size())) return FailOutput(run, entry.line, "cannot write the WAD");
  // The size of the sprite as packed, whether it was decoded or given back.
  int width = entry.kind == LUMP_SPRITE ? SpriteWidth(lump.data(), lump.size()) : 0;
  int height = entry.kind == LUMP_SPRITE ? SpriteHeight(lump.data(), lump.size()) : 0;
  if (entry.kind == LUMP_SPRITE && (width > VIEW_MAX_WIDTH || height > VIEW_MAX_HEIGHT)) {
    run->report->warnings.push_back(
        "line " + std::to_string(entry.line) + ": " + entry.file + ": a sprite of " +
        std::to_string(width) + " x " + std::to_string(height) +
        " is larger than the GUI viewer draws (" + std::to_string((int)VIEW_MAX_WIDTH) + " x " +
        std::to_string((int)VIEW_MAX_HEIGHT) + "); it shows nothing there");
  }
  CountPicture(run, entry, mapping, kept);
  AddDirectoryEntry(run, entry, (long long)lump.size());
  return 1;
}

static int AddEntry(BuildRun* run, const ManifestEntry& entry, size_t entries) {
  ArchiveCounts* counts = &run->report->counts;
  counts->lumps++;
  switch (entry.kind) {
    case LUMP_EMPTY:
      counts->empties++;
      AddDirectoryEntry(run, entry, 0);
      return 1;
    case LUMP_RAW:
      counts->raws++;
      return AddRaw(run, entry, entries);
    case LUMP_WALL:
      counts->walls++;
      return AddPicture(run, entry, entries);
    default:
      counts->sprites++;
      return AddPicture(run, entry, entries);
  }
}

// The palette of the run: the one given, else the one the manifest names,
// else the folder's palette.pal, else the built-in one, which is said. A
// named palette that is missing stops the build: its pictures would come
// out in other colours. A manifest without pictures needs no palette.
static int ChoosePalette(BuildRun* run, const unsigned char* given,
                         const ManifestSettings& settings, int haspictures,
                         unsigned char chosen[768]) {
  std::string file = settings.palette ? settings.palettefile : std::string(PALETTE_FILE);
  std::string path = run->dir + "/" + file;
  int line = settings.palette ? settings.paletteline : 0;
  std::string error;
  Problem problem;
  run->palette = chosen;
  memcpy(chosen, kGamePaletteData, 768);
  if (given) {
    memcpy(chosen, given, 768);
    // The pictures are in the folder's palette: in another one each is
    // read anew, which the build says when it is done.
    unsigned char own[768];
    if (haspictures && FolderFileProblem(run, file).empty() &&
        LoadPaletteFile(path.c_str(), own, &problem) && memcmp(own, given, 768) != 0) {
      run->otherpalette = file;
    }
    return 1;
  }
  if (!haspictures) return 1;
  if (!PathExists(path.c_str()) && !settings.palette) {
    if (!GamePalette()) return Fail(run, 0, "the game palette is missing");
    memcpy(chosen, GamePalette(), 768);
    run->report->notes.push_back("the manifest names no palette and " + run->dir + " has no " +
                                 PALETTE_FILE + ": the pictures are read in the built-in palette");
    return 1;
  }
  if (!PathExists(path.c_str())) {
    return Fail(run, line,
                file + ": no such file; the pictures are in this palette, so nothing is built "
                "(--palette FILE builds them in another)");
  }
  error = FolderFileProblem(run, file);
  if (!error.empty()) return Fail(run, line, file + ": " + error);
  if (!LoadPaletteFile(path.c_str(), chosen, &problem)) return Fail(run, line, ProblemText(problem));
  if (memcmp(chosen, kGamePaletteData, 768) != 0) {
    run->report->notes.push_back("palette: the palette of " + path);
  }
  return 1;
}

// What the WAD would do to inputpath, a file the build reads: 1 when
// nothing, else 0 with the message. what: the input as the build knows it
// ("the folder's manifest.txt"); named: the input's own name, for a
// message that starts with it (an entry's file), or "".
static int LeavesInput(BuildRun* run, int line, const std::string& inputpath,
                       const std::string& what, const std::string& named) {
  std::string out = run->out.path;
  std::string temp = run->out.temppath;
  switch (OutputCheckInput(&run->out, inputpath.c_str())) {
    case OUTPUT_IS_INPUT:
      if (!named.empty()) return Fail(run, line, named + " is " + out + " itself; the WAD does not replace it");
      return Fail(run, line, out + " is " + what + "; the WAD does not replace it");
    case OUTPUT_TEMP_IS_INPUT:
      if (!named.empty()) {
        return Fail(run, line, named + " is " + temp + ", the temporary name of the WAD; it is not removed");
      }
      return Fail(run, line, temp + ", the temporary name of the WAD, is " + what + "; it is not removed");
    default: return 1;
  }
}

// The WAD may replace no file that the build reads, and no file that its
// permissions guard: the rename would get round both. Nor may the leftover
// of an earlier build that is cleared be one of them. What stands at OUT
// and at its temporary name is looked at once; each input then costs one
// look at its own path, the manifest read through once more for them.
static int OutputIsFree(BuildRun* run, const char* outpath, const char* palettepath,
                        const std::string& manifestpath, const ManifestSettings& settings) {
  std::string out = outpath;
  OutputFile* file = &run->out;
  if (!OutputPrepare(file, outpath)) {
    switch (file->problem) {
      case OUTPUT_FOLDER: return Fail(run, 0, out + " is a folder");
      case OUTPUT_NOT_A_FILE: return Fail(run, 0, out + " is a device or a pipe, not a file; it is not replaced");
      case OUTPUT_TOO_LONG: return Fail(run, 0, out + ": " + OutputProblemText(file));
      case OUTPUT_READ_ONLY: break;  // said after the inputs
      default: return FailOutput(run, 0, std::string("cannot create ") + file->temppath);
    }
  }
  if (!file->hasfinal && !file->hastemp) return 1;
  const std::string own[] = {MANIFEST_FILE, PALETTE_FILE, DIGESTS_FILE,
                             settings.palette ? settings.palettefile : std::string(PALETTE_FILE)};
  for (size_t i = 0; i < sizeof(own) / sizeof(own[0]); i++) {
    if (!LeavesInput(run, 0, run->dir + "/" + own[i], "the folder's " + own[i], "")) return 0;
  }
  if (palettepath && !LeavesInput(run, 0, palettepath, "the --palette file", "")) return 0;
  ManifestSettings again;
  ManifestEach check = [run](const ManifestEntry& entry) -> int {
    if (entry.kind == LUMP_EMPTY) return 1;
    std::string original = OriginalFile(run, entry.file);
    return LeavesInput(run, entry.line, run->dir + "/" + entry.file, "", entry.file) &&
           (original.empty() || LeavesInput(run, entry.line, run->dir + "/" + original, "", entry.file));
  };
  if (!ReadManifestFileEach(manifestpath.c_str(), &again, check, &run->report->error)) return 0;
  if (file->problem == OUTPUT_READ_ONLY) return Fail(run, 0, out + " is read-only; it is not replaced");
  return 1;
}

static int WriteHeaderAndDirectory(BuildRun* run) {
  unsigned char header[WAD_HEADER_SIZE];
  WadHeader info;
  memcpy(info.identification, run->identification, 4);
  info.numlumps = (int32_t)(run->directory.size() / WAD_ENTRY_SIZE);
  info.infotableofs = (int32_t)(WAD_HEADER_SIZE + run->written);
  FormatWadHeader(&info, header);
  return OutputWrite(&run->out, run->directory.data(), run->directory.size()) &&
         OutputSeek(&run->out, 0) && OutputWrite(&run->out, header, WAD_HEADER_SIZE);
}

// DIR is a folder, its real path taken, with a manifest that may be read.
static int CheckFolder(BuildRun* run, const std::string& manifestpath) {
  if (!IsDirectory(run->dir.c_str()) || !RealFolderPath(run->dir.c_str(), run->realdir, sizeof(run->realdir))) {
    return Fail(run, 0, run->dir + ": " + (PathExists(run->dir.c_str()) ? "not a folder" : "no such folder"));
  }
  std::string error = FolderFileProblem(run, MANIFEST_FILE);
  if (!error.empty()) return Fail(run, 0, manifestpath + ": " + error);
  return 1;
}

// The manifest's first reading, checked and counted: its settings, its
// entries and whether any is a picture; the WAD's identification (PWAD
// with pwad 1) and the key colour, where none was given, from them.
static int ReadSettings(BuildRun* run, const std::string& manifestpath, int pwad,
                        ManifestSettings* settings, size_t* entries, int* haspictures) {
  *entries = 0;
  *haspictures = 0;
  ManifestEach count = [entries, haspictures](const ManifestEntry& entry) {
    (*entries)++;
    *haspictures |= entry.kind == LUMP_WALL || entry.kind == LUMP_SPRITE;
    return 1;
  };
  if (!ReadManifestFileEach(manifestpath.c_str(), settings, count, &run->report->error)) return 0;
  run->mirrored = settings->format >= FIRST_MIRRORED_FORMAT;
  memcpy(run->identification, settings->signature ? settings->identification
                                                  : (const unsigned char*)"IWAD", 4);
  if (pwad) memcpy(run->identification, "PWAD", 4);
  if (!run->key && settings->key) {
    memcpy(run->keycolour, settings->keycolour, 3);
    run->key = run->keycolour;
  }
  return 1;
}

// The WAD under its temporary name: a header of zeros, the manifest's
// entries (read through again) in its order, the directory and the real
// header; then moved onto outpath. A failure takes it back.
static int WriteWad(BuildRun* run, const char* outpath, const std::string& manifestpath,
                    size_t entries) {
  unsigned char zeros[WAD_HEADER_SIZE];
  memset(zeros, 0, sizeof(zeros));
  std::string temppath = run->out.temppath;
  if (!OutputCreate(&run->out)) return FailOutput(run, 0, "cannot create " + temppath);
  int ok = OutputWrite(&run->out, zeros, WAD_HEADER_SIZE);
  if (!ok) FailOutput(run, 0, "cannot write " + temppath);
  if (ok) {
    BuildRun* at = run;
    ManifestEach add = [at, entries](const ManifestEntry& entry) { return AddEntry(at, entry, entries); };
    ManifestSettings again;
    ok = ReadManifestFileEach(manifestpath.c_str(), &again, add, &run->report->error);
  }
  if (ok && !WriteHeaderAndDirectory(run)) ok = FailOutput(run, 0, "cannot write " + temppath);
  if (!ok) {
    OutputAbandon(&run->out);
    return 0;
  }
  if (!OutputCommit(&run->out)) {
    if (run->out.problem == OUTPUT_CANNOT_MOVE) {
      return FailOutput(run, 0, std::string("cannot move the new WAD onto ") + outpath);
    }
    return FailOutput(run, 0, "cannot write " + temppath);
  }
  return 1;
}

static int BuildInto(BuildRun& run, const char* outpath, const unsigned char* palette, int pwad,
                     ArchiveReport* report, const char* palettepath) {
  ManifestSettings settings;
  unsigned char chosen[768];
  std::string manifestpath = run.dir + "/" + MANIFEST_FILE;
  if (!CheckFolder(&run, manifestpath)) return 0;
  // The manifest is read through three times, never held: checked and
  // counted, its files checked against OUT, then built line by line.
  size_t entries;
  int haspictures;
  if (!ReadSettings(&run, manifestpath, pwad, &settings, &entries, &haspictures)) return 0;
  if (!ChoosePalette(&run, palette, settings, haspictures, chosen)) return 0;
  LoadDigests(&run);
  if (!OutputIsFree(&run, outpath, palettepath, manifestpath, settings)) return 0;
  if (!WriteWad(&run, outpath, manifestpath, entries)) return 0;
  RefreshDigests(&run);
  if (!run.otherpalette.empty()) {
    long anew = report->counts.encodedpictures;
    report->notes.push_back("palette: --palette is not " + run.otherpalette +
                            ", the palette the folder's pictures are in: " + std::to_string(anew) +
                            (anew == 1 ? " picture" : " pictures") + " encoded anew in it");
  }
  return 1;
}

int BuildWad(const char* dirpath, const char* outpath, const unsigned char* palette, int pwad,
             ArchiveReport* report, const char* palettepath, const unsigned char* key) {
  BuildRun run;
  run.key = key;
  run.dir = dirpath;
  while (run.dir.size() > 1 && (run.dir.back() == '/' || run.dir.back() == '\\')) run.dir.pop_back();
  run.written = 0;
  run.mirrored = 0;
  run.sumwritten = 0;
  run.refreshsums = 0;
  run.report = report;
  run.out.fd = -1;
  run.out.stream = 0;
  run.out.created = 0;
  memset(&report->counts, 0, sizeof(report->counts));
  report->warnings.clear();
  report->notes.clear();
  report->nearest = NearestPictures();
  ClearProblem(&report->error);
  // Out of memory, the build leaves nothing behind and says so in one line.
  try {
    return BuildInto(run, outpath, palette, pwad, report, palettepath);
  } catch (const std::bad_alloc&) {
    OutputAbandon(&run.out);
    return Fail(&run, 0, "there is not enough memory for the build");
  }
}
