// fileio_windows.cpp: the file services on Windows (see fileio.h), for
// both Windows programs. Paths are given to the system as they come.
//
// Links, as Wine shows a Unix link through the Win32 calls (measured under
// Wine 8.0): a link to a file looks like the file itself (no reparse flag;
// its identity, length and time are the target's); a link to a folder
// carries FILE_ATTRIBUTE_REPARSE_POINT; a dangling link is seen by no call
// but a creation, which fails with ERROR_FILE_EXISTS. GetFinalPathNameByHandle
// gives the path of the file a handle reached, links resolved. DeleteFile of
// a link deletes the file it leads to and keeps the link; a move onto a link
// replaces the link itself. Hence here: files are only ever created new
// (never opened over what stands there); a name is freed by moving a new
// empty file of our own onto it and deleting that; "inside a folder" is
// decided by the final path of the opened file.
#include <windows.h>
#include <shellapi.h>
#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/fileio.h"
#include "platform/fileio_platform.h"

int ToNative(const char* path, NativePath* out) {
  size_t len = strlen(path);
  if (len >= sizeof(out->text)) {
    errno = ENAMETOOLONG;  // so that every caller's failure has its cause
    return 0;
  }
  memcpy(out->text, path, len + 1);
  return 1;
}

// errno for the Win32 error of the last failed call.
static int ErrnoOfLastError(void) {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_INVALID_NAME: return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    default: return EIO;
  }
}

// 1 when a directory listing holds the name although no look at the path
// finds it: a pipe or a device under Wine.
static int ListedOnly(const char* nativepath) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(nativepath, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  return 1;
}

int LookAtPath(const char* path, PathFacts* facts) {
  NativePath p;
  struct _stati64 st;
  if (!ToNative(path, &p)) return 0;
  // The runtime finds nothing under a path with its closing separator.
  DropClosingSeparators(&p);
  if (_stati64(p.text, &st) != 0) return 0;
  facts->folder = (st.st_mode & _S_IFDIR) != 0;
  facts->regular = (st.st_mode & _S_IFREG) != 0;
  facts->writable = (st.st_mode & _S_IWRITE) != 0;
  facts->size = (long long)st.st_size;
  facts->modified = (long long)st.st_mtime;
  return 1;
}

// Refuses at once what is not a regular file: opening a pipe under Wine
// for reading would wait for a writer.
static int RefuseAllButRegular(const char* path) {
  PathFacts facts;
  NativePath p;
  if (LookAtPath(path, &facts)) {
    if (facts.regular) return 1;
    errno = facts.folder ? EISDIR : ENODEV;
    return 0;
  }
  errno = ToNative(path, &p) && ListedOnly(p.text) ? ENODEV : ENOENT;
  return 0;
}

int LowOpenWith(const char* path, LowOpenWay way, int mode) {
  (void)mode;  // no modes here: a new file is made writable
  NativePath p;
  if (!ToNative(path, &p)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  switch (way) {
    case LOW_READ:
      if (!RefuseAllButRegular(path)) return -1;
      return _open(p.text, _O_RDONLY | _O_BINARY);
    case LOW_UPDATE: return _open(p.text, _O_RDWR | _O_BINARY);
    default: return _open(p.text, _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  }
}

FILE* OpenStream(const char* path, const char* mode) {
  NativePath p;
  if (!ToNative(path, &p)) return NULL;
  if (strcmp(mode, "w+b") == 0 || strcmp(mode, "wb") == 0) {
    // Made new, never opened over what stands there: that would write
    // through a link into the file it leads to, a dangling one included.
    int fd = LowOpenWith(path, LOW_CREATE_NEW, -1);
    if (fd < 0 && errno == EEXIST) {
      DeletePath(path);  // also what no look sees: a dangling link
      fd = LowOpenWith(path, LOW_CREATE_NEW, -1);
    }
    if (fd < 0) return NULL;
    FILE* stream = _fdopen(fd, "w+b");
    if (!stream) _close(fd);
    return stream;
  }
  if (mode[0] == 'r' && !RefuseAllButRegular(path)) return NULL;
  return fopen(p.text, mode);
}

long long LowSeek(int fd, long long offset) {
  if (fd < 0 || offset < 0) return -1;
  return _lseeki64(fd, offset, SEEK_SET);
}

long long LowSize(int fd) {
  struct _stati64 st;
  if (fd < 0 || _fstati64(fd, &st) != 0) return -1;
  return (long long)st.st_size;
}

int LowRead(int fd, void* buf, unsigned count) {
  if (fd < 0) return -1;
  return _read(fd, buf, count);
}

// Windows copies between two handles only as whole files: the bytes go
// through the caller's block.
long long StreamMoveInKernel(FILE* from, FILE* to, long long count) {
  (void)from, (void)to, (void)count;
  return 0;
}

// The same for low-level handles.
long long KernelCopyRange(int from, long long offset, int to, long long count) {
  (void)from, (void)offset, (void)to, (void)count;
  return -2;
}

int LowWrite(int fd, const void* buf, unsigned count) {
  if (fd < 0) return -1;
  size_t allowed = TakeWriteBudget(count);
  if (allowed == 0 && count > 0) return -1;
  return _write(fd, buf, (unsigned)allowed);
}

int LowClose(int fd) {
  if (fd < 0) return -1;
  return _close(fd);
}

FILE* LowStream(int fd) {
  if (fd < 0) return NULL;
  return _fdopen(fd, "w+b");
}

// The C runtime takes every character device for a terminal, the NUL
// device too: a terminal here is a console, which has a console mode.
int StreamIsTerminal(FILE* stream) {
  HANDLE handle = (HANDLE)_get_osfhandle(_fileno(stream));
  DWORD mode = 0;
  return _isatty(_fileno(stream)) && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? 1 : 0;
}

void StreamToBinary(FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

int StreamWantsBlocks(FILE* stream) {
  HANDLE handle = (HANDLE)_get_osfhandle(_fileno(stream));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
         !GetConsoleMode(handle, &mode);
}

int StreamStat(FILE* stream, long long* size, long long* modified) {
  struct _stati64 st;
  if (!stream || _fstati64(_fileno(stream), &st) != 0) return 0;
  *size = (long long)st.st_size;
  *modified = (long long)st.st_mtime;
  return 1;
}

// The system's own answer to whether a name is a device (NUL, con.txt,
// COM1.WAD, CONIN$): its full path is then \\.\NAME. What no look at the
// path shows: under Wine nul.wad has no attributes and lists as nothing.
static int NamesDevice(const char* nativepath) {
  char full[MAX_PATH + 16];
  DWORD n = GetFullPathNameA(nativepath, sizeof(full), full, NULL);
  return n > 0 && n < sizeof(full) && strncmp(full, "\\\\.\\", 4) == 0;
}

PathKind KindAtPath(const char* path) {
  NativePath p;
  if (!ToNative(path, &p)) return PATH_NOTHING;
  DropClosingSeparators(&p);
  if (NamesDevice(p.text)) return PATH_OTHER;
  DWORD attributes = GetFileAttributesA(p.text);
  if (attributes == INVALID_FILE_ATTRIBUTES) return ListedOnly(p.text) ? PATH_OTHER : PATH_NOTHING;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PATH_LINK;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PATH_FOLDER;
  PathFacts facts;
  if (LookAtPath(path, &facts) && !facts.regular) return PATH_OTHER;
  return PATH_FILE;
}

int AnythingAtPath(const char* path) {
  if (KindAtPath(path) != PATH_NOTHING) return 1;
  // Only a creation sees a dangling link: made new and gone on close when
  // nothing stands there, refused as existing when a link does.
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  HANDLE probe = CreateFileA(p.text, GENERIC_WRITE | DELETE, 0, NULL, CREATE_NEW,
                             FILE_FLAG_DELETE_ON_CLOSE, NULL);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return 0;
  }
  DWORD err = GetLastError();
  return err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS;
}

int RegularFileMode(const char* path) {
  (void)path;
  return -1;
}

int PathLengthLimit(void) { return MAX_PATH - 1; }

// A call of kernel32 that older systems lack, or 0 there.
static void* KernelFunction(const char* name) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  return kernel ? (void*)GetProcAddress(kernel, name) : 0;
}

// GetFinalPathNameByHandleA, where the system has it (not before Vista).
typedef DWORD(WINAPI* FinalPathCall)(HANDLE, LPSTR, DWORD, DWORD);
static FinalPathCall FinalPathFunction(void) {
  static FinalPathCall call = (FinalPathCall)KernelFunction("GetFinalPathNameByHandleA");
  return call;
}

// A path opened with no access asked for, only to read what the system
// tells of it; flags as for CreateFileA.
static HANDLE OpenToLook(const char* nativepath, DWORD flags) {
  return CreateFileA(nativepath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                     OPEN_EXISTING, flags, NULL);
}

// The path of the file or folder that handle reached, links resolved,
// without the "\\?\" the call puts before it. 1 when had.
static int FinalPathOf(HANDLE handle, char* out, size_t size) {
  FinalPathCall call = FinalPathFunction();
  char got[4096];
  if (!call) return 0;
  DWORD n = call(handle, got, sizeof(got), 0);
  if (n == 0 || n >= sizeof(got)) return 0;
  const char* from = got;
  char unc[4096];
  if (strncmp(got, "\\\\?\\UNC\\", 8) == 0) {
    snprintf(unc, sizeof(unc), "\\\\%s", got + 8);
    from = unc;
  } else if (strncmp(got, "\\\\?\\", 4) == 0) {
    from = got + 4;
  }
  size_t len = strlen(from);
  if (len >= size) return 0;
  memcpy(out, from, len + 1);
  return 1;
}

// The resolved path of what path names: by the opened handle where the
// system can tell, else by the text of the path alone (a system without
// GetFinalPathNameByHandle has no links to files). folder: open a folder.
static int ResolvedPath(const NativePath* p, int folder, char* out, size_t size) {
  if (FinalPathFunction()) {
    HANDLE handle = OpenToLook(p->text, folder ? FILE_FLAG_BACKUP_SEMANTICS : 0);
    if (handle == INVALID_HANDLE_VALUE) return 0;
    int got = FinalPathOf(handle, out, size);
    CloseHandle(handle);
    return got;
  }
  char real[4096];
  if (!_fullpath(real, p->text, sizeof(real))) return 0;
  size_t len = strlen(real);
  if (len >= size) return 0;
  memcpy(out, real, len + 1);
  return 1;
}

int RealFolderPath(const char* path, char* out, size_t size) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  DropClosingSeparators(&p);
  return ResolvedPath(&p, 1, out, size);
}

int IsRegularFileInside(const char* folder, const char* realfolder, const char* relative) {
  char joined[1040];
  int n = snprintf(joined, sizeof(joined), "%s\\%s", folder, relative);
  NativePath p;
  PathFacts facts;
  if (n < 0 || (size_t)n >= sizeof(joined) || !ToNative(joined, &p)) return 0;
  if (!LookAtPath(joined, &facts) || !facts.regular) return 0;
  char realfile[4096];
  if (!ResolvedPath(&p, 0, realfile, sizeof(realfile))) return 0;
  size_t len = strlen(realfolder);
  while (len > 0 && (realfolder[len - 1] == '\\' || realfolder[len - 1] == '/')) len--;
  return _strnicmp(realfolder, realfile, len) == 0 && (realfile[len] == '\\' || realfile[len] == '/');
}

int MakeFolder(const char* path) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  DropClosingSeparators(&p);
  return _mkdir(p.text) == 0;
}

// The folder part of a native path, "." when it has none.
static void FolderOf(const char* path, char* out, size_t size) {
  size_t len = strlen(path);
  while (len > 0 && path[len - 1] != '\\' && path[len - 1] != '/') len--;
  if (len == 0) {
    snprintf(out, size, ".");
  } else {
    snprintf(out, size, "%.*s", (int)len, path);
  }
}

int DeletePath(const char* path) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  DWORD attributes = GetFileAttributesA(p.text);
  // A folder in the way stays, so the creation after the delete fails.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  // DeleteFile would delete what a link leads to: the name is first given
  // to a new empty file of our own, moved onto it, and that file deleted.
  char folder[1040];
  char own[MAX_PATH];
  FolderOf(p.text, folder, sizeof(folder));
  if (!GetTempFileNameA(folder, "zrn", 0, own)) {
    errno = ErrnoOfLastError();
    return 0;
  }
  if (!MoveFileExA(own, p.text, MOVEFILE_REPLACE_EXISTING)) {
    int err = ErrnoOfLastError();
    DeleteFileA(own);
    errno = err;
    return 0;
  }
  if (!DeleteFileA(p.text)) {
    errno = ErrnoOfLastError();
    return 0;
  }
  // Nothing seen there may still have been a dangling link, now gone.
  return attributes != INVALID_FILE_ATTRIBUTES;
}

// A link to a file is not seen here (see the top of this file); files are
// created new, so nothing is written through one all the same.
int IsLinkPath(const char* path) {
  (void)path;
  return 0;
}

static void InformationFileId(const BY_HANDLE_FILE_INFORMATION& info, FileId* id) {
  id->volume = info.dwVolumeSerialNumber;
  id->index = ((unsigned long long)info.nFileIndexHigh << 32) | info.nFileIndexLow;
}

static int HandleFileId(HANDLE handle, FileId* id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return 0;
  InformationFileId(info, id);
  return 1;
}

int StreamFileId(FILE* stream, FileId* id) {
  if (!stream) return 0;
  return HandleFileId((HANDLE)_get_osfhandle(_fileno(stream)), id);
}

int PathFileId(const char* path, FileId* id) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  // No access asked for: only the file's identity is read.
  HANDLE handle = OpenToLook(p.text, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  int known = HandleFileId(handle, id);
  CloseHandle(handle);
  return known;
}

// The identity is slow to ask for (a volume lookup each time under Wine):
// length and time first, the identity only when they agree.
int PathFileMark(const char* path, FileMark* mark) {
  PathFacts facts;
  if (!LookAtPath(path, &facts)) return 0;
  mark->size = facts.size;
  mark->modified = facts.modified;
  mark->modifiedns = 0;
  return PathFileId(path, &mark->id);
}

int HandleFileMark(int fd, FileMark* mark) {
  struct _stati64 st;
  if (fd < 0 || _fstati64(fd, &st) != 0) return 0;
  mark->size = (long long)st.st_size;
  mark->modified = (long long)st.st_mtime;
  mark->modifiedns = 0;
  return HandleFileId((HANDLE)_get_osfhandle(fd), &mark->id);
}

// A FILETIME (100 ns since 1601) as nanoseconds since 1970.
static long long FileTimeNanoseconds(unsigned long long ticks) {
  return ((long long)ticks - 116444736000000000LL) * 100;
}

int PathFileStamp(const char* path, FileStamp* stamp) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  HANDLE handle = OpenToLook(p.text, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info;
  int known = GetFileInformationByHandle(handle, &info) != 0;
  if (known) {
    InformationFileId(info, &stamp->id);
    stamp->size = (long long)(((unsigned long long)info.nFileSizeHigh << 32) | info.nFileSizeLow);
    stamp->modified = FileTimeNanoseconds(((unsigned long long)info.ftLastWriteTime.dwHighDateTime << 32) |
                                          info.ftLastWriteTime.dwLowDateTime);
    // The creation time: a copy is a new file, made when it was copied.
    stamp->changed = FileTimeNanoseconds(((unsigned long long)info.ftCreationTime.dwHighDateTime << 32) |
                                         info.ftCreationTime.dwLowDateTime);
  }
  CloseHandle(handle);
  return known;
}

int RemoveFolder(const char* path) {
  NativePath p;
  return ToNative(path, &p) && _rmdir(p.text) == 0;
}

int NativeFolderIsEmpty(const char* nativepath) {
  char pattern[1050];
  snprintf(pattern, sizeof(pattern), "%s\\*", nativepath);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) {
    errno = ErrnoOfLastError();
    return 0;
  }
  int empty = 1;
  do {
    if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) empty = 0;
  } while (empty && FindNextFileA(search, &found));
  FindClose(search);
  if (!empty) errno = ENOTEMPTY;
  return empty;
}

int MoveFileOnto(const char* from, const char* to) {
  NativePath pf, pt;
  if (!ToNative(from, &pf) || !ToNative(to, &pt)) return 0;
  if (MoveFileExA(pf.text, pt.text, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 1;
  errno = ErrnoOfLastError();
  return 0;
}

void DisplayPath(const char* path, char* out, int outsize) {
  if (outsize <= 0) return;
  snprintf(out, (size_t)outsize, "%s", path);
}

int PathLinkCount(const char* path) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  HANDLE handle = OpenToLook(p.text, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info;
  int count = GetFileInformationByHandle(handle, &info) ? (int)info.nNumberOfLinks : 0;
  CloseHandle(handle);
  return count;
}

int LinkLeadsToOpenFile(const char* path) {
  (void)path;
  return 0;
}

// SetFileInformationByHandle, where the system has it (not before Vista).
typedef BOOL(WINAPI* SetInfoCall)(HANDLE, int, LPVOID, DWORD);
static SetInfoCall SetInfoFunction(void) {
  static SetInfoCall call = (SetInfoCall)KernelFunction("SetFileInformationByHandle");
  return call;
}
enum { kFileRenameInfo = 3, kFileDispositionInfo = 4 };

// A created file held: delete access, shared for reading alone, so that no
// other run or program can write, replace or delete it while it is open.
static HANDLE CreateHeldHandle(const char* path) {
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, NULL, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL, NULL);
}

// What stands at path, which a held file was to take: 1 when the name may
// be tried again, 0 with errno when not (EBUSY: another run holds it). A
// file that nobody holds opens unshared with delete access; it is then
// freed by DeletePath, which cannot replace a file that a run holds, so
// that nothing held is ever removed.
static int ClearLeftoverWin(const char* path, int* leftover) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    errno = EISDIR;
    return 0;
  }
  HANDLE old = CreateFileA(path, DELETE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (old == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    if (err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION) {
      errno = EBUSY;
      return 0;
    }
    // Not found although the create saw it: a dangling link under Wine.
    if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) {
      errno = ErrnoOfLastError();
      return 0;
    }
  } else {
    CloseHandle(old);
  }
  if (DeletePath(path)) *leftover = 1;
  return 1;
}

int CreateHeldFile(const char* path, int mode, int* leftover) {
  (void)mode;  // no modes here: a new file is made writable
  NativePath p;
  *leftover = 0;
  if (!ToNative(path, &p)) return -1;
  for (int tries = 0; tries < 8; tries++) {
    HANDLE held = CreateHeldHandle(p.text);
    if (held != INVALID_HANDLE_VALUE) {
      int fd = _open_osfhandle((intptr_t)held, _O_RDWR | _O_BINARY);
      if (fd < 0) {
        CloseHandle(held);
        DeleteFileA(p.text);
        errno = EMFILE;
      }
      return fd;
    }
    DWORD err = GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) {
      errno = ErrnoOfLastError();
      return -1;
    }
    if (NamesDevice(p.text)) {
      errno = EEXIST;
      return -1;
    }
    if (!ClearLeftoverWin(p.text, leftover)) return -1;
  }
  errno = EBUSY;
  return -1;
}

int HeldFileRemovable(void) { return 0; }

int FlushHandle(int fd) {
  HANDLE handle = fd < 0 ? INVALID_HANDLE_VALUE : (HANDLE)_get_osfhandle(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return 0;
  }
  if (FlushFileBuffers(handle)) return 1;
  errno = ErrnoOfLastError();
  return 0;
}

// Renames the file under handle onto to, a file there replaced, through
// the handle itself: the name the system takes is the full one, "\??\C:\...".
static int RenameThroughHandle(HANDLE handle, const char* to) {
  SetInfoCall call = SetInfoFunction();
  char full[MAX_PATH + 16];
  DWORD n = GetFullPathNameA(to, sizeof(full), full, NULL);
  if (!call || n == 0 || n >= sizeof(full)) return -1;
  WCHAR wide[MAX_PATH + 32] = L"\\??\\";
  int got = MultiByteToWideChar(CP_ACP, 0, full, -1, wide + 4, MAX_PATH + 16);
  if (got <= 0) return -1;
  size_t bytes = (size_t)(4 + got - 1) * sizeof(WCHAR);
  // FILE_RENAME_INFO: a BOOLEAN (padded), the root folder, the name's
  // length in bytes and the name.
  struct {
    BOOLEAN replace;
    HANDLE root;
    DWORD length;
    WCHAR name[MAX_PATH + 32];
  } info;
  memset(&info, 0, sizeof(info));
  info.replace = TRUE;
  info.root = NULL;
  info.length = (DWORD)bytes;
  memcpy(info.name, wide, bytes + sizeof(WCHAR));
  return call(handle, kFileRenameInfo, &info, (DWORD)sizeof(info)) ? 1 : 0;
}

int RenameHeldFile(int fd, const char* from, const char* to) {
  (void)from;
  NativePath pt;
  if (!ToNative(to, &pt)) return 0;
  HANDLE handle = fd >= 0 ? (HANDLE)_get_osfhandle(fd) : INVALID_HANDLE_VALUE;
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return 0;
  }
  int moved = RenameThroughHandle(handle, pt.text);
  if (moved == 0) errno = ErrnoOfLastError();
  // The move is written through with the file's own flush.
  if (moved == 1) FlushFileBuffers(handle);
  return moved;
}

int HoldForReplace(const char* path, long long* hold) {
  NativePath p;
  *hold = 0;
  if (!ToNative(path, &p)) return 0;
  HANDLE handle = CreateFileA(p.text, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (handle != INVALID_HANDLE_VALUE) {
    *hold = (long long)(intptr_t)handle;
    return 1;
  }
  DWORD err = GetLastError();
  if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return 1;  // nothing to hold
  errno = ErrnoOfLastError();
  return 0;
}

void ReleaseHold(long long* hold) {
  if (*hold) CloseHandle((HANDLE)(intptr_t)*hold);
  *hold = 0;
}

// Removes what the folder holds and then the folder; a link to a folder
// (a reparse point) is removed itself, never entered.
// Calls visit with the path of each item in folder (not "." and ".."),
// going on past a failure: 1 when every path fitted and every call gave 1,
// 0 when not, -1 when the folder cannot be listed.
typedef int (*FolderVisit)(const char* item, const WIN32_FIND_DATAA* found);
static int VisitFolderWin(const char* folder, FolderVisit visit) {
  char pattern[1100];
  snprintf(pattern, sizeof(pattern), "%s\\*", folder);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return -1;
  int ok = 1;
  do {
    if (strcmp(found.cFileName, ".") == 0 || strcmp(found.cFileName, "..") == 0) continue;
    char item[1100];
    int n = snprintf(item, sizeof(item), "%s\\%s", folder, found.cFileName);
    if (n < 0 || (size_t)n >= sizeof(item) || !visit(item, &found)) ok = 0;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return ok;
}

static int RemoveTreeWin(const char* folder);

// A folder is removed with what is in it, a link to a folder as itself.
static int RemoveItemWin(const char* item, const WIN32_FIND_DATAA* found) {
  if (found->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    if (!(found->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return RemoveTreeWin(item);
    return RemoveDirectoryA(item) != 0;
  }
  return DeletePath(item);
}

static int RemoveTreeWin(const char* folder) {
  int ok = VisitFolderWin(folder, RemoveItemWin) != 0;
  return RemoveDirectoryA(folder) && ok;
}

int RemoveTree(const char* path) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  DropClosingSeparators(&p);
  return RemoveTreeWin(p.text);
}

static int FlushTreeWin(const char* folder);

// A folder's files are flushed, a link to a folder and the lock left alone.
static int FlushItemWin(const char* item, const WIN32_FIND_DATAA* found) {
  if (found->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    return (found->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || FlushTreeWin(item);
  }
  if (strcmp(found->cFileName, HELD_FOLDER_LOCK) == 0) return 1;
  HANDLE file = CreateFileA(item, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  int ok = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return ok;
}

static int FlushTreeWin(const char* folder) { return VisitFolderWin(folder, FlushItemWin) == 1; }

int FlushTree(const char* path) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  DropClosingSeparators(&p);
  return FlushTreeWin(p.text);
}

// The lock file inside folder: made new and unshared, or an existing one
// opened unshared (a live run's refuses: EBUSY).
static int HoldFolderLockWin(const char* folder, int create) {
  char lock[1100];
  int n = snprintf(lock, sizeof(lock), "%s\\%s", folder, HELD_FOLDER_LOCK);
  if (n < 0 || (size_t)n >= sizeof(lock)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  HANDLE handle = CreateFileA(lock, GENERIC_READ | GENERIC_WRITE | DELETE, 0, NULL,
                              create ? CREATE_NEW : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    errno = err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION ? EBUSY : ErrnoOfLastError();
    return -1;
  }
  int fd = _open_osfhandle((intptr_t)handle, _O_RDWR | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

int MakeHeldFolder(const char* path, int* leftover) {
  NativePath p;
  *leftover = 0;
  if (!ToNative(path, &p)) return -1;
  DropClosingSeparators(&p);
  for (int tries = 0; tries < 8; tries++) {
    if (_mkdir(p.text) == 0) {
      int fd = HoldFolderLockWin(p.text, 1);
      if (fd < 0) {
        int err = errno;
        _rmdir(p.text);
        errno = err;
      }
      return fd;
    }
    if (errno != EEXIST) return -1;
    DWORD attributes = GetFileAttributesA(p.text);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      errno = EEXIST;
      return -1;
    }
    if (_rmdir(p.text) == 0) continue;  // empty: nobody's
    int fd = HoldFolderLockWin(p.text, 0);
    if (fd < 0) {
      if (errno != EBUSY) errno = EEXIST;
      return -1;
    }
    _close(fd);
    // A leftover nobody holds; while it is removed, its lock goes last but
    // one, and a run that meets it without one refuses, never removes.
    if (!RemoveTreeWin(p.text)) {
      errno = EEXIST;
      return -1;
    }
    *leftover = 1;
  }
  errno = EBUSY;
  return -1;
}

// The held lock file is marked for deletion through its own handle before
// that is closed, so that it is gone the moment it is let go: no other run
// can open it in between (a file marked so opens for nobody), take the
// folder for a leftover and remove it while it is being moved. 1 when
// marked; 0 where the system cannot (before Vista), and the caller deletes
// the lock by its name once closed.
static int MarkLockForDeletion(int lockfd) {
  SetInfoCall call = SetInfoFunction();
  HANDLE handle = lockfd >= 0 ? (HANDLE)_get_osfhandle(lockfd) : INVALID_HANDLE_VALUE;
  if (!call || handle == INVALID_HANDLE_VALUE) return 0;
  BOOLEAN disposition = TRUE;  // FILE_DISPOSITION_INFO's one member
  return call(handle, kFileDispositionInfo, &disposition, (DWORD)sizeof(disposition)) ? 1 : 0;
}

int MoveHeldFolder(int* lockfd, const char* from, const char* to) {
  NativePath pf, pt;
  char lock[1100];
  int moved = 0;
  // A folder holding an open file cannot be moved: the lock goes first,
  // deleted as it is closed.
  int marked = MarkLockForDeletion(*lockfd);
  if (*lockfd >= 0) _close(*lockfd);
  *lockfd = -1;
  if (ToNative(from, &pf) && ToNative(to, &pt)) {
    DropClosingSeparators(&pf);
    DropClosingSeparators(&pt);
    snprintf(lock, sizeof(lock), "%s\\%s", pf.text, HELD_FOLDER_LOCK);
    FileIoPause("unlocked", pf.text);
    if (!marked) DeleteFileA(lock);
    DWORD attributes = GetFileAttributesA(pt.text);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) _rmdir(pt.text);
    moved = MoveFileExA(pf.text, pt.text, MOVEFILE_WRITE_THROUGH) != 0;
    if (!moved) errno = ErrnoOfLastError();
  }
  return moved;
}

int FlushFolderOf(const char* path) {
  (void)path;
  return 1;
}

int MoveFolder(const char* from, const char* to) {
  NativePath pf, pt;
  if (!ToNative(from, &pf) || !ToNative(to, &pt)) return 0;
  DropClosingSeparators(&pf);
  DropClosingSeparators(&pt);
  // Without MOVEFILE_REPLACE_EXISTING anything at to refuses.
  if (MoveFileExA(pf.text, pt.text, MOVEFILE_WRITE_THROUGH) != 0) return 1;
  errno = ErrnoOfLastError();
  return 0;
}

void ReportSizeLimitAsError(void) {}

int FileSizeLimitSet(void) { return 0; }

int UsersWriteBackslashPaths(void) { return 1; }

void GetConsoleFacts(ConsoleFacts* facts) {
  memset(facts, 0, sizeof(*facts));
  DWORD mode = 0;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  facts->inputisconsole = input != INVALID_HANDLE_VALUE && input != 0 && GetConsoleMode(input, &mode);
  DWORD ids[4];
  facts->processes = (int)GetConsoleProcessList(ids, 4);
  // Wine's ntdll exports its version; Windows' does not.
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  facts->underwine = ntdll && GetProcAddress(ntdll, "wine_get_version") != 0;
  HWND window = GetConsoleWindow();
  facts->windowshown = window && IsWindowVisible(window);
}

// ShellExecuteExA, looked up when it is needed: shell32 is loaded only by
// the program that opens a file, so the GUI, which shares this file and
// never does, imports nothing more.
typedef BOOL(WINAPI* ShellExecuteExAFunction)(SHELLEXECUTEINFOA*);

int OpenWithAssociatedProgram(const char* path) {
  HMODULE shell = LoadLibraryA("shell32.dll");
  ShellExecuteExAFunction execute =
      shell ? (ShellExecuteExAFunction)(void*)GetProcAddress(shell, "ShellExecuteExA") : 0;
  if (!execute) {
    errno = ENOSYS;
    return 0;
  }
  SHELLEXECUTEINFOA info;
  memset(&info, 0, sizeof(info));
  info.cbSize = sizeof(info);
  // No asynchronous start: the program may end right after this call.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = "open";
  info.lpFile = path;
  info.nShow = SW_SHOWNORMAL;
  BOOL started = execute(&info);
  if (!started) {
    INT_PTR why = (INT_PTR)info.hInstApp;
    errno = why == SE_ERR_NOASSOC || GetLastError() == ERROR_NO_ASSOCIATION ? ENOEXEC
            : why == SE_ERR_ACCESSDENIED                                   ? EACCES
                                                                           : 0;
  }
  return started ? 1 : 0;
}
