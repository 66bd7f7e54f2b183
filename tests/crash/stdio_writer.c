// stdio_writer.c: writes files in FOLDER every way the programs under the
// crash test may, streams above all, whose writes glibc makes through
// internal calls: the crash test holds the shim's record of this run to the
// files it leaves.
//   stdio_writer FOLDER
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int Path(char* out, size_t size, const char* folder, const char* name) {
  return snprintf(out, size, "%s/%s", folder, name) < (int)size;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  char path[4096];
  // fopen, then fprintf and fputc, flushed by fclose.
  if (!Path(path, sizeof(path), argv[1], "streamed.txt")) return 1;
  FILE* f = fopen(path, "wb");
  if (!f) return 1;
  for (int i = 0; i < 2000; i++) fprintf(f, "line %d\n", i);
  fputc('!', f);
  if (fclose(f) != 0) return 1;
  // A handle made a stream, written with fwrite, moved back and written over.
  if (!Path(path, sizeof(path), argv[1], "fdopened.bin")) return 1;
  int fd = open(path, O_RDWR | O_CREAT | O_EXCL, 0644);
  FILE* g = fd >= 0 ? fdopen(fd, "w+b") : NULL;
  if (!g) return 1;
  char block[5000];
  memset(block, 'x', sizeof(block));
  fwrite(block, 1, sizeof(block), g);
  fseek(g, 10, SEEK_SET);
  fwrite("over", 1, 4, g);
  fflush(g);
  if (fsync(fileno(g)) != 0 || fclose(g) != 0) return 1;
  // An old file updated in place through a stream.
  if (!Path(path, sizeof(path), argv[1], "update.bin")) return 1;
  FILE* h = fopen(path, "r+b");
  if (!h || fseek(h, 5, SEEK_SET) != 0 || fputs("UPDATED", h) < 0 || fclose(h) != 0) return 1;
  // Plain calls: a write and a positioned write.
  if (!Path(path, sizeof(path), argv[1], "plain.bin")) return 1;
  int p = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (p < 0 || write(p, "plain bytes", 11) != 11 || pwrite(p, "P", 1, 0) != 1 || close(p) != 0) return 1;
  // Two names swapped in one call.
  char other[4096];
  if (!Path(other, sizeof(other), argv[1], "update.bin")) return 1;
  if (renameat2(AT_FDCWD, path, AT_FDCWD, other, RENAME_EXCHANGE) != 0) return 1;
  return 0;
}
