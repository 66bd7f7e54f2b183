// zarn_run.cpp: running a menu command without a window. The headless shell
// takes the file argument as the open-file dialog's answer and the header
// options as the header dialog's; zarn prints what the GUI would show: the
// log lines on standard output, the header values and the overwrite question
// on standard error, and the status texts as a progress line when standard
// error is a terminal.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "commands/commands.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "cli/zarn.h"

int StdinIsTerminal(void) { return StreamIsTerminal(stdin); }
int StderrIsTerminal(void) { return StreamIsTerminal(stderr); }

static OverwriteMode g_overwritemode = OVERWRITE_ASK;
static int g_progressenabled = 0;
static int g_progresswidth = 0;     // characters of the progress line on screen
static size_t g_headersprinted = 0; // header dialogs of this run already printed
static int g_headerswritten = 0;    // 1: print the values as written, options applied

// The progress line stays shorter than a terminal line so that "\r" can
// overwrite it in place; a long path keeps its end, which names the lump.
enum { PROGRESS_MAX = 78 };

static void ClearProgress(void) {
  if (g_progresswidth == 0) return;
  fprintf(stderr, "\r%*s\r", g_progresswidth, "");
  fflush(stderr);
  g_progresswidth = 0;
}

static void ShowProgress(const char* text) {
  if (!g_progressenabled) return;
  if (text[0] == '\0') {
    ClearProgress();
    return;
  }
  char line[PROGRESS_MAX + 1];
  char shown[4 * 600];
  ShowControlBytes(text, shown, (int)sizeof(shown));
  size_t len = strlen(shown);
  if (len > PROGRESS_MAX) {
    snprintf(line, sizeof(line), "...%.*s", PROGRESS_MAX - 3, shown + (len - (PROGRESS_MAX - 3)));
  } else {
    snprintf(line, sizeof(line), "%.*s", PROGRESS_MAX, shown);
  }
  int width = (int)strlen(line);
  // Pad with blanks over whatever of a longer previous text is left.
  int padded = width > g_progresswidth ? width : g_progresswidth;
  fprintf(stderr, "\r%-*s", padded, line);
  fflush(stderr);
  g_progresswidth = padded;
}

// A log line is printed on a line of its own, never after a progress text.
static void BeforeLogLine(const char* text) {
  (void)text;
  ClearProgress();
}

// The six values in the order of the header dialog's edit boxes, beside
// its labels, laid out like the structure declaration the dialog shows: as
// the dialog showed them, or as the command writes them, the header
// options applied.
static void PrintNewHeaders(void) {
  static const char* const labels[6] = {"origsize",  "width",     "height",
                                        "leftoffset", "topoffset", "collumnofs[320]"};
  std::vector<std::vector<std::string> >& shown =
      g_headerswritten ? HeadlessTakenHeaders() : HeadlessShownHeaders();
  for (; g_headersprinted < shown.size(); g_headersprinted++) {
    const std::vector<std::string>& values = shown[g_headersprinted];
    fprintf(stderr, "typedef struct\n{\n");
    for (size_t i = 0; i < 6 && i < values.size(); i++) {
      fprintf(stderr, "  %-16s%8s\n", labels[i], values[i].c_str());
    }
    fprintf(stderr, "} patch_t;\n");
  }
  fflush(stderr);
}

// Reads y, yes, n or no (any letter case) from the terminal; anything else
// asks again, the end of input answers No.
static int AskOnTerminal(const char* question) {
  char reply[64];
  for (;;) {
    fprintf(stderr, "%s[y/n] ", question);
    fflush(stderr);
    if (!fgets(reply, sizeof(reply), stdin)) {
      fputc('\n', stderr);
      return 0;
    }
    reply[strcspn(reply, "\r\n")] = '\0';
    if (AsciiEqualNoCase(reply, "y") || AsciiEqualNoCase(reply, "yes")) return 1;
    if (AsciiEqualNoCase(reply, "n") || AsciiEqualNoCase(reply, "no")) return 0;
  }
}

static int AnswerOverwrite(const char* text) {
  char question[4 * 600];
  ShowControlBytes(text, question, (int)sizeof(question));
  ClearProgress();
  FlushStandardOutput();
  PrintNewHeaders();
  if (g_overwritemode == OVERWRITE_YES) return 1;
  if (g_overwritemode == OVERWRITE_NO) return 0;
  if (!StdinIsTerminal()) {
    fprintf(stderr, "%s[y/n] n (standard input is not a terminal; --yes replaces)\n", question);
    fflush(stderr);
    return 0;
  }
  return AskOnTerminal(question);
}

int AskToReplace(const char* path) {
  char shown[4 * 600];
  ShowControlBytes(path, shown, (int)sizeof(shown));
  std::string question = std::string(shown) + " exists. Replace it? ";
  fflush(stdout);
  if (!StdinIsTerminal()) {
    fprintf(stderr, "%s[y/n] n (standard input is not a terminal)\n", question.c_str());
    fflush(stderr);
    return 0;
  }
  // One answer: y or yes replaces; anything else, Enter alone or the end
  // of input, keeps.
  fprintf(stderr, "%s[y/n] ", question.c_str());
  fflush(stderr);
  char reply[64];
  if (!fgets(reply, sizeof(reply), stdin)) {
    fputc('\n', stderr);
    return 0;
  }
  reply[strcspn(reply, "\r\n")] = '\0';
  return AsciiEqualNoCase(reply, "y") || AsciiEqualNoCase(reply, "yes");
}

void WaitBeforeConsoleCloses(const ConsoleFacts* facts) {
  if (!ConsoleClosesWithProgram(facts)) return;
  fflush(stderr);
  printf("\nPress Enter to close this window.");
  fflush(stdout);
  int c;
  do {
    c = getchar();
  } while (c != '\n' && c != EOF);
}

void InstallShellHooks(OverwriteMode overwritemode) {
  g_overwritemode = overwritemode;
  g_progressenabled = StderrIsTerminal();
  HeadlessEchoLog(stdout);
  HeadlessEchoCauses(stderr);
  HeadlessOnLog(BeforeLogLine);
  HeadlessOnStatus(ShowProgress);
  HeadlessOnOverwrite(AnswerOverwrite);
}

CommandResult RunShellCommand(CommandResult (*work)(const char* path), const char* file,
                             const CliOptions* options, int headerswritten) {
  HeadlessReset(0);
  g_headersprinted = 0;
  g_headerswritten = headerswritten;
  if (options->cancel || options->origsize || options->leftoffset || options->topoffset) {
    HeaderAnswer answer;
    answer.cancel = options->cancel;
    answer.origsize = options->origsize;
    answer.leftoffset = options->leftoffset;
    answer.topoffset = options->topoffset;
    HeadlessQueueHeader(answer);
  }
  CommandResult result = work(file);
  ClearProgress();
  FlushStandardOutput();
  PrintNewHeaders();
  return result;
}
