// explain.h: the cause of a failure in plain words, told to the shell's
// ExplainFailure beside the log line that reports the failure. The menu's
// commands tell their problems so, at the failing call, because their causes
// stand between their log lines; zarn's library hands its problems up to
// the front instead. Either way the line is ProblemText of one Problem
// (problem.h), here with its path as the file system is given it.
#ifndef ZARN_PLATFORM_EXPLAIN_H
#define ZARN_PLATFORM_EXPLAIN_H

// format and its values, in a line of at most 1023 characters before its
// control bytes are written \xNN (ShowControlBytes).
void Explain(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// "PATH: " and then format, the path as the file system is given it.
void ExplainPath(const char* path, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// The same line as a notice (TellNotice): what a run that goes on found.
void NoticePath(const char* path, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

#endif
