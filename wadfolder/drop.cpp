// drop.cpp: what paths alone ask for, and the names of what they give
// (see drop.h).
#include "wadfolder/drop.h"

#include <string.h>

#include "platform/fileio.h"
#include "platform/problem.h"
#include "wadfolder/manifest.h"

// Gives 0 for no arguments, and stops at the first one that is empty or names nothing, so one bad
// argument is enough to refuse them all.
int ArgumentsArePaths(char* const* args, int count) {
  if (count < 1) return 0;
  for (int i = 0; i < count; i++) {
    if (args[i][0] == '\0' || !PathExists(args[i])) return 0;
  }
  return 1;
}

int WadSignatureAt(const char* path, int* iwad) {
  *iwad = 0;
  // Looked at before the open, because opening a pipe could wait for a writer.
  if (!IsRegularFile(path)) return 0;
  int handle = LowOpenRead(path);
  if (handle < 0) return 0;
  char signature[4];
  int got = LowRead(handle, signature, sizeof(signature));
  LowClose(handle);
  // A file shorter than four bytes ends here too, before memcmp could read bytes that were never
  // filled.
  if (got != (int)sizeof(signature)) return 0;
  *iwad = memcmp(signature, "IWAD", 4) == 0;
  return *iwad || memcmp(signature, "PWAD", 4) == 0;
}

static int IsBuildFolder(const char* path) {
  if (!IsDirectory(path)) return 0;
  std::string manifest = std::string(path) + "/" + MANIFEST_FILE;
  return IsRegularFile(manifest.c_str());
}

// A time that cannot be had counts as 0, so in ChooseBase such a file is older than one with a
// positive time, and two such files tie.
static long long ModifiedAt(const char* path) {
  FileMark mark;
  return PathFileMark(path, &mark) ? mark.modified : 0;
}

// The base of two WADs: the IWAD against a PWAD, else the older.
static void ChooseBase(char* const* paths, const int iwad[2], DropPlan* plan) {
  int base = 0;
  // WadSignatureAt stores exactly 0 or 1, so unequal values mean one IWAD and one PWAD.
  if (iwad[0] != iwad[1]) {
    base = iwad[0] ? 0 : 1;
    plan->base = BASE_IWAD;
  } else {
    long long a = ModifiedAt(paths[0]), b = ModifiedAt(paths[1]);
    // With times 200 and 100 the second path is the base (BASE_OLDER); with 100 and 100 the first
    // stays it (BASE_FIRST).
    base = b < a ? 1 : 0;
    plan->base = a == b ? BASE_FIRST : BASE_OLDER;
  }
  plan->first = paths[base];
  plan->second = paths[1 - base];
}

// Resets the whole plan first, so that paths matching no case, three WADs for instance, leave
// DROP_NONE and no names from an earlier use.
void PlanDrop(char* const* paths, int count, DropPlan* plan) {
  plan->kind = DROP_NONE;
  plan->first.clear();
  plan->second.clear();
  plan->base = BASE_FIRST;
  int iwad[2] = {0, 0};
  if (count == 1 && WadSignatureAt(paths[0], &iwad[0])) {
    plan->kind = DROP_WAD;
    plan->first = paths[0];
  } else if (count == 1 && IsBuildFolder(paths[0])) {
    plan->kind = DROP_FOLDER;
    plan->first = paths[0];
  } else if (count == 2 && WadSignatureAt(paths[0], &iwad[0]) && WadSignatureAt(paths[1], &iwad[1])) {
    plan->kind = DROP_TWO_WADS;
    ChooseBase(paths, iwad, plan);
  }
}

static char UsersSeparator(void) { return UsersWriteBackslashPaths() ? '\\' : '/'; }

static int IsSeparator(char c) { return c == '/' || c == '\\'; }

// Where the last name of path starts, closing separators not counted:
// *end is where that name ends.
static size_t LastNameAt(const std::string& path, size_t* end) {
  // "a/b.wad/" gives start 2 and end 7, so "b.wad". A lone "/" is kept by n > 1 and gives an empty
  // name with start 1. The colon stops "C:x.wad" at 2, after its drive.
  size_t n = path.size();
  while (n > 1 && IsSeparator(path[n - 1])) n--;
  size_t start = n;
  while (start > 0 && !IsSeparator(path[start - 1]) && path[start - 1] != ':') start--;
  *end = n;
  return start;
}

// Only the folder is resolved and the last name is put back as given, which keeps a link's own
// name.
std::string FullPathOf(const char* path) {
  std::string given = path;
  size_t end;
  size_t start = LastNameAt(given, &end);
  std::string name = given.substr(start, end - start);
  std::string folder = given.substr(0, start);
  if (folder.empty()) folder = ".";
  char real[4096];
  // These have no name of their own to keep, so the whole path is resolved.
  if (name.empty() || name == "." || name == "..") {
    return RealFolderPath(path, real, sizeof(real)) ? std::string(real) : given;
  }
  if (!RealFolderPath(folder.c_str(), real, sizeof(real))) return given;
  std::string full = real;
  // A root such as "/" already ends in a separator and gets no second one.
  if (full.empty() || !IsSeparator(full.back())) full += UsersSeparator();
  return full + name;
}

// Works on the text alone: "/w/a.wad" with "b" gives "/w/b", and a path without a folder gives
// just the name.
std::string PathBeside(const std::string& fullpath, const std::string& name) {
  size_t end;
  return fullpath.substr(0, LastNameAt(fullpath, &end)) + name;
}

std::string StemOf(const std::string& path, int isfolder) {
  size_t end;
  size_t start = LastNameAt(path, &end);
  std::string name = path.substr(start, end - start);
  size_t dot = name.rfind('.');
  // Only the last extension goes: "a.b.wad" gives "a.b", while ".wad" stays whole because its dot
  // comes first.
  if (!isfolder && dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// Far more names than a folder holds beside one WAD; the bound keeps a
// folder that refuses every new name from being asked forever.
enum { MAX_FOLDER_TRIES = 1000 };

int ExtractIntoNewFolder(const char* wadpath, const std::string& dir, PictureFormat format,
                         const unsigned char* palette, ArchiveReport* report, std::string* made) {
  for (int k = 1; k <= MAX_FOLDER_TRIES; k++) {
    std::string name = k == 1 ? dir : dir + "~" + std::to_string(k);
    if (AnythingAtPath(name.c_str())) continue;
    // Each call clears the report's counts, warnings, error and taken at its start, so nothing
    // from a lost try reaches the next.
    if (ExtractWad(wadpath, name.c_str(), format, palette, report)) {
      *made = name;
      return 1;
    }
    // Another program took the name between the look and the extract.
    if (!report->taken) return 0;
  }
  // A last try that lost its name leaves its own error, cleared here so that the message covers
  // the whole range of names.
  ClearProblem(&report->error);
  return Fail(&report->error, "no free folder name beside the WAD: " + dir + " to " + dir + "~" +
                                  std::to_string((int)MAX_FOLDER_TRIES) + " are all taken");
}
