// extract.cpp: a WAD out into a folder (see archive.h).
//
// A first walk over the directory checks that every entry lies inside the
// file, before anything is made; a second walk writes. The walking thread
// reads each lump, copies raw lumps and writes the manifest line by line;
// walls and sprites go through a bounded queue to workers that encode them
// on the other cores and write the picture and its original. Per entry the
// run keeps its stem among the names taken and the names of the files it
// wrote (to take the extract back whole on a failure), nothing more.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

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
static LumpName KeptName(const LumpName& field) {
  LumpName name = field;
  for (size_t i = LumpNameLength(&field); i < sizeof(name.bytes); i++) name.bytes[i] = 0;
  return name;
}
static LumpName KeptName(const WadEntry& entry) { return KeptName(entry.name); }

// A wall or sprite on its way to a worker, and what the worker made of it.
typedef struct PictureJob {
  int32_t index;
  LumpKind kind;
  LumpName name;
  std::string stem;
  std::string file;  // the picture's file name in the folder
  std::vector<unsigned char> lump;
} PictureJob;

typedef struct PictureDone {
  int32_t index;
  std::string file;
  uint64_t picturedigest;
  uint64_t originaldigest;
  int usesindex1;
} PictureDone;

// The picture lumps waiting, at most QUEUE_JOBS of them and QUEUE_BYTES of
// lump bytes (one larger lump is let in alone), so that the walk never
// runs far ahead of the encoding.
enum { QUEUE_JOBS = 64, QUEUE_BYTES = 8 << 20, MAX_WORKERS = 8, MANIFEST_PIECE = 1 << 18 };

// The state of one extract: what it has written, to take back on failure.
typedef struct ExtractRun {
  std::string dir;
  int madedir;
  int madeoriginals;
  PictureFormat format;
  const unsigned char* palette;
  ArchiveReport* report;
  std::mutex lock;                // guards what follows
  std::string written;            // file names made in dir, each closed by a NUL
  int32_t failedat;               // the entry of the first failure, INT32_MAX while none
  std::string failure;            // its message
  std::vector<PictureDone> done;  // the pictures written
  std::deque<PictureJob> jobs;
  size_t jobbytes;
  int closed;                     // no more jobs will come
  std::condition_variable hasjob;
  std::condition_variable hasroom;
} ExtractRun;

// Keeps the failure of the earliest entry, whichever thread met it first,
// so the message is the one a walk in order would give. index -1: before
// any entry.
static int FailAt(ExtractRun* run, int32_t index, const std::string& message) {
  std::lock_guard<std::mutex> hold(run->lock);
  if (index < run->failedat) {
    run->failedat = index;
    run->failure = message;
  }
  return 0;
}

static int Fail(ExtractRun* run, const std::string& message) { return FailAt(run, -1, message); }

static int FailedBefore(ExtractRun* run, int32_t index) {
  std::lock_guard<std::mutex> hold(run->lock);
  return run->failedat < index;
}

// Files are made new, never opened over one that is there, so nothing of
// the user's is replaced even if the folder fills while extract runs.
static int CreateNewFile(ExtractRun* run, int32_t index, const std::string& file, int* fd) {
  std::string path = run->dir + "/" + file;
  *fd = LowCreateNew(path.c_str());
  if (*fd < 0) return FailAt(run, index, "cannot create " + path);
  std::lock_guard<std::mutex> hold(run->lock);
  run->written += file;
  run->written += '\0';
  return 1;
}

static int WriteNewFile(ExtractRun* run, int32_t index, const std::string& file,
                        const unsigned char* data, size_t size) {
  int fd;
  if (!CreateNewFile(run, index, file, &fd)) return 0;
  int ok = WriteWhole(fd, data, size);
  if (LowClose(fd) != 0) ok = 0;
  return ok ? 1 : FailAt(run, index, "cannot write " + run->dir + "/" + file);
}

// A raw lump goes across in blocks, so its size costs no memory.
static int CopyRawLump(ExtractRun* run, int wad, const WadEntry& entry, int32_t index,
                       const std::string& file) {
  int fd;
  if (!CreateNewFile(run, index, file, &fd)) return 0;
  std::vector<unsigned char> block(COPY_BLOCK);
  int ok = LowSeek(wad, entry.filepos) == entry.filepos;
  for (int32_t done = 0; ok && done < entry.size;) {
    unsigned piece = (unsigned)(entry.size - done < COPY_BLOCK ? entry.size - done : (int32_t)COPY_BLOCK);
    ok = LowRead(wad, block.data(), piece) == (int)piece && WriteWhole(fd, block.data(), piece);
    done += (int32_t)piece;
  }
  if (LowClose(fd) != 0) ok = 0;
  return ok ? 1
            : FailAt(run, index, "cannot copy lump " + FormatLumpName(KeptName(entry).bytes) + " to " +
                                     run->dir + "/" + file);
}

static int ReadLump(int wad, const WadEntry& entry, std::vector<unsigned char>* lump) {
  lump->resize((size_t)entry.size);
  return LowSeek(wad, entry.filepos) == entry.filepos &&
         LowRead(wad, lump->data(), (unsigned)entry.size) == entry.size;
}

static std::string NoMemoryFor(int32_t index, const LumpName& name) {
  return "there is not enough memory for lump " + std::to_string(index) + " (" +
         FormatLumpName(KeptName(name).bytes) + ")";
}

// A worker's part: the picture file and the original, both written new.
static void WritePicture(ExtractRun* run, PictureJob* job) {
  if (job->kind == LUMP_RAW) {
    WriteNewFile(run, job->index, job->file, job->lump.data(), job->lump.size());
    return;
  }
  std::vector<unsigned char> picture;
  std::string error;
  PictureDone done;
  done.index = job->index;
  done.usesindex1 = 0;
  if (!LumpPictureFile(job->lump.data(), job->lump.size(), job->kind, run->format, run->palette,
                       &picture, &done.usesindex1, &error)) {
    FailAt(run, job->index, "lump " + std::to_string(job->index) + " (" + FormatLumpName(job->name.bytes) +
                                "): " + error);
    return;
  }
  if (!WriteNewFile(run, job->index, job->file, picture.data(), picture.size()) ||
      !WriteNewFile(run, job->index, std::string(ORIGINALS_FOLDER) + "/" + job->stem + ".lmp",
                    job->lump.data(), job->lump.size())) {
    return;
  }
  done.file = job->file;
  done.picturedigest = ContentDigest(picture.data(), picture.size());
  done.originaldigest = ContentDigest(job->lump.data(), job->lump.size());
  std::lock_guard<std::mutex> hold(run->lock);
  run->done.push_back(done);
}

// Takes jobs until the walk has closed the queue and it is empty. A job
// behind a failure of an earlier entry is dropped: it could not change the
// outcome.
static void Worker(ExtractRun* run) {
  for (;;) {
    PictureJob job;
    {
      std::unique_lock<std::mutex> hold(run->lock);
      run->hasjob.wait(hold, [run] { return !run->jobs.empty() || run->closed; });
      if (run->jobs.empty()) return;
      job = std::move(run->jobs.front());
      run->jobs.pop_front();
      run->jobbytes -= job.lump.size();
    }
    run->hasroom.notify_one();
    if (FailedBefore(run, job.index)) continue;
    try {
      WritePicture(run, &job);
    } catch (const std::bad_alloc&) {
      FailAt(run, job.index, NoMemoryFor(job.index, job.name));
    }
  }
}

// Hands a picture to the workers, waiting for room; without workers it is
// written here.
static void QueuePicture(ExtractRun* run, size_t workers, PictureJob* job) {
  if (workers == 0) {
    WritePicture(run, job);
    return;
  }
  {
    std::unique_lock<std::mutex> hold(run->lock);
    size_t size = job->lump.size();
    run->hasroom.wait(hold, [run, size] {
      return run->jobs.empty() || (run->jobs.size() < QUEUE_JOBS && run->jobbytes + size <= QUEUE_BYTES);
    });
    run->jobbytes += size;
    run->jobs.push_back(std::move(*job));
  }
  run->hasjob.notify_one();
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
  return ok ? 1 : Fail(run, "cannot write " + run->dir + "/" + MANIFEST_FILE);
}

// One directory entry into the folder and its manifest line: a raw lump
// copied here, a picture handed to the workers.
static int ExtractEntry(ExtractRun* run, int wad, const WadEntry& entry, int32_t index, size_t workers,
                        std::set<std::string>* taken, ManifestEntry* line) {
  ArchiveCounts* counts = &run->report->counts;
  line->name = KeptName(entry);
  line->line = 0;
  line->origsize = line->leftoffset = line->topoffset = 0;
  line->file.clear();
  counts->lumps++;
  if (entry.size == 0) {
    line->kind = LUMP_EMPTY;
    counts->empties++;
    return 1;
  }
  std::string stem = LumpFileStem(line->name.bytes, taken);
  PictureJob job;
  LumpKind kind = LUMP_RAW;
  if (entry.size <= MAX_PICTURE_FILE) {
    if (!ReadLump(wad, entry, &job.lump)) return FailAt(run, index, "cannot read lump " + std::to_string(index));
    kind = ClassifyLump(job.lump.data(), job.lump.size());
  }
  line->kind = kind;
  if (kind == LUMP_RAW) {
    line->file = stem + ".lmp";
    counts->raws++;
    if (job.lump.empty()) return CopyRawLump(run, wad, entry, index, line->file);
  } else {
    line->file = stem + (run->format == PICTURE_PNG ? ".png" : ".pcx");
  }
  if (kind == LUMP_SPRITE) {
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
  job.stem = stem;
  job.file = line->file;
  QueuePicture(run, workers, &job);
  return 1;
}

// The typed directory walked once before anything is made: every entry
// inside the file. A damaged WAD gets the cause every reader gives, after
// its path.
static int CheckDirectory(ExtractRun* run, const char* wadpath, int wad, WadDirectory* dir) {
  WadSource source = WadSourceFromHandle(wad);
  WadEntryWalk walk;
  WadEntry entry;
  int got = -1;
  if (ReadWadHeader(&source, dir) == WAD_SOUND) {
    BeginWadEntries(&walk, &source, dir);
    while ((got = NextWadEntry(&walk, &entry)) > 0) {
      if (!WadEntryFits(&entry, dir->filesize)) {
        return Fail(run, "the WAD is damaged: lump " + std::to_string(WadEntryIndex(&walk)) + " (" +
                             FormatLumpName(KeptName(entry).bytes) + ") does not lie inside the file");
      }
    }
    if (got < 0) dir->problem = WAD_DIRECTORY_UNREADABLE;
  }
  if (got == 0) return 1;
  char shown[1040];
  char cause[256];
  DisplayPath(wadpath, shown, sizeof(shown));
  WadProblemText(dir, cause, sizeof(cause));
  return Fail(run, std::string(shown) + ": " + cause);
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
  // Newest first, as they were made.
  std::vector<std::string> names;
  for (size_t at = 0; at < run->written.size();) {
    size_t end = run->written.find('\0', at);
    names.push_back(run->written.substr(at, end - at));
    at = end + 1;
  }
  for (size_t i = names.size(); i-- > 0;) DeletePath((run->dir + "/" + names[i]).c_str());
  if (run->madeoriginals) RemoveFolder((run->dir + "/" + ORIGINALS_FOLDER).c_str());
  if (run->madedir) RemoveFolder(run->dir.c_str());
}

static std::string Hex64(uint64_t value) {
  char text[20];
  snprintf(text, sizeof(text), "%016llx", (unsigned long long)value);
  return text;
}

// The digests of the pictures written, in the order of their entries, and
// the warnings of their encoding in the same order.
static int WriteDigests(ExtractRun* run) {
  std::sort(run->done.begin(), run->done.end(),
            [](const PictureDone& a, const PictureDone& b) { return a.index < b.index; });
  std::string text = "# zarn digests 1: the picture files and originals as extract wrote them\n";
  text += "palette " + Hex64(ContentDigest(run->palette, 768)) + "\n";
  for (const PictureDone& done : run->done) {
    text += Hex64(done.picturedigest) + " " + Hex64(done.originaldigest) + " " + done.file + "\n";
    if (done.usesindex1) {
      run->report->warnings.push_back(
          done.file + ": the sprite paints colour index 1, which a PCX picture shows as "
          "transparent; it stays exact unless this picture is edited");
    }
  }
  return WriteNewFile(run, -1, DIGESTS_FILE, (const unsigned char*)text.data(), text.size());
}

// The second walk, with the workers running beside it.
static int WriteEntries(ExtractRun* run, int wad, const WadDirectory* dir, ManifestOut* manifest) {
  std::vector<std::thread> workers;
  unsigned cores = std::thread::hardware_concurrency();
  size_t wanted = cores > 1 ? std::min<size_t>(cores - 1, MAX_WORKERS) : 0;
  // The PCX writer works in one shared buffer (and is quick): one at a time.
  if (run->format != PICTURE_PNG) wanted = 0;
  for (size_t i = 0; i < wanted; i++) {
    try {
      workers.emplace_back(Worker, run);
    } catch (...) {
      break;  // fewer workers, or none: the walk writes what they cannot
    }
  }
  std::set<std::string> taken;
  taken.insert(ORIGINALS_FOLDER);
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
        if (!ExtractEntry(run, wad, entry, index, workers.size(), &taken, &line) ||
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
  for (std::thread& worker : workers) worker.join();
  return !FailedBefore(run, INT32_MAX);
}

int ExtractWad(const char* wadpath, const char* dirpath, PictureFormat format,
               const unsigned char* palette, ArchiveReport* report) {
  ExtractRun run;
  run.dir = dirpath;
  while (run.dir.size() > 1 && (run.dir.back() == '/' || run.dir.back() == '\\')) run.dir.pop_back();
  run.madedir = run.madeoriginals = 0;
  run.format = format;
  run.palette = palette;
  run.report = report;
  run.failedat = INT32_MAX;
  run.jobbytes = 0;
  run.closed = 0;
  memset(&report->counts, 0, sizeof(report->counts));
  report->warnings.clear();
  report->error.line = 0;
  report->error.message.clear();

  if (IsDirectory(wadpath)) {
    report->error.message = std::string(wadpath) + " is a folder, not a WAD";
    return 0;
  }
  int wad = LowOpenRead(wadpath);
  if (wad < 0) {
    report->error.message = std::string("cannot open the WAD ") + wadpath;
    return 0;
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
      manifest.pending = FormatManifestHead();
      ok = WriteEntries(&run, wad, &dir, &manifest) && FlushManifest(&run, &manifest, 1) && WriteDigests(&run);
    }
  } catch (const std::bad_alloc&) {
    ok = Fail(&run, "there is not enough memory for the extract");
  }
  if (manifest.fd >= 0 && LowClose(manifest.fd) != 0 && ok) {
    ok = Fail(&run, "cannot write " + run.dir + "/" + MANIFEST_FILE);
  }
  LowClose(wad);
  if (!ok) {
    TakeBack(&run);
    report->error.message = run.failure;
  }
  return ok;
}
