// fileio.cpp: file services over the C runtime of either platform.
#include "app/fileio.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <windows.h>
#include <direct.h>
#include <io.h>
#include <windows.h>
// Without this flag the Windows runtime would translate line endings and change the bytes of a WAD
// or picture.
#define ZARN_O_BINARY _O_BINARY
#define ZARN_PERMS (_S_IREAD | _S_IWRITE)
#else
#include <dirent.h>
#include <unistd.h>
// POSIX has no text mode, so a zero lets both branches of LowOpenFlags or the same name into their
// flags.
#define ZARN_O_BINARY 0
#define ZARN_PERMS (S_IRUSR | S_IWUSR)
#endif

// Negative means no limit. LowWrite, StreamWrite and StreamPutc draw on this one count through
// TakeBudget, whatever file they write to.
static long long g_writebudget = -1;

// Makes later writes fail as on a full disk. After a call with 10, a LowWrite of 6 bytes is
// allowed in full, the next of 6 is allowed 4, and the one after that gives -1. A negative value
// lifts the limit again.
void FileIoFailWritesAfter(long long bytes) { g_writebudget = bytes; }

// Takes count bytes from the budget; gives how many may still be written.
static size_t TakeBudget(size_t count) {
  if (g_writebudget < 0) return count;
  // With 4 left and a count of 6, allowed is 4 and the budget drops to 0. It can't fall below 0
  // here, which would otherwise read as no limit.
  size_t allowed = (long long)count <= g_writebudget ? count : (size_t)g_writebudget;
  g_writebudget -= (long long)allowed;
  if (allowed < count) errno = ENOSPC;
  return allowed;
}

// Native paths: a backslash names a folder separator in every path the
// commands build.
struct NativePath {
  // The terminating NUL is counted, so the longest path held is 1039 bytes.
  char text[1040];
};

// A path that is too long is refused, not cut, because a cut path would name some other file.
// Callers turn the 0 into their own failure value.
static int ToNative(const char* path, NativePath* out) {
  size_t len = strlen(path);
  if (len >= sizeof(out->text)) return 0;
  memcpy(out->text, path, len + 1);
#ifndef _WIN32
  for (size_t i = 0; i < len; i++) {
    if (out->text[i] == '\\') out->text[i] = '/';
  }
#endif
  return 1;
}

// Just the exact mode "rb" takes the non-waiting route on POSIX; any other mode goes straight to
// fopen.
FILE* OpenStream(const char* path, const char* mode) {
  NativePath p;
  if (!ToNative(path, &p)) return NULL;
#ifndef _WIN32
  // A pipe opened for reading alone waits for a writer; opened without
  // waiting, it reads as empty.
  if (strcmp(mode, "rb") == 0) {
    int fd = open(p.text, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return NULL;
    // The non-waiting flag was wanted for the open alone, so it is taken off again before the
    // stream reads through the descriptor.
    int flags = fcntl(fd, F_GETFL);
    FILE* stream = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : NULL;
    // fdopen takes over the descriptor only when it succeeds; after a failure it would leak unless
    // closed here.
    if (!stream) close(fd);
    return stream;
  }
#endif
  return fopen(p.text, mode);
}

// The permissions argument counts only when flags hold O_CREAT. A path too long for ToNative gives
// -1, like a failed open.
static int LowOpenFlags(const char* path, int flags) {
  NativePath p;
  if (!ToNative(path, &p)) return -1;
#ifdef _WIN32
  return _open(p.text, flags | ZARN_O_BINARY, ZARN_PERMS);
#else
  return open(p.text, flags | ZARN_O_BINARY, ZARN_PERMS);
#endif
}

int LowOpenRead(const char* path) { return LowOpenFlags(path, O_RDONLY); }
// The file must already exist, and its contents are kept.
int LowOpenUpdate(const char* path) { return LowOpenFlags(path, O_RDWR); }
// An existing file is emptied, and a link is followed to its target; LowCreateNew is the variant
// that refuses both.
int LowCreate(const char* path) { return LowOpenFlags(path, O_RDWR | O_CREAT | O_TRUNC); }
// O_EXCL also refuses a link, dangling or not, so nothing it points at is touched.
int LowCreateNew(const char* path) { return LowOpenFlags(path, O_RDWR | O_CREAT | O_EXCL); }

// On POSIX a negative mode leaves the permissions to the umask: 0666 under umask 022 gives 0644.
// RegularFileMode gives -1 when it has no mode to report, so its result can be passed on directly.
int LowCreateNewMode(const char* path, int mode) {
  NativePath p;
  if (!ToNative(path, &p)) return -1;
#ifdef _WIN32
  (void)mode;
  return _open(p.text, O_RDWR | O_CREAT | O_EXCL | ZARN_O_BINARY, _S_IREAD | _S_IWRITE);
#else
  int fd = open(p.text, O_RDWR | O_CREAT | O_EXCL, 0666);
  // fchmod is not subject to the umask, so the file gets exactly the bits asked for, which the
  // mode argument of open could not promise.
  if (fd >= 0 && mode >= 0 && fchmod(fd, (mode_t)mode) != 0) {
    // close and unlink may overwrite errno, so the cause is kept and put back. The new file is
    // removed so that a failure leaves nothing behind.
    int err = errno;
    close(fd);
    unlink(p.text);
    errno = err;
    return -1;
  }
  return fd;
#endif
}

// The offset counts from the start of the file. Gives the new position, or -1.
long long LowSeek(int fd, long long offset) {
  if (fd < 0 || offset < 0) return -1;
#ifdef _WIN32
  return _lseeki64(fd, offset, SEEK_SET);
#else
  return (long long)lseek(fd, (off_t)offset, SEEK_SET);
#endif
}

// Asks the file system for the size, so the read and write position stays where it was.
long long LowSize(int fd) {
  if (fd < 0) return -1;
#ifdef _WIN32
  struct _stati64 st;
  if (_fstati64(fd, &st) != 0) return -1;
#else
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
#endif
  return (long long)st.st_size;
}

// May give fewer bytes than asked for, and 0 at the end of the file; a caller that needs the whole
// count must compare.
int LowRead(int fd, void* buf, unsigned count) {
  if (fd < 0) return -1;
#ifdef _WIN32
  return _read(fd, buf, count);
#else
  return (int)read(fd, buf, count);
#endif
}

// The result can be short, from the system or from the budget, so it must be compared with count.
// The budget is charged before the write, so a write that then fails has still used it up.
int LowWrite(int fd, const void* buf, unsigned count) {
  if (fd < 0) return -1;
  size_t allowed = TakeBudget(count);
  // TakeBudget has set errno to ENOSPC by now. A count of 0 is let through, since it is allowed 0
  // bytes without any shortage.
  if (allowed == 0 && count > 0) return -1;
#ifdef _WIN32
  return _write(fd, buf, (unsigned)allowed);
#else
  return (int)write(fd, buf, allowed);
#endif
}

int LowClose(int fd) {
  if (fd < 0) return -1;
#ifdef _WIN32
  return _close(fd);
#else
  return close(fd);
#endif
}

// On success the stream owns the descriptor: fclose closes it, and LowClose must not be called on
// it as well. On failure it remains the caller's to close.
FILE* LowStream(int fd) {
  if (fd < 0) return NULL;
#ifdef _WIN32
  return _fdopen(fd, "w+b");
#else
  return fdopen(fd, "w+b");
#endif
}

// Counts the bytes the stream accepted. They may still sit in its buffer, so a disk error can show
// up only at the flush or close.
size_t StreamWrite(const void* data, size_t size, FILE* stream) {
  size_t allowed = TakeBudget(size);
  size_t written = allowed ? fwrite(data, 1, allowed, stream) : 0;
  return written;
}

int StreamPutc(int c, FILE* stream) {
  if (TakeBudget(1) == 0) return EOF;
  return fputc(c, stream);
}

// Bytes still in the stream's buffer are not part of the file's size yet, so a writer must flush
// first.
long long StreamSize(FILE* stream) {
  if (!stream) return -1;
#ifdef _WIN32
  struct _stati64 st;
  if (_fstati64(_fileno(stream), &st) != 0) return -1;
#else
  struct stat st;
  if (fstat(fileno(stream), &st) != 0) return -1;
#endif
  return (long long)st.st_size;
}

// Both outputs are left alone when the result is 0. The time is in whole seconds.
int StreamStat(FILE* stream, long long* size, long long* modified) {
  if (!stream) return 0;
#ifdef _WIN32
  struct _stati64 st;
  if (_fstati64(_fileno(stream), &st) != 0) return 0;
#else
  struct stat st;
  if (fstat(fileno(stream), &st) != 0) return 0;
#endif
  *size = (long long)st.st_size;
  *modified = (long long)st.st_mtime;
  return 1;
}

// A folder's path may be written with its closing separator ("X\WadRes\");
// the separator is not part of the name, and the Windows runtime finds
// nothing under such a path, so it is dropped. A root ("C:\", "\", "/")
// keeps its own.
static void DropClosingSeparators(NativePath* p) {
  size_t len = strlen(p->text);
  // The length test keeps "\" and "/", and the colon test keeps "C:\". "C:\a\\" loses both closing
  // separators and becomes "C:\a".
  while (len > 1 && (p->text[len - 1] == '\\' || p->text[len - 1] == '/') &&
         p->text[len - 2] != ':') {
    p->text[--len] = '\0';
  }
}

#ifdef _WIN32
typedef struct _stati64 PathStat;
static int StatPath(const char* path, PathStat* st) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  DropClosingSeparators(&p);
  return _stati64(p.text, st) == 0;
}
#define ZARN_IS_DIR(st) (((st).st_mode & _S_IFDIR) != 0)
#define ZARN_IS_REG(st) (((st).st_mode & _S_IFREG) != 0)
#define ZARN_IS_WRITABLE(st) (((st).st_mode & _S_IWRITE) != 0)
#else
typedef struct stat PathStat;
// stat follows links, so a link is judged by its target and a dangling one counts as nothing
// there. Closing separators may stay, as POSIX accepts them after a folder's name.
static int StatPath(const char* path, PathStat* st) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  return stat(p.text, st) == 0;
}
#define ZARN_IS_DIR(st) S_ISDIR((st).st_mode)
#define ZARN_IS_REG(st) S_ISREG((st).st_mode)
#define ZARN_IS_WRITABLE(st) (((st).st_mode & S_IWUSR) != 0)
#endif

int PathExists(const char* path) {
  PathStat st;
  return StatPath(path, &st);
}

// Judges what stands at the path itself, so a dangling link is PATH_LINK here although PathExists
// gives 0 for it. The closing separator has to go first: lstat on "link/" would look through the
// link.
PathKind KindAtPath(const char* path) {
  NativePath p;
  if (!ToNative(path, &p)) return PATH_NOTHING;
  DropClosingSeparators(&p);
#ifdef _WIN32
  DWORD attributes = GetFileAttributesA(p.text);
  if (attributes == INVALID_FILE_ATTRIBUTES) return PATH_NOTHING;
  // Tested before the folder attribute because a junction or a link to a folder carries both.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PATH_LINK;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PATH_FOLDER;
  struct _stati64 st;
  if (_stati64(p.text, &st) == 0 && !(st.st_mode & _S_IFREG)) return PATH_OTHER;
  return PATH_FILE;
#else
  struct stat st;
  if (lstat(p.text, &st) != 0) return PATH_NOTHING;
  if (S_ISLNK(st.st_mode)) return PATH_LINK;
  if (S_ISDIR(st.st_mode)) return PATH_FOLDER;
  if (S_ISREG(st.st_mode)) return PATH_FILE;
  return PATH_OTHER;
#endif
}

// Gives the permission bits with the set-id and sticky bits but without the file type: 0100644
// becomes 0644. A link gives -1, as lstat doesn't follow it.
int RegularFileMode(const char* path) {
#ifdef _WIN32
  (void)path;
  return -1;
#else
  NativePath p;
  struct stat st;
  if (!ToNative(path, &p) || lstat(p.text, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return (int)(st.st_mode & 07777);
#endif
}

int PathLengthLimit(void) {
#ifdef _WIN32
  return MAX_PATH - 1;
#else
  // sizeof doesn't evaluate its operand, so the null pointer is never followed. The result is
  // 1039, the longest path ToNative accepts.
  return (int)sizeof(((NativePath*)0)->text) - 1;
#endif
}

int IsDirectory(const char* path) {
  PathStat st;
  return StatPath(path, &st) && ZARN_IS_DIR(st);
}

int IsRegularFile(const char* path) {
  PathStat st;
  return StatPath(path, &st) && ZARN_IS_REG(st);
}

// Gives 0 for a folder or a missing path. On POSIX it reads the owner's write bit, which is not
// the same as asking whether this process may write.
int IsReadOnlyFile(const char* path) {
  PathStat st;
  return StatPath(path, &st) && !ZARN_IS_DIR(st) && !ZARN_IS_WRITABLE(st);
}

// realpath resolves links and fails for a path that doesn't exist; _fullpath only works out the
// absolute text. out is written only when the whole path fits with its NUL.
int RealFolderPath(const char* path, char* out, size_t size) {
  NativePath p;
  char real[4096];
  if (!ToNative(path, &p)) return 0;
#ifdef _WIN32
  if (!_fullpath(real, p.text, sizeof(real))) return 0;
#else
  if (!realpath(p.text, real)) return 0;
#endif
  size_t len = strlen(real);
  if (len >= size) return 0;
  memcpy(out, real, len + 1);
  return 1;
}

// realfolder must be the RealFolderPath of folder, because it is compared as text with the
// resolved path of the file.
int IsRegularFileInside(const char* folder, const char* realfolder, const char* relative) {
  char joined[1040];
  int n = snprintf(joined, sizeof(joined), "%s/%s", folder, relative);
  NativePath p;
  if (n < 0 || (size_t)n >= sizeof(joined) || !ToNative(joined, &p)) return 0;
  char realfile[4096];
  size_t len = strlen(realfolder);
#ifdef _WIN32
  struct _stati64 st;
  if (_stati64(p.text, &st) != 0 || !(st.st_mode & _S_IFREG)) return 0;
  if (!_fullpath(realfile, p.text, sizeof(realfile))) return 0;
  while (len > 0 && (realfolder[len - 1] == '\\' || realfolder[len - 1] == '/')) len--;
  return _strnicmp(realfolder, realfile, len) == 0 &&
         (realfile[len] == '\\' || realfile[len] == '/');
#else
  // Without a link among the parts of relative the file lies inside as
  // named, and one lstat a part tells so; only a link costs resolving.
  struct stat st;
  // ToNative swaps characters but keeps the length, so relative still begins this far in. For
  // folder "out" and relative "a/b.png" that is 11 - 7 = 4.
  size_t start = strlen(p.text) - strlen(relative);
  int linked = 0;
  for (size_t at = start; !linked; at++) {
    if (p.text[at] != '/' && p.text[at] != '\0') continue;
    char kept = p.text[at];
    // Cuts the path after the current part for one lstat, then restores it. "out/a/b.png" is
    // looked at as "out/a" and then as a whole.
    p.text[at] = '\0';
    int found = lstat(p.text, &st) == 0;
    p.text[at] = kept;
    if (!found) return 0;
    if (S_ISLNK(st.st_mode)) linked = 1;
    if (kept == '\0') break;
  }
  // Without a link the loop ended at the NUL, so st already describes the last part and needs no
  // second look.
  if (!linked) return S_ISREG(st.st_mode);
  if (stat(p.text, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  if (!realpath(p.text, realfile)) return 0;
  if (len == 1) len = 0;  // the root folder holds everything
  // The separator test stops a mere shared beginning from passing: "/a/b" is a prefix of
  // "/a/bc/x", but the character after it is "c".
  return strncmp(realfolder, realfile, len) == 0 && realfile[len] == '/';
#endif
}

// Makes one level only, and gives 0 when something already stands there.
int MakeFolder(const char* path) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  DropClosingSeparators(&p);
#ifdef _WIN32
  return _mkdir(p.text) == 0;
#else
  return mkdir(p.text, 0777) == 0;
#endif
}

int DeletePath(const char* path) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  // A folder in the way stays, so the creation after the delete fails.
#ifdef _WIN32
  return _unlink(p.text) == 0;
#else
  struct stat st;
  // lstat looks at the link itself, so a link to a folder isn't taken for a folder and unlink
  // removes the link, not its target.
  if (lstat(p.text, &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  return unlink(p.text) == 0;
#endif
}

int IsLinkPath(const char* path) {
#ifdef _WIN32
  (void)path;
  return 0;
#else
  NativePath p;
  struct stat st;
  return ToNative(path, &p) && lstat(p.text, &st) == 0 && S_ISLNK(st.st_mode);
#endif
}

#ifdef _WIN32
static int HandleFileId(HANDLE handle, FileId* id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return 0;
  id->volume = info.dwVolumeSerialNumber;
  // Joins the two 32-bit halves: high 1 and low 2 give 0x100000002. The cast must come before the
  // shift, which would otherwise be as wide as the 32-bit half itself.
  id->index = ((unsigned long long)info.nFileIndexHigh << 32) | info.nFileIndexLow;
  return 1;
}
#endif

int StreamFileId(FILE* stream, FileId* id) {
  if (!stream) return 0;
#ifdef _WIN32
  return HandleFileId((HANDLE)_get_osfhandle(_fileno(stream)), id);
#else
  struct stat st;
  if (fstat(fileno(stream), &st) != 0) return 0;
  id->volume = (unsigned long long)st.st_dev;
  id->index = (unsigned long long)st.st_ino;
  return 1;
#endif
}

// Links are followed, so a link and its target give the same identity. On Windows the backup flag
// is what allows a folder to be opened too.
int PathFileId(const char* path, FileId* id) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
#ifdef _WIN32
  // No access asked for: only the file's identity is read.
  HANDLE handle = CreateFileA(p.text, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  int known = HandleFileId(handle, id);
  CloseHandle(handle);
  return known;
#else
  struct stat st;
  if (stat(p.text, &st) != 0) return 0;
  id->volume = (unsigned long long)st.st_dev;
  id->index = (unsigned long long)st.st_ino;
  return 1;
#endif
}

// An index is unique only within its volume, so both must match.
int SameFileId(const FileId* a, const FileId* b) {
  return a->volume == b->volume && a->index == b->index;
}

// Records size, time and identity for a later PathIsMarkedFile. The mark may be used only after a
// 1: on Windows its size and time are already set when the identity fails.
int PathFileMark(const char* path, FileMark* mark) {
  PathStat st;
  if (!StatPath(path, &st)) return 0;
  mark->size = (long long)st.st_size;
  mark->modified = (long long)st.st_mtime;
#ifdef _WIN32
  return PathFileId(path, &mark->id);
#else
  mark->id.volume = (unsigned long long)st.st_dev;
  mark->id.index = (unsigned long long)st.st_ino;
  return 1;
#endif
}

// Gives 0 if the file was replaced, resized or has another time, and also when it can't be looked
// at.
int PathIsMarkedFile(const char* path, const FileMark* mark) {
  PathStat st;
  if (!StatPath(path, &st) || (long long)st.st_size != mark->size ||
      (long long)st.st_mtime != mark->modified) {
    return 0;
  }
#ifdef _WIN32
  FileId id;
  return PathFileId(path, &id) && SameFileId(&id, &mark->id);
#else
  return (unsigned long long)st.st_dev == mark->id.volume &&
         (unsigned long long)st.st_ino == mark->id.index;
#endif
}

int RemoveFolder(const char* path) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
#ifdef _WIN32
  return _rmdir(p.text) == 0;
#else
  return rmdir(p.text) == 0;
#endif
}

// A 1 means the folder was opened and listed nothing else. A 0 can also mean that the path is no
// folder or could not be read.
int FolderIsEmpty(const char* path) {
  NativePath p;
  if (!ToNative(path, &p) || !IsDirectory(path)) return 0;
  int empty = 1;
#ifdef _WIN32
  char pattern[1050];
  snprintf(pattern, sizeof(pattern), "%s\\*", p.text);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) empty = 0;
  } while (empty && FindNextFileA(search, &found));
  FindClose(search);
#else
  DIR* folder = opendir(p.text);
  if (!folder) return 0;
  struct dirent* item;
  while (empty && (item = readdir(folder)) != NULL) {
    // Each folder lists itself and its parent, which don't count. The first other name ends the
    // loop.
    if (strcmp(item->d_name, ".") != 0 && strcmp(item->d_name, "..") != 0) empty = 0;
  }
  closedir(folder);
#endif
  return empty;
}

// An existing file at the target is replaced in one step. Both paths must lie on the same volume,
// since neither call copies the data across.
int MoveFileOnto(const char* from, const char* to) {
  NativePath pf, pt;
  if (!ToNative(from, &pf) || !ToNative(to, &pt)) return 0;
#ifdef _WIN32
  return MoveFileExA(pf.text, pt.text, MOVEFILE_REPLACE_EXISTING) != 0;
#else
  return rename(pf.text, pt.text) == 0;
#endif
}

// Two names of one file, by hard link or symbolic link, are the same. If either can't be looked at
// the answer is 0, so two missing paths don't match.
int SameFile(const char* a, const char* b) {
  FileId ida, idb;
  return PathFileId(a, &ida) && PathFileId(b, &idb) && SameFileId(&ida, &idb);
}

// For messages only: a long path is cut to outsize - 1 bytes, where ToNative would refuse it.
void DisplayPath(const char* path, char* out, int outsize) {
  if (outsize <= 0) return;
  snprintf(out, (size_t)outsize, "%s", path);
#ifndef _WIN32
  for (char* c = out; *c; c++) {
    if (*c == '\\') *c = '/';
  }
#endif
}

const char* FileErrorText(int err) {
  switch (err) {
    case EACCES:
    case EPERM: return "permission denied";
    case ENOENT: return "no such file or folder";
    case EISDIR: return "a folder is in the way";
    case ENOTDIR: return "a part of the path is not a folder";
    case ENOSPC: return "the disk is full";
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
    // This text belongs to the C runtime and a later strerror may overwrite it, so it should be
    // used at once.
    default: return strerror(err);
  }
}

// A folder at the path overrides err, since systems report it under various codes. EEXIST from an
// exclusive create would otherwise read "something is in the way".
const char* CreateErrorText(const char* path, int err) {
  return IsDirectory(path) ? FileErrorText(EISDIR) : FileErrorText(err);
}
