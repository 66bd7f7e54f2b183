// fileio_posix.cpp: the file services on a POSIX system (see fileio.h).
// Paths come with backslash separators and are given to the system with
// slashes. A link is seen as a link here (lstat), so nothing is written
// through one: new files are made with O_EXCL, which also refuses a link,
// and a file is replaced by renaming a whole one onto its name.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif
#include <unistd.h>

#include <atomic>

#include "platform/fileio.h"
#include "platform/fileio_platform.h"

int ToNative(const char* path, NativePath* out) {
  size_t len = strlen(path);
  if (len >= sizeof(out->text)) {
    errno = ENAMETOOLONG;  // so that every caller's failure has its cause
    return 0;
  }
  for (size_t i = 0; i <= len; i++) out->text[i] = path[i] == '\\' ? '/' : path[i];
  return 1;
}

// Opens without waiting: a pipe opened for reading alone would wait for a
// writer. What is not a regular file is refused at once (ENODEV), a
// folder as one (EISDIR); the handle then blocks as usual.
static int OpenRegularForReading(const char* path, int flags) {
  int fd = open(path, flags | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  int err = 0;
  if (fstat(fd, &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    err = ENODEV;
  } else {
    int got = fcntl(fd, F_GETFL);
    if (got < 0 || fcntl(fd, F_SETFL, got & ~O_NONBLOCK) != 0) err = errno;
  }
  if (err == 0) return fd;
  close(fd);
  errno = err;
  return -1;
}

// A new file, never one opened over what stands there: O_EXCL fails on
// anything at all, a link (dangling or not) included. With exact, the
// file gets mode whatever the umask.
static int CreateNew(const char* path, int mode, int exact) {
  int fd = open(path, O_RDWR | O_CREAT | O_EXCL, (mode_t)mode);
  if (fd >= 0 && exact && fchmod(fd, (mode_t)mode) != 0) {
    int err = errno;
    close(fd);
    unlink(path);
    errno = err;
    return -1;
  }
  return fd;
}

int LowOpenWith(const char* path, LowOpenWay way, int mode) {
  NativePath p;
  if (!ToNative(path, &p)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  switch (way) {
    case LOW_READ: return OpenRegularForReading(p.text, O_RDONLY);
    case LOW_UPDATE: return open(p.text, O_RDWR);
    case LOW_CREATE_NEW: return CreateNew(p.text, 0600, 0);
    default: return CreateNew(p.text, mode >= 0 ? mode : 0666, mode >= 0);
  }
}

FILE* OpenStream(const char* path, const char* mode) {
  NativePath p;
  if (!ToNative(path, &p)) return NULL;
  if (strcmp(mode, "rb") == 0) {
    // A pipe opened for reading alone waits for a writer; opened without
    // waiting, it reads as empty.
    int fd = open(p.text, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return NULL;
    int flags = fcntl(fd, F_GETFL);
    FILE* stream = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : NULL;
    if (!stream) close(fd);
    return stream;
  }
  if (strcmp(mode, "w+b") == 0 || strcmp(mode, "wb") == 0) {
    // A regular file there is emptied; a link there is refused by
    // O_NOFOLLOW and removed itself, never what it leads to, and the file
    // made new.
    int flags = O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW;
    int fd = open(p.text, flags, 0666);
    if (fd < 0 && errno == ELOOP && DeletePath(path)) fd = open(p.text, flags, 0666);
    if (fd < 0) return NULL;
    FILE* stream = fdopen(fd, "w+b");
    if (!stream) close(fd);
    return stream;
  }
  if (strcmp(mode, "r+b") == 0) {
    // A pipe opened for update opens at once and then waits in its first
    // read: what is not a regular file is refused here, as on Windows.
    int fd = OpenRegularForReading(p.text, O_RDWR);
    if (fd < 0) return NULL;
    FILE* stream = fdopen(fd, "r+b");
    if (!stream) close(fd);
    return stream;
  }
  return fopen(p.text, mode);
}

long long StreamMoveInKernel(FILE* from, FILE* to, long long count) {
  // Under the write-failure hook every byte goes through StreamWrite.
  if (count <= 0 || WriteBudgetSet()) return 0;
  off_t at = ftello(from), toat = ftello(to);
  if (at < 0 || toat < 0 || fflush(to) != 0 || lseek(fileno(to), toat, SEEK_SET) != toat) return 0;
  long long moved = 0;
  while (moved < count) {
    long long want = count - moved > (1 << 30) ? (1 << 30) : count - moved;
    long long got = KernelCopyRange(fileno(from), (long long)at + moved, fileno(to), want);
    if (got <= 0) break;
    moved += got;
  }
  if (fseeko(from, at + (off_t)moved, SEEK_SET) != 0 || fseeko(to, toat + (off_t)moved, SEEK_SET) != 0) {
    return moved > 0 ? -1 : 0;
  }
  return moved;
}

long long KernelCopyRange(int from, long long offset, int to, long long count) {
#ifdef __linux__
  off_t at = (off_t)offset;
  ssize_t copied = copy_file_range(from, &at, to, NULL, (size_t)count, 0);
  if (copied >= 0) return copied;
  // A kernel or file system that cannot copy between these two files.
  if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) return -2;
  return -1;
#else
  (void)from, (void)offset, (void)to, (void)count;
  return -2;
#endif
}

long long LowSeek(int fd, long long offset) {
  if (fd < 0 || offset < 0) return -1;
  return (long long)lseek(fd, (off_t)offset, SEEK_SET);
}

long long LowSize(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return -1;
  return (long long)st.st_size;
}

int LowRead(int fd, void* buf, unsigned count) {
  if (fd < 0) return -1;
  return (int)read(fd, buf, count);
}

int LowWrite(int fd, const void* buf, unsigned count) {
  if (fd < 0) return -1;
  size_t allowed = TakeWriteBudget(count);
  if (allowed == 0 && count > 0) return -1;
  return (int)write(fd, buf, allowed);
}

int LowClose(int fd) {
  if (fd < 0) return -1;
  return close(fd);
}

FILE* LowStream(int fd) {
  if (fd < 0) return NULL;
  return fdopen(fd, "w+b");
}

int StreamIsTerminal(FILE* stream) { return isatty(fileno(stream)) ? 1 : 0; }

int StreamWantsBlocks(FILE*) { return 0; }

void StreamToBinary(FILE*) {}

int StreamStat(FILE* stream, long long* size, long long* modified) {
  struct stat st;
  if (!stream || fstat(fileno(stream), &st) != 0) return 0;
  *size = (long long)st.st_size;
  *modified = (long long)st.st_mtime;
  return 1;
}

int LookAtPath(const char* path, PathFacts* facts) {
  NativePath p;
  struct stat st;
  if (!ToNative(path, &p) || stat(p.text, &st) != 0) return 0;
  facts->folder = S_ISDIR(st.st_mode);
  facts->regular = S_ISREG(st.st_mode);
  facts->writable = (st.st_mode & S_IWUSR) != 0;
  facts->size = (long long)st.st_size;
  facts->modified = (long long)st.st_mtime;
  return 1;
}

PathKind KindAtPath(const char* path) {
  NativePath p;
  struct stat st;
  if (!ToNative(path, &p)) return PATH_NOTHING;
  DropClosingSeparators(&p);
  if (lstat(p.text, &st) != 0) return PATH_NOTHING;
  if (S_ISLNK(st.st_mode)) return PATH_LINK;
  if (S_ISDIR(st.st_mode)) return PATH_FOLDER;
  if (S_ISREG(st.st_mode)) return PATH_FILE;
  return PATH_OTHER;
}

// 1 when the folder of the native path lies in the process file system,
// whose links are a process's open files.
static int FolderIsProcessTable(const char* nativepath) {
#ifdef __linux__
  char folder[1040];
  const char* slash = strrchr(nativepath, '/');
  if (!slash) return 0;
  snprintf(folder, sizeof(folder), "%.*s", slash == nativepath ? 1 : (int)(slash - nativepath), nativepath);
  struct statfs fs;
  enum { kProcessFileSystem = 0x9fa0 };
  return statfs(folder, &fs) == 0 && fs.f_type == kProcessFileSystem;
#else
  return strncmp(nativepath, "/proc/", 6) == 0 || strncmp(nativepath, "/dev/fd/", 8) == 0;
#endif
}

int LinkLeadsToOpenFile(const char* path) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  char hop[1040];
  snprintf(hop, sizeof(hop), "%s", p.text);
  for (int hops = 0; hops < 40; hops++) {
    struct stat st;
    if (lstat(hop, &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    if (FolderIsProcessTable(hop)) return 1;
    char target[1040];
    ssize_t n = readlink(hop, target, sizeof(target) - 1);
    if (n <= 0) return 0;
    target[n] = '\0';
    if (target[0] == '/') {
      snprintf(hop, sizeof(hop), "%s", target);
    } else {
      // A relative target is taken from the link's own folder.
      const char* slash = strrchr(hop, '/');
      char joined[1040];
      int folder = slash ? (int)(slash - hop + 1) : 0;
      if (snprintf(joined, sizeof(joined), "%.*s%s", folder, hop, target) >= (int)sizeof(joined)) return 0;
      memcpy(hop, joined, sizeof(hop));
    }
  }
  return 0;
}

int AnythingAtPath(const char* path) { return KindAtPath(path) != PATH_NOTHING; }

int RegularFileMode(const char* path) {
  NativePath p;
  struct stat st;
  if (!ToNative(path, &p) || lstat(p.text, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return (int)(st.st_mode & 07777);
}

int PathLengthLimit(void) { return (int)sizeof(((NativePath*)0)->text) - 1; }

int RealFolderPath(const char* path, char* out, size_t size) {
  NativePath p;
  char real[4096];
  if (!ToNative(path, &p) || !realpath(p.text, real)) return 0;
  size_t len = strlen(real);
  if (len >= size) return 0;
  memcpy(out, real, len + 1);
  return 1;
}

int IsRegularFileInside(const char* folder, const char* realfolder, const char* relative) {
  char joined[1040];
  int n = snprintf(joined, sizeof(joined), "%s/%s", folder, relative);
  NativePath p;
  if (n < 0 || (size_t)n >= sizeof(joined) || !ToNative(joined, &p)) return 0;
  // Without a link among the parts of relative the file lies inside as
  // named, and one lstat a part tells so; only a link costs resolving.
  struct stat st;
  size_t start = strlen(p.text) - strlen(relative);
  int linked = 0;
  for (size_t at = start; !linked; at++) {
    if (p.text[at] != '/' && p.text[at] != '\0') continue;
    char kept = p.text[at];
    p.text[at] = '\0';
    int found = lstat(p.text, &st) == 0;
    p.text[at] = kept;
    if (!found) return 0;
    if (S_ISLNK(st.st_mode)) linked = 1;
    if (kept == '\0') break;
  }
  if (!linked) return S_ISREG(st.st_mode);
  char realfile[4096];
  if (stat(p.text, &st) != 0 || !S_ISREG(st.st_mode) || !realpath(p.text, realfile)) return 0;
  size_t len = strlen(realfolder);
  if (len == 1) len = 0;  // the root folder holds everything
  return strncmp(realfolder, realfile, len) == 0 && realfile[len] == '/';
}

int MakeFolder(const char* path) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  return mkdir(p.text, 0777) == 0;
}

int DeletePath(const char* path) {
  NativePath p;
  struct stat st;
  if (!ToNative(path, &p)) return 0;
  // A folder in the way stays, so the creation after the delete fails.
  if (lstat(p.text, &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  return unlink(p.text) == 0;
}

int IsLinkPath(const char* path) { return KindAtPath(path) == PATH_LINK; }

static void StatFileId(const struct stat* st, FileId* id) {
  id->volume = (unsigned long long)st->st_dev;
  id->index = (unsigned long long)st->st_ino;
}

int StreamFileId(FILE* stream, FileId* id) {
  struct stat st;
  if (!stream || fstat(fileno(stream), &st) != 0) return 0;
  StatFileId(&st, id);
  return 1;
}

int PathFileId(const char* path, FileId* id) {
  NativePath p;
  struct stat st;
  if (!ToNative(path, &p) || stat(p.text, &st) != 0) return 0;
  StatFileId(&st, id);
  return 1;
}

static void StatFileMark(const struct stat* st, FileMark* mark) {
  StatFileId(st, &mark->id);
  mark->size = (long long)st->st_size;
  mark->modified = (long long)st->st_mtim.tv_sec;
  mark->modifiedns = (long long)st->st_mtim.tv_nsec;
}

// The identity comes with the same stat as the length and the time.
int PathFileMark(const char* path, FileMark* mark) {
  NativePath p;
  struct stat st;
  if (!ToNative(path, &p) || stat(p.text, &st) != 0) return 0;
  StatFileMark(&st, mark);
  return 1;
}

int HandleFileMark(int fd, FileMark* mark) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return 0;
  StatFileMark(&st, mark);
  return 1;
}

int PathFileStamp(const char* path, FileStamp* stamp) {
  NativePath p;
  struct stat st;
  if (!ToNative(path, &p) || stat(p.text, &st) != 0) return 0;
  StatFileId(&st, &stamp->id);
  stamp->size = (long long)st.st_size;
  stamp->modified = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  stamp->changed = (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
  return 1;
}

int RemoveFolder(const char* path) {
  NativePath p;
  return ToNative(path, &p) && rmdir(p.text) == 0;
}

int NativeFolderIsEmpty(const char* nativepath) {
  DIR* folder = opendir(nativepath);
  if (!folder) return 0;
  int empty = 1;
  struct dirent* item;
  errno = 0;
  while (empty && (item = readdir(folder)) != NULL) {
    if (strcmp(item->d_name, ".") != 0 && strcmp(item->d_name, "..") != 0) empty = 0;
  }
  int err = empty ? errno : ENOTEMPTY;
  closedir(folder);
  errno = err;
  return empty && err == 0;
}

int MoveFileOnto(const char* from, const char* to) {
  NativePath pf, pt;
  return ToNative(from, &pf) && ToNative(to, &pt) && rename(pf.text, pt.text) == 0;
}

void DisplayPath(const char* path, char* out, int outsize) {
  if (outsize <= 0) return;
  snprintf(out, (size_t)outsize, "%s", path);
  for (char* c = out; *c; c++) {
    if (*c == '\\') *c = '/';
  }
}

int PathLinkCount(const char* path) {
  NativePath p;
  struct stat st;
  if (!ToNative(path, &p) || lstat(p.text, &st) != 0) return 0;
  return st.st_nlink > 0x7FFFFFFF ? 0x7FFFFFFF : (int)st.st_nlink;
}

// A name in the folder of path that no other run or call takes: the
// process and a count. 0 when it does not fit.
static int UniqueNameBeside(const char* path, char* out, size_t size) {
  static std::atomic<unsigned> count(0);
  const char* slash = strrchr(path, '/');
  int folder = slash ? (int)(slash - path + 1) : 0;
  int n = snprintf(out, size, "%.*s.zarn-%ld-%u", folder, path, (long)getpid(), count++);
  if (n < 0 || (size_t)n >= size) {
    errno = ENAMETOOLONG;
    return 0;
  }
  return 1;
}

// Gives from the name to if nothing stands there: 1, 0 with errno EEXIST
// when something does, -1 with errno on any other failure. A rename that
// never replaces where the system has one, else a hard link and the first
// name dropped; where the file system has neither, -2.
static int RenameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 1;
  if (errno == EEXIST) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
#endif
  if (link(from, to) == 0) {
    unlink(from);
    return 1;
  }
  if (errno == EEXIST) return 0;
  if (errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV) return -2;
  return -1;
}

static int LockNow(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }

// What stands at path, which a held file was to take: 1 when the name may
// be tried again (nothing there any more, or a leftover removed), 0 with
// errno when it may not (EBUSY: another run holds it).
static int ClearLeftover(const char* path, int* leftover) {
  struct stat seen, held;
  if (lstat(path, &seen) != 0) return errno == ENOENT;
  if (S_ISLNK(seen.st_mode)) {
    // A link is never a run's own file: removed itself.
    if (unlink(path) == 0) *leftover = 1;
    return 1;
  }
  if (!S_ISREG(seen.st_mode)) {
    errno = S_ISDIR(seen.st_mode) ? EISDIR : EEXIST;
    return 0;
  }
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ELOOP;
  if (!LockNow(fd)) {
    close(fd);
    errno = EBUSY;
    return 0;
  }
  // Held now; removed only if the name still leads to the file held.
  if (fstat(fd, &held) == 0 && lstat(path, &seen) == 0 && held.st_dev == seen.st_dev &&
      held.st_ino == seen.st_ino && unlink(path) == 0) {
    *leftover = 1;
  }
  close(fd);
  return 1;
}

// 1 when path still leads to the file open as fd (same device and inode).
static int NameLeadsTo(const char* path, int fd) {
  struct stat held, seen;
  return fstat(fd, &held) == 0 && lstat(path, &seen) == 0 && held.st_dev == seen.st_dev &&
         held.st_ino == seen.st_ino;
}

// A file system without hard links or a rename that never replaces: the
// file is created at its name and only then locked, so another run may
// come between, take it for a leftover, remove it and make its own. So
// once locked, the name must still lead to the file held; if it does not,
// this file is nobody's and goes, and the name is tried again (a bounded
// number of times, then the run is refused as busy).
static int CreateHeldInPlace(const char* path, int mode, int exact, int* leftover) {
  for (int tries = 0; tries < 8; tries++) {
    int fd = CreateNew(path, mode, exact);
    if (fd >= 0) {
      FileIoPause("created", path);
      if (LockNow(fd) && NameLeadsTo(path, fd)) return fd;
      close(fd);  // removed under this run (or held by another): not its own
      continue;
    }
    if (errno != EEXIST || !ClearLeftover(path, leftover)) return -1;
    if (*leftover) FileIoPause("cleared", path);
  }
  errno = EBUSY;
  return -1;
}

int CreateHeldFile(const char* path, int mode, int* leftover) {
  NativePath p;
  char unique[1100];
  *leftover = 0;
  if (!ToNative(path, &p) || !UniqueNameBeside(p.text, unique, sizeof(unique))) return -1;
  int exact = mode >= 0;
  int fd = CreateNew(unique, exact ? mode : 0666, exact);
  if (fd < 0) return -1;
  int got = -1;
  if (LockNow(fd)) {
    for (int tries = 0; tries < 8; tries++) {
      got = FileIoLinksRefused() ? -2 : RenameNoReplace(unique, p.text);
      if (got != 0) break;
      if (!ClearLeftover(p.text, leftover)) {
        got = -1;
        break;
      }
      if (*leftover) FileIoPause("cleared", p.text);
    }
    if (got == 0) errno = EBUSY;
  }
  if (got == 1) return fd;
  int err = errno;
  close(fd);
  unlink(unique);
  if (got == -2) return CreateHeldInPlace(p.text, exact ? mode : 0666, exact, leftover);
  errno = err;
  return -1;
}

int HeldFileRemovable(void) { return 1; }

int FlushHandle(int fd) {
  if (fd < 0) {
    errno = EBADF;
    return 0;
  }
#ifdef __linux__
  return fdatasync(fd) == 0;
#else
  return fsync(fd) == 0;
#endif
}

// The folder part of a native path, "." when it has none.
static void NativeFolderOf(const char* path, char* out, size_t size) {
  const char* slash = strrchr(path, '/');
  if (!slash) {
    snprintf(out, size, ".");
  } else if (slash == path) {
    snprintf(out, size, "/");
  } else {
    snprintf(out, size, "%.*s", (int)(slash - path), path);
  }
}

static int FlushNativeFolder(const char* folder) {
  int fd = open(folder, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return 0;
  // Some file systems cannot flush a folder (EINVAL): their moves are
  // as safe as they make them.
  int ok = fsync(fd) == 0 || errno == EINVAL;
  close(fd);
  return ok;
}

static int FlushNativeFolderOf(const char* nativepath) {
  char folder[1040];
  NativeFolderOf(nativepath, folder, sizeof(folder));
  return FlushNativeFolder(folder);
}

int FlushFolderOf(const char* path) {
  NativePath p;
  return ToNative(path, &p) && FlushNativeFolderOf(p.text);
}

int MoveFolder(const char* from, const char* to) {
  NativePath pf, pt;
  struct stat st;
  if (!ToNative(from, &pf) || !ToNative(to, &pt)) return 0;
  DropClosingSeparators(&pf);
  DropClosingSeparators(&pt);
  // rename would replace an empty folder at to: anything there stays.
  if (lstat(pt.text, &st) == 0) {
    errno = EEXIST;
    return 0;
  }
  if (rename(pf.text, pt.text) != 0) return 0;
  FlushNativeFolderOf(pt.text);
  return 1;
}

int RenameHeldFile(int fd, const char* from, const char* to) {
  (void)fd;
  NativePath pf, pt;
  return ToNative(from, &pf) && ToNative(to, &pt) && rename(pf.text, pt.text) == 0;
}

int HoldForReplace(const char* path, long long* hold) {
  (void)path;
  *hold = 0;
  return 1;
}

void ReleaseHold(long long* hold) { *hold = 0; }

// Removes what lies in the open folder fd, and the folder itself by its
// name in parent.
static int RemoveTreeAt(int parent, const char* name) {
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0) return unlinkat(parent, name, 0) == 0 || errno == ENOENT;
  DIR* folder = fdopendir(fd);
  if (!folder) {
    close(fd);
    return 0;
  }
  int ok = 1;
  struct dirent* item;
  while ((item = readdir(folder)) != NULL) {
    if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0) continue;
    struct stat st;
    if (fstatat(dirfd(folder), item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (!RemoveTreeAt(dirfd(folder), item->d_name)) ok = 0;
    } else if (unlinkat(dirfd(folder), item->d_name, 0) != 0) {
      ok = 0;
    }
  }
  closedir(folder);
  return unlinkat(parent, name, AT_REMOVEDIR) == 0 && ok;
}

int RemoveTree(const char* path) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  DropClosingSeparators(&p);
  return RemoveTreeAt(AT_FDCWD, p.text);
}

int FlushTree(const char* path) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  int fd = open(p.text, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return 0;
#ifdef __linux__
  // One flush of the file system costs less than one per file written.
  int ok = syncfs(fd) == 0;
#else
  sync();
  int ok = 1;
#endif
  close(fd);
  return ok;
}

// The lock file of the folder at path, held: its handle, -1 with errno
// EBUSY when another run holds it, or -1 with another errno.
static int HoldFolderLock(const char* folder, int create) {
  char lock[1100];
  int n = snprintf(lock, sizeof(lock), "%s/%s", folder, HELD_FOLDER_LOCK);
  if (n < 0 || (size_t)n >= sizeof(lock)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int fd = create ? CreateNew(lock, 0666, 0) : open(lock, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return -1;
  if (!LockNow(fd)) {
    close(fd);
    errno = EBUSY;
    return -1;
  }
  return fd;
}

// What stands at path, where a held folder was to be made: 1 when the
// make may be tried again, 0 with errno when not.
static int ClearLeftoverFolder(const char* path, int* leftover) {
  struct stat seen;
  if (lstat(path, &seen) != 0) return errno == ENOENT;
  if (!S_ISDIR(seen.st_mode)) {
    errno = EEXIST;
    return 0;
  }
  if (rmdir(path) == 0) return 1;  // empty: nobody's
  int fd = HoldFolderLock(path, 0);
  if (fd < 0) {
    if (errno != EBUSY) errno = EEXIST;  // no lock file: not a run's folder
    return 0;
  }
  // Held; removed only while it is still the folder whose lock is held.
  struct stat now;
  int same = lstat(path, &now) == 0 && now.st_dev == seen.st_dev && now.st_ino == seen.st_ino;
  int removed = same && RemoveTreeAt(AT_FDCWD, path);
  close(fd);
  if (removed) *leftover = 1;
  if (!same) return 1;
  return removed;
}

int MakeHeldFolder(const char* path, int* leftover) {
  NativePath p;
  *leftover = 0;
  if (!ToNative(path, &p)) return -1;
  DropClosingSeparators(&p);
  for (int tries = 0; tries < 8; tries++) {
    if (mkdir(p.text, 0777) == 0) {
      int fd = HoldFolderLock(p.text, 1);
      if (fd < 0) {
        int err = errno;
        rmdir(p.text);
        errno = err;
      }
      return fd;
    }
    if (errno != EEXIST || !ClearLeftoverFolder(p.text, leftover)) return -1;
    if (*leftover) FileIoPause("cleared", p.text);
  }
  errno = EBUSY;
  return -1;
}

int MoveHeldFolder(int* lockfd, const char* from, const char* to) {
  NativePath pf, pt;
  char lock[1100];
  int moved = 0;
  if (ToNative(from, &pf) && ToNative(to, &pt)) {
    DropClosingSeparators(&pf);
    DropClosingSeparators(&pt);
    snprintf(lock, sizeof(lock), "%s/%s", pf.text, HELD_FOLDER_LOCK);
    // The lock file's name goes, still held, and its going is on the disk
    // before the folder takes its final name: after a power cut no lock
    // file is found in the folder at to. A run stopped just here leaves
    // the temporary folder whole and without a lock file, which no run
    // takes for its own leftover.
    int gone = unlink(lock) == 0 || errno == ENOENT;
    FileIoPause("unlocked", pf.text);
    // rename replaces an empty folder at to, and only an empty one.
    moved = gone && FlushNativeFolder(pf.text) && rename(pf.text, pt.text) == 0;
  }
  int err = errno;
  if (*lockfd >= 0) close(*lockfd);
  *lockfd = -1;
  if (moved) FlushNativeFolderOf(pt.text);
  errno = err;
  return moved;
}

void ReportSizeLimitAsError(void) { signal(SIGXFSZ, SIG_IGN); }

int FileSizeLimitSet(void) {
  struct rlimit limit;
  return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

int UsersWriteBackslashPaths(void) { return 0; }

void GetConsoleFacts(ConsoleFacts* facts) { memset(facts, 0, sizeof(*facts)); }

// A command-line program here leaves the choice of a browser to its user.
int OpenWithAssociatedProgram(const char* path) {
  (void)path;
  return -1;
}
