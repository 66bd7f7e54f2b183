// crash_shim.c: a library preloaded into a program (LD_PRELOAD) that
// records every call changing the disk under one folder, in the order the
// calls were made, with the bytes each write put where, so that
// crash_sim.py can rebuild the disk as a power cut at any point of the run
// could leave it. It can also kill the process at a chosen call or byte,
// which is how the tests interrupt a run in the middle of a write.
//
// Environment:
//   CRASH_SHIM_ROOT   the folder watched; nothing outside it is recorded or
//                     counted (without it the shim does nothing)
//   CRASH_SHIM_LOG    the record: one line per call (below); the bytes
//                     written go to CRASH_SHIM_LOG.data, in order
//   CRASH_SHIM_KILL_AT_CALL      N: the process is killed (SIGKILL) in place
//                     of its Nth recorded call (1 for the first)
//   CRASH_SHIM_KILL_AFTER_BYTES  N: the write that would pass N bytes
//                     written under the folder writes only up to the Nth
//                     byte, and the process is then killed
//
// The record names files and folders by their inode numbers, and each
// name by its folder's inode and the name:
//   create INO PINO NAME      a new empty file
//   mkdir INO PINO NAME       a new empty folder
//   trunc INO LENGTH          the file cut or grown to LENGTH (ftruncate,
//                             open with O_TRUNC, fallocate that grows it)
//   write INO OFFSET LENGTH DATAOFFSET   LENGTH bytes at OFFSET, read from
//                             the data file at DATAOFFSET
//   fsync INO                 the file's data, or the folder's names, on the disk
//   syncall                   everything on the disk
//   rename SPINO SNAME DPINO DNAME      exchange SPINO SNAME DPINO DNAME (the two names swapped)
//   unlink PINO NAME   rmdir PINO NAME   link INO DPINO DNAME
// NAME is percent-encoded (every byte outside [A-Za-z0-9._-]).
//
// glibc's streams write through internal calls that preloading cannot
// reach: a writable stream over a file in the folder is therefore made a
// cookie stream (fopencookie) whose writes come through the shim, and
// fileno() gives its descriptor back.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/falloc.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

static pthread_mutex_t lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
static int ready;          // the environment was read
static int active;         // a root is set
static char root[PATH_MAX];
static size_t rootlen;
static dev_t rootdev;
static int logfd = -1, datafd = -1;
static long long dataat;
static long long calls, killatcall = -1;
static long long written, killafterbytes = -1;

// The real functions, found once.
#define REAL(ret, name, args) \
  static ret(*real_##name) args; \
  static ret(*get_##name(void)) args { \
    if (!real_##name) real_##name = (ret(*) args)dlsym(RTLD_NEXT, #name); \
    return real_##name; \
  }
REAL(int, open, (const char*, int, ...))
REAL(int, openat, (int, const char*, int, ...))
REAL(ssize_t, write, (int, const void*, size_t))
REAL(ssize_t, pwrite, (int, const void*, size_t, off_t))
REAL(ssize_t, writev, (int, const struct iovec*, int))
REAL(ssize_t, pwritev, (int, const struct iovec*, int, off_t))
REAL(ssize_t, copy_file_range, (int, off_t*, int, off_t*, size_t, unsigned))
REAL(ssize_t, sendfile, (int, int, off_t*, size_t))
REAL(int, ftruncate, (int, off_t))
REAL(int, truncate, (const char*, off_t))
REAL(int, fallocate, (int, int, off_t, off_t))
REAL(int, posix_fallocate, (int, off_t, off_t))
REAL(int, fsync, (int))
REAL(int, fdatasync, (int))
REAL(void, sync, (void))
REAL(int, syncfs, (int))
REAL(int, renameat2, (int, const char*, int, const char*, unsigned))
REAL(int, unlinkat, (int, const char*, int))
REAL(int, linkat, (int, const char*, int, const char*, int))
REAL(int, mkdirat, (int, const char*, mode_t))
REAL(int, close, (int))
REAL(FILE*, fdopen, (int, const char*))
REAL(int, fileno, (FILE*))
REAL(int, mkostemps, (char*, int, int))

static long long EnvNumber(const char* name) {
  const char* text = getenv(name);
  return text && *text ? atoll(text) : -1;
}

static void Setup(void) {
  if (ready) return;
  ready = 1;
  const char* given = getenv("CRASH_SHIM_ROOT");
  struct stat st;
  if (!given || !realpath(given, root) || stat(root, &st) != 0) return;
  rootlen = strlen(root);
  rootdev = st.st_dev;
  active = 1;
  killatcall = EnvNumber("CRASH_SHIM_KILL_AT_CALL");
  killafterbytes = EnvNumber("CRASH_SHIM_KILL_AFTER_BYTES");
  const char* logpath = getenv("CRASH_SHIM_LOG");
  if (logpath && *logpath) {
    char datapath[PATH_MAX + 8];
    snprintf(datapath, sizeof(datapath), "%s.data", logpath);
    logfd = get_open()(logpath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    datafd = get_open()(datapath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    struct stat dst;
    dataat = datafd >= 0 && fstat(datafd, &dst) == 0 ? (long long)dst.st_size : 0;
  }
}

static void Die(void) {
  raise(SIGKILL);
  _exit(137);
}

// Counts one call about to be made under the folder; kills in its place
// when it is the chosen one.
static void Count(void) {
  calls++;
  if (killatcall > 0 && calls == killatcall) Die();
}

static void Put(const char* text, size_t len) {
  while (logfd >= 0 && len > 0) {
    ssize_t n = get_write()(logfd, text, len);
    if (n <= 0) break;
    text += n;
    len -= (size_t)n;
  }
}

static void Line(const char* format, ...) {
  if (logfd < 0) return;
  char line[4 * PATH_MAX];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  if (n > 0) Put(line, (size_t)n < sizeof(line) ? (size_t)n : sizeof(line) - 1);
}

static void Encode(const char* name, char* out, size_t size) {
  static const char hex[] = "0123456789abcdef";
  size_t at = 0;
  for (const unsigned char* c = (const unsigned char*)name; *c && at + 4 < size; c++) {
    if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '.' ||
        *c == '_' || *c == '-') {
      out[at++] = (char)*c;
    } else {
      out[at++] = '%';
      out[at++] = hex[*c >> 4];
      out[at++] = hex[*c & 15];
    }
  }
  out[at] = '\0';
}

static int Inside(const char* path) {
  return strncmp(path, root, rootlen) == 0 && (path[rootlen] == '/' || path[rootlen] == '\0');
}

// A name as its folder's inode and the last part of the path, when the
// folder lies under the root; dirfd as the *at calls take it.
typedef struct Place {
  unsigned long long pino;
  char name[NAME_MAX * 3 + 1];
} Place;

static int FindPlace(int dirfd, const char* path, Place* place) {
  if (!active || !path || !*path) return 0;
  char folder[PATH_MAX * 2], real[PATH_MAX];
  const char* slash = strrchr(path, '/');
  const char* base = slash ? slash + 1 : path;
  size_t folderlen = slash ? (size_t)(slash - path) : 0;
  char prefix[64] = "";
  if (path[0] != '/') {
    if (dirfd == AT_FDCWD) {
      snprintf(prefix, sizeof(prefix), ".");
    } else {
      snprintf(prefix, sizeof(prefix), "/proc/self/fd/%d", dirfd);
    }
  }
  if (path[0] == '/' && folderlen == 0) {
    snprintf(folder, sizeof(folder), "/");
  } else if (path[0] == '/') {
    snprintf(folder, sizeof(folder), "%.*s", (int)folderlen, path);
  } else {
    snprintf(folder, sizeof(folder), "%s/%.*s", prefix, (int)folderlen, path);
  }
  // A path ending in a slash names its last folder.
  char lastpart[NAME_MAX + 1];
  if (*base == '\0') {
    char trimmed[PATH_MAX];
    snprintf(trimmed, sizeof(trimmed), "%s", path);
    size_t len = strlen(trimmed);
    while (len > 1 && trimmed[len - 1] == '/') trimmed[--len] = '\0';
    if (strcmp(trimmed, path) == 0 || strcmp(trimmed, "/") == 0) return 0;
    return FindPlace(dirfd, trimmed, place);
  }
  snprintf(lastpart, sizeof(lastpart), "%s", base);
  if (!realpath(folder, real) || !Inside(real)) return 0;
  struct stat st;
  if (stat(real, &st) != 0 || st.st_dev != rootdev) return 0;
  place->pino = (unsigned long long)st.st_ino;
  Encode(lastpart, place->name, sizeof(place->name));
  return 1;
}

// Whether fd is a file or folder under the root; its inode into *ino.
static int TrackedFd(int fd, unsigned long long* ino) {
  if (!active || fd < 0 || fd == logfd || fd == datafd) return 0;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_dev != rootdev || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return 0;
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof(target) - 1);
  if (n <= 0) return 0;
  target[n] = '\0';
  // A file already removed from its folder is still written through its
  // handle; its inode is known to the record from its creation.
  char* deleted = strstr(target, " (deleted)");
  if (deleted && deleted[10] == '\0') *deleted = '\0';
  if (!Inside(target)) return 0;
  *ino = (unsigned long long)st.st_ino;
  return 1;
}

static long long Position(int fd) { return (long long)lseek(fd, 0, SEEK_CUR); }

// The bytes of a write into the data file, and its line.
static void RecordWrite(unsigned long long ino, long long offset, const void* data, size_t len) {
  if (logfd < 0 || len == 0) return;
  Line("write %llu %lld %zu %lld\n", ino, offset, len, dataat);
  const char* bytes = (const char*)data;
  size_t left = len;
  while (datafd >= 0 && left > 0) {
    ssize_t n = get_write()(datafd, bytes, left);
    if (n <= 0) break;
    bytes += n;
    left -= (size_t)n;
  }
  dataat += (long long)len;
}

// How many of len bytes this write may write before the kill; 0 kills now.
static size_t Allowed(size_t len) {
  if (killafterbytes < 0) return len;
  long long room = killafterbytes - written;
  if (room <= 0 && len > 0) Die();
  return (long long)len > room ? (size_t)room : len;
}

static void AfterWrite(size_t wanted, ssize_t done) {
  if (done > 0) written += done;
  if (killafterbytes >= 0 && done >= 0 && (size_t)done < wanted && written >= killafterbytes) Die();
}

// --- opening and creating -------------------------------------------------

static int OpenAt(int dirfd, const char* path, int flags, mode_t mode) {
  pthread_mutex_lock(&lock);
  Setup();
  Place place;
  int watched = (flags & (O_CREAT | O_TRUNC)) && FindPlace(dirfd, path, &place);
  struct stat before;
  int existed = watched && fstatat(dirfd, path, &before, 0) == 0;
  if (watched) Count();
  int fd = get_openat()(dirfd, path, flags, mode);
  unsigned long long ino;
  if (fd >= 0 && watched && TrackedFd(fd, &ino)) {
    struct stat st;
    fstat(fd, &st);
    if (!existed || before.st_ino != st.st_ino) {
      Line("create %llu %llu %s\n", ino, place.pino, place.name);
    } else if ((flags & O_TRUNC) && before.st_size > 0 && (flags & O_ACCMODE) != O_RDONLY) {
      Line("trunc %llu 0\n", ino);
    }
  }
  pthread_mutex_unlock(&lock);
  return fd;
}

static mode_t ModeArg(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(args, int) : 0;
}
// The body of an open whose mode, after flags, is there only when the
// flags create.
#define OPEN_TAKING_MODE(dirfd)          \
  va_list args;                          \
  va_start(args, flags);                 \
  mode_t mode = ModeArg(flags, args);    \
  va_end(args);                          \
  return OpenAt(dirfd, path, flags, mode)

EXPORT int open(const char* path, int flags, ...) {
  OPEN_TAKING_MODE(AT_FDCWD);
}
EXPORT int open64(const char* path, int flags, ...) {
  OPEN_TAKING_MODE(AT_FDCWD);
}
EXPORT int openat(int dirfd, const char* path, int flags, ...) {
  OPEN_TAKING_MODE(dirfd);
}
EXPORT int openat64(int dirfd, const char* path, int flags, ...) {
  OPEN_TAKING_MODE(dirfd);
}
EXPORT int __open_2(const char* path, int flags) { return OpenAt(AT_FDCWD, path, flags, 0); }
EXPORT int __open64_2(const char* path, int flags) { return OpenAt(AT_FDCWD, path, flags, 0); }
EXPORT int __openat_2(int dirfd, const char* path, int flags) { return OpenAt(dirfd, path, flags, 0); }
EXPORT int __openat64_2(int dirfd, const char* path, int flags) { return OpenAt(dirfd, path, flags, 0); }
EXPORT int creat(const char* path, mode_t mode) {
  return OpenAt(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}
EXPORT int creat64(const char* path, mode_t mode) {
  return OpenAt(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

// mkstemp and its kin create through glibc's internal open: the creation
// is recorded after the fact, from the name they chose.
EXPORT int mkostemps(char* templ, int suffixlen, int flags) {
  pthread_mutex_lock(&lock);
  Setup();
  Place place;
  int watched = FindPlace(AT_FDCWD, templ, &place);
  if (watched) Count();
  int fd = get_mkostemps()(templ, suffixlen, flags);
  unsigned long long ino;
  if (fd >= 0 && watched && FindPlace(AT_FDCWD, templ, &place) && TrackedFd(fd, &ino)) {
    Line("create %llu %llu %s\n", ino, place.pino, place.name);
  }
  pthread_mutex_unlock(&lock);
  return fd;
}
EXPORT int mkstemp(char* templ) { return mkostemps(templ, 0, 0); }
EXPORT int mkstemp64(char* templ) { return mkostemps(templ, 0, 0); }
EXPORT int mkostemp(char* templ, int flags) { return mkostemps(templ, 0, flags); }
EXPORT int mkostemp64(char* templ, int flags) { return mkostemps(templ, 0, flags); }
EXPORT int mkstemps(char* templ, int suffixlen) { return mkostemps(templ, suffixlen, 0); }
EXPORT int mkostemps64(char* templ, int suffixlen, int flags) { return mkostemps(templ, suffixlen, flags); }

EXPORT int mkdirat(int dirfd, const char* path, mode_t mode) {
  pthread_mutex_lock(&lock);
  Setup();
  Place place;
  int watched = FindPlace(dirfd, path, &place);
  if (watched) Count();
  int done = get_mkdirat()(dirfd, path, mode);
  struct stat st;
  if (done == 0 && watched && fstatat(dirfd, path, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    Line("mkdir %llu %llu %s\n", (unsigned long long)st.st_ino, place.pino, place.name);
  }
  pthread_mutex_unlock(&lock);
  return done;
}
EXPORT int mkdir(const char* path, mode_t mode) { return mkdirat(AT_FDCWD, path, mode); }

// --- writing ----------------------------------------------------------------

// One write at the file's position (offset < 0) or at offset.
static ssize_t WriteAt(int fd, const void* data, size_t len, long long offset) {
  pthread_mutex_lock(&lock);
  Setup();
  unsigned long long ino;
  ssize_t n;
  if (!TrackedFd(fd, &ino)) {
    pthread_mutex_unlock(&lock);
    return offset < 0 ? get_write()(fd, data, len) : get_pwrite()(fd, data, len, (off_t)offset);
  }
  Count();
  size_t allowed = Allowed(len);
  long long at = offset;
  if (at < 0) at = (fcntl(fd, F_GETFL) & O_APPEND) ? (long long)lseek(fd, 0, SEEK_END) : Position(fd);
  n = offset < 0 ? get_write()(fd, data, allowed) : get_pwrite()(fd, data, allowed, (off_t)offset);
  if (n > 0) RecordWrite(ino, at, data, (size_t)n);
  AfterWrite(len, n);
  pthread_mutex_unlock(&lock);
  return n;
}

EXPORT ssize_t write(int fd, const void* data, size_t len) { return WriteAt(fd, data, len, -1); }
EXPORT ssize_t pwrite(int fd, const void* data, size_t len, off_t offset) {
  return offset < 0 ? get_pwrite()(fd, data, len, offset) : WriteAt(fd, data, len, (long long)offset);
}
EXPORT ssize_t pwrite64(int fd, const void* data, size_t len, off_t offset) { return pwrite(fd, data, len, offset); }

// Vectored writes are made one piece at a time, so that each is recorded.
static ssize_t WriteVector(int fd, const struct iovec* iov, int count, long long offset) {
  ssize_t total = 0;
  for (int i = 0; i < count; i++) {
    if (iov[i].iov_len == 0) continue;
    ssize_t n = WriteAt(fd, iov[i].iov_base, iov[i].iov_len, offset < 0 ? -1 : offset + total);
    if (n < 0) return total > 0 ? total : n;
    total += n;
    if ((size_t)n < iov[i].iov_len) break;
  }
  return total;
}
EXPORT ssize_t writev(int fd, const struct iovec* iov, int count) {
  unsigned long long ino;
  pthread_mutex_lock(&lock);
  Setup();
  int tracked = TrackedFd(fd, &ino);
  pthread_mutex_unlock(&lock);
  return tracked ? WriteVector(fd, iov, count, -1) : get_writev()(fd, iov, count);
}
EXPORT ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t offset) {
  unsigned long long ino;
  pthread_mutex_lock(&lock);
  Setup();
  int tracked = TrackedFd(fd, &ino);
  pthread_mutex_unlock(&lock);
  return tracked ? WriteVector(fd, iov, count, offset) : get_pwritev()(fd, iov, count, offset);
}
EXPORT ssize_t pwritev64(int fd, const struct iovec* iov, int count, off_t offset) {
  return pwritev(fd, iov, count, offset);
}

// A copy inside the kernel: the bytes it moved are read back from the
// source (which it leaves as it was) and recorded as a write.
static ssize_t CopyInto(int in, off_t* inat, int out, off_t* outat, size_t len, int usesendfile) {
  pthread_mutex_lock(&lock);
  Setup();
  unsigned long long ino;
  ssize_t n;
  if (!TrackedFd(out, &ino)) {
    pthread_mutex_unlock(&lock);
    return usesendfile ? get_sendfile()(out, in, inat, len) : get_copy_file_range()(in, inat, out, outat, len, 0);
  }
  Count();
  size_t allowed = Allowed(len);
  long long from = inat ? (long long)*inat : Position(in);
  long long to = outat ? (long long)*outat : Position(out);
  n = usesendfile ? get_sendfile()(out, in, inat, allowed) : get_copy_file_range()(in, inat, out, outat, allowed, 0);
  if (n > 0 && logfd >= 0) {
    char* copy = (char*)malloc((size_t)n);
    if (copy && pread(in, copy, (size_t)n, (off_t)from) == n) RecordWrite(ino, to, copy, (size_t)n);
    free(copy);
  }
  AfterWrite(len, n);
  pthread_mutex_unlock(&lock);
  return n;
}
EXPORT ssize_t copy_file_range(int in, off_t* inat, int out, off_t* outat, size_t len, unsigned flags) {
  (void)flags;
  return CopyInto(in, inat, out, outat, len, 0);
}
EXPORT ssize_t sendfile(int out, int in, off_t* inat, size_t len) { return CopyInto(in, inat, out, NULL, len, 1); }
EXPORT ssize_t sendfile64(int out, int in, off_t* inat, size_t len) { return CopyInto(in, inat, out, NULL, len, 1); }

EXPORT int ftruncate(int fd, off_t length) {
  pthread_mutex_lock(&lock);
  Setup();
  unsigned long long ino;
  int tracked = TrackedFd(fd, &ino);
  if (tracked) Count();
  int done = get_ftruncate()(fd, length);
  if (done == 0 && tracked) Line("trunc %llu %lld\n", ino, (long long)length);
  pthread_mutex_unlock(&lock);
  return done;
}
EXPORT int ftruncate64(int fd, off_t length) { return ftruncate(fd, length); }

// Room made for a file: only a file that grows changes what it reads.
static int Allocate(int fd, int mode, off_t offset, off_t length, int posix) {
  pthread_mutex_lock(&lock);
  Setup();
  unsigned long long ino;
  struct stat st;
  int tracked = TrackedFd(fd, &ino) && fstat(fd, &st) == 0;
  if (tracked) Count();
  int done = posix ? get_posix_fallocate()(fd, offset, length) : get_fallocate()(fd, mode, offset, length);
  if (done == 0 && tracked && mode == 0 &&
      (long long)offset + length > (long long)st.st_size) {
    Line("trunc %llu %lld\n", ino, (long long)offset + length);
  }
  pthread_mutex_unlock(&lock);
  return done;
}
EXPORT int fallocate(int fd, int mode, off_t offset, off_t length) { return Allocate(fd, mode, offset, length, 0); }
EXPORT int fallocate64(int fd, int mode, off_t offset, off_t length) { return Allocate(fd, mode, offset, length, 0); }
EXPORT int posix_fallocate(int fd, off_t offset, off_t length) { return Allocate(fd, 0, offset, length, 1); }
EXPORT int posix_fallocate64(int fd, off_t offset, off_t length) { return Allocate(fd, 0, offset, length, 1); }

EXPORT int truncate(const char* path, off_t length) {
  int fd = OpenAt(AT_FDCWD, path, O_WRONLY, 0);
  if (fd < 0) return get_truncate()(path, length);
  int done = ftruncate(fd, length);
  get_close()(fd);
  return done;
}
EXPORT int truncate64(const char* path, off_t length) { return truncate(path, length); }

// --- flushing ----------------------------------------------------------------

static int Flush(int fd, int dataonly) {
  pthread_mutex_lock(&lock);
  Setup();
  unsigned long long ino;
  int tracked = TrackedFd(fd, &ino);
  if (tracked) Count();
  int done = dataonly ? get_fdatasync()(fd) : get_fsync()(fd);
  if (done == 0 && tracked) Line("fsync %llu\n", ino);
  pthread_mutex_unlock(&lock);
  return done;
}
EXPORT int fsync(int fd) { return Flush(fd, 0); }
EXPORT int fdatasync(int fd) { return Flush(fd, 1); }

EXPORT void sync(void) {
  pthread_mutex_lock(&lock);
  Setup();
  if (active) Count();
  get_sync()();
  if (active) Line("syncall\n");
  pthread_mutex_unlock(&lock);
}
EXPORT int syncfs(int fd) {
  pthread_mutex_lock(&lock);
  Setup();
  struct stat st;
  int same = active && fstat(fd, &st) == 0 && st.st_dev == rootdev;
  if (same) Count();
  int done = get_syncfs()(fd);
  if (done == 0 && same) Line("syncall\n");
  pthread_mutex_unlock(&lock);
  return done;
}

// --- names ---------------------------------------------------------------------

EXPORT int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned flags) {
  pthread_mutex_lock(&lock);
  Setup();
  Place a, b;
  int watched = FindPlace(fromfd, from, &a) && FindPlace(tofd, to, &b);
  if (watched) Count();
  int done = get_renameat2()(fromfd, from, tofd, to, flags);
  if (done == 0 && watched) {
    Line("%s %llu %s %llu %s\n", (flags & RENAME_EXCHANGE) ? "exchange" : "rename", a.pino, a.name, b.pino, b.name);
  }
  pthread_mutex_unlock(&lock);
  return done;
}
EXPORT int renameat(int fromfd, const char* from, int tofd, const char* to) {
  return renameat2(fromfd, from, tofd, to, 0);
}
EXPORT int rename(const char* from, const char* to) { return renameat2(AT_FDCWD, from, AT_FDCWD, to, 0); }

EXPORT int unlinkat(int dirfd, const char* path, int flags) {
  pthread_mutex_lock(&lock);
  Setup();
  Place place;
  int watched = FindPlace(dirfd, path, &place);
  if (watched) Count();
  int done = get_unlinkat()(dirfd, path, flags);
  if (done == 0 && watched) Line("%s %llu %s\n", (flags & AT_REMOVEDIR) ? "rmdir" : "unlink", place.pino, place.name);
  pthread_mutex_unlock(&lock);
  return done;
}
EXPORT int unlink(const char* path) { return unlinkat(AT_FDCWD, path, 0); }
EXPORT int rmdir(const char* path) { return unlinkat(AT_FDCWD, path, AT_REMOVEDIR); }
EXPORT int remove(const char* path) {
  int done = unlinkat(AT_FDCWD, path, 0);
  if (done != 0 && (errno == EISDIR || errno == EPERM)) done = unlinkat(AT_FDCWD, path, AT_REMOVEDIR);
  return done;
}

EXPORT int linkat(int fromfd, const char* from, int tofd, const char* to, int flags) {
  pthread_mutex_lock(&lock);
  Setup();
  Place b;
  int watched = FindPlace(tofd, to, &b);
  if (watched) Count();
  int done = get_linkat()(fromfd, from, tofd, to, flags);
  struct stat st;
  if (done == 0 && watched && fstatat(tofd, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    Line("link %llu %llu %s\n", (unsigned long long)st.st_ino, b.pino, b.name);
  }
  pthread_mutex_unlock(&lock);
  return done;
}
EXPORT int link(const char* from, const char* to) { return linkat(AT_FDCWD, from, AT_FDCWD, to, 0); }

// --- streams -------------------------------------------------------------------

static ssize_t CookieRead(void* cookie, char* buf, size_t size) { return read((int)(intptr_t)cookie, buf, size); }
static ssize_t CookieWrite(void* cookie, const char* buf, size_t size) {
  ssize_t n = WriteAt((int)(intptr_t)cookie, buf, size, -1);
  // A stream takes 0 for a failure; the error stays in errno.
  return n < 0 ? 0 : n;
}
static int CookieSeek(void* cookie, off64_t* at, int whence) {
  off_t got = lseek((int)(intptr_t)cookie, (off_t)*at, whence);
  if (got < 0) return -1;
  *at = (off64_t)got;
  return 0;
}
static int CookieClose(void* cookie) { return get_close()((int)(intptr_t)cookie); }

// The streams made here and their descriptors, for fileno().
enum { kMaxStreams = 256 };
static struct {
  FILE* stream;
  int fd;
} streams[kMaxStreams];

static int Writable(const char* mode) { return strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+'); }

EXPORT FILE* fdopen(int fd, const char* mode) {
  pthread_mutex_lock(&lock);
  Setup();
  unsigned long long ino;
  FILE* stream = NULL;
  if (Writable(mode) && TrackedFd(fd, &ino)) {
    for (int i = 0; i < kMaxStreams && !stream; i++) {
      if (streams[i].stream) continue;
      cookie_io_functions_t io = {CookieRead, CookieWrite, CookieSeek, CookieClose};
      stream = fopencookie((void*)(intptr_t)fd, mode, io);
      if (stream) {
        streams[i].stream = stream;
        streams[i].fd = fd;
        if (strchr(mode, 'a')) lseek(fd, 0, SEEK_END);
      }
    }
  }
  pthread_mutex_unlock(&lock);
  return stream ? stream : get_fdopen()(fd, mode);
}

static int ModeFlags(const char* mode) {
  int plus = strchr(mode, '+') != NULL;
  int flags = plus ? O_RDWR : O_RDONLY;
  if (mode[0] == 'w') flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
  if (mode[0] == 'a') flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
  if (strchr(mode, 'x')) flags |= O_EXCL;
  if (strchr(mode, 'e')) flags |= O_CLOEXEC;
  return flags;
}

EXPORT FILE* fopen(const char* path, const char* mode) {
  int fd = OpenAt(AT_FDCWD, path, ModeFlags(mode), 0666);
  if (fd < 0) return NULL;
  FILE* stream = fdopen(fd, mode);
  if (!stream) get_close()(fd);
  return stream;
}
EXPORT FILE* fopen64(const char* path, const char* mode) { return fopen(path, mode); }

EXPORT int fileno(FILE* stream) {
  pthread_mutex_lock(&lock);
  int fd = -1;
  for (int i = 0; i < kMaxStreams && fd < 0; i++) {
    if (streams[i].stream == stream && stream) fd = streams[i].fd;
  }
  pthread_mutex_unlock(&lock);
  return fd >= 0 ? fd : get_fileno()(stream);
}
EXPORT int fileno_unlocked(FILE* stream) { return fileno(stream); }

EXPORT int fclose(FILE* stream) {
  static int (*real_fclose)(FILE*);
  if (!real_fclose) real_fclose = (int (*)(FILE*))dlsym(RTLD_NEXT, "fclose");
  pthread_mutex_lock(&lock);
  for (int i = 0; i < kMaxStreams; i++) {
    if (streams[i].stream == stream && stream) streams[i].stream = NULL;
  }
  pthread_mutex_unlock(&lock);
  return real_fclose(stream);
}
