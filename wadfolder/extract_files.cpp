// extract_files.cpp: the failure of one extract and the files it makes
// new (see extract_run.h).
#include <errno.h>

#include "platform/fileio.h"
#include "platform/text.h"
#include "lumps/file_bytes.h"
#include "wadfolder/extract_run.h"

// Keeps the failure of the earliest entry, whichever thread met it first,
// so the message is the one a walk in order would give. index -1: before
// any entry.
int FailAt(ExtractRun* run, int32_t index, const std::string& message) {
  std::lock_guard<std::mutex> hold(run->lock);
  if (index < run->failedat) {
    run->failedat = index;
    run->failure = message;
  }
  return 0;
}

int Fail(ExtractRun* run, const std::string& message) { return FailAt(run, -1, message); }

// The message and, in brackets, why the file system refused.
int FailWithCause(ExtractRun* run, int32_t index, const std::string& message,
                  const char* cause) {
  return FailAt(run, index, message + " (" + cause + ")");
}

int FailedBefore(ExtractRun* run, int32_t index) {
  std::lock_guard<std::mutex> hold(run->lock);
  return run->failedat < index;
}

// Files are made new, never opened over one that is there, so nothing of
// the user's is replaced even if the folder fills while extract runs; with
// the usual mode of a new file (0666 less the umask). A failure takes back
// the whole folder, so no file of it is ever taken for whole. A name found
// in use, when another may be tried (mayretry), is only marked, so that the
// lump can take the next ~N.
int CreateNewFile(ExtractRun* run, int32_t index, const std::string& file, int* fd,
                  int mayretry) {
  std::string path = run->dir + "/" + file;
  *fd = LowCreateNewMode(path.c_str(), -1);
  if (*fd < 0) {
    int err = errno;
    run->inuse = err == EEXIST;
    if (run->inuse && mayretry) return 0;
    return FailWithCause(run, index, "cannot create " + run->shown + "/" + file, CreateErrorText(path.c_str(), err));
  }
  std::lock_guard<std::mutex> hold(run->lock);
  run->written += file;
  run->written += '\0';
  return 1;
}

// Writes the whole of data into a file made new and closes it.
int FillNewFile(ExtractRun* run, int32_t index, const std::string& file, int fd,
                const unsigned char* data, size_t size) {
  int ok = WriteWhole(fd, data, size);
  int err = errno;
  if (LowClose(fd) != 0 && ok) {
    ok = 0;
    err = errno;
  }
  return ok ? 1 : FailWithCause(run, index, "cannot write " + run->shown + "/" + file, FileErrorText(err));
}

int WriteNewFile(ExtractRun* run, int32_t index, const std::string& file,
                 const unsigned char* data, size_t size) {
  int fd;
  return CreateNewFile(run, index, file, &fd) && FillNewFile(run, index, file, fd, data, size);
}

std::string NoMemoryFor(int32_t index, const LumpName& name) {
  return "there is not enough memory for lump " + std::to_string(index) + " (" +
         FormatLumpName(name) + ")";
}
