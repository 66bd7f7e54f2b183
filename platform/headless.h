// headless.h: scripting the headless shell, for the unit tests and for the
// command-line companion. Each question the commands ask takes the next
// scripted answer of its kind; with none left, the fallback handler (if set)
// answers, else the safe answer: cancel the file dialog, No to the overwrite
// question, OK unchanged in the header dialog.
#ifndef ZARN_PLATFORM_HEADLESS_H
#define ZARN_PLATFORM_HEADLESS_H

#include <stdio.h>

#include <string>
#include <vector>

// Forgets log, status texts, lists of shown header values and every queued
// answer; the log starts as after start-up ("Please select a task", ">_")
// when withgreeting is 1, else empty.
void HeadlessReset(int withgreeting = 0);

// Lines of the log as they stand, the prompt line included.
const std::vector<std::string>& HeadlessLog(void);
// The log without its last line when that is the prompt line ">_".
std::vector<std::string> HeadlessLogLines(void);
// Every log line is also printed to out as it is added (0: printing off).
void HeadlessEchoLog(FILE* out);
// The errno of the first log line that could not be written to that
// stream, or 0 while every one was.
int HeadlessEchoError(void);
// Called with every log line but the prompt line as it is added, before it
// is printed (0: none); the command-line companion clears its progress line.
void HeadlessOnLog(void (*fn)(const char* text));

// What ExplainFailure was told since the last reset, in order.
const std::vector<std::string>& HeadlessCauses(void);
// What TellNotice was told since the last reset, in order.
const std::vector<std::string>& HeadlessNotices(void);
// Every cause and notice is also printed to out as "zarn: TEXT" when it is
// told, after the log hook has run (0: printing off).
void HeadlessEchoCauses(FILE* out);
// Notices alone are printed to out so while causes are not (0: off).
void HeadlessEchoNotices(FILE* out);

// Status texts in the order they were set.
const std::vector<std::string>& HeadlessStatusTexts(void);
// Called on every status text (0: none).
void HeadlessOnStatus(void (*fn)(const char* text));

// The next ChooseInputFile gives path (0: the user cancels).
void HeadlessQueueFile(const char* path);
// The next overwrite question is answered Yes (1) or No (0).
void HeadlessQueueOverwrite(int yes);
// Answers the overwrite question when no answer is queued; gets the question.
void HeadlessOnOverwrite(int (*fn)(const char* question));
// Overwrite questions asked, their texts in order.
const std::vector<std::string>& HeadlessQuestions(void);

// One answer to the sprite header dialog. A field left 0 keeps the text the
// dialog showed; cancel 1 presses Cancel.
typedef struct HeaderAnswer {
  int cancel;
  const char* origsize;
  const char* leftoffset;
  const char* topoffset;
} HeaderAnswer;
void HeadlessQueueHeader(HeaderAnswer answer);
// Takes the next queued header answer; 0 when none is queued (OK unchanged).
int HeadlessTakeHeaderAnswer(HeaderAnswer* answer);
// The six texts each header dialog showed, in the order of the edit boxes
// 1003 to 1008, one entry per dialog opened.
std::vector<std::vector<std::string> >& HeadlessShownHeaders(void);
// The six texts of each header as the dialog left it, its answer applied
// (what a conversion writes); the shown texts when it was cancelled.
std::vector<std::vector<std::string> >& HeadlessTakenHeaders(void);

// The lead-byte test of the headless shell (default: none are lead bytes).
void HeadlessSetLeadBytes(int (*fn)(unsigned char c));

// The palette that LoadResourceData gives for "PAL" 134, so that the
// commands convert and draw with a palette of the user's: 768 bytes,
// copied; 0 gives the built-in game palette again. HeadlessReset leaves it.
void HeadlessSetPalette(const unsigned char* palette);

// Number of string lists alive (made and not yet destroyed).
int HeadlessLiveStringLists(void);

// From now until the next HeadlessReset, the shell calls of the commands
// are recorded in one sequence, each as a line: "create list", "destroy
// list", "file dialog TITLE", "log TEXT" (not the prompt line), "status
// TEXT". So the order of the calls of different kinds can be held to.
void HeadlessRecordCalls(void);
const std::vector<std::string>& HeadlessCalls(void);

#endif
