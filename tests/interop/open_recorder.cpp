// open_recorder.cpp: the program that the Wine tests register as the one
// that opens .html files in their throwaway prefix. It appends the
// argument it was started with, one line, to opened.txt beside itself, so
// that a test sees which page zarn.exe had the system open.
#include <windows.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  char path[MAX_PATH + 16];
  DWORD n = GetModuleFileNameA(0, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  char* slash = strrchr(path, '\\');
  if (!slash) return 1;
  strcpy(slash + 1, "opened.txt");
  FILE* out = fopen(path, "ab");
  if (!out) return 1;
  fprintf(out, "%s\n", argc > 1 ? argv[1] : "");
  return fclose(out) == 0 ? 0 : 1;
}
