// output_file.cpp: outputs written whole or not at all (see output_file.h).
#include "platform/output_file.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "platform/problem.h"
#include "platform/shell.h"

static const char kTempSuffix[] = ".zarn-part";
enum { kSuffixLength = sizeof(kTempSuffix) - 1, kNameLimit = 255 };

static int Fail(OutputFile* out, OutputProblem problem, int err) {
  if (out->problem == OUTPUT_OK) {
    out->problem = problem;
    out->err = err;
  }
  return 0;
}

static OutputPauseHook g_pausehook = 0;

void OutputSetPauseHook(OutputPauseHook hook) {
  g_pausehook = hook;
  FileIoSetPauseHook(hook);  // the held creates' own steps, told alike
}

void OutputPause(const char* stage, const char* temppath) {
  if (g_pausehook) g_pausehook(stage, temppath);
}

// A digest of the whole final path, letters folded (a name that differs
// in case alone may name the same file), for the shortened temporary name.
static unsigned PathDigest(const char* path) {
  unsigned digest = 2166136261u;
  for (const unsigned char* c = (const unsigned char*)path; *c; c++) {
    unsigned char folded = *c >= 'a' && *c <= 'z' ? (unsigned char)(*c - 'a' + 'A') : *c;
    digest = (digest ^ (folded == '/' ? '\\' : folded)) * 16777619u;
  }
  return digest;
}

// The final name followed by the suffix; where that does not fit in room
// bytes, the shortened name of output_file.h. 0 when none fits.
int NameTempPath(const char* path, char* out, size_t outsize) {
  size_t len = strlen(path);
  size_t namestart = len;
  while (namestart > 0 && path[namestart - 1] != '\\' && path[namestart - 1] != '/') namestart--;
  size_t namelen = len - namestart;
  size_t limit = (size_t)PathLengthLimit();
  if (limit > outsize - 1) limit = outsize - 1;
  size_t room = limit > namestart ? limit - namestart : 0;  // for the temporary name
  if (room > kNameLimit) room = kNameLimit;
  // A final name longer than a file name may be is refused before anything
  // is written, not found out when the whole file is moved onto it.
  if (namelen == 0 || namelen > kNameLimit) return 0;
  if (namelen + kSuffixLength <= room) {
    snprintf(out, outsize, "%s%s", path, kTempSuffix);
    return 1;
  }
  char digits[9];
  snprintf(digits, sizeof(digits), "%08x", PathDigest(path));
  enum { kDigestPart = 9 };  // "~" and eight digits
  if (room >= kDigestPart + kSuffixLength) {
    size_t kept = room - kDigestPart - kSuffixLength;
    if (kept > namelen) kept = namelen;
    snprintf(out, outsize, "%.*s~%s%s", (int)(namestart + kept), path, digits, kTempSuffix);
  } else if (room >= 7) {
    size_t shown = room - 3 < 8 ? room - 3 : 8;
    snprintf(out, outsize, "%.*s~zp%.*s", (int)namestart, path, (int)shown, digits);
  } else {
    return 0;
  }
  // A shortened name that would come back as the final path itself.
  return strcmp(out, path) != 0;
}

int OutputPrepare(OutputFile* out, const char* path) {
  memset(out, 0, sizeof(*out));
  out->fd = -1;
  out->mode = -1;
  size_t len = strlen(path);
  if (len >= sizeof(out->path)) return Fail(out, OUTPUT_TOO_LONG, ENAMETOOLONG);
  memcpy(out->path, path, len + 1);
  if (!NameTempPath(out->path, out->temppath, sizeof(out->temppath))) {
    return Fail(out, OUTPUT_TOO_LONG, ENAMETOOLONG);
  }
  PathKind kind = KindAtPath(path);
  if (kind == PATH_FOLDER) return Fail(out, OUTPUT_FOLDER, EISDIR);
  if (kind == PATH_OTHER) return Fail(out, OUTPUT_NOT_A_FILE, EEXIST);
  if (kind == PATH_FILE) out->mode = RegularFileMode(path);
  // A link is replaced itself, unless it leads to a device or a pipe, or
  // through a process's open files (/dev/stdout onto a file), which is
  // refused as the device itself; the file it leads to, if any, is still a
  // file the run may read.
  if (kind == PATH_LINK && ((PathExists(path) && !IsRegularFile(path) && !IsDirectory(path)) ||
                            LinkLeadsToOpenFile(path))) {
    return Fail(out, OUTPUT_NOT_A_FILE, EEXIST);
  }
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

void TellLeftoverRemoved(const char* temppath) {
  char shown[1040], text[1100];
  DisplayPath(temppath, shown, sizeof(shown));
  snprintf(text, sizeof(text), "%s: the leftover of a run that was stopped; removed", shown);
  TellNotice(text);
}

int OutputCreate(OutputFile* out) {
  if (out->problem != OUTPUT_OK) return 0;
  OutputPause("create", out->temppath);
  // What the look saw under the temporary name (or what no look sees: a
  // dangling link on Windows) is taken away only by the held create, and
  // only when no run holds it.
  out->fd = CreateHeldFile(out->temppath, out->mode, &out->leftover);
  int err = errno;
  // A leftover removed is told even when another run then took the name
  // first and this one is refused: what was removed is gone either way.
  if (out->leftover) TellLeftoverRemoved(out->temppath);
  if (out->fd < 0) return Fail(out, err == EBUSY ? OUTPUT_BUSY : OUTPUT_CANNOT_CREATE, err);
  out->created = 1;
  OutputPause("held", out->temppath);
  return 1;
}

int OutputGuard(OutputFile* out, int fd) {
  out->guarded = fd >= 0 && HandleFileMark(fd, &out->guardmark);
  return out->guarded || fd < 0;
}

void OutputGuardMark(OutputFile* out, const FileMark* mark) {
  out->guardmark = *mark;
  out->guarded = 1;
}

int OutputReleaseHold(OutputFile* out) {
  int held = out->hold != 0;
  ReleaseHold(&out->hold);
  return held;
}

int OutputHoldFinal(OutputFile* out) {
  if (out->problem != OUTPUT_OK) return 0;
  if (out->hold) return 1;
  if (!HoldForReplace(out->path, &out->hold)) return Fail(out, OUTPUT_HELD, errno);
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

// Everything written is on the disk: the stream's buffer given to the
// file, the file flushed. 1, or 0 with the problem kept.
static int FlushTemp(OutputFile* out) {
  if (out->stream && (fflush(out->stream) != 0 || ferror(out->stream))) {
    return Fail(out, OUTPUT_CANNOT_WRITE, errno);
  }
  int fd = out->stream ? fileno(out->stream) : out->fd;
  if (!FlushHandle(fd)) return Fail(out, OUTPUT_CANNOT_WRITE, errno);
  return 1;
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

// Moves the held file onto the final path, still held; where the system
// cannot move an open file, closed first.
static int MoveIntoPlace(OutputFile* out) {
  int fd = out->stream ? fileno(out->stream) : out->fd;
  int moved = RenameHeldFile(fd, out->temppath, out->path);
  if (moved < 0) {
    moved = CloseTemp(out) && MoveFileOnto(out->temppath, out->path);
    if (!moved && out->problem == OUTPUT_OK) Fail(out, OUTPUT_CANNOT_MOVE, errno);
    return moved;
  }
  if (!moved) return Fail(out, OUTPUT_CANNOT_MOVE, errno);
  CloseTemp(out);  // in place and whole: what the close says comes too late
  out->problem = OUTPUT_OK;
  return 1;
}

int OutputCommit(OutputFile* out) {
  if (!out->created) {
    Fail(out, OUTPUT_CANNOT_WRITE, EBADF);
    ReleaseHold(&out->hold);
    return 0;
  }
  if (out->problem != OUTPUT_OK || !FlushTemp(out)) {
    OutputAbandon(out);
    return 0;
  }
  OutputPause("commit", out->temppath);
  if (out->guarded && !PathStillMarked(out->path, &out->guardmark)) {
    Fail(out, OUTPUT_CHANGED, 0);
    OutputAbandon(out);
    return 0;
  }
  // The hold goes just before the move: a file open on Windows cannot be
  // replaced, not even by the one who holds it.
  ReleaseHold(&out->hold);
  if (!MoveIntoPlace(out)) {
    OutputAbandon(out);
    return 0;
  }
  FlushFolderOf(out->path);
  out->created = 0;
  return 1;
}

void OutputAbandon(OutputFile* out) {
  ReleaseHold(&out->hold);
  if (!out->created) return;
  int err = errno;
  // Removed while still held where the system lets a held file go, so
  // that no other run can have taken it; on Windows only once closed (a
  // file another run holds there cannot be removed).
  int removed = HeldFileRemovable() && DeletePath(out->temppath);
  if (out->fd >= 0 || out->stream) CloseTemp(out);
  if (!removed) DeletePath(out->temppath);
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
    case OUTPUT_BUSY: return "another run is writing it";
    case OUTPUT_CHANGED: return "it changed while this run was working; it is left as it was";
    case OUTPUT_HELD: return "another program holds it open";
    case OUTPUT_NOT_EMPTY: return "it is not an empty folder";
    case OUTPUT_NOT_A_FOLDER: return "it is not a folder";
    default: return FileErrorText(out->err);
  }
}

const char* OutputProblemPath(const OutputFile* out) {
  switch (out->problem) {
    case OUTPUT_CANNOT_CREATE:
    case OUTPUT_CANNOT_WRITE:
    case OUTPUT_BUSY: return out->temppath;
    default: return out->path;
  }
}

int FailOutput(Problem* problem, const OutputFile* out) {
  Fail(problem, OutputProblemText(out));
  problem->path = OutputProblemPath(out);
  problem->err = out->err;
  return 0;
}
