// headless.h: scripting the headless shell, for the unit tests and for the
// command-line companion. Each question the commands ask takes the next
// scripted answer of its kind; with none left, the fallback handler (if set)
// answers, else the safe answer: cancel the file dialog, No to the overwrite
// question, OK unchanged in the header dialog.
#ifndef ZARN_PLATFORM_HEADLESS_H
#define ZARN_PLATFORM_HEADLESS_H

#include <stdio.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/shell.h"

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

// The next open-file dialog gives path (0: the user cancels).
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

// A sprite header dialog without a window: each opening records the six
// texts it would show, in the dialog's order of its edit boxes, and takes
// the next queued answer; with none queued it is confirmed unchanged.
class ScriptedHeaderDialog : public SpriteHeaderDialog {
 public:
  void Queue(HeaderAnswer answer);
  // The texts each opening showed, one entry per opening.
  std::vector<std::vector<std::string> >& Shown(void) { return shown_; }
  // The texts of each header as the dialog left it, its answer applied
  // (what a conversion writes); the shown texts when it was cancelled.
  std::vector<std::vector<std::string> >& Taken(void) { return taken_; }
  // Forgets the queued answers and what was shown.
  void Clear(void);
  int Confirm(unsigned char* header) override;

 private:
  struct Answer {
    int cancel;
    int given[3];
    std::string texts[3];
  };
  std::deque<Answer> answers_;
  std::vector<std::vector<std::string> > shown_;
  std::vector<std::vector<std::string> > taken_;
};

// The headless shell's own header dialog (ShellHeaderDialog), which the
// menu rows give the conversions: the next opening takes answer.
void HeadlessQueueHeader(HeaderAnswer answer);
// What the shell's own header dialog showed since the last reset, and the
// headers as it left them.
std::vector<std::vector<std::string> >& HeadlessShownHeaders(void);
std::vector<std::vector<std::string> >& HeadlessTakenHeaders(void);
// The six texts of each header as the dialog left it, its answer applied
// (what a conversion writes); the shown texts when it was cancelled.
std::vector<std::vector<std::string> >& HeadlessTakenHeaders(void);

// The lead-byte test of the headless shell (default: none are lead bytes).
void HeadlessSetLeadBytes(int (*fn)(unsigned char c));

// Number of string lists alive (made and not yet destroyed).
int HeadlessLiveStringLists(void);

// From now until the next HeadlessReset, the shell calls of the commands
// are recorded in one sequence, each as a line: "create list", "destroy
// list", "file dialog TITLE", "log TEXT" (not the prompt line), "status
// TEXT". So the order of the calls of different kinds can be held to.
void HeadlessRecordCalls(void);
const std::vector<std::string>& HeadlessCalls(void);

#endif
