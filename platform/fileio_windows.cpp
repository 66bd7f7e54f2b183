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

long long StreamSize(FILE* stream) {
  struct _stati64 st;
  if (!stream || _fstati64(_fileno(stream), &st) != 0) return -1;
  return (long long)st.st_size;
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

// GetFinalPathNameByHandleA, where the system has it (not before Vista).
typedef DWORD(WINAPI* FinalPathCall)(HANDLE, LPSTR, DWORD, DWORD);
static FinalPathCall FinalPathFunction(void) {
  static FinalPathCall call = 0;
  static int looked = 0;
  if (!looked) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    call = kernel ? (FinalPathCall)(void*)GetProcAddress(kernel, "GetFinalPathNameByHandleA") : 0;
    looked = 1;
  }
  return call;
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
    HANDLE handle = CreateFileA(p->text, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                NULL, OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, NULL);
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

static int HandleFileId(HANDLE handle, FileId* id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return 0;
  id->volume = info.dwVolumeSerialNumber;
  id->index = ((unsigned long long)info.nFileIndexHigh << 32) | info.nFileIndexLow;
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
  HANDLE handle = CreateFileA(p.text, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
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
  return PathFileId(path, &mark->id);
}

int PathIsMarkedFile(const char* path, const FileMark* mark) {
  PathFacts facts;
  if (!LookAtPath(path, &facts) || facts.size != mark->size || facts.modified != mark->modified) {
    return 0;
  }
  FileId id;
  return PathFileId(path, &id) && SameFileId(&id, &mark->id);
}

int RemoveFolder(const char* path) {
  NativePath p;
  return ToNative(path, &p) && _rmdir(p.text) == 0;
}

int FolderIsEmpty(const char* path) {
  NativePath p;
  if (!ToNative(path, &p)) return 0;
  if (!IsDirectory(path)) {
    errno = ENOTDIR;
    return 0;
  }
  char pattern[1050];
  snprintf(pattern, sizeof(pattern), "%s\\*", p.text);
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
  if (MoveFileExA(pf.text, pt.text, MOVEFILE_REPLACE_EXISTING)) return 1;
  errno = ErrnoOfLastError();
  return 0;
}

void DisplayPath(const char* path, char* out, int outsize) {
  if (outsize <= 0) return;
  snprintf(out, (size_t)outsize, "%s", path);
}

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
