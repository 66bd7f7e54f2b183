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
// The temporary name is the final name followed by ".zarn-part" (the
// final name cut short where that would pass the platform's limits, so that
// every path that could be written can be written this way). What stands
// under that name is a leftover of an earlier run that was stopped: it is
// removed when the next run begins, unless it is a file the run reads (then
// the run is refused) or a folder, device or pipe (then nothing is created).
// The file is created new, never opened over one there, with the mode the
// old file had, or the usual mode of a new file (0666 less the umask). What
// stands at the final path is replaced, a link included: the link itself
// goes, what it points at is never written. Writes go through the file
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
  OUTPUT_CANNOT_MOVE      // onto the final path: err says why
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
  FileMark finalmark;
  FileMark tempmark;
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

#endif
