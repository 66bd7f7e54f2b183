// extract.cpp: a WAD out into a folder (see wadfolder.h): the walk. The
// names of the files and folders are file_stems.cpp's, the run's failure
// and the files it makes new extract_files.cpp's, the workers
// extract_workers.cpp's (extract_run.h holds what they share).
//
// A first walk over the directory checks that every entry lies inside the
// file, before anything is made; a second walk writes. The walking thread
// reads each lump, creates its files (taking the next ~N where a name is
// found in use), copies raw lumps and writes the manifest line by line;
// walls and sprites go through a bounded queue to workers that encode them
// on the other cores and write the picture and its original into the files
// made for them. The entries of a section go into a folder named after it
// (S/ for S_START ... S_END), nested sections into nested folders, and
// their originals into the same folders under originals/; sections are
// found as diff and merge find them (wad_entries.h), one entry at a time.
// Per entry the run keeps its stem among the names taken in its folder and
// the paths of the files it made (to take the extract back whole on a
// failure), nothing more; per section open, a few numbers; per folder, its
// path and its names.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "platform/fileio.h"
#include "platform/output_file.h"
#include "platform/paths.h"
#include "wadfolder/extract_run.h"
#include "wadfolder/wadfolder.h"
#include "wadfolder/picture_sums.h"
#include "lumps/file_bytes.h"
#include "platform/text.h"
#include "formats/lump_name.h"
#include "lumps/wad_entries.h"
#include "formats/sprite.h"
#include "formats/lump_names.h"
#include "formats/wad_directory.h"

enum {
  // Names found in use, one after another, before a lump's file is given up.
  MAX_STEM_TRIES = 64,
  // The longest path of a section's folder in DIR, its slashes counted: a
  // section nested deeper keeps its entries in the folder around it, so
  // that every path stays well inside what a manifest's FILE and both
  // platforms take.
  MAX_FOLDER_PATH = 64
};

// A folder the entries go into: DIR itself (the first), or a section's.
// X has at most two bytes (X_START fills a name's eight), so a folder's
// name never holds a dot, and no file's name (which has its extension)
// nor originals can be one.
typedef struct EntryFolder {
  int32_t parent;                     // -1 for DIR
  std::string path;                   // relative to DIR, closed by '/'; "" for DIR
  int mirrored;                       // originals/ + path is made
  std::unique_ptr<StemsTaken> taken;  // the stems of its files, from the first one
} EntryFolder;

// The folders of the walk and the sections open. A section met again in
// the same folder, letter case ignored (S_START, later s_start), goes on
// in the folder made for the first, as diff and merge pair its entries.
typedef struct FolderTree {
  SectionWalk sections;
  std::vector<EntryFolder> folders;
  std::map<std::string, int32_t> byname;  // the parent's number, '/', X folded: the folder
  std::deque<int32_t> open;               // for each section open, the folder of its entries
} FolderTree;

// A raw lump goes across in blocks, so its size costs no memory.
static int CopyRawLump(ExtractRun* run, int wad, const WadEntry& entry, int32_t index,
                       const std::string& file, int fd) {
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
            : FailWithCause(run, index,
                            "cannot copy lump " + FormatLumpName(entry.name) + " to " +
                                run->dir + "/" + file,
                            cause);
}

static int ReadLump(int wad, const WadEntry& entry, std::vector<unsigned char>* lump) {
  lump->resize((size_t)entry.size);
  return LowSeek(wad, entry.filepos) == entry.filepos &&
         LowRead(wad, lump->data(), (unsigned)entry.size) == entry.size;
}


// The manifest, written new and line by line as the entries are walked.
typedef struct ManifestOut {
  int fd;
  std::string pending;
} ManifestOut;

static int FlushManifest(ExtractRun* run, ManifestOut* manifest, int whole) {
  if (!whole && manifest->pending.size() < MANIFEST_PIECE) return 1;
  int ok = WriteWhole(manifest->fd, (const unsigned char*)manifest->pending.data(), manifest->pending.size());
  manifest->pending.clear();
  return ok ? 1
            : FailWithCause(run, -1, "cannot write " + run->shown + "/" + MANIFEST_FILE,
                            FileErrorText(errno));
}

// Removes what the path made in dir was: a file, or a folder (its path
// closed by '/'), which is empty by then.
static void TakeBackPath(ExtractRun* run, const std::string& path) {
  if (!path.empty() && path.back() == '/') {
    RemoveFolder((run->dir + "/" + path.substr(0, path.size() - 1)).c_str());
  } else {
    DeletePath((run->dir + "/" + path).c_str());
  }
}

// Takes back what was made since mark (the length of run->written then),
// newest first.
static void TakeBackSince(ExtractRun* run, size_t mark) {
  std::lock_guard<std::mutex> hold(run->lock);
  while (run->written.size() > mark) {
    size_t start = run->written.rfind('\0', run->written.size() - 2);
    start = start == std::string::npos ? 0 : start + 1;
    if (start < mark) start = mark;
    TakeBackPath(run, run->written.substr(start, run->written.size() - 1 - start));
    run->written.resize(start);
  }
}

// Makes the folder path (relative to dir, closed by '/'), new, to be taken
// back with the rest.
static int MakeNewFolder(ExtractRun* run, int32_t index, const std::string& path) {
  std::string full = run->dir + "/" + path.substr(0, path.size() - 1);
  if (!MakeFolder(full.c_str())) {
    return FailWithCause(run, index, "cannot make the folder " + run->shown + "/" + path.substr(0, path.size() - 1),
                         CreateErrorText(full.c_str(), errno));
  }
  std::lock_guard<std::mutex> hold(run->lock);
  run->written += path;
  run->written += '\0';
  return 1;
}

// originals/ + the folder's path, made where it is not yet, its parents
// first: the originals of its pictures go there.
static int MirrorFolder(ExtractRun* run, FolderTree* tree, int32_t folder, int32_t index) {
  EntryFolder& made = tree->folders[(size_t)folder];
  if (made.mirrored) return 1;
  if (!MirrorFolder(run, tree, made.parent, index)) return 0;
  std::string path = std::string(ORIGINALS_FOLDER) + "/" + tree->folders[(size_t)folder].path;
  if (!MakeNewFolder(run, index, path)) return 0;
  tree->folders[(size_t)folder].mirrored = 1;
  return 1;
}

// The folder of the section that START marker index opens, in the folder
// parent: the one a section of the same name had there before, else a new
// one; parent itself when the folder's path would be too long.
static int OpenSectionFolder(ExtractRun* run, FolderTree* tree, int32_t index, int32_t parent,
                             const SectionStep& step) {
  std::string key = std::to_string(parent) + "/" + step.folded;
  std::map<std::string, int32_t>::const_iterator known = tree->byname.find(key);
  if (known != tree->byname.end()) {
    tree->open.push_back(known->second);
    return 1;
  }
  std::string path = tree->folders[(size_t)parent].path +
                     EscapedFileName((const unsigned char*)step.name.data(), step.name.size()) + "/";
  if (path.size() > MAX_FOLDER_PATH) {
    tree->open.push_back(parent);
    return 1;
  }
  if (!MakeNewFolder(run, index, path)) return 0;
  EntryFolder folder;
  folder.parent = parent;
  folder.path = path;
  folder.mirrored = 0;
  tree->folders.push_back(std::move(folder));
  int32_t made = (int32_t)tree->folders.size() - 1;
  tree->byname[key] = made;
  tree->open.push_back(made);
  return 1;
}

// Makes the files of a lump under stem in its folder: the lump's own, and
// for a picture its original, in the folder's mirror under originals/. The
// folder was empty, yet under Windows a file made earlier can hold, as its
// short 8.3 name, the very name this lump's file is to have: creating it
// then fails as in use, and the lump takes the next ~N.
static int MakeLumpFiles(ExtractRun* run, int32_t index, const ManifestEntry& line,
                         FolderTree* tree, int32_t folder, PictureJob* job, std::string* stem) {
  const char* extension = line.kind == LUMP_RAW ? ".lmp" : run->format == PICTURE_PNG ? ".png" : ".pcx";
  if (line.kind != LUMP_RAW && !MirrorFolder(run, tree, folder, index)) return 0;
  EntryFolder& in = tree->folders[(size_t)folder];
  if (!in.taken) in.taken.reset(new StemsTaken);
  StemsTaken* taken = in.taken.get();
  *stem = LumpFileStem(line.name, taken);
  for (int tries = 1;; tries++) {
    size_t mark = run->written.size();
    run->inuse = 0;
    job->file = in.path + *stem + extension;
    job->original = line.kind == LUMP_RAW ? "" : std::string(ORIGINALS_FOLDER) + "/" + in.path + *stem + ".lmp";
    int mayretry = tries < MAX_STEM_TRIES;
    if (CreateNewFile(run, index, job->file, &job->filefd, mayretry)) {
      if (line.kind == LUMP_RAW ||
          CreateNewFile(run, index, job->original, &job->originalfd, mayretry)) {
        return 1;
      }
      LowClose(job->filefd);
      job->filefd = -1;
    }
    if (!run->inuse || !mayretry) return 0;
    TakeBackSince(run, mark);
    *stem = NextLumpFileStem(line.name, taken);
  }
}

// One directory entry into its folder and its manifest line: a raw lump
// copied here, a picture handed to the workers.
static int ExtractEntry(ExtractRun* run, int wad, const WadEntry& entry, int32_t index, WorkerPool* workers,
                        FolderTree* tree, int32_t folder, ManifestEntry* line) {
  ArchiveCounts* counts = &run->report->counts;
  line->name = entry.name;  // all 8 bytes, those after a NUL too
  line->line = 0;
  line->origsize = line->leftoffset = line->topoffset = 0;
  line->file.clear();
  counts->lumps++;
  if (entry.size == 0) {
    line->kind = LUMP_EMPTY;
    counts->empties++;
    return 1;
  }
  PictureJob job;
  job.filefd = job.originalfd = -1;
  LumpKind kind = LUMP_RAW;
  if (entry.size <= MAX_PICTURE_FILE) {
    if (!ReadLump(wad, entry, &job.lump)) return FailAt(run, index, "cannot read lump " + std::to_string(index));
    kind = ClassifyLump(job.lump.data(), job.lump.size());
  }
  line->kind = kind;
  std::string stem;
  if (!MakeLumpFiles(run, index, *line, tree, folder, &job, &stem)) return 0;
  line->file = job.file;
  if (kind == LUMP_RAW) {
    counts->raws++;
    if (job.lump.empty()) return CopyRawLump(run, wad, entry, index, job.file, job.filefd);
  } else if (kind == LUMP_SPRITE) {
    SpriteHeaderValues header;
    ReadSpriteHeaderValues(job.lump.data(), &header);
    line->origsize = header.origsize;
    line->leftoffset = header.leftoffset;
    line->topoffset = header.topoffset;
    counts->sprites++;
  } else if (kind == LUMP_WALL) {
    counts->walls++;
  }
  job.index = index;
  job.kind = kind;
  job.name = line->name;
  QueuePicture(run, workers, &job);
  return 1;
}

// The typed directory walked once before anything is made: every entry
// inside the file. A damaged WAD gets the cause every reader gives, after
// its path.
static int CheckDirectory(ExtractRun* run, const char* wadpath, int wad, WadDirectory* dir) {
  WadSource source = WadSourceFromHandle(wad);
  if (ReadWadHeader(&source, dir) == WAD_SOUND && CheckWadEntries(&source, dir) == WAD_SOUND) return 1;
  char shown[1040];
  char cause[256];
  DisplayPath(wadpath, shown, sizeof(shown));
  WadProblemText(dir, cause, sizeof(cause));
  return Fail(run, std::string(shown) + ": " + cause);
}

// DIR is written under its temporary name, DIR.zarn-part/, and takes its
// name only when whole (app/output_file.h's OutputFolder).
// With --replace, what stands at DIR must be an earlier extract: a folder
// that extract wrote holds its manifest.
static int CheckReplaced(ExtractRun* run) {
  const char* path = run->folder.path;
  if (KindAtPath(path) != PATH_FOLDER || FolderIsEmpty(path) ||
      IsRegularFile((run->shown + "/" + MANIFEST_FILE).c_str())) {
    return 1;
  }
  OutputFolderAbandon(&run->folder);
  return Fail(run, run->shown + " has no " + MANIFEST_FILE +
                       ", so it is no earlier extract; --replace replaces only a folder that extract wrote");
}

static int PrepareFolder(ExtractRun* run) {
  OutputFolder* folder = &run->folder;
  int opened = run->replace ? OutputFolderOpenReplacing(folder, run->shown.c_str())
                            : OutputFolderOpen(folder, run->shown.c_str());
  if (opened && run->replace && !CheckReplaced(run)) return 0;
  if (!opened) {
    run->report->taken = OutputFolderNameTaken(folder);
    switch (folder->problem) {
      case OUTPUT_NOT_A_FOLDER:
        if (KindAtPath(folder->path) == PATH_LINK) return Fail(run, run->shown + " is a link; it is not replaced");
        return Fail(run, run->shown + " is a file, not a folder; it is not replaced");
      case OUTPUT_NOT_EMPTY:
        if (folder->err != ENOTEMPTY) {
          return FailWithCause(run, -1, "cannot read the folder " + run->shown, FileErrorText(folder->err));
        }
        // An earlier extract is told how it can be replaced.
        return Fail(run, run->shown + " exists and is not an empty folder; nothing in it is replaced" +
                             (IsRegularFile((run->shown + "/" + MANIFEST_FILE).c_str())
                                  ? " (it is an earlier extract: --replace replaces it)"
                                  : ""));
      case OUTPUT_BUSY: return Fail(run, std::string(folder->temppath) + ": another run is writing it");
      case OUTPUT_READ_ONLY: return Fail(run, run->shown + " is read-only; it is not replaced");
      case OUTPUT_CANNOT_CREATE:
        // A folder under the temporary name without a lock file is no
        // leftover this run may remove: someone's own, or a whole extract
        // stopped as it was taking its name.
        if (folder->err == EEXIST && KindAtPath(folder->temppath) == PATH_FOLDER) {
          return Fail(run, std::string(folder->temppath) +
                               ": a folder that no run holds is in the way; it is left as it is");
        }
        return FailWithCause(run, -1, "cannot make the folder " + run->shown, OutputFolderProblemText(folder));
      default: return FailWithCause(run, -1, "cannot make the folder " + run->shown, OutputFolderProblemText(folder));
    }
  }
  run->dir = folder->temppath;
  std::string originals = run->dir + "/" + ORIGINALS_FOLDER;
  if (!MakeFolder(originals.c_str())) {
    return FailWithCause(run, -1, "cannot make the folder " + run->shown + "/" + ORIGINALS_FOLDER,
                         CreateErrorText(originals.c_str(), errno));
  }
  return 1;
}

// The whole folder takes its name; a failure after PrepareFolder removes
// all of it.
static int CommitFolder(ExtractRun* run) {
  if (OutputFolderCommit(&run->folder)) return 1;
  run->report->taken = OutputFolderNameTaken(&run->folder);
  return FailWithCause(run, -1, "cannot move " + std::string(run->folder.temppath) + " to " + run->shown,
                       OutputFolderProblemText(&run->folder));
}

static void TakeBack(ExtractRun* run) { OutputFolderAbandon(&run->folder); }

// The digests of the pictures written, in the order of their entries, and
// the one line for the sprites that paint colour index 1 (a WAD may have
// hundreds), naming the first few.
static int WriteDigests(ExtractRun* run) {
  std::sort(run->done.begin(), run->done.end(),
            [](const PictureDone& a, const PictureDone& b) { return a.index < b.index; });
  // Each picture file's stamp beside its digests, so that build can tell
  // it unchanged without reading it.
  std::vector<PictureSum> sums(run->done.size());
  long index1pictures = 0, index1pixels = 0;
  std::string files;
  for (size_t i = 0; i < run->done.size(); i++) {
    const PictureDone& done = run->done[i];
    sums[i].file = done.file;
    sums[i].picturedigest = done.picturedigest;
    sums[i].originaldigest = done.originaldigest;
    sums[i].stamped = PathFileStamp((run->dir + "/" + done.file).c_str(), &sums[i].stamp);
    if (done.index1pixels > 0) {
      if (index1pictures < 3) files += (index1pictures ? ", " : "") + done.file;
      index1pictures++;
      index1pixels += done.index1pixels;
    }
  }
  if (index1pictures > 0) {
    if (index1pictures > 3) files += " and " + std::to_string(index1pictures - 3) + " more";
    run->report->warnings.push_back(
        std::to_string(index1pixels) + (index1pixels == 1 ? " pixel" : " pixels") + " of " +
        std::to_string(index1pictures) + (index1pictures == 1 ? " sprite" : " sprites") + " (" +
        files + ") " + (index1pixels == 1 ? "has" : "have") +
        " colour index 1, which a PCX picture shows as transparent; each stays exact unless its "
        "picture is edited");
  }
  std::string text = FormatPictureSums(ContentDigest(run->palette, 768), sums);
  return WriteNewFile(run, -1, DIGESTS_FILE, (const unsigned char*)text.data(), text.size());
}

// The second walk, with the workers running beside it.
static int WriteEntries(ExtractRun* run, int wad, const WadDirectory* dir, ManifestOut* manifest) {
  WorkerPool workers;
  unsigned cores = std::thread::hardware_concurrency();
  workers.wanted = cores > 1 ? std::min<size_t>(cores - 1, MAX_WORKERS) : 0;
  workers.started = 0;
  // The PCX writer works in one shared buffer (and is quick): one at a time.
  if (run->format != PICTURE_PNG) workers.wanted = 0;
  FolderTree tree;
  BeginSectionWalk(&tree.sections);
  tree.folders.resize(1);
  tree.folders[0].parent = -1;
  tree.folders[0].mirrored = 1;  // originals/ itself, made with DIR
  tree.folders[0].taken.reset(new StemsTaken);
  tree.folders[0].taken->stems.insert(ORIGINALS_FOLDER);
  SectionStep step;
  WadSource source = WadSourceFromHandle(wad);
  WadEntryWalk walk;
  BeginWadEntries(&walk, &source, dir);
  WadEntry entry;
  ManifestEntry line;
  int got;
  // Out of memory here, the workers still finish before the run is taken back.
  try {
    while ((got = NextWadEntry(&walk, &entry)) > 0) {
      int32_t index = WadEntryIndex(&walk);
      try {
        // A marker stands in the folder around its section.
        StepSectionWalk(&tree.sections, entry.name, &step);
        if (step.marker == MARKER_END) tree.open.resize(tree.sections.open.size());
        int32_t folder = tree.open.empty() ? 0 : tree.open.back();
        if (!ExtractEntry(run, wad, entry, index, &workers, &tree, folder, &line) ||
            (step.marker == MARKER_START && !OpenSectionFolder(run, &tree, index, folder, step)) ||
            FailedBefore(run, index + 1)) {
          break;
        }
      } catch (const std::bad_alloc&) {
        FailAt(run, index, NoMemoryFor(index, entry.name));
        break;
      }
      manifest->pending += FormatManifestLine(line);
      if (!FlushManifest(run, manifest, 0)) break;
    }
    if (got < 0) Fail(run, "cannot read the directory again");
  } catch (const std::bad_alloc&) {
    Fail(run, "there is not enough memory for the manifest");
  }
  {
    std::lock_guard<std::mutex> hold(run->lock);
    run->closed = 1;
  }
  run->hasjob.notify_all();
  for (std::thread& worker : workers.threads) worker.join();
  return !FailedBefore(run, INT32_MAX);
}

int ExtractWad(const char* wadpath, const char* dirpath, PictureFormat format,
               const unsigned char* palette, ArchiveReport* report, int replace) {
  ExtractRun run;
  run.shown = dirpath;
  while (run.shown.size() > 1 && (run.shown.back() == '/' || run.shown.back() == '\\')) run.shown.pop_back();
  run.dir = run.shown;
  memset(&run.folder, 0, sizeof(run.folder));
  run.folder.lockfd = -1;
  run.inuse = 0;
  run.replace = replace;
  run.format = format;
  run.palette = palette;
  run.report = report;
  run.failedat = INT32_MAX;
  run.jobbytes = 0;
  run.closed = 0;
  memset(&report->counts, 0, sizeof(report->counts));
  report->warnings.clear();
  ClearProblem(&report->error);
  report->taken = 0;

  if (IsDirectory(wadpath)) {
    return Fail(&report->error, std::string(wadpath) + " is a folder, not a WAD");
  }
  int wad = LowOpenRead(wadpath);
  if (wad < 0) {
    return FailErrno(&report->error, std::string("cannot open the WAD ") + wadpath, errno);
  }
  WadDirectory dir;
  ManifestOut manifest;
  manifest.fd = -1;
  int ok = 0;
  try {
    ok = CheckDirectory(&run, wadpath, wad, &dir) && PrepareFolder(&run) &&
         WriteNewFile(&run, -1, PALETTE_FILE, palette, 768) &&
         CreateNewFile(&run, -1, MANIFEST_FILE, &manifest.fd);
    if (ok) {
      ManifestSettings settings;
      ClearManifestSettings(&settings);
      settings.signature = 1;
      memcpy(settings.identification, dir.header.identification, 4);
      settings.palette = 1;
      settings.palettefile = PALETTE_FILE;
      manifest.pending = FormatManifestHead(settings);
      ok = WriteEntries(&run, wad, &dir, &manifest) && FlushManifest(&run, &manifest, 1) && WriteDigests(&run);
    }
  } catch (const std::bad_alloc&) {
    ok = Fail(&run, "there is not enough memory for the extract");
  }
  if (manifest.fd >= 0 && LowClose(manifest.fd) != 0 && ok) {
    ok = FailWithCause(&run, -1, "cannot write " + run.shown + "/" + MANIFEST_FILE, FileErrorText(errno));
  }
  LowClose(wad);
  if (ok) ok = CommitFolder(&run);
  if (!ok) {
    TakeBack(&run);
    Fail(&report->error, run.failure);
  }
  return ok;
}
