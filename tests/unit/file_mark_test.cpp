// A mark tells that a path is still the file that was looked at: the same
// file, of the same length and time of the last change.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include "platform/fileio.h"
#include "testutil.h"

namespace {

void SetModified(const std::string& path, long long seconds) {
  struct utimbuf times;
  times.actime = (time_t)seconds;
  times.modtime = (time_t)seconds;
  ASSERT_EQ(0, utime(path.c_str(), &times));
}

}  // namespace

TEST(FileMark, APathIsTheMarkedFileOnlyWhileItIsTheSameFileOfTheSameLengthAndTime) {
  TempDir dir;
  const std::string path = dir / "a.wad";
  const std::string other = dir / "b.wad";
  WriteFileText(path, "IWAD");
  WriteFileText(other, "IWAD");
  SetModified(path, 1000000000);
  SetModified(other, 1000000000);
  FileMark mark;
  ASSERT_TRUE(PathFileMark(path.c_str(), &mark));
  EXPECT_TRUE(PathIsMarkedFile(path.c_str(), &mark));
  EXPECT_FALSE(PathIsMarkedFile(other.c_str(), &mark));
  EXPECT_FALSE(PathIsMarkedFile((dir / "none.wad").c_str(), &mark));

  // The same file, written to in place: longer, then of the old length
  // but a later time.
  WriteFileText(path, "IWAD more");
  SetModified(path, 1000000000);
  EXPECT_FALSE(PathIsMarkedFile(path.c_str(), &mark));
  WriteFileText(path, "PWAD");
  SetModified(path, 1000000005);
  EXPECT_FALSE(PathIsMarkedFile(path.c_str(), &mark));
  SetModified(path, 1000000000);
  EXPECT_TRUE(PathIsMarkedFile(path.c_str(), &mark));
}
