// output_folder.cpp: folders written whole or not at all (see
// output_file.h's OutputFolder).
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "platform/fileio.h"
#include "platform/output_file.h"
#include "platform/shell.h"

static int FailFolder(OutputFolder* out, OutputProblem problem, int err) {
  if (out->problem == OUTPUT_OK) {
    out->problem = problem;
    out->err = err;
  }
  return 0;
}

// What stands at the final path: nothing or an empty folder lets the
// folder be written; anything else refuses now, before anything is made.
static int CheckFinalFolder(OutputFolder* out) {
  switch (KindAtPath(out->path)) {
    case PATH_NOTHING: return 1;
    case PATH_FOLDER: break;
    default: return FailFolder(out, OUTPUT_NOT_A_FOLDER, ENOTDIR);
  }
  // An empty folder guarded by its permissions is not replaced by one that is not.
  if (IsReadOnlyFolder(out->path)) return FailFolder(out, OUTPUT_READ_ONLY, EACCES);
  if (FolderIsEmpty(out->path)) return 1;
  // err ENOTEMPTY, or why the folder cannot be read.
  return FailFolder(out, OUTPUT_NOT_EMPTY, errno);
}

int OutputFolderOpen(OutputFolder* out, const char* path) {
  memset(out, 0, sizeof(*out));
  out->lockfd = -1;
  size_t len = strlen(path);
  while (len > 1 && (path[len - 1] == '/' || path[len - 1] == '\\')) len--;
  if (len >= sizeof(out->path)) return FailFolder(out, OUTPUT_TOO_LONG, ENAMETOOLONG);
  memcpy(out->path, path, len);
  out->path[len] = '\0';
  if (!NameTempPath(out->path, out->temppath, sizeof(out->temppath))) {
    return FailFolder(out, OUTPUT_TOO_LONG, ENAMETOOLONG);
  }
  if (!CheckFinalFolder(out)) return 0;
  out->lockfd = MakeHeldFolder(out->temppath, &out->leftover);
  if (out->lockfd < 0) return FailFolder(out, errno == EBUSY ? OUTPUT_BUSY : OUTPUT_CANNOT_CREATE, errno);
  out->created = 1;
  if (out->leftover) {
    char shown[1040], text[1100];
    DisplayPath(out->temppath, shown, sizeof(shown));
    snprintf(text, sizeof(text), "%s: the leftover of a run that was stopped; removed", shown);
    TellNotice(text);
  }
  return 1;
}

int OutputFolderCommit(OutputFolder* out) {
  if (!out->created) return FailFolder(out, OUTPUT_CANNOT_WRITE, EBADF);
  OutputPause("commit", out->temppath);
  if (!FlushTree(out->temppath)) {
    FailFolder(out, OUTPUT_CANNOT_WRITE, errno);
    OutputFolderAbandon(out);
    return 0;
  }
  // What stands at the path now, again: only nothing or an empty folder
  // gives way to the rename.
  if (!CheckFinalFolder(out) || !MoveHeldFolder(&out->lockfd, out->temppath, out->path)) {
    FailFolder(out, OUTPUT_CANNOT_MOVE, errno);
    OutputFolderAbandon(out);
    return 0;
  }
  out->created = 0;
  return 1;
}

void OutputFolderAbandon(OutputFolder* out) {
  if (!out->created) return;
  int err = errno;
  // Its files go while the lock is held; the lock file and the folder last.
  RemoveTree(out->temppath);
  if (out->lockfd >= 0) LowClose(out->lockfd);
  out->lockfd = -1;
  RemoveTree(out->temppath);
  out->created = 0;
  errno = err;
}

const char* OutputFolderProblemText(const OutputFolder* out) {
  switch (out->problem) {
    case OUTPUT_OK: return "";
    case OUTPUT_TOO_LONG: return FileErrorText(ENAMETOOLONG);
    case OUTPUT_BUSY: return "another run is writing it";
    case OUTPUT_READ_ONLY: return "it is read-only";
    case OUTPUT_NOT_EMPTY: return out->err == ENOTEMPTY ? "it is not an empty folder" : FileErrorText(out->err);
    case OUTPUT_NOT_A_FOLDER: return "it is not a folder";
    case OUTPUT_CANNOT_CREATE: return CreateErrorText(out->temppath, out->err);
    default: return FileErrorText(out->err);
  }
}

int OutputFolderNameTaken(const OutputFolder* out) {
  switch (out->problem) {
    case OUTPUT_NOT_A_FOLDER:
    case OUTPUT_BUSY: return 1;
    case OUTPUT_NOT_EMPTY: return out->err == ENOTEMPTY;
    // The look before the move found the way free; the move did not.
    case OUTPUT_CANNOT_MOVE: return out->err == ENOTEMPTY || out->err == EEXIST || out->err == ENOTDIR;
    default: return 0;
  }
}
