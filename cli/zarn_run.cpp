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
static ScriptedHeaderDialog* g_dialog = 0;  // the header dialog of the file that runs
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
  if (!g_dialog) return;
  std::vector<std::vector<std::string> >& shown = g_headerswritten ? g_dialog->Taken() : g_dialog->Shown();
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

static void InstallShellHooks(OverwriteMode overwritemode) {
  g_overwritemode = overwritemode;
  g_progressenabled = StderrIsTerminal();
  HeadlessEchoLog(stdout);
  HeadlessEchoCauses(stderr);
  HeadlessOnLog(BeforeLogLine);
  HeadlessOnStatus(ShowProgress);
  HeadlessOnOverwrite(AnswerOverwrite);
}

// The work of a menu command on one file, with the palette and the header
// dialog it may need.
typedef CommandResult (*FileWork)(const char* path, const unsigned char* palette,
                                  SpriteHeaderDialog& dialog);

// Runs the work on one file as the GUI does after its open-file dialog, the
// header options answering the header dialog. The header values are printed
// as the dialog showed them, or with headerswritten 1 as the command writes
// them, the header options applied.
static CommandResult RunOnFile(FileWork work, const char* file, const unsigned char* palette,
                               const CliOptions* options, int headerswritten) {
  HeadlessReset(0);
  ScriptedHeaderDialog dialog;
  g_dialog = &dialog;
  g_headersprinted = 0;
  g_headerswritten = headerswritten;
  if (options->cancel || options->origsize || options->leftoffset || options->topoffset) {
    HeaderAnswer answer;
    answer.cancel = options->cancel;
    answer.origsize = options->origsize;
    answer.leftoffset = options->leftoffset;
    answer.topoffset = options->topoffset;
    dialog.Queue(answer);
  }
  CommandResult result = work(file, palette, dialog);
  ClearProgress();
  FlushStandardOutput();
  PrintNewHeaders();
  g_dialog = 0;
  return result;
}

// Every file in order; a failure of one does not stop the next.
static CommandResult RunOnFiles(FileWork work, const CliOptions* options, int takespalette,
                                int headerswritten) {
  unsigned char palette[768];
  if (takespalette && !ChosenPalette(options, options->files[0], 0, palette)) return COMMAND_FAILED;
  int failed = 0;
  InstallShellHooks(options->overwrite);
  for (int i = 0; i < options->filecount; i++) {
    const char* file = options->files[i];
    if (!CheckInputFile(file) || RunOnFile(work, file, palette, options, headerswritten) != COMMAND_DONE) failed = 1;
  }
  return failed ? COMMAND_FAILED : COMMAND_DONE;
}

static CommandResult BreakWork(const char* path, const unsigned char*, SpriteHeaderDialog&) {
  return BreakWadFile(path);
}
static CommandResult MakeWork(const char* path, const unsigned char*, SpriteHeaderDialog&) {
  return MakeWadFile(path);
}
static CommandResult PcxToSpriteWork(const char* path, const unsigned char*, SpriteHeaderDialog& dialog) {
  return ConvertPcxToSpriteFile(path, dialog);
}

CommandResult RunBreak(const CliOptions* options) { return RunOnFiles(BreakWork, options, 0, 0); }
CommandResult RunMake(const CliOptions* options) { return RunOnFiles(MakeWork, options, 0, 0); }
CommandResult RunSpriteToPcx(const CliOptions* options) {
  return RunOnFiles(ConvertSpriteToPcxFile, options, 1, 0);
}
CommandResult RunPcxToSprite(const CliOptions* options) {
  // The values printed are those of the sprite written.
  return RunOnFiles(PcxToSpriteWork, options, 0, 1);
}
