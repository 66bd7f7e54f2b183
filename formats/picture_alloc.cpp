// picture_alloc.cpp: zero-filled working buffers.
#include "formats/picture_alloc.h"

#include <stdlib.h>

#include <atomic>

// Atomic: extract encodes pictures on several threads.
static std::atomic<int> g_allocbudget(-1);

void PictureFailAllocsAfter(int count) { g_allocbudget = count; }

unsigned char* PictureAlloc(size_t size) {
  int budget = g_allocbudget.load();
  do {
    if (budget == 0) return 0;
    if (budget < 0) break;
  } while (!g_allocbudget.compare_exchange_weak(budget, budget - 1));
  return (unsigned char*)calloc(size ? size : 1, 1);
}

void PictureFree(unsigned char* buffer) { free(buffer); }
