// shell_headless.cpp: the shell services without a window, for the unit
// tests and the command-line companion. Answers come from queues that the
// caller fills (headless.h).
#include <errno.h>
#include <string.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/headless.h"
#include "platform/palette.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace {
// Stands in for a windowed shell by keeping lines, questions and lists in memory and taking its
// answers from queues. The services and the Headless functions share one HeadlessState, reached
// through State(). A caller queues answers and sets its streams and callbacks first, runs a
// command, then reads back what was kept. Log lines pass through AddLine, which stores them and
// hands them on to the recorder, the callback and the echo; causes and notices are stored apart
// and echoed by rules of their own.
struct HeadlessState {
  std::vector<std::string> log;
  std::vector<std::string> status;
  std::vector<std::string> questions;
  std::vector<std::string> causes;
  std::vector<std::string> notices;
  std::deque<std::string> files;  // "\x01" stands for a cancel
  std::deque<int> overwrites;
  ScriptedHeaderDialog header;
  FILE* echo = 0;
  FILE* causeecho = 0;
  int echoerror = 0;  // errno of the first failed echo of a log line
  FILE* noticeecho = 0;  // notices where causes are not echoed
  void (*onstatus)(const char*) = 0;
  void (*onlog)(const char*) = 0;
  int (*onoverwrite)(const char*) = 0;
  int (*leadbyte)(unsigned char) = 0;
  int livelists = 0;
  int recording = 0;               // the shell calls are kept in calls
  std::vector<std::string> calls;
};
HeadlessState& State() {
  // Built on the first call and kept until the program ends, so references given out by the
  // getters stay valid but show later changes.
  static HeadlessState s;
  return s;
}
const char kCancel[] = "\x01";
}  // namespace

struct StringList {
  std::vector<std::string> items;
};

// Empties what was kept and queued, but leaves the echo streams, the callbacks, the first echo
// error and the count of live lists as they were.
void HeadlessReset(int withgreeting) {
  HeadlessState& s = State();
  s.log.clear();
  s.status.clear();
  s.questions.clear();
  s.causes.clear();
  s.notices.clear();
  s.files.clear();
  s.overwrites.clear();
  s.header.Clear();
  s.calls.clear();
  s.recording = 0;
  // Comes after recording is switched off, so the greeting is in the log but not among the calls.
  if (withgreeting) LogMessage("Please select a task");
}

const std::vector<std::string>& HeadlessLog(void) { return State().log; }

std::vector<std::string> HeadlessLogLines(void) {
  std::vector<std::string> lines = State().log;
  // Only a prompt at the very end is dropped, and from a copy; the kept log still has it for the
  // next LogMessage to remove.
  if (!lines.empty() && lines.back() == ">_") lines.pop_back();
  return lines;
}

void HeadlessEchoLog(FILE* out) { State().echo = out; }
int HeadlessEchoError(void) { return State().echoerror; }
void HeadlessOnLog(void (*fn)(const char*)) { State().onlog = fn; }

const std::vector<std::string>& HeadlessCauses(void) { return State().causes; }
const std::vector<std::string>& HeadlessNotices(void) { return State().notices; }
void HeadlessEchoCauses(FILE* out) { State().causeecho = out; }
void HeadlessEchoNotices(FILE* out) { State().noticeecho = out; }

const std::vector<std::string>& HeadlessStatusTexts(void) { return State().status; }
void HeadlessOnStatus(void (*fn)(const char*)) { State().onstatus = fn; }

// A null path queues a cancel, which uses up one dialog like any other answer.
void HeadlessQueueFile(const char* path) { State().files.push_back(path ? path : kCancel); }
void HeadlessQueueOverwrite(int yes) { State().overwrites.push_back(yes); }
void HeadlessOnOverwrite(int (*fn)(const char*)) { State().onoverwrite = fn; }
const std::vector<std::string>& HeadlessQuestions(void) { return State().questions; }

void HeadlessQueueHeader(HeaderAnswer answer) { State().header.Queue(answer); }
std::vector<std::vector<std::string> >& HeadlessShownHeaders(void) { return State().header.Shown(); }
std::vector<std::vector<std::string> >& HeadlessTakenHeaders(void) { return State().header.Taken(); }
SpriteHeaderDialog& ShellHeaderDialog(void) { return State().header; }

void HeadlessSetLeadBytes(int (*fn)(unsigned char)) { State().leadbyte = fn; }
int HeadlessLiveStringLists(void) { return State().livelists; }

static void Record(const char* call, const char* text) {
  HeadlessState& s = State();
  if (s.recording) s.calls.push_back(std::string(call) + (text ? std::string(" ") + text : ""));
}

void HeadlessRecordCalls(void) {
  State().calls.clear();
  State().recording = 1;
}

const std::vector<std::string>& HeadlessCalls(void) { return State().calls; }

static void AddLine(const char* text) {
  HeadlessState& s = State();
  s.log.push_back(text);
  // The prompt is stored in the log but kept from the recorder, the callback and the echo, which
  // so get only real lines.
  if (strcmp(text, ">_") != 0) Record("log", text);
  if (s.onlog && strcmp(text, ">_") != 0) s.onlog(text);
  if (s.echo && strcmp(text, ">_") != 0) {
    // One log line is one printed line, whatever bytes its paths hold.
    char shown[4 * 600];
    ShowControlBytes(text, shown, (int)sizeof(shown));
    fputs(shown, s.echo);
    fputc('\n', s.echo);
    // Flushing after each line brings a failed write to light here; only the first errno is kept,
    // so later failures do not hide the cause.
    if (fflush(s.echo) != 0 && s.echoerror == 0) s.echoerror = errno;
  }
}

void LogMessage(const char* text) {
  HeadlessState& s = State();
  // Removes the last line whatever it is. From "a", ">_" a message "b" gives "a", "b", ">_"; had
  // LogAppendRaw put "x" after the prompt, "x" would go and the old prompt would stay.
  if (!s.log.empty()) s.log.pop_back();
  AddLine(text);
  AddLine(">_");
}

void LogAppendRaw(const char* text) { AddLine(text); }

int RunOpenFileDialog(int filterindex, const char* title, const char* initialfile,
                      const char* filtertext, char chosen[CHOSEN_PATH_SIZE]) {
  (void)filterindex;
  (void)title;
  (void)initialfile;
  (void)filtertext;
  HeadlessState& s = State();
  Record("file dialog", title);
  chosen[0] = '\0';
  if (s.files.empty()) return 0;
  std::string path = s.files.front();
  // The answer is taken before it is checked, so a refused path is not offered again to the next
  // dialog.
  s.files.pop_front();
  // The dialog refuses what does not exist and paths that do not fit.
  if (path == kCancel || path.size() >= CHOSEN_PATH_SIZE || !PathExists(path.c_str())) {
    // chosen is already empty here. A path of 259 bytes still fits with its NUL; one of 260 is
    // refused.
    return 0;
  }
  memcpy(chosen, path.c_str(), path.size() + 1);
  return 1;
}

int ConfirmOverwrite(const char* path) {
  HeadlessState& s = State();
  // Whatever stands there, a dangling link included, is asked about.
  if (!AnythingAtPath(path)) return 1;
  char question[600];
  snprintf(question, sizeof(question), "File '%s' allready exists, overwrite?      ", path);
  // Kept before the answer is looked for, so a question answered No by default is listed too.
  s.questions.push_back(question);
  if (!s.overwrites.empty()) {
    int yes = s.overwrites.front();
    s.overwrites.pop_front();
    return yes != 0;
  }
  // Asked only once the queue is empty; with neither a queued answer nor a callback the answer is
  // No, and nothing is overwritten unasked.
  if (s.onoverwrite) return s.onoverwrite(question) != 0;
  return 0;
}

void SetStatusText(const char* text) {
  HeadlessState& s = State();
  s.status.push_back(text);
  Record("status", text);
  if (s.onstatus) s.onstatus(text);
}

StringList* CreateStringList(void) {
  Record("create list", 0);
  State().livelists++;
  return new StringList();
}

void DestroyStringList(StringList* list) {
  // Returns before the count is touched, so livelists falls only for a list that CreateStringList
  // counted.
  if (!list) return;
  Record("destroy list", 0);
  State().livelists--;
  delete list;
}

int StringListAdd(StringList* list, const char* text) {
  list->items.push_back(text);
  return 1;
}

int StringListCount(StringList* list) { return (int)list->items.size(); }

int StringListGet(StringList* list, int index, char* buf, int bufsize) {
  if (bufsize <= 0) return 0;
  // Emptied before the index is checked, so an absent item leaves an empty string and not old
  // bytes.
  buf[0] = '\0';
  if (index < 0 || index >= (int)list->items.size()) return 0;
  snprintf(buf, (size_t)bufsize, "%s", list->items[(size_t)index].c_str());
  return 1;
}

int StringListFindExact(StringList* list, int after, const char* text) {
  // Passing the last index found walks through duplicates: in "A", "b", "a" a search for "a" gives
  // 0 after -1, 2 after 0, and -1 after 2.
  for (size_t i = (size_t)(after + 1); i < list->items.size(); i++) {
    if (AsciiEqualNoCase(list->items[i].c_str(), text)) return (int)i;
  }
  return -1;
}

const unsigned char* GamePalette(void) {
  return kGamePaletteSize >= GAME_PALETTE_SIZE ? kGamePaletteData : 0;
}

int IsLeadByte(unsigned char c) {
  int (*fn)(unsigned char) = State().leadbyte;
  // Until a function is set, every byte counts as a single-byte character.
  return fn ? fn(c) : 0;
}

// Windows-1252: a-z, the accented small letters E0-FE but the division sign
// F7, and the pairs 9A/8A, 9C/8C, 9E/8E and FF/9F.
static unsigned char UpperCase1252(unsigned char c) {
  // E9 less 20 hex is C9, its capital. F7 is left out because the same step would turn the
  // division sign into D7, the multiplication sign.
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return (unsigned char)(c - 0x20);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return (unsigned char)(c - 0x10);
  if (c == 0xFF) return 0x9F;
  return c;
}

void FoldNameCase(const char* text, char* out, int outsize) {
  if (outsize <= 0) return;
  int i = 0;
  // Stops one byte short of outsize to leave room for the NUL: "abcd" with outsize 4 gives "ABC".
  for (; text[i] && i + 1 < outsize; i++) out[i] = (char)UpperCase1252((unsigned char)text[i]);
  out[i] = '\0';
}

// A cause or a notice, printed where the causes go.
static void EchoExplained(HeadlessState& s, const char* text) {
  // With no stream for causes the log callback is not called either; the text is then only in the
  // kept list.
  if (!s.causeecho) return;
  if (s.onlog) s.onlog(text);
  fprintf(s.causeecho, "zarn: %s\n", text);
  fflush(s.causeecho);
}

void ExplainFailure(const char* text) {
  HeadlessState& s = State();
  s.causes.push_back(text);
  EchoExplained(s, text);
}

void TellNotice(const char* text) {
  HeadlessState& s = State();
  s.notices.push_back(text);
  // The notice stream serves only while causes have none, so a notice is printed once at most; on
  // this way the log callback is not told.
  if (!s.causeecho && s.noticeecho) {
    fprintf(s.noticeecho, "zarn: %s\n", text);
    fflush(s.noticeecho);
    return;
  }
  EchoExplained(s, text);
}
