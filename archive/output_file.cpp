// output_file.cpp: an output written whole or not at all (see output_file.h).
#include "archive/output_file.h"

#include <errno.h>

#include "app/fileio.h"
#include "archive/file_bytes.h"


// Writes to the path plus ".zarn-part" and moves that file onto the path only after writing and
// closing succeed. Once BeginOutput has given 1, EndOutput must be called, also after a failed
// write, since it closes the handle and removes the temporary file.
int BeginOutput(const char* path, OutputFile* out, std::string* error) {
  out->path = path;
  out->temppath = out->path + ".zarn-part";
  DeletePath(out->temppath.c_str());  // what an interrupted run left; never a folder
  out->handle = LowCreateNew(out->temppath.c_str());
  if (out->handle < 0) {
    *error = "cannot create " + out->temppath + ": " + CreateErrorText(out->temppath.c_str(), errno);
    return 0;
  }
  return 1;
}

int EndOutput(OutputFile* out, int ok, std::string* error) {
  // Saved first, because closing may change errno and the message should name the failed write.
  int err = errno;
  if (LowClose(out->handle) != 0 && ok) {
    ok = 0;
    err = errno;
  }
  if (!ok && error->empty()) *error = "cannot write " + out->temppath + ": " + FileErrorText(err);
  if (ok && !MoveFileOnto(out->temppath.c_str(), out->path.c_str())) {
    *error = "cannot move " + out->temppath + " onto " + out->path;
    ok = 0;
  }
  if (!ok) DeletePath(out->temppath.c_str());
  return ok;
}

int WriteOutputFile(const char* path, const std::string& bytes, std::string* error) {
  OutputFile out;
  error->clear();
  if (!BeginOutput(path, &out, error)) return 0;
  return EndOutput(&out, WriteWhole(out.handle, (const unsigned char*)bytes.data(), bytes.size()),
                   error);
}
