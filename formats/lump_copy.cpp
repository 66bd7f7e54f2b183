// lump_copy.cpp: bounded block copies between streams.
#include "formats/lump_copy.h"

#include "platform/fileio.h"

int CopyLumpBytes(FILE* from, FILE* to, long long count, unsigned char* block, int blocksize,
                  int inkernel) {
  // Inside the kernel where it can be; the block copies what is left and
  // meets for itself whatever stopped the kernel.
  long long moved = inkernel ? StreamMoveInKernel(from, to, count) : 0;
  if (moved < 0) return COPY_WRITE_FAILED;
  count -= moved;
  while (count > 0) {
    size_t want = count < (long long)blocksize ? (size_t)count : (size_t)blocksize;
    size_t got = fread(block, 1, want, from);
    // Whatever arrived is written before a short read is reported, so a
    // failure leaves the same bytes on disk as a byte-by-byte copy would.
    if (got > 0 && StreamWrite(block, got, to) != got) return COPY_WRITE_FAILED;
    if (got < want) return COPY_SHORT_READ;
    count -= (long long)got;
  }
  return COPY_DONE;
}
