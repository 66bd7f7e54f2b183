// problem.cpp: storing a failure's cause at the failing call, and its line.
#include "platform/problem.h"

#include "platform/fileio.h"

// Keeps one failure at a time: storing or clearing goes through the two-argument Fail, which
// overwrites all four fields, so a later field is set after that call.
int Fail(Problem* problem, const std::string& cause) {
  problem->cause = cause;
  problem->path.clear();
  problem->line = 0;
  problem->err = 0;
  return 0;
}

int Fail(Problem* problem, int line, const std::string& cause) {
  Fail(problem, cause);
  problem->line = line;
  return 0;
}

int FailErrno(Problem* problem, const std::string& cause, int err) {
  Fail(problem, cause + ": " + FileErrorText(err));
  problem->err = err;
  return 0;
}

int FailAbout(Problem* problem, const std::string& path) {
  // With path "b.png" and cause "bad", FailAbout with "a.txt" leaves cause "b.png: bad", printed
  // as "a.txt: b.png: bad".
  if (!problem->path.empty()) problem->cause = problem->path + ": " + problem->cause;
  problem->path = path;
  return 0;
}

void ClearProblem(Problem* problem) { Fail(problem, std::string()); }

int HasProblem(const Problem& problem) { return !problem.cause.empty(); }

std::string ProblemText(const Problem& problem) {
  if (problem.path.empty()) return problem.cause;
  return problem.path + ": " + problem.cause;
}
