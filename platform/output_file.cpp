// output_file.cpp: outputs written whole or not at all (see output_file.h).
#include "platform/output_file.h"

#include <errno.h>
#include <string.h>

static const char kTempSuffix[] = ".zarn-part";
enum { kSuffixLength = sizeof(kTempSuffix) - 1, kNameLimit = 255 };

static int Fail(OutputFile* out, OutputProblem problem, int err) {
  if (out->problem == OUTPUT_OK) {
    out->problem = problem;
    out->err = err;
  }
  return 0;
}

// The final name followed by the suffix; the name cut short where the
// whole would pass a file name's 255 bytes or the platform's path length.
static int NameTempFile(OutputFile* out) {
  size_t len = strlen(out->path);
  size_t namestart = len;
  while (namestart > 0 && out->path[namestart - 1] != '\\' && out->path[namestart - 1] != '/') {
    namestart--;
  }
  size_t namelen = len - namestart;
  size_t limit = (size_t)PathLengthLimit();
  if (limit > sizeof(out->temppath) - 1) limit = sizeof(out->temppath) - 1;
  size_t room = limit > namestart ? limit - namestart : 0;  // for name and suffix
  if (room > kNameLimit) room = kNameLimit;
  // A final name longer than a file name may be is refused before anything
  // is written, not found out when the whole file is moved onto it.
  if (namelen == 0 || namelen > kNameLimit || room <= kSuffixLength) return 0;
  size_t kept = namelen < room - kSuffixLength ? namelen : room - kSuffixLength;
  memcpy(out->temppath, out->path, namestart + kept);
  memcpy(out->temppath + namestart + kept, kTempSuffix, kSuffixLength + 1);
  // A cut name that already ended with the suffix would come back as the
  // final path itself: one byte less makes it another name.
  if (strcmp(out->temppath, out->path) == 0) {
    if (kept < 2) return 0;
    memcpy(out->temppath + namestart + kept - 1, kTempSuffix, kSuffixLength + 1);
  }
  return 1;
}

int OutputPrepare(OutputFile* out, const char* path) {
  memset(out, 0, sizeof(*out));
  out->fd = -1;
  out->mode = -1;
  size_t len = strlen(path);
  if (len >= sizeof(out->path)) return Fail(out, OUTPUT_TOO_LONG, ENAMETOOLONG);
  memcpy(out->path, path, len + 1);
  if (!NameTempFile(out)) return Fail(out, OUTPUT_TOO_LONG, ENAMETOOLONG);
  PathKind kind = KindAtPath(path);
  if (kind == PATH_FOLDER) return Fail(out, OUTPUT_FOLDER, EISDIR);
  if (kind == PATH_OTHER) return Fail(out, OUTPUT_NOT_A_FILE, EEXIST);
  if (kind == PATH_FILE) out->mode = RegularFileMode(path);
  // A link is replaced itself; the file it leads to, if any, is still a
  // file the run may read.
  if (kind != PATH_NOTHING) out->hasfinal = PathFileMark(path, &out->finalmark);
  switch (KindAtPath(out->temppath)) {
    case PATH_FOLDER: return Fail(out, OUTPUT_CANNOT_CREATE, EISDIR);
    case PATH_OTHER: return Fail(out, OUTPUT_CANNOT_CREATE, EEXIST);
    case PATH_FILE:
    case PATH_LINK: out->hastemp = PathFileMark(out->temppath, &out->tempmark); break;
    case PATH_NOTHING: break;
  }
  // Last, so that a caller may still hold its inputs against both names.
  if (kind == PATH_FILE && IsReadOnlyFile(path)) return Fail(out, OUTPUT_READ_ONLY, EACCES);
  return 1;
}

OutputProblem OutputCheckInput(OutputFile* out, const char* inputpath) {
  OutputProblem found = OUTPUT_OK;
  if (out->hasfinal && PathIsMarkedFile(inputpath, &out->finalmark)) {
    found = OUTPUT_IS_INPUT;
  } else if (out->hastemp && PathIsMarkedFile(inputpath, &out->tempmark)) {
    found = OUTPUT_TEMP_IS_INPUT;
  }
  return found;
}

int OutputCreate(OutputFile* out) {
  if (out->problem != OUTPUT_OK) return 0;
  // The leftover goes by the files-only delete: a link of that name is
  // removed whatever it points at, a folder stays and the create fails.
  // What no look saw (a dangling link on Windows) fails the create as
  // existing, and goes the same way.
  if (out->hastemp || KindAtPath(out->temppath) != PATH_NOTHING) DeletePath(out->temppath);
  out->fd = LowCreateNewMode(out->temppath, out->mode);
  if (out->fd < 0 && errno == EEXIST) {
    DeletePath(out->temppath);
    out->fd = LowCreateNewMode(out->temppath, out->mode);
  }
  if (out->fd < 0) return Fail(out, OUTPUT_CANNOT_CREATE, errno);
  out->created = 1;
  return 1;
}

int OutputOpen(OutputFile* out, const char* path, const char* const* inputs, size_t ninputs) {
  if (!OutputPrepare(out, path)) return 0;
  for (size_t i = 0; i < ninputs; i++) {
    OutputProblem found = OutputCheckInput(out, inputs[i]);
    if (found != OUTPUT_OK) return Fail(out, found, 0);
  }
  return OutputCreate(out);
}

int OutputWrite(OutputFile* out, const void* data, size_t size) {
  if (out->problem != OUTPUT_OK) return 0;
  if (out->stream) {
    if (StreamWrite(data, size, out->stream) != size) return Fail(out, OUTPUT_CANNOT_WRITE, errno);
    return 1;
  }
  const unsigned char* bytes = (const unsigned char*)data;
  while (size > 0) {
    unsigned piece = size > (1u << 30) ? (1u << 30) : (unsigned)size;
    int written = LowWrite(out->fd, bytes, piece);
    if (written <= 0) return Fail(out, OUTPUT_CANNOT_WRITE, written < 0 ? errno : ENOSPC);
    bytes += written;
    size -= (size_t)written;
  }
  return 1;
}

// errno values that a failed copy owes to the file written, not the one read.
static int IsWriteError(int err) {
#ifdef EDQUOT
  if (err == EDQUOT) return 1;
#endif
  return err == ENOSPC || err == EFBIG;
}

int OutputCopyFrom(OutputFile* out, int from, long long offset, long long length) {
  if (out->problem != OUTPUT_OK) return 0;
  if (out->stream && fflush(out->stream) != 0) return Fail(out, OUTPUT_CANNOT_WRITE, errno);
  for (long long done = 0; done < length;) {
    long long copied = LowCopyRange(from, offset + done, out->fd, length - done);
    if (copied < 0 && IsWriteError(errno)) return Fail(out, OUTPUT_CANNOT_WRITE, errno);
    if (copied <= 0) return -1;
    done += copied;
  }
  return 1;
}

int OutputSeek(OutputFile* out, long long offset) {
  if (out->problem != OUTPUT_OK) return 0;
  if (out->stream) {
    if (fflush(out->stream) != 0) return Fail(out, OUTPUT_CANNOT_WRITE, errno);
  }
  if (LowSeek(out->fd, offset) != offset) return Fail(out, OUTPUT_CANNOT_WRITE, errno);
  return 1;
}

FILE* OutputStream(OutputFile* out) {
  if (out->problem != OUTPUT_OK) return 0;
  if (!out->stream) {
    out->stream = LowStream(out->fd);
    if (!out->stream) Fail(out, OUTPUT_CANNOT_WRITE, errno);
  }
  return out->stream;
}

// Closes the temporary file; 1 when everything written reached it.
static int CloseTemp(OutputFile* out) {
  int closed = 1;
  if (out->stream) {
    closed = !ferror(out->stream);
    if (fclose(out->stream) != 0) closed = 0;
  } else if (out->fd >= 0) {
    closed = LowClose(out->fd) == 0;
  }
  int err = errno;
  out->stream = 0;
  out->fd = -1;
  if (!closed) Fail(out, OUTPUT_CANNOT_WRITE, err);
  return closed;
}

int OutputCommit(OutputFile* out) {
  if (!out->created) {
    Fail(out, OUTPUT_CANNOT_WRITE, EBADF);
    return 0;
  }
  if (out->problem != OUTPUT_OK || !CloseTemp(out)) {
    OutputAbandon(out);
    return 0;
  }
  if (!MoveFileOnto(out->temppath, out->path)) {
    Fail(out, OUTPUT_CANNOT_MOVE, errno);
    OutputAbandon(out);
    return 0;
  }
  out->created = 0;
  return 1;
}

void OutputAbandon(OutputFile* out) {
  if (!out->created) return;
  int err = errno;
  if (out->fd >= 0 || out->stream) CloseTemp(out);
  DeletePath(out->temppath);
  out->created = 0;
  errno = err;
}

const char* OutputProblemText(const OutputFile* out) {
  switch (out->problem) {
    case OUTPUT_OK: return "";
    case OUTPUT_TOO_LONG: return FileErrorText(ENAMETOOLONG);
    case OUTPUT_FOLDER: return FileErrorText(EISDIR);
    case OUTPUT_NOT_A_FILE: return "a device or a pipe is in the way";
    case OUTPUT_READ_ONLY: return "it is read-only";
    case OUTPUT_IS_INPUT: return "it is a file being read";
    case OUTPUT_TEMP_IS_INPUT: return "its temporary name is a file being read";
    case OUTPUT_CANNOT_CREATE: return CreateErrorText(out->temppath, out->err);
    default: return FileErrorText(out->err);
  }
}
