// file_bytes.cpp: whole files in and out of memory (see file_bytes.h).
#include "archive/file_bytes.h"

#include "app/fileio.h"

// Moves whole buffers through the Low file calls, treating a short transfer as failure, and
// digests contents; WriteWhole leaves fd open for its caller, while ReadWholeFile closes its own.
int WriteWhole(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    unsigned piece = size < (size_t)COPY_BLOCK ? (unsigned)size : (unsigned)COPY_BLOCK;
    if (LowWrite(fd, data, piece) != (int)piece) return 0;
    data += piece;
    size -= piece;
  }
  return 1;
}

// Keep limit within INT_MAX: the size goes into a single read whose count is compared as an int.
int ReadWholeFile(const std::string& path, long long limit, std::vector<unsigned char>* data,
                  std::string* error) {
  if (IsDirectory(path.c_str())) {
    *error = "a folder, not a file";
    return 0;
  }
  int fd = LowOpenRead(path.c_str());
  if (fd < 0) {
    *error = PathExists(path.c_str()) ? "cannot be read" : "no such file";
    return 0;
  }
  long long size = LowSize(fd);
  int ok = size >= 0 && size <= limit;
  if (!ok) *error = size < 0 ? "cannot be read" : "too large";
  if (ok) {
    data->resize((size_t)size);
    // An empty file skips the read, since data() may be null then.
    ok = size == 0 || LowRead(fd, data->data(), (unsigned)size) == (int)size;
    if (!ok) *error = "cannot be read";
  }
  LowClose(fd);
  return ok;
}

// 64-bit FNV-1a, wrapping modulo 2^64; extract stores the results, so other constants would not
// match digests already written.
uint64_t ContentDigest(const unsigned char* data, size_t size) {
  uint64_t digest = 14695981039346656037ULL;
  for (size_t i = 0; i < size; i++) {
    digest ^= data[i];
    digest *= 1099511628211ULL;
  }
  return digest;
}
