// testutil.h: temporary folders and whole-file helpers for the unit tests.
#ifndef ZARN_TESTS_TESTUTIL_H
#define ZARN_TESTS_TESTUTIL_H

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/fileio.h"
#include "app/headless.h"

typedef std::vector<unsigned char> Bytes;

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/zarn-test-XXXXXX";
    char* made = mkdtemp(tmpl);
    path_ = made ? made : "/tmp";
  }
  ~TempDir() {
    std::string cmd = "rm -rf '" + path_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
  const std::string& path() const { return path_; }
  // path of name inside the folder (name may hold "/")
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFileBytes(const std::string& path, const Bytes& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), (std::streamsize)data.size());
}

inline void WriteFileText(const std::string& path, const std::string& text) {
  WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

inline Bytes ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string ReadFileText(const std::string& path) {
  Bytes b = ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

inline bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Little-endian appenders for building fixtures.
inline void Put16(Bytes& b, unsigned v) {
  b.push_back((unsigned char)(v & 0xFF));
  b.push_back((unsigned char)((v >> 8) & 0xFF));
}
inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back((unsigned char)((v >> (8 * i)) & 0xFF));
}
inline unsigned Get16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }
inline int32_t Get32(const Bytes& b, size_t at) {
  return (int32_t)(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24));
}

// A sprite lump: header and offset table, then each column's bytes as given
// (posts and the closing 0xFF), the columns one after another.
inline Bytes SpriteLump(int origsize, int width, int height, int left, int top,
                        const std::vector<Bytes>& columns) {
  Bytes lump;
  Put16(lump, (unsigned)origsize & 0xFFFF);
  Put16(lump, (unsigned)width & 0xFFFF);
  Put16(lump, (unsigned)height & 0xFFFF);
  Put16(lump, (unsigned)left & 0xFFFF);
  Put16(lump, (unsigned)top & 0xFFFF);
  unsigned offset = 10 + 2 * (unsigned)columns.size();
  for (const Bytes& c : columns) {
    Put16(lump, offset);
    offset += (unsigned)c.size();
  }
  for (const Bytes& c : columns) lump.insert(lump.end(), c.begin(), c.end());
  return lump;
}

#endif
