// shell.h: the services that the commands need of the platform, and nothing
// else of it. Each is implemented twice and chosen at link time: the Win32
// shell (real controls, dialogs and hidden list boxes; files ending _win32.cpp)
// and the headless shell (scripted answers, lines kept in memory; files ending
// _headless.cpp), which serves the unit tests and the command-line companion.
#ifndef ZARN_PLATFORM_SHELL_H
#define ZARN_PLATFORM_SHELL_H

// The longest path the open-file dialog gives, its NUL included.
enum { CHOSEN_PATH_SIZE = 260 };

// Appends one line to the log and keeps the prompt line ">_" last: the last
// line, whatever it holds, is deleted first. Repaints at once.
void LogMessage(const char* text);

// Adds a line straight to the log, below the prompt line, without the
// delete-and-append of LogMessage.
void LogAppendRaw(const char* text);

// Runs the open-file dialog. filtertext separates its entries with "#".
// Gives 1 with chosen (CHOSEN_PATH_SIZE bytes) holding the chosen path, or
// 0 with chosen empty after a cancel or a failure.
int RunOpenFileDialog(int filterindex, const char* title, const char* initialfile,
                      const char* filtertext, char chosen[CHOSEN_PATH_SIZE]);

// Asks "File '%s' allready exists, overwrite?      " only when anything at
// all stands under path, whatever its kind, a dangling link included. Gives
// 1 when nothing stands there or the user answered Yes; 0 for a No, and for
// a question that could not be shown.
int ConfirmOverwrite(const char* path);

// Sets the status bar's single part; "" clears it. No status bar: no effect.
void SetStatusText(const char* text);

// The sprite header dialog, as the conversions are given it: shows the six
// values of the 12 header bytes at header (the five fields and
// collumnofs[0]) and lets the user edit origsize, leftoffset and topoffset
// in place. Gives 1 for OK, the header then holding the confirmed values,
// or 0 for Cancel, the header left as it was. The Win32 dialog and the
// headless shell's scripted one implement it.
class SpriteHeaderDialog {
 public:
  virtual int Confirm(unsigned char* header) = 0;

 protected:
  ~SpriteHeaderDialog() {}
};

// The shell's own header dialog, for the menu rows to give the conversions.
SpriteHeaderDialog& ShellHeaderDialog(void);

// Working string lists: ordered, unsorted, item i belongs to lump i.
// Win32: list boxes that are never shown; headless: lists in memory.
typedef struct StringList StringList;
StringList* CreateStringList(void);          // 0 when it cannot be made
void DestroyStringList(StringList* list);    // accepts 0
int StringListAdd(StringList* list, const char* text);   // 1 or 0
int StringListCount(StringList* list);
// Copies item index into buf (always NUL-terminated); 1, or 0 when absent.
int StringListGet(StringList* list, int index, char* buf, int bufsize);
// Index of the first item after "after" (-1: from the first) equal to text,
// ASCII letter case ignored; -1 when there is none.
int StringListFindExact(StringList* list, int after, const char* text);

// The game palette carried inside the program, 768 bytes of red, green,
// blue triplets, used in place and never released; 0 when the program
// carries fewer. Where the bytes come from is the shell's affair (a
// resource of the GUI program, data linked into the headless builds).
const unsigned char* GamePalette(void);

// 1 when byte c begins a double-byte character in the active code page.
int IsLeadByte(unsigned char c);

// text upper-cased as the file system folds the letters of names in the
// active code page, into out (always NUL-terminated, cut to fit): two names
// that fold alike name one file. Win32: the platform's own upper-casing;
// headless: the Windows-1252 rules, which it agrees with there.
void FoldNameCase(const char* text, char* out, int outsize);

// Says in plain words why the failure just logged happened, naming the file
// or lump it is about. The log keeps only its own lines: the Win32 shell
// shows nothing of this; the headless shell keeps it, and zarn prints it on
// standard error.
void ExplainFailure(const char* text);

// Says in plain words what a run that goes on took or found: not a failure,
// and nothing the log shows. The Win32 shell shows nothing of it; the
// headless shell keeps it apart from the causes, and zarn prints it on
// standard error as it prints them.
void TellNotice(const char* text);

#endif
