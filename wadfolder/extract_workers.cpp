// extract_workers.cpp: the workers of one extract, which encode walls and
// sprites on the other cores and write each picture and its original into
// the files the walk made for them (see extract_run.h).
#include <new>

#include "platform/fileio.h"
#include "platform/text.h"
#include "lumps/file_bytes.h"
#include "wadfolder/extract_run.h"

// A job that will not be written: its files are closed, and taken back
// with the rest of the extract.
static void DropJob(PictureJob* job) {
  if (job->filefd >= 0) LowClose(job->filefd);
  if (job->originalfd >= 0) LowClose(job->originalfd);
  job->filefd = job->originalfd = -1;
}

// A worker's part: the picture and the original into their files.
static void WritePicture(ExtractRun* run, PictureJob* job) {
  if (job->kind == LUMP_RAW) {
    int fd = job->filefd;
    job->filefd = -1;
    FillNewFile(run, job->index, job->file, fd, job->lump.data(), job->lump.size());
    return;
  }
  std::vector<unsigned char> picture;
  std::string error;
  PictureDone done;
  done.index = job->index;
  done.index1pixels = 0;
  if (!LumpPictureFile(job->lump.data(), job->lump.size(), job->kind, run->format, run->palette,
                       &picture, &done.index1pixels, &error)) {
    FailAt(run, job->index, "lump " + std::to_string(job->index) + " (" + FormatLumpName(job->name) +
                                "): " + error);
    DropJob(job);
    return;
  }
  int filefd = job->filefd, originalfd = job->originalfd;
  job->filefd = job->originalfd = -1;
  int ok = FillNewFile(run, job->index, job->file, filefd, picture.data(), picture.size());
  if (!ok) LowClose(originalfd);
  if (!ok || !FillNewFile(run, job->index, job->original, originalfd, job->lump.data(), job->lump.size())) {
    return;
  }
  done.file = job->file;
  done.picturedigest = ContentDigest(picture.data(), picture.size());
  done.originaldigest = ContentDigest(job->lump.data(), job->lump.size());
  std::lock_guard<std::mutex> hold(run->lock);
  run->done.push_back(done);
}

// Writes the job, or closes its files when memory runs out on the way.
static void RunJob(ExtractRun* run, PictureJob* job) {
  try {
    WritePicture(run, job);
  } catch (const std::bad_alloc&) {
    DropJob(job);
    FailAt(run, job->index, NoMemoryFor(job->index, job->name));
  }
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
    if (FailedBefore(run, job.index)) {
      DropJob(&job);
      continue;
    }
    RunJob(run, &job);
  }
}

static void StartWorkers(ExtractRun* run, WorkerPool* pool) {
  if (pool->started) return;
  pool->started = 1;
  for (size_t i = 0; i < pool->wanted; i++) {
    try {
      pool->threads.emplace_back(Worker, run);
    } catch (...) {
      break;  // fewer workers, or none: the walk writes what they cannot
    }
  }
}

// Hands a picture to the workers, waiting for room; without workers it is
// written here.
void QueuePicture(ExtractRun* run, WorkerPool* workers, PictureJob* job) {
  StartWorkers(run, workers);
  if (workers->threads.empty()) {
    RunJob(run, job);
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
