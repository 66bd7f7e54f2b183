// zarn_mods.cpp: zarn diff, merge, get, put and rm, the commands for mods
// as modders ship them, over archive/: the arguments in, the lines of what
// was done or one line of failure out.
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "platform/text.h"
#include "platform/fileio.h"
#include "mods/change_words.h"
#include "pages/diff_page.h"
#include "formats/lump_name.h"
#include "mods/lump_edit.h"
#include "mods/wad_diff.h"
#include "mods/wad_merge.h"
#include "cli/zarn.h"
#include "formats/palette_file.h"

// A comparison that cannot be made: said, and its result.
static CommandResult Trouble(const std::string& message) {
  PrintText(stderr, "zarn: diff: " + message);
  return COMMAND_TROUBLE;
}

static CommandResult Failed(const char* command, const std::string& message) {
  PrintText(stderr, std::string("zarn: ") + command + ": " + message);
  return COMMAND_FAILED;
}

static int IsPicturePath(const char* path) {
  return EndsWithNoCase(path, ".png") || EndsWithNoCase(path, ".pcx");
}

// An output of diff that would replace one of the WADs compared.
static int IsInput(const char* out, const CliOptions* options) {
  return out && (SameFile(out, options->files[0]) || SameFile(out, options->files[1]));
}

// Each difference, in order, to said. Gives 1, or 0 with the problem stored.
static int TellDifferences(WadComparison* comparison, int looks,
                           void (*said)(WadComparison*, const WadDifference&, const CliOptions*),
                           const CliOptions* options, Problem* problem) {
  DifferenceWalk walk;
  WadDifference d;
  BeginDifferences(comparison, &walk, looks);
  int got;
  while ((got = NextDifference(comparison, &walk, &d)) > 0) said(comparison, d, options);
  if (got < 0) Fail(problem, WAD_UNREADABLE_WORDS);
  return got == 0;
}

// What a patch cannot say, which a merge of it leaves as it was: the
// entries B removes, the old places of those it moves, and a marker's own
// bytes or spelling.
static void SayBeyondPatch(WadComparison* comparison, const WadDifference& d, const CliOptions* options) {
  const char* b = options->files[1];
  const char* address = d.address.c_str();
  if (d.kind == DIFF_REMOVED) {
    PrintText(stderr, std::string("zarn: diff: the patch cannot say that ") + b + " removes " + address);
  } else if (d.kind == DIFF_MOVED && d.beforeaddress.empty()) {
    PrintText(stderr, std::string("zarn: diff: the patch cannot say that ") + b + " moves " + address +
                          ": entry " + std::to_string(d.before) + " -> " + std::to_string(d.after));
  } else if (d.kind == DIFF_MOVED) {
    PrintText(stderr, std::string("zarn: diff: the patch cannot say that ") + b + " moves " +
                          d.beforeaddress + " -> " + address + ": it adds " + address);
  } else if (d.kind == DIFF_CHANGED && (comparison->bflags[(size_t)d.after] & ENTRY_MARKER)) {
    std::string what = SameShownName(d.beforeentry.name, d.afterentry.name)
                           ? std::string(" other bytes")
                           : " the spelling " + FormatLumpName(d.afterentry.name);
    PrintText(stderr, std::string("zarn: diff: the patch cannot say that ") + b + " gives the marker " +
                          FormatLumpName(d.beforeentry.name) + what + "; a merge keeps the base's");
  }
}

// The changed lines of a text that diff shows, at most.
static long TextLines(const CliOptions* options) {
  return options->textlines < 0 ? (long)TEXT_LINES_SHOWN : options->textlines;
}

// The difference's line, and under a changed text its changed lines.
static void SayDifference(WadComparison* comparison, const WadDifference& d, const CliOptions* options) {
  EntryChange change;
  DescribeChangedEntry(*comparison, d, TextLines(options), &change);
  PrintText(stdout, DifferenceLine(*comparison, d, change));
  for (const std::string& line : IndentedTextLines(change)) PrintLine(stdout, "%s", line.c_str());
}

// On standard error, what the patch of the comparison cannot say. Gives
// 1, or 0 with the problem stored.
static int TellBeyondPatch(WadComparison* comparison, const CliOptions* options, Problem* problem) {
  if (comparison->removed == 0 && comparison->moved == 0 && comparison->markerschanged == 0) return 1;
  return TellDifferences(comparison, 0, SayBeyondPatch, options, problem);
}

// The comparison made and written (CompareAndWrite), and told as the
// options ask: the removals the patch cannot say, the lines.
static CommandResult Compare(const CliOptions* options, const unsigned char* palette, WadComparison* comparison) {
  const char* b = options->files[1];
  Problem problem;
  int ok = CompareAndWrite(options->files[0], b, options->html, options->patch, palette,
                           TextLines(options), comparison, &problem);
  if (ok && options->patch) {
    ok = TellBeyondPatch(comparison, options, &problem);
  }
  if (ok && !options->quiet) {
    ok = TellDifferences(comparison, 1, SayDifference, options, &problem);
    if (ok) PrintLine(stdout, "%s", ComparisonSummary(*comparison).c_str());
  }
  if (!ok) {
    CloseComparison(comparison);
    return Trouble(ProblemText(problem));
  }
  CommandResult result = ComparisonResult(*comparison);
  CloseComparison(comparison);
  return result;
}

CommandResult RunDiff(const CliOptions* options) {
  const char* b = options->files[1];
  const char* outs[2] = {options->html, options->patch};
  for (int i = 0; i < 2; i++) {
    if (!outs[i]) continue;
    if (IsInput(outs[i], options)) {
      return Trouble(std::string(outs[i]) + " is one of the WADs compared; it is not replaced");
    }
    if (IsDirectory(outs[i])) return Trouble(std::string(outs[i]) + " is a folder");
  }
  if (options->html && options->patch && strcmp(options->html, options->patch) == 0) {
    return Trouble("the page and the patch cannot both be written to one path");
  }
  unsigned char palette[768];
  if (!ChosenPalette(options, b, "diff", palette)) return COMMAND_TROUBLE;
  if (!options->palette && !options->palettelump && !options->quiet) HintPaletteLump(b);
  WadComparison comparison;
  comparison.ahandle = comparison.bhandle = -1;
  try {
    return Compare(options, palette, &comparison);
  } catch (const std::bad_alloc&) {
    CloseComparison(&comparison);
    FlushStandardOutput();
    return Trouble("there is not enough memory for the comparison");
  }
}

CommandResult RunMerge(const CliOptions* options) {
  int count = options->filecount;
  std::vector<std::string> patches;
  for (int i = 1; i < count - 1; i++) patches.push_back(options->files[i]);
  const char* out = options->files[count - 1];
  MergeCounts counts;
  std::vector<GivenAgain> again;
  Problem problem;
  int ok = MergeWads(options->files[0], patches, out, options->strict, &counts, &again, &problem);
  for (size_t k = 0; k < again.size(); k++) {
    PrintText(stderr, "zarn: merge: " + patches[again[k].later] + " gives " + again[k].address +
                          " again, over what " + patches[again[k].earlier] + " gave");
  }
  if (!ok) return Failed("merge", ProblemText(problem));
  std::string sections;
  if (counts.sections) {
    sections = " (" + std::to_string(counts.sections) +
               (counts.sections == 1 ? " section" : " sections") + " added)";
  }
  PrintLine(stdout, "%s merged from %s and %d patch%s: %ld replaced, %ld added%s, %ld already the same, %s",
            out, options->files[0], (int)patches.size(), patches.size() == 1 ? "" : "es", counts.replaced,
            counts.added, sections.c_str(), counts.same, CountWords(counts.entries, "entry", "entries").c_str());
  return COMMAND_DONE;
}

CommandResult RunGet(const CliOptions* options) {
  const char* out = options->files[2];
  int tostdout = strcmp(out, "-") == 0;
  unsigned char palette[768];
  if (!ChosenPalette(options, options->files[0], "get", palette)) return COMMAND_FAILED;
  int picture = !tostdout && (IsPicturePath(out) || EndsWithNoCase(out, ".bmp"));
  PictureFormat format = EndsWithNoCase(out, ".pcx")   ? PICTURE_PCX
                         : EndsWithNoCase(out, ".bmp") ? PICTURE_BMP
                                                 : PICTURE_PNG;
  LumpEditReport report;
  Problem problem;
  if (tostdout) {
    FlushStandardOutput();
    StreamToBinary(stdout);
  }
  if (!GetLump(options->files[0], options->files[1], out, tostdout ? 1 : -1, picture, format,
               palette, &report, &problem)) {
    return Failed("get", ProblemText(problem));
  }
  // The bytes own standard output when they go there; what was done goes
  // to standard error then.
  PrintText(tostdout ? stderr : stdout, report.done);
  return COMMAND_DONE;
}

CommandResult RunPut(const CliOptions* options) {
  unsigned char palette[768];
  if (!ChosenPalette(options, options->files[0], "put", palette)) return COMMAND_FAILED;
  const char* file = options->files[2];
  LumpEditReport report;
  Problem problem;
  if (!PutLump(options->files[0], options->files[1], file, IsPicturePath(file),
               options->wall ? NEW_WALL : NEW_SPRITE, palette, &report, &problem,
               options->haskey ? options->key : 0)) {
    return Failed("put", ProblemText(problem));
  }
  for (size_t i = 0; i < report.warnings.size(); i++) {
    PrintLine(stderr, "zarn: warning: %s", report.warnings[i].c_str());
  }
  if (!report.note.empty()) PrintLine(stderr, "zarn: put: %s", report.note.c_str());
  PrintText(stdout, report.done);
  return COMMAND_DONE;
}

CommandResult RunRm(const CliOptions* options) {
  std::vector<std::string> lumps;
  for (int i = 1; i < options->filecount; i++) lumps.push_back(options->files[i]);
  LumpEditReport report;
  Problem problem;
  if (!RemoveLumps(options->files[0], lumps, options->section, &report, &problem)) {
    return Failed("rm", ProblemText(problem));
  }
  if (!report.note.empty()) PrintLine(stderr, "zarn: rm: %s", report.note.c_str());
  PrintText(stdout, report.done);
  return COMMAND_DONE;
}

// The two-WAD drop (options as diff --html PAGE --patch PATCH BASE OTHER
// gives them, the page 0 when kept): the summary, the page, then the patch
// when the WADs differ (asked for when one stands there), each output on a
// line of its own with its path.
static int DropComparison(const CliOptions* options, const unsigned char* palette, WadComparison* comparison) {
  Problem compared;
  if (!CompareWads(options->files[0], options->files[1], comparison, &compared)) {
    Failed("diff", ProblemText(compared));
    return EXIT_FAILED;
  }
  PrintLine(stdout, "%s", ComparisonSummary(*comparison).c_str());
  int failed = 0;
  Problem problem;
  if (options->html && !WriteDiffPage(comparison, options->html, palette, TextLines(options), &problem)) {
    PrintLine(stderr, "zarn: diff: %s", ProblemText(problem).c_str());
    failed = 1;
  } else if (options->html) {
    PrintLine(stdout, "changes: %s", options->html);
  }
  const char* patch = options->patch;
  if (SameWads(*comparison)) {
    PrintLine(stdout, "no patch: the two WADs hold the same entries");
  } else if (PathExists(patch) && !AskToReplace(patch)) {
    PrintLine(stdout, "kept %s: it is not replaced", patch);
  } else {
    long written = 0;
    Problem patchproblem;
    if (WritePatch(comparison, patch, &written, &patchproblem) &&
        TellBeyondPatch(comparison, options, &patchproblem)) {
      PrintLine(stdout, "patch: %s (%ld %s)", patch, written, written == 1 ? "entry" : "entries");
    } else {
      PrintLine(stderr, "zarn: diff: %s", ProblemText(patchproblem).c_str());
      failed = 1;
    }
  }
  return failed ? EXIT_FAILED : EXIT_OK;
}

int RunDropComparison(const char* base, const char* other, const char* page, const char* patch) {
  if (!GamePalette()) {
    PrintLine(stderr, "zarn: the game palette is missing");
    return EXIT_FAILED;
  }
  std::string a = base, b = other;
  char* files[2] = {&a[0], &b[0]};
  CliOptions options;
  memset(&options, 0, sizeof(options));
  options.files = files;
  options.filecount = 2;
  options.html = page;
  options.patch = patch;
  options.quiet = 1;
  options.textlines = -1;
  WadComparison comparison;
  comparison.ahandle = comparison.bhandle = -1;
  int status;
  try {
    status = DropComparison(&options, GamePalette(), &comparison);
  } catch (const std::bad_alloc&) {
    fflush(stdout);
    Failed("diff", "there is not enough memory for the comparison");
    status = EXIT_FAILED;
  }
  CloseComparison(&comparison);
  return status;
}
