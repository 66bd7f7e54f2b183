// zarn_drop.cpp: zarn given paths alone, as a drop on the program gives
// them (wadfolder/drop.h decides what they ask for and names the outputs).
// Each output is one line with its full path; one that stands already is
// replaced only after a yes on the console, and a kept one is said. The
// page made is opened with the program the system gives .html files,
// where the platform opens files for a command-line program.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "platform/fileio.h"
#include "platform/palette.h"
#include "wadfolder/drop.h"
#include "cli/zarn.h"

static const char kWhatCanBeDropped[] =
    "zarn: give a command (zarn --help), or drop on zarn one WAD (to extract it and see it on a page), "
    "one folder that extract made (to build its WAD) or two WADs (to see what one changes)";

// 1 when the output at path is to be written: nothing stands there, or
// the console said yes. A kept one is said.
static int MayWrite(const std::string& path) {
  if (!PathExists(path.c_str())) return 1;
  if (AskToReplace(path.c_str())) return 1;
  PrintLine(stdout, "kept %s: it is not replaced", path.c_str());
  return 0;
}

static void OpenPage(const std::string& page) {
  int opened = OpenWithAssociatedProgram(page.c_str());
  if (opened > 0) {
    PrintLine(stdout, "opened %s with the program for .html files", page.c_str());
  } else if (opened < 0) {
    PrintLine(stdout, "open %s in a web browser to see it", page.c_str());
  } else {
    PrintLine(stderr, "zarn: cannot open %s: %s", page.c_str(), FileErrorText(errno));
  }
}

// One WAD: extracted into a new folder beside it, and its gallery beside
// it too, then opened.
static int DropWad(const std::string& wad) {
  if (!GamePalette()) {
    PrintLine(stderr, "zarn: the game palette is missing");
    return EXIT_FAILED;
  }
  std::string full = FullPathOf(wad.c_str());
  std::string stem = StemOf(full, 0);
  int failed = 0;
  ArchiveReport report;
  std::string made;
  if (ExtractIntoNewFolder(wad.c_str(), PathBeside(full, stem), PICTURE_PNG, GamePalette(), &report, &made)) {
    PrintExtracted(made.c_str(), report);
  } else {
    ReportExtractFailure(PathBeside(full, stem).c_str(), report);
    failed = 1;
  }
  std::string page = PathBeside(full, stem + ".html");
  if (MayWrite(page)) {
    if (MakeGallery(wad.c_str(), page.c_str(), GamePalette())) {
      PrintLine(stdout, "page: %s", page.c_str());
    } else {
      failed = 1;
    }
  }
  if (IsRegularFile(page.c_str())) OpenPage(page);
  return failed ? EXIT_FAILED : EXIT_OK;
}

// One folder with a manifest: its WAD built beside it.
static int DropFolder(const std::string& folder) {
  std::string full = FullPathOf(folder.c_str());
  std::string out = PathBeside(full, StemOf(full, 1) + ".wad");
  if (!MayWrite(out)) return EXIT_OK;
  ArchiveReport report;
  int built = BuildWad(folder.c_str(), out.c_str(), 0, 0, &report);
  return ReportBuild(full.c_str(), out.c_str(), built, report) == COMMAND_DONE ? EXIT_OK : EXIT_FAILED;
}

static const char* BaseReason(DropBase base) {
  switch (base) {
    case BASE_IWAD: return "its signature is IWAD";
    case BASE_OLDER: return "the older of the two";
    default: return "the first given: the two are alike in signature and in age";
  }
}

// Two WADs: what the other changes against the base, on a page beside the
// other, and as a patch when there is a change.
static int DropTwoWads(const DropPlan& plan) {
  std::string base = FullPathOf(plan.first.c_str());
  std::string other = FullPathOf(plan.second.c_str());
  PrintLine(stdout, "base: %s (%s)", base.c_str(), BaseReason(plan.base));
  std::string stem = StemOf(other, 0);
  std::string page = PathBeside(other, stem + "-changes.html");
  std::string patch = PathBeside(other, stem + "-patch.wad");
  int writepage = MayWrite(page);
  int status = RunDropComparison(base.c_str(), other.c_str(), writepage ? page.c_str() : 0, patch.c_str());
  if (IsRegularFile(page.c_str())) OpenPage(page);
  return status;
}

int RunDrop(char** paths, int count) {
  DropPlan plan;
  PlanDrop(paths, count, &plan);
  switch (plan.kind) {
    case DROP_WAD: return DropWad(plan.first);
    case DROP_FOLDER: return DropFolder(plan.first);
    case DROP_TWO_WADS: return DropTwoWads(plan);
    default: break;
  }
  PrintLine(stderr, "%s", kWhatCanBeDropped);
  return EXIT_FAILED;
}
