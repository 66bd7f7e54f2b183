// bytes.h: the byte order of the numbers in the files this program reads
// and writes, in one place. Every WAD, sprite, wall and PCX field is
// little-endian (counts and sizes signed, sprite column offsets unsigned
// 16-bit); PNG chunk lengths and sizes are big-endian. Each reader takes
// the bytes it is given; the caller checks that they lie inside its data.
// Low enough for every layer: the standard headers only.
#ifndef ZARN_BASE_BYTES_H
#define ZARN_BASE_BYTES_H

#include <stdint.h>

inline uint16_t ReadLEU16(const unsigned char* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

inline int16_t ReadLE16(const unsigned char* p) { return (int16_t)ReadLEU16(p); }

inline int32_t ReadLE32(const unsigned char* p) {
  return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) |
                   ((uint32_t)p[3] << 24));
}

// The low 16 bits of v.
inline void WriteLE16(unsigned char* p, uint32_t v) {
  p[0] = (unsigned char)(v & 0xFF);
  p[1] = (unsigned char)((v >> 8) & 0xFF);
}

inline void WriteLE32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (unsigned char)((v >> (8 * i)) & 0xFF);
}

inline uint32_t ReadBE32(const unsigned char* p) {
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | (uint32_t)p[3];
}

inline void WriteBE32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (unsigned char)((v >> (24 - 8 * i)) & 0xFF);
}

#endif
