// drop.h: what zarn does with paths alone and no command, as Explorer
// starts a program when files are dropped on it, or picked in "Open with"
// or "Send to": one WAD is extracted and shown on a page, a folder that
// extract made is built into its WAD, two WADs are compared. What each path
// is comes from the file itself, not its name: a WAD by its first four
// bytes (IWAD or PWAD), a build folder by the manifest in it. The outputs
// lie beside the inputs, named after them. This decides and names; the
// front end asks, runs the commands' own functions and prints.
#ifndef ZARN_WADFOLDER_DROP_H
#define ZARN_WADFOLDER_DROP_H

#include <string>

#include "wadfolder/wadfolder.h"

enum DropKind {
  DROP_NONE,      // nothing zarn takes alone
  DROP_WAD,       // one WAD
  DROP_FOLDER,    // one folder with a manifest
  DROP_TWO_WADS   // two WADs, one the base of the other
};

// Why the base of two WADs was taken.
enum DropBase {
  BASE_IWAD,   // its signature is IWAD and the other's is not
  BASE_OLDER,  // the older by the time of its last change
  BASE_FIRST   // both as old and alike in signature: the first given
};

typedef struct DropPlan {
  DropKind kind;
  std::string first;   // the WAD, the folder, or the base of two WADs, as given
  std::string second;  // two WADs: the other one, compared against the base
  DropBase base;
} DropPlan;

// 1 when there is at least one argument and each names something that
// exists: what a drop gives a program.
int ArgumentsArePaths(char* const* args, int count);

// What the paths ask for (ArgumentsArePaths holds of them).
void PlanDrop(char* const* paths, int count, DropPlan* plan);

// 1 when the file at path starts with IWAD or PWAD; *iwad tells which.
int WadSignatureAt(const char* path, int* iwad);

// The absolute path of an existing path, in the form its platform's users
// write (natively with '/', on Windows with '\'), its own name kept (a
// link is named as given). Gives path itself when it cannot be had.
std::string FullPathOf(const char* path);
// The path of name in the folder that holds fullpath.
std::string PathBeside(const std::string& fullpath, const std::string& name);
// The last name of path: a file's without its extension (sample.wad is
// sample), a folder's whole (a closing separator dropped).
std::string StemOf(const std::string& path, int isfolder);

// Extracts the WAD into the first of dir, dir~2, dir~3, ... that nothing
// stands at, trying the next when another program takes the name first.
// Gives 1 with *made the folder made, or 0 with report->error set.
int ExtractIntoNewFolder(const char* wadpath, const std::string& dir, PictureFormat format,
                         const unsigned char* palette, ArchiveReport* report, std::string* made);

#endif
