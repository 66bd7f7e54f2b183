// picture_alloc.h: the zero-filled working buffers of the picture
// conversions, with a hook that lets tests make an allocation fail.
#ifndef ZARN_FORMATS_PICTURE_ALLOC_H
#define ZARN_FORMATS_PICTURE_ALLOC_H

#include <stddef.h>

// size bytes, all zero; 0 when they cannot be had.
unsigned char* PictureAlloc(size_t size);
void PictureFree(unsigned char* buffer);  // accepts 0

// Test hook: after this many more allocations every one fails (-1: never).
void PictureFailAllocsAfter(int count);

#endif
