// fileio.h: the file services of the commands, the same on both platforms.
// Paths are written the Windows way (backslash separators); the native build
// maps each backslash to a slash before it touches the file system, so both
// builds name the same files. Every write goes through StreamWrite or
// LowWrite so that tests can make writes fail (FileIoFailWritesAfter).
// fileio.cpp holds what is the same everywhere, fileio_posix.cpp and
// fileio_windows.cpp what each operating system does.
//
// Links: natively a link is seen as one. On Windows (and under Wine, where a
// Unix link to a file looks like the file it leads to and a dangling one
// like nothing) a link to a file is not seen by a look at its path, so the
// services never write through what they cannot see: a file is made new or
// not at all, and a name is freed without deleting through it (DeletePath).
// Every output goes through platform/output_file.h, which builds on these.
#ifndef ZARN_PLATFORM_FILEIO_H
#define ZARN_PLATFORM_FILEIO_H

#include <stdio.h>

// Buffered stream in binary mode; mode is one of "rb", "r+b", "w+b", "ab".
// "w+b" (and "wb") never writes through a link: a link at path is removed
// itself and the file made new. Natively a regular file there is emptied;
// on Windows, where a link to a file is not seen, what stands there is
// always replaced by a new file. A folder stays and the open fails. "rb"
// never waits on a pipe; "r+b" refuses at once what is not a regular file
// (errno ENODEV, EISDIR for a folder).
FILE* OpenStream(const char* path, const char* mode);

// Low-level handles, binary, no newline translation.
// LowOpenRead opens without waiting and refuses at once what is not a
// regular file: errno ENODEV for a pipe or a device, EISDIR for a folder.
int LowOpenRead(const char* path);                  // -1 on failure
int LowOpenUpdate(const char* path);                // must exist; -1 on failure
// Creates a new file (-1 when anything is there, a link included) with
// exactly mode, or with the usual mode of a new file (0666 less the umask)
// when mode is -1. Windows has no modes: the file is made writable.
int LowCreateNewMode(const char* path, int mode);
long long LowSeek(int fd, long long offset);        // absolute; -1 on failure
long long LowSize(int fd);                          // -1 on failure
int LowRead(int fd, void* buf, unsigned count);     // bytes read, -1 on error
int LowWrite(int fd, const void* buf, unsigned count);  // bytes written, -1
int LowClose(int fd);
// A buffered binary stream for reading and writing over the open handle fd,
// which it then owns (fclose closes both); 0 on failure (fd stays open).
FILE* LowStream(int fd);

// Copies up to count bytes from offset of handle from (its own position
// untouched) to the position of handle to, inside the kernel where the
// platform can, so that no byte passes through the program; through the
// write-failure hook like LowWrite. Gives the bytes copied (0: from ends at
// offset), or -1 with errno set.
long long LowCopyRange(int from, long long offset, int to, long long count);

// Moves up to count bytes from the position of stream from to the position
// of stream to inside the kernel, where the platform and the two files
// allow it, so that no byte passes through the program; both streams then
// stand after what was moved. Gives the bytes moved: 0 when it is left to
// the caller's own copy (Windows, a file system that cannot, the
// write-failure hook set), fewer than count when the kernel stopped early
// (the end of from, or an error the caller's copy of the rest meets again).
long long StreamMoveInKernel(FILE* from, FILE* to, long long count);

size_t StreamWrite(const void* data, size_t size, FILE* stream);
int StreamPutc(int c, FILE* stream);
// Length on disk and time of the last change (seconds since 1970) of the
// file under an open stream: 1, or 0 when they cannot be had.
int StreamStat(FILE* stream, long long* size, long long* modified);
// Length on disk of the file under an open stream (bytes still in its
// buffer not counted), whatever its position; -1 on
// failure. 64-bit on both platforms.
long long StreamSize(FILE* stream);
// 1 when the stream is a terminal (on Windows a console, not the NUL
// device), else 0.
int StreamIsTerminal(FILE* stream);
// 1 when the stream is a character device that is no terminal and that the
// C runtime would still write a call at a time: on Windows it takes every
// character device (the NUL device too) for a terminal. Natively the C
// library already buffers what is not a terminal: always 0.
int StreamWantsBlocks(FILE* stream);
// Bytes written to the stream go out as they are: on Windows a text stream
// would write each LF as CR LF; natively every stream is so already.
void StreamToBinary(FILE* stream);

int PathExists(const char* path);   // anything at all under the path
// What stands at path itself, a link not followed.
typedef enum PathKind {
  PATH_NOTHING,
  PATH_FILE,     // a regular file
  PATH_FOLDER,
  PATH_LINK,     // a link, whether or not it leads anywhere
  PATH_OTHER     // a device or a pipe
} PathKind;
// On Windows a link to a file shows as PATH_FILE and a dangling link as
// PATH_NOTHING (a pipe or a device there as PATH_OTHER).
PathKind KindAtPath(const char* path);
// 1 when anything at all stands at path, a dangling link included. On
// Windows, where only a creation sees a dangling link, a file made with
// delete-on-close tells when a look finds nothing.
int AnythingAtPath(const char* path);
// The permission bits of the regular file at path (a link not followed),
// or -1 when none stands there or the platform has no modes.
int RegularFileMode(const char* path);
// The longest path text, in bytes, the file services take on this platform.
int PathLengthLimit(void);
int IsDirectory(const char* path);
// 1 when path, its links followed, is a regular file (no folder, device or pipe).
int IsRegularFile(const char* path);
// 1 when path is an existing file that its permissions keep from being written.
int IsReadOnlyFile(const char* path);
// 1 when path is an existing folder that its permissions keep from being written.
int IsReadOnlyFolder(const char* path);
// The absolute path of an existing folder or file with its links
// resolved, into out (size bytes). 1 when done.
int RealFolderPath(const char* path, char* out, size_t size);
// 1 when folder/relative (relative: names joined by '/', none of them . or
// ..), its links followed, is a regular file inside the folder, whose
// RealFolderPath is realfolder. Decided by the file reached, not by the
// text of its path: natively by resolving links, on Windows by the final
// path of the opened file (GetFinalPathNameByHandle; a Windows older than
// Vista, which lacks it and has no links to files, compares the full path).
int IsRegularFileInside(const char* folder, const char* realfolder, const char* relative);
int MakeFolder(const char* path);   // 1 when made; 0 otherwise (it may exist)
// Removes the file under path, a link itself and never what it leads to;
// never a folder, whatever it holds. 1 when something was removed. On
// Windows the name is first given to a new empty file moved onto it (a move
// replaces a link itself, where DeleteFile under Wine deletes its target).
int DeletePath(const char* path);
// 1 when path is a symbolic link, whether or not it leads anywhere. Windows
// links are not looked for: asking is slow there, and they are rare; the
// creates there are create-new, so none is written through.
int IsLinkPath(const char* path);
// 1 when the link at path, followed hop by hop, passes through a process's
// table of open files (/dev/stdout, /dev/fd/N, /proc/PID/fd/N): it leads
// to whatever that process has open there, a terminal, a pipe or a file
// of someone else's, never to a file of its own. 0 elsewhere and on
// Windows.
int LinkLeadsToOpenFile(const char* path);

// What tells one file from another whatever its names: the volume and the
// file's number on it (device and inode natively).
typedef struct FileId {
  unsigned long long volume;
  unsigned long long index;
} FileId;
// Asking for an identity is slow on some platforms (a volume lookup each
// time under Wine): ask only where a name may stand for a known file.
int StreamFileId(FILE* stream, FileId* id);    // 1, or 0 when unknown
int PathFileId(const char* path, FileId* id);  // 1, or 0: nothing there
int SameFileId(const FileId* a, const FileId* b);
// A file's identity with what tells it apart cheaply (length and time of
// the last change), so that a path can be held against it with one look
// and the identity is asked for only when those agree.
typedef struct FileMark {
  FileId id;
  long long size;
  long long modified;
  long long modifiedns;  // within the second, where the platform tells it (else 0)
} FileMark;
int PathFileMark(const char* path, FileMark* mark);       // 1, or 0: nothing there
// 1 when path is the marked file with the length and time (to the second)
// of the mark: the file is still the one that was looked at.
int PathIsMarkedFile(const char* path, const FileMark* mark);
// The mark of the file under an open handle: 1, or 0 when it cannot be had.
int HandleFileMark(int fd, FileMark* mark);
// 1 when path is still the marked file, of the same length and time of the
// last change: nothing replaced it and nothing wrote to it since the mark.
int PathStillMarked(const char* path, const FileMark* mark);
// What tells that a file is as it was without reading it, as version
// control keeps it in its index: its identity, length, and the times of
// its last modification and of its last change (natively the inode's
// change time; on Windows, where the program runs on systems without one,
// the creation time), in nanoseconds since 1970. A file copied in with its
// times kept has another identity and change time.
typedef struct FileStamp {
  FileId id;
  long long size;
  long long modified;
  long long changed;
} FileStamp;
int PathFileStamp(const char* path, FileStamp* stamp);  // 1, or 0: nothing there
int RemoveFolder(const char* path); // 1 when an empty folder was removed
// 1 when path is a folder holding nothing; 0 when it holds something (errno
// ENOTEMPTY), is no folder (ENOTDIR) or cannot be read (errno says why).
int FolderIsEmpty(const char* path);
// Moves the file from onto to, replacing a file there (on Windows a
// write-through move). 1 when done.
int MoveFileOnto(const char* from, const char* to);
// 1 when both paths name the same existing file.
int SameFile(const char* a, const char* b);
// How many names (hard links) the file at path has, path itself among
// them (a link at path not followed); 0 when nothing stands there or the
// platform cannot tell.
int PathLinkCount(const char* path);

// The path as the file system is given it (natively with slashes), for
// messages; cut to fit out.
void DisplayPath(const char* path, char* out, int outsize);
// An errno value in plain words ("permission denied", "a folder is in the
// way").
const char* FileErrorText(int err);
// Why path could not be created: FileErrorText, but "a folder is in the
// way" wherever a folder stands under path, which Windows reports only as
// access denied.
const char* CreateErrorText(const char* path, int err);

// Held files: a temporary file that is also the lock of its one writer.
// CreateHeldFile makes path new (mode as LowCreateNewMode) and held, with
// no moment when the file has that name but is not held: natively it is
// made under a unique name in the same folder, locked (flock), and then
// given path only if nothing stands there (a rename that never replaces, or
// a hard link; on a file system with neither it is made at path and locked
// after, and kept only if path still leads to it once locked, else tried
// again or refused as busy); on Windows it is created new at path with delete access and
// shared for reading alone, so that no other run can delete, replace or
// write it. What stands at path is then looked at: a file that another run
// holds refuses (errno EBUSY); one that nobody holds (the leftover of a run
// that was stopped) is removed while this run holds it, if it is still the
// same file, *leftover set to 1, and the create tried again; a folder
// refuses (EISDIR), a device or a pipe too (EEXIST). Gives the handle, or
// -1 with errno.
int CreateHeldFile(const char* path, int mode, int* leftover);
// 1 when a held file can be removed while it is open (natively); on
// Windows it is closed first, and a file another run holds then cannot be
// removed in its place.
int HeldFileRemovable(void);
// Everything written through fd is on the disk (fdatasync, FlushFileBuffers).
int FlushHandle(int fd);
// Moves the held file from, open as fd, onto to (a file there replaced, a
// link itself) while it is still held: 1 when moved, 0 with errno when not,
// -1 when the system cannot move an open file (a Windows older than Vista:
// the caller closes it and moves it with MoveFileOnto). On Windows the move
// goes through the handle and is flushed with it; natively the caller
// flushes the folder after (FlushFolderOf).
int RenameHeldFile(int fd, const char* from, const char* to);
// On Windows, opens the file at path with delete access and holds it until
// ReleaseHold, so that a file another program holds open fails here, at
// the open step, and not at the move (errno EACCES); *hold is what to
// release (0 when nothing is held: natively, or nothing stands at path).
int HoldForReplace(const char* path, long long* hold);
void ReleaseHold(long long* hold);

// Held folders, written whole or not at all (app/output_file.h's
// OutputFolder builds on them). The lock is a file of this name inside.
#define HELD_FOLDER_LOCK ".zarn-lock"
// Makes the folder path new and its lock file inside it, held (natively an
// advisory lock, on Windows unshared). What stands at path: a folder with a
// lock file that nobody holds is a leftover, removed whole while held
// (*leftover set to 1) and the make tried again; with one that another run
// holds refuses (EBUSY); an empty folder without one is removed too (it
// holds nothing of anyone's); anything else refuses (EEXIST). Gives the
// lock file's handle, or -1 with errno.
int MakeHeldFolder(const char* path, int* leftover);
// Removes the folder path and everything in it, links themselves and never
// what they lead to. 1 when it is gone.
int RemoveTree(const char* path);
// Everything written under the folder path is on the disk: natively one
// flush of its file system, on Windows a flush of each file in it.
int FlushTree(const char* path);
// The lock file of the held folder from (lockfd) is removed, its removal
// flushed (natively; while it is still held), and from moved to to, where
// nothing or an empty folder stands; then the move is flushed and the lock
// closed: no lock file is ever found in to. 1 when moved, else errno says why (*lockfd is -1 either way).
int MoveHeldFolder(int* lockfd, const char* from, const char* to);
// Moves the folder from to to, where nothing may stand (a folder there,
// even an empty one, refuses: EEXIST or ENOTEMPTY), and flushes the move.
// 1 when moved, else 0 with errno.
int MoveFolder(const char* from, const char* to);
// Flushes the folder that holds path, so that a move into it is on the
// disk (natively; Windows flushes by the move itself). 1, or 0 with errno.
int FlushFolderOf(const char* path);

// The file-size signal is ignored, so that a write past the process's size
// limit fails with EFBIG and is told like any failure (natively; nothing on
// Windows, which has no such limit).
void ReportSizeLimitAsError(void);
// 1 when the process has its own limit on the size of the files it writes.
int FileSizeLimitSet(void);

// 1 where the platform's users write '\' between the parts of a path
// (Windows), so that a name they type as they type paths (a LUMP's
// SECTION\NAME) can be read their way too; natively 0. The file services
// themselves take either separator everywhere.
int UsersWriteBackslashPaths(void);

// What can be seen of the console a program runs in, for deciding whether
// its window closes when the program ends (ConsoleClosesWithProgram).
typedef struct ConsoleFacts {
  int inputisconsole;  // standard input is a console (not a pipe, a file or the NUL device)
  int processes;       // programs on the console, this one included; 0 without one
  int underwine;       // run by Wine: a console there may be a Unix terminal
  int windowshown;     // the console has a window on the screen
} ConsoleFacts;
// The facts of this program's console. Natively all 0: a terminal belongs
// to whoever opened it.
void GetConsoleFacts(ConsoleFacts* facts);
// 1 when the console was made for this program alone, as Windows makes one
// for a console program started from Explorer (a double-click, a drop, "Open
// with", "Send to"): its standard input is that console and no other program
// is on it. Started from a prompt or a script, the prompt's program shares
// the console (2 or more); with input from a pipe or a file, there is no
// one to press a key. Under Wine, a program started from a Unix terminal
// has a console of its own that shows no window: the terminal stays, so
// that too is 0. Wine's own console window (wineconsole, start) is shown.
int ConsoleClosesWithProgram(const ConsoleFacts* facts);
// Starts the program the system associates with the kind of file at path
// (its extension: a .html page opens in the browser), with path as its
// argument. 1 when started; 0 when it could not be (errno set); -1 where
// the platform opens nothing for a command-line program (natively).
int OpenWithAssociatedProgram(const char* path);

// Test hook: after this many more bytes every write fails as on a full
// disk, errno ENOSPC (-1: never).
void FileIoFailWritesAfter(long long bytes);
// Test hook: called at the steps of the held creates where another run may
// come between ("cleared": a leftover was removed from under path, which is
// about to be tried again; "created": a file made at path on a file system
// without hard links, not yet locked; "unlocked": a held folder's lock
// file has gone and the folder is about to take its final name). 0: none.
typedef void (*FileIoPauseHook)(const char* stage, const char* path);
void FileIoSetPauseHook(FileIoPauseHook hook);
void FileIoPause(const char* stage, const char* path);
// Test hook: the held creates take the way of a file system that has
// neither hard links nor a rename that never replaces (1), or find out (0).
void FileIoWithoutLinks(int on);
int FileIoLinksRefused(void);

#endif
