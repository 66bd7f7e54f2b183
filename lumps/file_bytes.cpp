// file_bytes.cpp: whole files in and out of memory (see file_bytes.h).
#include "lumps/file_bytes.h"

#include <errno.h>
#include <string.h>

#include "platform/fileio.h"

// "cannot be read (permission denied)", the errno kept with it.
static int CannotBeRead(Problem* problem, int err) {
  Fail(problem, std::string("cannot be read (") + FileErrorText(err) + ")");
  problem->err = err;
  return 0;
}

// Nothing to write counts as success. On failure the pieces already written stay in the file.
int WriteWhole(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    unsigned piece = size < (size_t)COPY_BLOCK ? (unsigned)size : (unsigned)COPY_BLOCK;
    // A short write is tried again for the rest, so that a failure is the
    // call's own, with its errno.
    int written = LowWrite(fd, data, piece);
    if (written <= 0) {
      // A write that takes no bytes need not set errno, so it is reported as a full disk rather
      // than with a stale value.
      if (written == 0) errno = ENOSPC;
      return 0;
    }
    data += written;
    size -= (size_t)written;
  }
  return 1;
}

int ReadWholeFile(const std::string& path, long long limit, std::vector<unsigned char>* data,
                  Problem* problem) {
  if (IsDirectory(path.c_str())) return Fail(problem, "a folder, not a file");
  int fd = LowOpenRead(path.c_str());
  if (fd < 0) {
    // Kept before PathExists runs, since that call may change errno. The path's existence then
    // decides between "no such file" and the error's own words.
    int err = errno;
    return PathExists(path.c_str()) ? CannotBeRead(problem, err) : Fail(problem, "no such file");
  }
  long long size = LowSize(fd);
  int ok = size >= 0 && size <= limit;
  // errno is read here, ahead of LowClose, which could overwrite it.
  if (!ok && size < 0) CannotBeRead(problem, errno);
  if (!ok && size >= 0) Fail(problem, "too large");
  if (ok) {
    // Sized before the read, so after a failed read data holds size bytes that are not the file's
    // content and must not be used.
    data->resize((size_t)size);
    int got = size == 0 ? 0 : LowRead(fd, data->data(), (unsigned)size);
    ok = got == (int)size;
    if (!ok && got < 0) CannotBeRead(problem, errno);
    if (!ok && got >= 0) Fail(problem, "cannot be read (it ended early)");
  }
  LowClose(fd);
  return ok;
}

uint64_t ContentDigest(const unsigned char* data, size_t size) {
  return ContinueDigest(CONTENT_DIGEST_START, data, size);
}

// The exclusive or comes before the multiplication, which wraps at 64 bits; changing either would
// disagree with digests already stored. Taking the digest on over "ab" and then "c" gives the same
// value as over "abc".
uint64_t ContinueDigest(uint64_t digest, const unsigned char* data, size_t size) {
  for (size_t i = 0; i < size; i++) {
    digest ^= data[i];
    digest *= 1099511628211ULL;
  }
  return digest;
}

// Both file positions are moved, and reads alternate between the handles, so each needs a position
// of its own. A size of 65537 is compared as blocks of 65536 and 1; the first differing block ends
// the work with 0.
int SameStoredBytes(int handlea, long long a, int handleb, long long b, long long size,
                    std::vector<unsigned char>* blocka, std::vector<unsigned char>* blockb) {
  if (size <= 0) return 1;
  if (LowSeek(handlea, a) != a || LowSeek(handleb, b) != b) return -1;
  for (long long done = 0; done < size;) {
    unsigned piece = (unsigned)(size - done < COPY_BLOCK ? size - done : (long long)COPY_BLOCK);
    if (LowRead(handlea, blocka->data(), piece) != (int)piece ||
        LowRead(handleb, blockb->data(), piece) != (int)piece) {
      return -1;
    }
    if (memcmp(blocka->data(), blockb->data(), piece) != 0) return 0;
    done += piece;
  }
  return 1;
}
