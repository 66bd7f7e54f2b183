// fileio_platform.h: what the portable part of the file services
// (fileio.cpp) and the file of each operating system (fileio_posix.cpp,
// fileio_windows.cpp) share. Only those three files include it.
#ifndef ZARN_PLATFORM_FILEIO_PLATFORM_H
#define ZARN_PLATFORM_FILEIO_PLATFORM_H

#include <stddef.h>

// A path as the operating system takes it: natively every backslash made a
// slash, on Windows as given.
struct NativePath {
  char text[1040];
};
// 0 when the path does not fit (errno ENAMETOOLONG).
int ToNative(const char* path, NativePath* out);

// FolderIsEmpty once the folder is known to be one: 1, or 0 with errno
// (ENOTEMPTY when something is in it).
int NativeFolderIsEmpty(const char* nativepath);

// A folder's path may be written with its closing separator ("X\WadRes\");
// the separator is not part of the name. A root ("C:\", "\", "/") keeps its own.
void DropClosingSeparators(NativePath* p);

// Takes count bytes from the write-failure hook's budget; gives how many
// may still be written (errno ENOSPC when fewer than count).
size_t TakeWriteBudget(size_t count);
// 1 when the write-failure hook counts the bytes written.
int WriteBudgetSet(void);

// Copies up to count bytes from offset of from to the position of to
// inside the kernel: the bytes copied, -1 with errno set, or -2 when the
// platform or the file system cannot (LowCopyRange then copies through a
// block).
long long KernelCopyRange(int from, long long offset, int to, long long count);

// The ways a low-level handle is opened (fileio.h's LowOpen* and LowCreate*).
// LOW_CREATE_NEW makes a file for the user alone (0600);
// LOW_CREATE_NEW_MODE one with exactly mode, or with the usual mode of a new
// file (0666 less the umask) when mode is -1.
typedef enum LowOpenWay {
  LOW_READ,
  LOW_UPDATE,
  LOW_CREATE_NEW,
  LOW_CREATE_NEW_MODE
} LowOpenWay;
int LowOpenWith(const char* path, LowOpenWay way, int mode);

// What one look at a path (its links followed) tells.
typedef struct PathFacts {
  int folder;
  int regular;    // a regular file: no folder, device or pipe
  int writable;   // its permissions let it be written
  long long size;
  long long modified;  // seconds since 1970
} PathFacts;
// 1 with facts, or 0 when nothing is found under path.
int LookAtPath(const char* path, PathFacts* facts);

#endif
