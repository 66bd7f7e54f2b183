// testutil.h: temporary folders and whole-file helpers for the unit tests.
#ifndef ZARN_TESTS_TESTUTIL_H
#define ZARN_TESTS_TESTUTIL_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/headless.h"
#include "tests/common/wad_builder.h"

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

// Every file and folder name directly inside dir, sorted.
inline std::vector<std::string> FolderNames(const std::string& dir) {
  std::vector<std::string> names;
  std::string cmd = "ls -A '" + dir + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return names;
  char buf[1024];
  while (fgets(buf, sizeof(buf), p)) {
    size_t len = strlen(buf);
    if (len && buf[len - 1] == '\n') buf[len - 1] = '\0';
    names.push_back(buf);
  }
  pclose(p);
  return names;
}

// Makes nested folders inside dir until the path is 255 characters long, so
// that a file in the deepest one has a folder part of 256 with its
// separator, one more than a path part holds. Gives the deepest folder.
inline std::string MakeFolderOf255(const TempDir& dir) {
  std::string folder = dir.path();
  while (folder.size() < 255) {
    folder += "/" + std::string(std::min<size_t>(60, 255 - folder.size() - 1), 'd');
    mkdir(folder.c_str(), 0755);
  }
  return folder;
}

#endif
