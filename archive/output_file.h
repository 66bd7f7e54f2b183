// output_file.h: an output file written under a temporary name beside it
// and moved onto its path only when whole, so that a run that fails leaves
// what was there before.
#ifndef ZARN_ARCHIVE_OUTPUT_FILE_H
#define ZARN_ARCHIVE_OUTPUT_FILE_H

#include <string>

typedef struct OutputFile {
  std::string path;
  std::string temppath;
  int handle;  // the temporary file, open for writing
} OutputFile;

// Creates the temporary file of path. Gives 1, or 0 with *error set.
int BeginOutput(const char* path, OutputFile* out, std::string* error);
// Closes the temporary file and, when ok, moves it onto the path; else
// removes it. *error is set when it fails (kept when already set). Gives
// 1 when the file took its path.
int EndOutput(OutputFile* out, int ok, std::string* error);

// bytes as the whole file at path. Gives 1, or 0 with *error set.
int WriteOutputFile(const char* path, const std::string& bytes, std::string* error);

#endif
