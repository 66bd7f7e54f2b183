// shell.h: the services that the commands need of the platform, and nothing
// else of it. Each is implemented twice and chosen at link time: the Win32
// shell (real controls, dialogs and hidden list boxes; files ending _win32.cpp)
// and the headless shell (scripted answers, lines kept in memory; files ending
// _headless.cpp), which serves the unit tests and the command-line companion.
#ifndef ZARN_PLATFORM_SHELL_H
#define ZARN_PLATFORM_SHELL_H

// Path chosen in the last open-file dialog; the empty text after a cancel.
// Only ChooseInputFile writes it.
extern char SelectedFile[260];

// Appends one line to the log and keeps the prompt line ">_" last: the last
// line, whatever it holds, is deleted first. Repaints at once.
void LogMessage(const char* text);

// Adds a line straight to the log, below the prompt line, without the
// delete-and-append of LogMessage.
void LogAppendRaw(const char* text);

// Runs the open-file dialog. filtertext separates its entries with "#".
// Gives 1 with SelectedFile set to the chosen path, or 0 with SelectedFile
// empty after a cancel or a failure.
int ChooseInputFile(int filterindex, const char* title, const char* initialfile,
                    const char* filtertext);

// Asks "File '%s' allready exists, overwrite?      " only when anything at
// all stands under path, whatever its kind, a dangling link included. Gives
// 1 when nothing stands there or the user answered Yes; 0 for a No, and for
// a question that could not be shown.
int ConfirmOverwrite(const char* path);

// Sets the status bar's single part; "" clears it. No status bar: no effect.
void SetStatusText(const char* text);

// The sprite header dialog: shows the six header values of the lump at
// CurrentSprite, lets the user edit origsize, leftoffset and topoffset in
// place, and sets DialogCancelled to 1 on Cancel, 0 on OK.
extern unsigned char* CurrentSprite;
extern int DialogCancelled;
void SpriteHeaderDialog(void);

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

// Resource data built into the program: gives the size and points data at
// the bytes, or gives 0 and leaves data unchanged when there is none.
int LoadResourceData(const char* type, int id, const unsigned char** data);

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
