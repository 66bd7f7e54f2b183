// lump_copy.h: moving a lump's bytes between two buffered streams in bounded
// blocks, so that no lump is ever held whole and memory stays flat whatever
// its size. Both WAD commands copy this way.
#ifndef ZARN_FORMATS_LUMP_COPY_H
#define ZARN_FORMATS_LUMP_COPY_H

#include <stdio.h>

enum {
  LUMP_BLOCK_SIZE = 65536,  // one block of a lump copy
  COPY_DONE = 1,
  COPY_SHORT_READ = 0,      // from ended or failed before count bytes
  COPY_WRITE_FAILED = -1    // a write to to took fewer bytes than given
};

// Copies count bytes from the current position of from to to through block
// (blocksize bytes of the caller's), with inkernel first inside the kernel
// where it can be (StreamMoveInKernel). Gives one of the COPY_ results.
int CopyLumpBytes(FILE* from, FILE* to, long long count, unsigned char* block, int blocksize,
                  int inkernel);

#endif
