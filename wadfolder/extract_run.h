// extract_run.h: the parts of one extract that its walk (extract.cpp), its
// files (extract_files.cpp) and its workers (extract_workers.cpp) share:
// the run's state, its first failure, the files it makes new, and the
// queue of pictures on their way to the workers. extract's own; nothing
// else includes it.
#ifndef ZARN_WADFOLDER_EXTRACT_RUN_H
#define ZARN_WADFOLDER_EXTRACT_RUN_H

#include <stddef.h>
#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/output_file.h"
#include "wadfolder/wadfolder.h"
#include "formats/wad_directory.h"

// A wall or sprite on its way to a worker, with the files made for it, and
// what the worker made of it.
typedef struct PictureJob {
  int32_t index;
  LumpKind kind;
  LumpName name;
  std::string file;      // the picture's file name in the folder (the lump's, for a raw lump)
  std::string original;  // its original's, under originals/ ("" for a raw lump)
  int filefd;            // both made new, closed by whoever writes them
  int originalfd;
  std::vector<unsigned char> lump;
} PictureJob;

typedef struct PictureDone {
  int32_t index;
  std::string file;
  uint64_t picturedigest;
  uint64_t originaldigest;
  long index1pixels;  // PCX: pixels of colour index 1
} PictureDone;

// The picture lumps waiting, at most QUEUE_JOBS of them and QUEUE_BYTES of
// lump bytes (one larger lump is let in alone), so that the walk never
// runs far ahead of the encoding.
enum { QUEUE_JOBS = 64, QUEUE_BYTES = 8 << 20, MAX_WORKERS = 8, MANIFEST_PIECE = 1 << 18 };

// The state of one extract: what it has written, to take back on failure.
typedef struct ExtractRun {
  std::string dir;    // where the files go: the folder under its temporary name
  std::string shown;  // the folder as given, for messages
  OutputFolder folder;
  int replace;        // DIR may be an earlier extract, replaced whole
  PictureFormat format;
  const unsigned char* palette;
  ArchiveReport* report;
  int inuse;                      // the last file could not be made because its name is in use
  std::mutex lock;                // guards what follows
  std::string written;            // paths made in dir, each closed by a NUL (a folder's by '/' too)
  int32_t failedat;               // the entry of the first failure, INT32_MAX while none
  std::string failure;            // its message
  std::vector<PictureDone> done;  // the pictures written
  std::deque<PictureJob> jobs;
  size_t jobbytes;
  int closed;                     // no more jobs will come
  std::condition_variable hasjob;
  std::condition_variable hasroom;
} ExtractRun;

// The workers, started with the first lump that has bytes for them: a WAD
// of markers and empty entries alone starts none, and keeps for its walk
// the memory their stacks would take.
typedef struct WorkerPool {
  size_t wanted;
  int started;
  std::vector<std::thread> threads;
} WorkerPool;

// The run's failure: the earliest entry's, whichever thread met it first
// (index -1: before any entry). Each gives 0.
int FailAt(ExtractRun* run, int32_t index, const std::string& message);
int Fail(ExtractRun* run, const std::string& message);
// The message and, in brackets, why the file system refused.
int FailWithCause(ExtractRun* run, int32_t index, const std::string& message, const char* cause);
// 1 when an entry before index has failed.
int FailedBefore(ExtractRun* run, int32_t index);
std::string NoMemoryFor(int32_t index, const LumpName& name);

// A file made new in the run's folder, kept to be taken back with it: its
// handle into *fd. A name in use, when another may be tried (mayretry),
// only marks run->inuse. Gives 1, or 0 after the failure.
int CreateNewFile(ExtractRun* run, int32_t index, const std::string& file, int* fd,
                  int mayretry = 0);
// The whole of data into a file made new, which is closed. Gives 1, or 0.
int FillNewFile(ExtractRun* run, int32_t index, const std::string& file, int fd,
                const unsigned char* data, size_t size);
int WriteNewFile(ExtractRun* run, int32_t index, const std::string& file,
                 const unsigned char* data, size_t size);

// Hands a picture (or a raw lump held whole) to the workers, starting them
// with the first, waiting for room in the queue; without workers it is
// written here.
void QueuePicture(ExtractRun* run, WorkerPool* workers, PictureJob* job);

#endif
