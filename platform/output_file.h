// output_file.h: the one way an output reaches the disk. The bytes go to a
// temporary file beside the final path, and only a whole file is moved onto
// it: a failure at any point (a full disk, an input that cannot be read, an
// interruption) leaves what stood at the final path byte for byte.
//
//   OutputFile out;
//   if (!OutputOpen(&out, "X\\NEW.WAD", inputs, ninputs)) -> out.problem, out.err
//   OutputWrite(&out, bytes, size)...          (or fprintf to OutputStream(&out))
//   if (!OutputCommit(&out)) -> out.problem    (the temporary file is gone)
//   on a failure of the caller's own:  OutputAbandon(&out);
//
// The temporary name is the final name followed by ".zarn-part". Where
// that would pass a file name's 255 bytes or the platform's path length
// (a folder path of 249 characters or more on Windows), a shorter name in
// the same folder is used: as much of the final name as fits, "~" and
// eight hex digits of a digest of the whole final path, then the suffix
// (or, where even that does not fit, "~zp" and as many digits as fit), so
// that two outputs whose names are cut alike are told apart.
//
// The temporary file is also the lock of its one writer: it is held from
// the moment it has its name until it is moved into place or removed
// (natively an advisory lock; on Windows the file open with delete access
// and shared for reading alone). A run that finds the temporary name held
// by another refuses at once (OUTPUT_BUSY). What stands there and nobody
// holds is the leftover of a run that was stopped: it is removed while this
// run holds it and it is still the same file, and the run says so through
// TellNotice; unless it is a file the run reads (then the run is refused)
// or a folder, device or pipe (then nothing is created). The file is
// created new, with the mode the old file had, or the usual mode of a new
// file (0666 less the umask). What stands at the final path is replaced, a
// link included: the link itself goes, what it points at is never written;
// a link that leads to a device or a pipe is refused as the device is.
//
// The commit flushes the file to the disk, checks that a file the run read
// and guards (OutputGuard) is still the file it read, moves the file onto
// the final path and flushes the folder: after a commit, a power cut leaves
// the new file whole; before it, the old one. Writes go through the file
// services' write-failure hook (FileIoFailWritesAfter).
#ifndef ZARN_PLATFORM_OUTPUT_FILE_H
#define ZARN_PLATFORM_OUTPUT_FILE_H

#include <stddef.h>
#include <stdio.h>

#include "platform/fileio.h"

typedef enum OutputProblem {
  OUTPUT_OK = 0,
  OUTPUT_TOO_LONG,        // no temporary name fits beside the final path
  OUTPUT_FOLDER,          // a folder stands at the final path
  OUTPUT_NOT_A_FILE,      // a device or a pipe stands at the final path
  OUTPUT_READ_ONLY,       // the file there is guarded by its permissions
  OUTPUT_IS_INPUT,        // the final path is a file the run reads
  OUTPUT_TEMP_IS_INPUT,   // the temporary name is a file the run reads
  OUTPUT_CANNOT_CREATE,   // the temporary file: err says why
  OUTPUT_CANNOT_WRITE,    // err says why
  OUTPUT_CANNOT_MOVE,     // onto the final path: err says why
  OUTPUT_BUSY,            // another run is writing under the temporary name
  OUTPUT_CHANGED,         // the guarded file changed while the run worked
  OUTPUT_HELD,            // another program holds the final path (Windows)
  OUTPUT_NOT_EMPTY,       // folders: something is in the folder at the final path
  OUTPUT_NOT_A_FOLDER     // folders: a file or a link stands at the final path
} OutputProblem;

typedef struct OutputFile {
  char path[1040];        // the final path, as given
  char temppath[1040];    // where the bytes go until the commit
  int fd;                 // the temporary file, -1 when none is open
  FILE* stream;           // over fd once OutputStream was asked for
  int created;            // the temporary file exists and is the run's own
  int mode;               // for the new file; -1: the usual mode
  int hasfinal;           // finalmark holds what stands at the final path
  int hastemp;            // tempmark holds a leftover under the temporary name
  int guarded;            // guardmark: the file read, to be found unchanged at the commit
  int leftover;           // a leftover was removed from under the temporary name
  long long hold;         // the final path held for its replacement (Windows), or 0
  FileMark finalmark;
  FileMark tempmark;
  FileMark guardmark;
  OutputProblem problem;  // the first problem met; OUTPUT_OK while none
  int err;                // errno of the failing call, 0 when none
} OutputFile;

// Names the temporary file and looks once at what stands at the final path
// and under the temporary name, so that inputs can be held against both.
// Gives 1, or 0 with out->problem (nothing was created or removed); after
// OUTPUT_READ_ONLY both looks are taken all the same, so that a caller can
// say first that the file is one of its inputs.
int OutputPrepare(OutputFile* out, const char* path);
// The problem inputpath would make (OUTPUT_IS_INPUT, OUTPUT_TEMP_IS_INPUT),
// or OUTPUT_OK; out->problem is left as it was, for the caller to decide (a
// conversion that has read its input whole may replace it after a Yes, but
// never clear it as a leftover). One cheap look at inputpath; a caller with
// its own wording for each input asks this for each.
OutputProblem OutputCheckInput(OutputFile* out, const char* inputpath);
// Clears the leftover and creates the temporary file. 1, or 0 with
// out->problem (also when an earlier step had one).
int OutputCreate(OutputFile* out);
// OutputPrepare, OutputCheckInput for each of the ninputs paths (which may
// be 0; any problem refuses), OutputCreate.
int OutputOpen(OutputFile* out, const char* path, const char* const* inputs, size_t ninputs);

// The final path is the file open as fd, which the run reads to make the
// output: the commit moves the output into place only if the final path
// is still that file, of the same length and time of the last change
// (OUTPUT_CHANGED otherwise, the old file kept). Marked at this call: call
// it as soon as the file is read (fd -1: nothing is guarded). 1, or 0 when
// the file cannot be looked at (nothing is guarded then).
int OutputGuard(OutputFile* out, int fd);
// The same with a mark taken when the file was opened (HandleFileMark).
void OutputGuardMark(OutputFile* out, const FileMark* mark);
// On Windows, opens what stands at the final path with delete access and
// holds it until the move, so that a file another program holds open fails
// here (OUTPUT_HELD), at the caller's open step, before anything is
// written, and not at the move. Natively nothing (1). 1, or 0 with the
// problem kept; the commit or the abandon lets it go.
int OutputHoldFinal(OutputFile* out);
// Lets the hold go before the move: 1 when one was held. Under Wine a file
// held so cannot be replaced under another of its names (a link to it),
// which a run that writes such a name itself then retries.
int OutputReleaseHold(OutputFile* out);

// Test hook: called at each stage of an output, with its temporary path
// ("create": the inputs are read and the temporary file is about to be
// made; "held": it was just made and is held; "commit": the commit, of a
// file or a folder, is about to check and move it; "aside" and "swapped": a
// replacing folder's commit has moved the old folder aside, and then the new
// one into its place; and the held creates' own, "cleared" and "created" of
// fileio.h), so that tests can run another writer in between. 0: none.
typedef void (*OutputPauseHook)(const char* stage, const char* temppath);
void OutputPause(const char* stage, const char* temppath);
void OutputSetPauseHook(OutputPauseHook hook);

// Writes all size bytes at the file's position. 1, or 0 with the problem
// kept (OutputCommit then abandons the file).
int OutputWrite(OutputFile* out, const void* data, size_t size);
// Copies length bytes from offset of the open handle from, inside the
// kernel where the platform can. 1; 0 with the problem kept when a write
// fails; -1 when from ends before length bytes or cannot be read (the
// caller says why).
int OutputCopyFrom(OutputFile* out, int from, long long offset, long long length);
// Moves the write position to offset from the start. 1, or 0 as above.
int OutputSeek(OutputFile* out, long long offset);
// A stream over the temporary file, for writers that print; owned by out,
// closed by the commit or the abandon. Writes to it go through StreamWrite
// or StreamPutc. 0 when it cannot be had (the problem is kept).
FILE* OutputStream(OutputFile* out);

// Closes the temporary file and moves it onto the final path. 1 when the
// whole file stands at the final path; 0 with out->problem when it does not,
// the temporary file removed and what stood at the final path unchanged.
int OutputCommit(OutputFile* out);
// Closes and removes the temporary file; what stood at the final path stays.
// Harmless when nothing is open or it was done already.
void OutputAbandon(OutputFile* out);

// The problem in plain words ("the disk is full", "a folder is in the way").
const char* OutputProblemText(const OutputFile* out);
// The path a problem is about: the temporary path where the temporary file
// could not be made, written or was held by another run; else the final one.
const char* OutputProblemPath(const OutputFile* out);
// The problem stored as a failure of the core (platform/problem.h): its
// words, about the path it concerns, with its errno. Gives 0.
struct Problem;
int FailOutput(struct Problem* problem, const OutputFile* out);

// Tells (TellNotice) that the leftover under temppath, a file's or a
// folder's, was removed.
void TellLeftoverRemoved(const char* temppath);

// The temporary name of path (above) into out. 0 when none fits.
int NameTempPath(const char* path, char* out, size_t outsize);

// A folder written whole or not at all, by the same scheme: its contents
// go into the temporary folder PATH.zarn-part/, held through a lock file
// inside it (fileio.h's HELD_FOLDER_LOCK), which the commit removes before
// it renames the folder to PATH. An empty folder standing at PATH is
// replaced by the rename; anything else there, a link included, refuses
// at the open (OUTPUT_NOT_EMPTY, OUTPUT_NOT_A_FOLDER). A leftover temporary
// folder is removed only when it holds that lock file and nobody holds it
// (told through TellNotice); one that another run holds refuses
// (OUTPUT_BUSY). Before the rename everything in the folder is flushed
// once, and the parent folder after it.
typedef struct OutputFolder {
  char path[1040];      // the final folder, as given (closing separators dropped)
  char temppath[1040];  // where the files go until the commit
  char asidepath[1040]; // PATH.zarn-old: the folder it replaces, while the two trade places
  int replace;          // a folder at the path is replaced whole by the commit
  int lockfd;           // the lock file, -1 when none is held
  int created;
  int leftover;         // a leftover temporary folder was removed
  OutputProblem problem;
  int err;
} OutputFolder;
int OutputFolderOpen(OutputFolder* out, const char* path);
// The same, for a folder that replaces the whole folder standing at path
// (the caller has made sure it is one of its own making, say an earlier
// extract): the commit renames that folder aside to PATH.zarn-old, renames
// the new one to PATH and removes the old one. A run stopped between the
// two renames is put right by the next open of path, replacing or not,
// once it holds the temporary folder: with nothing at PATH the folder
// aside is renamed back (the new one, unfinished or not, was cleared as a
// leftover), with the new folder at PATH the one aside is removed; each
// told through TellNotice. A file or a link at path refuses as above.
int OutputFolderOpenReplacing(OutputFolder* out, const char* path);
// 1 when the whole folder stands at its path; 0 with the problem, the
// temporary folder removed and what stood at the path unchanged.
int OutputFolderCommit(OutputFolder* out);
// Removes the temporary folder and all it holds. Harmless when done already.
void OutputFolderAbandon(OutputFolder* out);
// The problem in plain words.
const char* OutputFolderProblemText(const OutputFolder* out);
// 1 when the folder failed because its name is taken: something other
// than an empty folder stands at the path, at the open or at the commit's
// move, or another run is writing the folder; a writer that may choose
// another name (a drop's NAME~2) tries the next.
int OutputFolderNameTaken(const OutputFolder* out);

#endif
