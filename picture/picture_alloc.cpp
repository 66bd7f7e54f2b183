// picture_alloc.cpp: zero-filled working buffers.
#include "picture/picture_alloc.h"

#include <stdlib.h>

// Hands out zeroed buffers from calloc, with a countdown that makes PictureAlloc give null once it
// reaches 0; negative means no limit.
static int g_allocbudget = -1;

void PictureFailAllocsAfter(int count) { g_allocbudget = count; }

unsigned char* PictureAlloc(size_t size) {
  if (g_allocbudget == 0) return 0;
  if (g_allocbudget > 0) g_allocbudget--;
  // Size 0 still asks for one byte, so null means failure.
  return (unsigned char*)calloc(size ? size : 1, 1);
}

void PictureFree(unsigned char* buffer) { free(buffer); }
