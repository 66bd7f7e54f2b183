// lump_names.cpp: lump file extensions and the plain-name rule.
#include "formats/lump_names.h"

#include <stdio.h>
#include <string.h>

#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/text.h"

int LumpFileExtension(int occurrence, char* out, int outsize) {
  if (occurrence <= 1) {
    snprintf(out, (size_t)outsize, ".ZLF");
  } else if (occurrence == 2) {
    snprintf(out, (size_t)outsize, ".ZLX");
  } else {
    snprintf(out, (size_t)outsize, ".%03d", occurrence);
  }
  return occurrence <= MAX_LUMP_OCCURRENCE;
}

int IsDeviceName(const char* name) {
  // CONIN$ and CONOUT$ are the console's input and output.
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  // The file system takes a name for a device by its part before the first
  // dot with blanks at its end dropped, so CON.X.ZLF and NUL .ZLF are
  // devices as much as CON.ZLF is; a colon ends that part too (COM1:,
  // NUL:.ZLF).
  char base[8];
  size_t len = strcspn(name, ".:\\/");
  while (len > 0 && name[len - 1] == ' ') len--;
  if (len >= sizeof(base)) return 0;
  memcpy(base, name, len);
  base[len] = '\0';
  for (size_t i = 0; i < sizeof(kDevices) / sizeof(kDevices[0]); i++) {
    if (AsciiEqualNoCase(base, kDevices[i])) return 1;
  }
  // COM0..COM9 and LPT0..LPT9: three letters and one digit, the
  // superscript digits B9, B2 and B3 of the code page counted in.
  unsigned char digit = len == 4 ? (unsigned char)base[3] : 0;
  if ((digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3) {
    char stem[4] = {base[0], base[1], base[2], '\0'};
    if (AsciiEqualNoCase(stem, "COM") || AsciiEqualNoCase(stem, "LPT")) return 1;
  }
  return 0;
}

int IsPlainLumpName(const char* name) {
  for (const unsigned char* p = (const unsigned char*)name; *p; p++) {
    if (!IsFileNameByte(*p)) return 0;
  }
  return !IsDeviceName(name);
}

void FoldLumpName(const char* name, char* out, int outsize) { FoldNameCase(name, out, outsize); }

int ListLineNamesDevice(const char* line) {
  // Each part of the path counts: "sub\\NUL.ZLF" opens the device too,
  // and so does the part after a colon ("x:NUL.ZLF").
  const char* part = line;
  for (;;) {
    if (IsDeviceName(part)) return 1;
    const char* next = strpbrk(part, ":\\/");
    if (!next) return 0;
    part = next + 1;
  }
}
