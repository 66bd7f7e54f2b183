// build.cpp: a WAD from an extracted folder (see archive.h).
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <unordered_map>
#include <utility>

#include "app/fileio.h"
#include "app/output_file.h"
#include "app/palette.h"
#include "archive/archive.h"
#include "archive/file_bytes.h"
#include "picture/palette_file.h"
#include "wad/wad_format.h"

// A manifest of 200,000 lumps, far more than any WAD holds, is about 12 MB.
enum { MAX_MANIFEST = 16 << 20 };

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
  // wrote them.
  std::unordered_map<std::string, std::pair<uint64_t, uint64_t> > digests;
  ArchiveReport* report;
} BuildRun;

static int Fail(BuildRun* run, int line, const std::string& message) {
  run->report->error.line = line;
  run->report->error.message = message;
  return 0;
}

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
  return WADINFO_SIZE + run->written + size + (long long)entries * LUMPINFO_SIZE <= kMaxWadSize;
}

static void AddDirectoryEntry(BuildRun* run, const ManifestEntry& entry, long long size) {
  unsigned char bytes[LUMPINFO_SIZE];
  char name[LUMPNAME_SIZE + 1];
  LumpNameText(&entry.name, name);
  int32_t filepos = size == 0 ? 0 : (int32_t)(WADINFO_SIZE + run->written);
  FormatLumpInfo(filepos, (int32_t)size, name, bytes);
  run->directory.insert(run->directory.end(), bytes, bytes + LUMPINFO_SIZE);
  run->written += size;
}

static int AddRaw(BuildRun* run, const ManifestEntry& entry, size_t entries) {
  std::string path = run->dir + "/" + entry.file;
  std::string problem = FolderFileProblem(run, entry.file);
  if (!problem.empty()) return Fail(run, entry.line, entry.file + ": " + problem);
  int fd = LowOpenRead(path.c_str());
  if (fd < 0) return Fail(run, entry.line, entry.file + ": cannot be read");
  long long size = LowSize(fd);
  int ok = size >= 0;
  if (!ok) Fail(run, entry.line, entry.file + ": cannot be read");
  if (ok && !Fits(run, entries, size)) {
    ok = Fail(run, entry.line, entry.file + ": the WAD would pass 2 GiB with this lump");
  }
  std::vector<unsigned char> block(COPY_BLOCK);
  for (long long done = 0; ok && done < size;) {
    unsigned piece = (unsigned)(size - done < COPY_BLOCK ? size - done : (long long)COPY_BLOCK);
    ok = LowRead(fd, block.data(), piece) == (int)piece;
    if (!ok) Fail(run, entry.line, entry.file + ": cannot be read");
    if (ok && !OutputWrite(&run->out, block.data(), piece)) {
      ok = Fail(run, entry.line, "cannot write the WAD");
    }
    done += piece;
  }
  LowClose(fd);
  if (ok) AddDirectoryEntry(run, entry, size);
  return ok;
}

// Where in the folder extract kept the original bytes for a picture file
// directly in it; "" for a file in a subfolder, which has none.
static std::string OriginalFile(const std::string& file) {
  if (file.find('/') != std::string::npos) return "";
  size_t dot = file.rfind('.');
  std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
  return std::string(ORIGINALS_FOLDER) + "/" + stem + ".lmp";
}

static int ReadOriginal(BuildRun* run, const std::string& file, std::vector<unsigned char>* lump) {
  std::string original = OriginalFile(file);
  std::string ignored;
  return !original.empty() && FolderFileProblem(run, original).empty() &&
         ReadWholeFile(run->dir + "/" + original, MAX_PICTURE_FILE, lump, &ignored);
}

// The digests extract kept, when they were taken with the run's palette;
// a missing or unreadable file only means every picture is decoded.
static void LoadDigests(BuildRun* run) {
  std::vector<unsigned char> text;
  std::string ignored;
  if (!FolderFileProblem(run, DIGESTS_FILE).empty() ||
      !ReadWholeFile(run->dir + "/" + DIGESTS_FILE, MAX_MANIFEST, &text, &ignored)) {
    return;
  }
  std::string all(text.begin(), text.end());
  int samepalette = 0;
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    at = end + 1;
    char* rest = 0;
    if (line.compare(0, 8, "palette ") == 0) {
      samepalette = strtoull(line.c_str() + 8, &rest, 16) == ContentDigest(run->palette, 768);
    } else if (samepalette && line.size() > 34 && line[16] == ' ' && line[33] == ' ') {
      uint64_t picture = strtoull(line.substr(0, 16).c_str(), 0, 16);
      uint64_t original = strtoull(line.substr(17, 16).c_str(), 0, 16);
      run->digests[line.substr(34)] = std::make_pair(picture, original);
    }
  }
  if (!samepalette) run->digests.clear();
}

// 1 when the picture file and its original are byte for byte what extract
// wrote with this palette, and the manifest line still gives the original's
// kind and header values: decoding the picture would find that it still
// shows the original, so the original is given back as it is, in *original.
static int UnchangedPicture(BuildRun* run, const ManifestEntry& entry, std::vector<unsigned char>* original) {
  std::unordered_map<std::string, std::pair<uint64_t, uint64_t> >::const_iterator known =
      run->digests.find(entry.file);
  if (known == run->digests.end()) return 0;
  std::vector<unsigned char> picture;
  std::string ignored;
  if (!ReadWholeFile(run->dir + "/" + entry.file, MAX_PICTURE_FILE, &picture, &ignored) ||
      ContentDigest(picture.data(), picture.size()) != known->second.first ||
      !ReadOriginal(run, entry.file, original) ||
      ContentDigest(original->data(), original->size()) != known->second.second ||
      ClassifyLump(original->data(), original->size()) != entry.kind) {
    return 0;
  }
  if (entry.kind != LUMP_SPRITE) return 1;
  SpriteHeaderValues was;
  ReadSpriteHeaderValues(original->data(), &was);
  return was.origsize == entry.origsize && was.leftoffset == entry.leftoffset &&
         was.topoffset == entry.topoffset;
}

static int AddPicture(BuildRun* run, const ManifestEntry& entry, size_t entries) {
  std::string path = run->dir + "/" + entry.file;
  IndexedPicture picture;
  PictureMapping mapping;
  memset(&mapping, 0, sizeof(mapping));
  std::string error = FolderFileProblem(run, entry.file);
  PictureFormat format = PICTURE_PNG;
  if (!error.empty()) return Fail(run, entry.line, entry.file + ": " + error);
  std::vector<unsigned char> original, lump;
  int kept = UnchangedPicture(run, entry, &original);
  if (kept) {
    lump.swap(original);
  } else if (!ReadPictureFile(path.c_str(), entry.kind, run->palette, &picture, &format, &mapping,
                              &error)) {
    return Fail(run, entry.line, entry.file + ": " + error);
  }
  SpriteHeaderValues header = {entry.origsize, entry.leftoffset, entry.topoffset};
  if (!kept) {
    int hasoriginal = ReadOriginal(run, entry.file, &original);
    if (!PictureLump(picture, entry.kind, format, header, run->palette,
                     hasoriginal ? original.data() : 0, original.size(), &lump, &kept, &error)) {
      return Fail(run, entry.line, entry.file + ": " + error);
    }
  }
  if (!Fits(run, entries, (long long)lump.size())) {
    return Fail(run, entry.line, entry.file + ": the WAD would pass 2 GiB with this lump");
  }
  if (!OutputWrite(&run->out, lump.data(), lump.size())) return Fail(run, entry.line, "cannot write the WAD");
  ArchiveCounts* counts = &run->report->counts;
  // A picture mapped to the nearest colours may still look as extracted
  // and be kept; the mapping is said all the same.
  counts->nearestpixels += mapping.nearestpixels;
  if (kept) {
    counts->keptpictures++;
  } else {
    counts->encodedpictures++;
  }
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

// The palette of the run: the one given, else the folder's, else the
// built-in one.
static int ChoosePalette(BuildRun* run, const unsigned char* given, unsigned char chosen[768]) {
  std::string path = run->dir + "/" + PALETTE_FILE;
  std::string error;
  if (given) {
    memcpy(chosen, given, 768);
  } else if (PathExists(path.c_str())) {
    error = FolderFileProblem(run, PALETTE_FILE);
    if (!error.empty() || !LoadPaletteFile(path.c_str(), chosen, &error)) {
      return Fail(run, 0, path + ": " + error);
    }
  } else if (GamePalette()) {
    memcpy(chosen, GamePalette(), 768);
  } else {
    return Fail(run, 0, "the game palette is missing");
  }
  run->palette = chosen;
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
// look at its own path.
static int OutputIsFree(BuildRun* run, const char* outpath, const char* palettepath,
                        const std::vector<ManifestEntry>& entries) {
  std::string out = outpath;
  OutputFile* file = &run->out;
  if (!OutputPrepare(file, outpath)) {
    switch (file->problem) {
      case OUTPUT_FOLDER: return Fail(run, 0, out + " is a folder");
      case OUTPUT_NOT_A_FILE: return Fail(run, 0, out + " is a device or a pipe, not a file; it is not replaced");
      case OUTPUT_TOO_LONG: return Fail(run, 0, out + ": " + OutputProblemText(file));
      case OUTPUT_READ_ONLY: break;  // said after the inputs
      default: return Fail(run, 0, std::string("cannot create ") + file->temppath);
    }
  }
  if (!file->hasfinal && !file->hastemp) return 1;
  const char* const kOwn[] = {MANIFEST_FILE, PALETTE_FILE};
  for (size_t i = 0; i < 2; i++) {
    if (!LeavesInput(run, 0, run->dir + "/" + kOwn[i], std::string("the folder's ") + kOwn[i], "")) return 0;
  }
  if (palettepath && !LeavesInput(run, 0, palettepath, "the --palette file", "")) return 0;
  for (size_t i = 0; i < entries.size(); i++) {
    const ManifestEntry& entry = entries[i];
    if (entry.kind == LUMP_EMPTY) continue;
    std::string original = OriginalFile(entry.file);
    if (!LeavesInput(run, entry.line, run->dir + "/" + entry.file, "", entry.file) ||
        (!original.empty() && !LeavesInput(run, entry.line, run->dir + "/" + original, "", entry.file))) {
      return 0;
    }
  }
  if (file->problem == OUTPUT_READ_ONLY) return Fail(run, 0, out + " is read-only; it is not replaced");
  return 1;
}

static int WriteHeaderAndDirectory(BuildRun* run) {
  unsigned char header[WADINFO_SIZE];
  wadinfo info;
  memcpy(info.identification, "IWAD", 4);
  info.numlumps = (int32_t)(run->directory.size() / LUMPINFO_SIZE);
  info.infotableofs = (int32_t)(WADINFO_SIZE + run->written);
  FormatWadInfo(&info, header);
  return OutputWrite(&run->out, run->directory.data(), run->directory.size()) &&
         OutputSeek(&run->out, 0) && OutputWrite(&run->out, header, WADINFO_SIZE);
}

static int BuildInto(BuildRun& run, const char* outpath, const unsigned char* palette,
                     ArchiveReport* report, const char* palettepath) {
  std::vector<unsigned char> text;
  std::vector<ManifestEntry> entries;
  std::string error;
  unsigned char chosen[768];
  unsigned char zeros[WADINFO_SIZE];
  memset(zeros, 0, sizeof(zeros));
  std::string manifestpath = run.dir + "/" + MANIFEST_FILE;
  if (!IsDirectory(run.dir.c_str()) || !RealFolderPath(run.dir.c_str(), run.realdir, sizeof(run.realdir))) {
    return Fail(&run, 0, run.dir + ": " + (PathExists(run.dir.c_str()) ? "not a folder" : "no such folder"));
  }
  error = FolderFileProblem(&run, MANIFEST_FILE);
  if (!error.empty() || !ReadWholeFile(manifestpath, MAX_MANIFEST, &text, &error)) {
    return Fail(&run, 0, manifestpath + ": " + error);
  }
  if (!ParseManifest((const char*)text.data(), text.size(), &entries, &report->error)) return 0;
  if (!ChoosePalette(&run, palette, chosen)) return 0;
  LoadDigests(&run);
  if (!OutputIsFree(&run, outpath, palettepath, entries)) return 0;
  std::string temppath = run.out.temppath;
  if (!OutputCreate(&run.out)) return Fail(&run, 0, "cannot create " + temppath);
  int ok = OutputWrite(&run.out, zeros, WADINFO_SIZE);
  if (!ok) Fail(&run, 0, "cannot write " + temppath);
  for (size_t i = 0; ok && i < entries.size(); i++) ok = AddEntry(&run, entries[i], entries.size());
  if (ok && !WriteHeaderAndDirectory(&run)) ok = Fail(&run, 0, "cannot write " + temppath);
  if (!ok) {
    OutputAbandon(&run.out);
    return 0;
  }
  if (!OutputCommit(&run.out)) {
    if (run.out.problem == OUTPUT_CANNOT_MOVE) {
      return Fail(&run, 0, std::string("cannot move the new WAD onto ") + outpath);
    }
    return Fail(&run, 0, "cannot write " + temppath);
  }
  return 1;
}

int BuildWad(const char* dirpath, const char* outpath, const unsigned char* palette,
             ArchiveReport* report, const char* palettepath) {
  BuildRun run;
  run.dir = dirpath;
  while (run.dir.size() > 1 && (run.dir.back() == '/' || run.dir.back() == '\\')) run.dir.pop_back();
  run.written = 0;
  run.report = report;
  run.out.fd = -1;
  run.out.stream = 0;
  run.out.created = 0;
  memset(&report->counts, 0, sizeof(report->counts));
  report->warnings.clear();
  report->error.line = 0;
  report->error.message.clear();
  // Out of memory, the build leaves nothing behind and says so in one line.
  try {
    return BuildInto(run, outpath, palette, report, palettepath);
  } catch (const std::bad_alloc&) {
    OutputAbandon(&run.out);
    return Fail(&run, 0, "there is not enough memory for the build");
  }
}
