// problem.h: the one shape in which the core reports a failure. The
// failing call stores its cause in a Problem (as the writing helper keeps
// its problem and err in the OutputFile) and gives 0; each caller above it
// gives 0 too, adding the file it is about where it knows one; the front
// (cli/) prints ProblemText as its one line. The core never prints it.
//
//   Problem problem;
//   if (!LoadPaletteFile(path, palette, &problem, &what)) -> ProblemText(problem)
//
//   return Fail(problem, "not a PNG file");
//   return FailErrno(problem, "cannot read the palette file " + path, errno);
//   return FailAbout(problem, path);   // "PATH: " before what the call below stored
//
// The log lines of the GUI's commands are not problems: they stay where the
// run emits them (LogMessage), in their order.
#ifndef ZARN_PLATFORM_PROBLEM_H
#define ZARN_PLATFORM_PROBLEM_H

#include <string>

typedef struct Problem {
  std::string cause;  // in plain words; empty while nothing failed
  std::string path;   // the file it is about, told before the cause; or empty
  int line = 0;       // the line of that file it is about (a manifest's), or 0
  int err = 0;        // errno of the failing call, 0 when none
} Problem;

// Stores cause as the problem (the path, line and errno cleared). Gives 0.
int Fail(Problem* problem, const std::string& cause);
// The same at a line of a text file, the manifest's (0: of no line).
// Gives 0.
int Fail(Problem* problem, int line, const std::string& cause);
// The same with the errno of the failing call, its words after the cause:
// "CAUSE: no such file or directory". Gives 0.
int FailErrno(Problem* problem, const std::string& cause, int err);
// The problem the call below stored, as one about path: a path already
// there moves into the cause ("PATH: INNER: cause"). Gives 0.
int FailAbout(Problem* problem, const std::string& path);

// Nothing failed: the problem emptied.
void ClearProblem(Problem* problem);
// 1 when a cause is stored.
int HasProblem(const Problem& problem);

// The line a front prints: "PATH: cause", or the cause alone. The line
// number is the front's to place (it says which file the line is of).
std::string ProblemText(const Problem& problem);

#endif
