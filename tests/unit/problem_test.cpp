// The problem record: what the failing call stores, what callers above it
// add, and the one line the front prints of it.
#include <gtest/gtest.h>

#include <errno.h>

#include "formats/palette_file.h"
#include "platform/problem.h"
#include "testutil.h"

namespace {

TEST(Problem, TheFailingCallStoresItsCauseAndEachCallerItsFile) {
  Problem problem;
  EXPECT_FALSE(HasProblem(problem));
  EXPECT_EQ(Fail(&problem, "not a PNG file"), 0);
  EXPECT_EQ(ProblemText(problem), "not a PNG file");
  EXPECT_EQ(FailAbout(&problem, "in.wad"), 0);
  EXPECT_EQ(problem.path, "in.wad");
  EXPECT_EQ(ProblemText(problem), "in.wad: not a PNG file");
  // An outer file before the inner one, as the two callers would have said.
  FailAbout(&problem, "outer");
  EXPECT_EQ(ProblemText(problem), "outer: in.wad: not a PNG file");
  // A new failure replaces all of it.
  FailErrno(&problem, "cannot read x", ENOENT);
  EXPECT_EQ(problem.err, ENOENT);
  EXPECT_EQ(problem.path, "");
  EXPECT_EQ(ProblemText(problem), "cannot read x: no such file or folder");
  ClearProblem(&problem);
  EXPECT_FALSE(HasProblem(problem));
  EXPECT_EQ(problem.err, 0);
}

// A real failing call: the errno of its open kept beside the words.
TEST(Problem, AFileThatCannotBeOpenedKeepsItsErrno) {
  TempDir dir;
  unsigned char palette[768];
  Problem problem;
  std::string missing = dir.path() + "/missing.pal";
  EXPECT_EQ(LoadPaletteFile(missing.c_str(), palette, &problem), 0);
  EXPECT_EQ(problem.err, ENOENT);
  EXPECT_EQ(ProblemText(problem), "cannot read the palette file " + missing + ": no such file or folder");
}

}  // namespace
