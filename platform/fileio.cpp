// fileio.cpp: the portable part of the file services (see fileio.h): the
// write-failure hook, the questions answered from one look at a path, and
// the words for a failure. What touches the file system is in the file of
// each operating system, fileio_posix.cpp and fileio_windows.cpp.
#include "platform/fileio.h"

#include <errno.h>
#include <string.h>

#include <atomic>

#include "platform/fileio_platform.h"

// Atomic: extract writes pictures from several threads.
static std::atomic<long long> g_writebudget(-1);

// Replaces whatever was left of an earlier budget; a negative count lifts the limit.
void FileIoFailWritesAfter(long long bytes) { g_writebudget = bytes; }

// A spent budget of 0 still counts as set: it refuses bytes, where -1 lets them all through.
int WriteBudgetSet(void) { return g_writebudget >= 0; }

static FileIoPauseHook g_filepausehook = 0;
static std::atomic<int> g_withoutlinks(0);

// The hook is a plain pointer, not an atomic like the budget, so set it before other threads can
// reach FileIoPause.
void FileIoSetPauseHook(FileIoPauseHook hook) { g_filepausehook = hook; }

void FileIoPause(const char* stage, const char* path) {
  if (g_filepausehook) g_filepausehook(stage, path);
}

void FileIoWithoutLinks(int on) { g_withoutlinks = on; }

int FileIoLinksRefused(void) { return g_withoutlinks != 0; }

// Takes up to count bytes from the budget and gives how many may be written. With 10 left and 16
// asked it gives 10, leaves 0 and sets ENOSPC; the next request gets 0.
size_t TakeWriteBudget(size_t count) {
  long long budget = g_writebudget.load();
  size_t allowed;
  do {
    // A failed exchange reloads budget, so the limit and the share are worked out afresh from what
    // another thread left.
    if (budget < 0) return count;
    allowed = (long long)count <= budget ? count : (size_t)budget;
  } while (!g_writebudget.compare_exchange_weak(budget, budget - (long long)allowed));
  if (allowed < count) errno = ENOSPC;
  return allowed;
}

// Cuts separators off the end in place, but keeps a lone root and one right after a colon:
// "pics\\" becomes "pics", while "C:\" and "/" stay.
void DropClosingSeparators(NativePath* p) {
  size_t len = strlen(p->text);
  while (len > 1 && (p->text[len - 1] == '\\' || p->text[len - 1] == '/') &&
         p->text[len - 2] != ':') {
    p->text[--len] = '\0';
  }
}

// Does one step of a copy and may move fewer bytes than count, so a caller repeats it with the
// offset advanced until it gives 0 or -1.
long long LowCopyRange(int from, long long offset, int to, long long count) {
  if (from < 0 || to < 0 || offset < 0 || count < 0) {
    errno = EBADF;
    return -1;
  }
  // Under the write-failure hook every byte goes through LowWrite, which
  // counts it.
  if (g_writebudget < 0) {
    // One kernel step is capped at 1 GiB. A result of -2 falls through to the block copy below;
    // any other result, errors included, is final.
    long long copied = KernelCopyRange(from, offset, to, count > (1 << 30) ? (1 << 30) : count);
    if (copied != -2) return copied;
  }
  unsigned char block[1 << 16];
  unsigned want = count < (long long)sizeof(block) ? (unsigned)count : (unsigned)sizeof(block);
  if (LowSeek(from, offset) != offset) return -1;
  int got = LowRead(from, block, want);
  if (got <= 0) return got;
  int written = LowWrite(to, block, (unsigned)got);
  if (written < 0) return -1;
  // A short write is an error even though its bytes have already gone to the target, so -1 does
  // not mean that nothing was written.
  if (written < got) {
    errno = ENOSPC;
    return -1;
  }
  return got;
}

// Gives fewer than size when the budget runs short. With nothing allowed fwrite is not called,
// which leaves the ENOSPC of TakeWriteBudget in errno.
size_t StreamWrite(const void* data, size_t size, FILE* stream) {
  size_t allowed = TakeWriteBudget(size);
  return allowed ? fwrite(data, 1, allowed, stream) : 0;
}

int StreamPutc(int c, FILE* stream) {
  if (TakeWriteBudget(1) == 0) return EOF;
  return fputc(c, stream);
}

int PathExists(const char* path) {
  PathFacts facts;
  return LookAtPath(path, &facts);
}

int IsDirectory(const char* path) {
  PathFacts facts;
  return LookAtPath(path, &facts) && facts.folder;
}

int IsRegularFile(const char* path) {
  PathFacts facts;
  return LookAtPath(path, &facts) && facts.regular;
}

// Gives 0 for a folder and for a path where nothing is found, so 0 does not mean that the file can
// be written.
int IsReadOnlyFile(const char* path) {
  PathFacts facts;
  return LookAtPath(path, &facts) && !facts.folder && !facts.writable;
}

int IsReadOnlyFolder(const char* path) {
  PathFacts facts;
  return LookAtPath(path, &facts) && facts.folder && !facts.writable;
}

int LowOpenRead(const char* path) { return LowOpenWith(path, LOW_READ, -1); }
int LowOpenUpdate(const char* path) { return LowOpenWith(path, LOW_UPDATE, -1); }
int LowCreateNewMode(const char* path, int mode) { return LowOpenWith(path, LOW_CREATE_NEW_MODE, mode); }

int FolderIsEmpty(const char* path) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  // A path where nothing stands also ends here, with ENOTDIR.
  if (!IsDirectory(path)) {
    errno = ENOTDIR;
    return 0;
  }
  return NativeFolderIsEmpty(p.text);
}

long long StreamSize(FILE* stream) {
  long long size, modified;
  return StreamStat(stream, &size, &modified) ? size : -1;
}

int SameFileId(const FileId* a, const FileId* b) {
  return a->volume == b->volume && a->index == b->index;
}

// Length and time first, with one cheap look; the identity, slow to ask
// for on some platforms, only when they agree.
int PathIsMarkedFile(const char* path, const FileMark* mark) {
  // The cheap look compares whole seconds only; PathStillMarked also compares the part within the
  // second.
  PathFacts facts;
  if (!LookAtPath(path, &facts) || facts.size != mark->size || facts.modified != mark->modified) {
    return 0;
  }
  FileId id;
  return PathFileId(path, &id) && SameFileId(&id, &mark->id);
}

// Asks for a whole new mark each time, which costs more than PathIsMarkedFile but also notices a
// change within the same second where the platform tells it.
int PathStillMarked(const char* path, const FileMark* mark) {
  FileMark now;
  return PathFileMark(path, &now) && SameFileId(&now.id, &mark->id) && now.size == mark->size &&
         now.modified == mark->modified && now.modifiedns == mark->modifiedns;
}

// Both identities must be had, so two paths that lead nowhere are not the same file.
int SameFile(const char* a, const char* b) {
  FileId ida, idb;
  return PathFileId(a, &ida) && PathFileId(b, &idb) && SameFileId(&ida, &idb);
}

// Several codes share one text, so the words cannot be turned back into the errno. Unlisted codes
// get strerror's text, which a later strerror call may overwrite: use it at once.
const char* FileErrorText(int err) {
  switch (err) {
    case EACCES:
    case EPERM: return "permission denied";
    case ENOENT: return "no such file or folder";
    case EISDIR: return "a folder is in the way";
    case ENOTDIR: return "a part of the path is not a folder";
    case ENOSPC: return "the disk is full";
#ifdef EDQUOT
    case EDQUOT: return "the disk quota is used up";
#endif
    // The same errno covers two limits, so the process's own limit is asked for to pick the words.
    case EFBIG:
      return FileSizeLimitSet() ? "the file would be larger than this process may write"
                                : "the file would pass the largest size allowed";
#ifdef EROFS
    case EROFS: return "the file system is read-only";
#endif
    case ENAMETOOLONG: return "the name is too long";
    case EMFILE:
    case ENFILE: return "too many files are open";
    case EEXIST: return "something is in the way";
    case EINVAL: return "the file system refuses the name";
    case EIO: return "an input/output error";
    case ENOMEM: return "not enough memory";
    case ENODEV: return "not a plain file (a device or a pipe)";
    case ENOEXEC: return "no program is set to open such a file";
    case 0: return "for a reason the system did not give";
    default: return strerror(err);
  }
}

// The folder is looked for now, not when the create failed, and if found it outweighs err: EACCES
// on a folder reads "a folder is in the way".
const char* CreateErrorText(const char* path, int err) {
  return IsDirectory(path) ? FileErrorText(EISDIR) : FileErrorText(err);
}

int ConsoleClosesWithProgram(const ConsoleFacts* facts) {
  // Exactly one program must be on the console: 0 means there is none, and 2 or more that another
  // program shares it.
  if (!facts->inputisconsole || facts->processes != 1) return 0;
  // A Unix terminal under Wine: a console of this program's own, and no
  // window, for the terminal is the window and stays.
  return !(facts->underwine && !facts->windowshown);
}
