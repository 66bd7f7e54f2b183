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
  if (out->replace || FolderIsEmpty(out->path)) return 1;
  // err ENOTEMPTY, or why the folder cannot be read.
  return FailFolder(out, OUTPUT_NOT_EMPTY, errno);
}

static void TellFolder(const char* path, const char* what) {
  char shown[1040], text[1200];
  DisplayPath(path, shown, sizeof(shown));
  snprintf(text, sizeof(text), "%s: %s", shown, what);
  TellNotice(text);
}

// A folder left aside by a run stopped between its two renames: back in
// its place when nothing took it, else removed (the new folder is there).
// Run while the temporary folder is held, so that no live run is between
// its renames.
static int RepairAside(OutputFolder* out) {
  if (!out->asidepath[0] || KindAtPath(out->asidepath) != PATH_FOLDER) return 1;
  if (KindAtPath(out->path) == PATH_NOTHING) {
    if (!MoveFolder(out->asidepath, out->path)) return FailFolder(out, OUTPUT_CANNOT_MOVE, errno);
    TellFolder(out->path, "put back from where a run that was stopped had moved it aside");
    return 1;
  }
  RemoveTree(out->asidepath);
  TellFolder(out->asidepath, "the folder a run that was stopped had replaced; removed");
  return 1;
}

static int OpenFolder(OutputFolder* out, const char* path, int replace);

int OutputFolderOpen(OutputFolder* out, const char* path) { return OpenFolder(out, path, 0); }

int OutputFolderOpenReplacing(OutputFolder* out, const char* path) { return OpenFolder(out, path, 1); }

static int OpenFolder(OutputFolder* out, const char* path, int replace) {
  memset(out, 0, sizeof(*out));
  out->lockfd = -1;
  out->replace = replace;
  size_t len = strlen(path);
  while (len > 1 && (path[len - 1] == '/' || path[len - 1] == '\\')) len--;
  if (len >= sizeof(out->path)) return FailFolder(out, OUTPUT_TOO_LONG, ENAMETOOLONG);
  memcpy(out->path, path, len);
  out->path[len] = '\0';
  if (!NameTempPath(out->path, out->temppath, sizeof(out->temppath))) {
    return FailFolder(out, OUTPUT_TOO_LONG, ENAMETOOLONG);
  }
  // Where PATH.zarn-old does not fit, no run can have left it, and only a
  // replacing run needs it.
  int n = snprintf(out->asidepath, sizeof(out->asidepath), "%s.zarn-old", out->path);
  if (n < 0 || (size_t)n >= sizeof(out->asidepath) || n > PathLengthLimit()) {
    out->asidepath[0] = '\0';
    if (replace) return FailFolder(out, OUTPUT_TOO_LONG, ENAMETOOLONG);
  }
  // A folder left aside is put right first, and the path looked at after.
  int aside = out->asidepath[0] && KindAtPath(out->asidepath) == PATH_FOLDER;
  if (!aside && !CheckFinalFolder(out)) return 0;
  out->lockfd = MakeHeldFolder(out->temppath, &out->leftover);
  int err = errno;
  // Told before any refusal: a leftover removed is gone either way.
  if (out->leftover) TellLeftoverRemoved(out->temppath);
  if (out->lockfd < 0) return FailFolder(out, err == EBUSY ? OUTPUT_BUSY : OUTPUT_CANNOT_CREATE, err);
  out->created = 1;
  // Put right what a replacing run stopped between its renames left, then
  // look again at what stands at the path.
  if (!RepairAside(out) || !CheckFinalFolder(out)) {
    OutputFolderAbandon(out);
    return 0;
  }
  return 1;
}

// The folder at the path goes aside, the new one takes its place, and the
// old one is removed; a failure between puts the old one back.
static int SwapFolderIn(OutputFolder* out) {
  if (!MoveFolder(out->path, out->asidepath)) return FailFolder(out, OUTPUT_CANNOT_MOVE, errno);
  OutputPause("aside", out->temppath);
  if (!MoveHeldFolder(&out->lockfd, out->temppath, out->path)) {
    int err = errno;
    MoveFolder(out->asidepath, out->path);
    return FailFolder(out, OUTPUT_CANNOT_MOVE, err);
  }
  out->created = 0;
  OutputPause("swapped", out->path);
  RemoveTree(out->asidepath);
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
  // gives way to the rename, or the folder that a replacing run replaces.
  if (!CheckFinalFolder(out)) {
    OutputFolderAbandon(out);
    return 0;
  }
  if (out->replace && KindAtPath(out->path) == PATH_FOLDER && !FolderIsEmpty(out->path)) {
    if (SwapFolderIn(out)) return 1;
    OutputFolderAbandon(out);
    return 0;
  }
  if (!MoveHeldFolder(&out->lockfd, out->temppath, out->path)) {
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
