// zarn.cpp: the command-line companion of ZARN Multi Tool. Every command of
// the GUI program without a window, for batch work and scripts, and the
// whole-WAD work beside them:
//
//   zarn break WAD...            zarn sprite2pcx LUMPFILE...
//   zarn make LIST...            zarn pcx2sprite PCX...
//   zarn list WAD...             zarn render WAD LUMP OUT.bmp|OUT.png
//   zarn extract WAD DIR         zarn build DIR OUT.wad
//   zarn gallery WAD OUT.html    zarn diff A.wad B.wad
//   zarn merge BASE PATCH... OUT zarn get WAD LUMP OUT
//   zarn put WAD LUMP FILE       zarn rm WAD LUMP...
//   zarn --version
//
// The first four run the GUI's own command functions through the headless
// shell, once for each file argument in order; list and render use the
// viewer's portable directory reading and drawing, gallery the page of
// pages/gallery.h, the rest zarn's library (wadfolder/, mods/). The tables below
// are the one place where a command, its synopsis, its help and the options
// it takes are written: one parser reads every command's arguments from
// them, and --help, the manual page (--man, which the build installs as
// zarn.1) and the README's table of commands (held to the synopses by a
// test) all give the same words.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <exception>
#include <new>
#include <string>
#include <thread>

#include "commands/commands.h"
#include "platform/fileio.h"
#include "platform/shell.h"
#include "platform/headless.h"
#include "platform/output_file.h"
#include "wadfolder/manifest.h"
#include "wadfolder/drop.h"
#include "cli/zarn.h"
#include "zarn_version.h"

// The groups of options a command takes (bits of CliCommand::options).
enum OptionGroup {
  TAKES_HEADER = 1,     // --origsize, --leftoffset, --topoffset, --cancel
  TAKES_OVERWRITE = 2,  // --yes, --no
  TAKES_PALETTE = 4,    // --palette FILE
  TAKES_FORMAT = 8,     // --format png|pcx
  TAKES_PALETTE_LUMP = 16,  // --palette-lump NAME
  TAKES_PWAD = 32,      // --pwad
  TAKES_DIFF = 64,      // -q, --html FILE, --patch FILE, --text-lines N
  TAKES_WALL = 128,     // --wall
  TAKES_SECTION = 256,  // --section
  TAKES_KEY = 512,      // --key R,G,B
  TAKES_REPLACE = 1024, // --replace
  TAKES_STRICT = 2048   // --strict
};

// How many paths follow the options, and what is said when the count is
// wrong: wrongcount once all are read (for too many as well when toomany
// is 0); toomany, when given, as soon as one path too many is met, with
// that path.
typedef struct PathRule {
  int least;
  int most;  // -1: no limit
  const char* wrongcount;
  const char* toomany;
} PathRule;

typedef struct CliCommand {
  const char* name;
  CommandResult (*run)(const CliOptions* options);  // what runs the command
  unsigned options;   // OptionGroup bits
  PathRule paths;
  const char* synopsis;
  const char* help;
} CliCommand;

static const PathRule kFiles = {1, -1, "no file given", 0};

// Every option of every command: its name, its group, and whether a value
// follows ("--name VALUE" or "--name=VALUE").
enum OptionId {
  OPT_ORIGSIZE, OPT_LEFTOFFSET, OPT_TOPOFFSET, OPT_CANCEL, OPT_YES, OPT_NO, OPT_PALETTE, OPT_FORMAT,
  OPT_PALETTE_LUMP, OPT_PWAD, OPT_QUIET, OPT_HTML, OPT_PATCH, OPT_WALL, OPT_SECTION,
  OPT_TEXT_LINES, OPT_KEY, OPT_REPLACE, OPT_STRICT
};
typedef struct CliOption {
  const char* name;
  OptionId id;
  OptionGroup group;
  int takesvalue;
} CliOption;
static const CliOption kOptions[] = {
    {"--origsize", OPT_ORIGSIZE, TAKES_HEADER, 1},   {"--leftoffset", OPT_LEFTOFFSET, TAKES_HEADER, 1},
    {"--topoffset", OPT_TOPOFFSET, TAKES_HEADER, 1}, {"--cancel", OPT_CANCEL, TAKES_HEADER, 0},
    {"--yes", OPT_YES, TAKES_OVERWRITE, 0},          {"--no", OPT_NO, TAKES_OVERWRITE, 0},
    {"--palette", OPT_PALETTE, TAKES_PALETTE, 1},    {"--format", OPT_FORMAT, TAKES_FORMAT, 1},
    {"--palette-lump", OPT_PALETTE_LUMP, TAKES_PALETTE_LUMP, 1}, {"--pwad", OPT_PWAD, TAKES_PWAD, 0},
    {"-q", OPT_QUIET, TAKES_DIFF, 0},                {"--quiet", OPT_QUIET, TAKES_DIFF, 0},
    {"--html", OPT_HTML, TAKES_DIFF, 1},             {"--patch", OPT_PATCH, TAKES_DIFF, 1},
    {"--wall", OPT_WALL, TAKES_WALL, 0},             {"--section", OPT_SECTION, TAKES_SECTION, 0},
    {"--text-lines", OPT_TEXT_LINES, TAKES_DIFF, 1},
    {"--key", OPT_KEY, TAKES_KEY, 1},                {"--replace", OPT_REPLACE, TAKES_REPLACE, 0},
    {"--strict", OPT_STRICT, TAKES_STRICT, 0},
};

static const char kConversionOptions[] =
    "Header options, the fields of the sprite header dialog; each value is\n"
    "taken as text and parsed as the dialog parses it (\"12abc\" is 12, an\n"
    "empty value is 0); a field not given keeps the value the dialog shows:\n"
    "  --origsize N      --leftoffset N      --topoffset N\n"
    "  --cancel          press Cancel in the header dialog: nothing is written\n"
    "The overwrite question, asked when the output file exists:\n"
    "  --yes             answer Yes: replace it\n"
    "  --no              answer No: keep it (\"Conversion aborted\")\n"
    "  neither           ask on the terminal; No when standard input is not one\n"
    "The six header values are printed to standard error: by pcx2sprite as it\n"
    "writes them, the options applied; by sprite2pcx as the dialog shows\n"
    "them. The options apply to every file of the call.\n";

static const char kPaletteOption[] =
    "  --palette FILE    the palette to use in place of the built-in game\n"
    "                    palette: N x 768 bytes of red, green, blue (the\n"
    "                    first of the N), a 256-colour PCX picture (its\n"
    "                    palette at its end) or a PNG with 256 colours (its\n"
    "                    colour table)\n"
    "  --palette FILE:K  the K-th palette of FILE, counted from 1 (when no\n"
    "                    file is named FILE:K itself)\n";
static const char kPaletteLumpOption[] =
    "  --palette-lump NAME  the palette in the WAD's lump NAME (letter case\n"
    "                    ignored), read as a --palette file is; NAME:K its\n"
    "                    K-th. Without a palette, extract, gallery and diff\n"
    "                    name a lump of whole palettes whose name holds PAL\n";
static const char kPaletteSaid[] =
    "A palette other than the built-in one is named on standard error.\n";

static const CliCommand kCommands[] = {
    {"break", RunBreak, 0, kFiles, "break WAD...",
     "Breaks each WAD into one lump file per lump, in the folder WadRes beside\n"
     "the WAD: NAME.ZLF, or NAME.ZLX for a name met before (letter case\n"
     "ignored), and the list WadRes/WADNAME.lst that names them in order.\n"
     "As \"Break ZARN wad\" in the GUI; existing files are replaced.\n"},
    {"make", RunMake, 0, kFiles, "make LIST...",
     "Makes a WAD from each lump list, NAME.lst giving NAME.wad in the list's\n"
     "folder, from the lump files the list names, in its order. As \"Make ZARN\n"
     "wad\" in the GUI; an existing WAD is replaced. When standard error is a\n"
     "terminal, the GUI's status texts show on one progress line.\n"},
    {"sprite2pcx", RunSpriteToPcx, TAKES_HEADER | TAKES_OVERWRITE | TAKES_PALETTE,
     kFiles, "sprite2pcx [OPTIONS] LUMPFILE...",
     "Converts each sprite or wall lump file into a PCX picture beside it,\n"
     "NAME.ZLF giving NAME.PCX; a file of exactly 4096 bytes is a 64 x 64 wall.\n"
     "As \"Convert Zarn Sprite -> PCX\" in the GUI. The picture carries the game\n"
     "palette, or the one --palette names.\n"},
    {"pcx2sprite", RunPcxToSprite, TAKES_HEADER | TAKES_OVERWRITE, kFiles,
     "pcx2sprite [OPTIONS] PCX...",
     "Converts each 8-bit PCX picture into a sprite lump file beside it,\n"
     "NAME.PCX giving NAME.ZLF; colour index 1 is transparent. As \"Convert\n"
     "PCX -> Zarn Sprite\" in the GUI.\n"},
    {"list", RunList, 0, kFiles, "list WAD...",
     "Lists the directory of each WAD as the viewer reads it, one line per\n"
     "entry: index, name, size and filepos. With more than one WAD, each\n"
     "listing starts with a line \"WAD:\" and its path.\n"},
    {"render", RunRender, TAKES_PALETTE | TAKES_PALETTE_LUMP, {3, 3, "render takes a WAD, a lump and a BMP or PNG path", 0},
     "render [--palette FILE|--palette-lump NAME] WAD LUMP OUT.bmp|OUT.png",
     "Draws one lump of the WAD as the viewer draws it (\"View WAD SFX\") and\n"
     "writes the covered area of the drawing surface as a 24-bit BMP, or as\n"
     "an 8-bit RGB PNG of the same pixels when OUT ends in .png: a picture\n"
     "pixel is 2 x 2 pixels, the last row and column 4 wide, so a sprite of\n"
     "W x H gives 2W+2 x 2H+2 and a wall 130 x 130. LUMP names the entry as\n"
     "get takes it: a name (the first of it, letter case ignored),\n"
     "SECTION/NAME, NAME#2 or an index.\n"
     "A lump the viewer does not draw writes nothing and says why.\n"},
    {"extract", RunExtract, TAKES_FORMAT | TAKES_PALETTE | TAKES_PALETTE_LUMP | TAKES_REPLACE,
     {2, 2, "two paths are needed", "one path too many:"},
     "extract [--replace] [--format png|pcx] [--palette FILE|--palette-lump NAME] WAD DIR",
     "Makes the folder DIR (it must not exist, or be empty) holding the WAD's\n"
     "lumps: manifest.txt, one line per directory entry in WAD order; each wall\n"
     "(4096 bytes) as a 64 x 64 picture, upright as the viewer draws it; each\n"
     "sprite as a picture with real transparency (a PNG with its offsets in a\n"
     "grAb chunk too); every other non-empty lump as NAME.lmp. The entries of\n"
     "a section (S_START ... S_END) go into a folder named after it, S/, a\n"
     "nested section's into a folder inside. originals/ keeps the picture\n"
     "lumps' own bytes in the same folders and palette.pal the palette, which\n"
     "the manifest names with the WAD's signature, so that build needs\n"
     "nothing but DIR. DIR is written as DIR.zarn-part and takes its name\n"
     "only when whole; a link at DIR is refused.\n"
     "  --format png      8-bit indexed PNG pictures (the default)\n"
     "  --format pcx      PCX pictures, colour index 1 transparent\n"
     "  --replace         DIR may be an earlier extract (it holds manifest.txt):\n"
     "                    the new folder, once whole, takes its place and the\n"
     "                    old one is removed; until then it stays as it was\n"},
    {"build", RunBuild, TAKES_PALETTE | TAKES_PWAD | TAKES_KEY,
     {2, 2, "two paths are needed", "one path too many:"},
     "build [--palette FILE] [--pwad] [--key R,G,B] DIR OUT.wad",
     "Makes OUT.wad from the manifest of DIR, in its order. A picture left as\n"
     "extracted, with its header values, gives back its lump's bytes exactly;\n"
     "an edited one is encoded as pcx2sprite encodes. A failure names the\n"
     "manifest line and writes nothing: OUT.wad is replaced only when the new\n"
     "WAD is complete. The pictures' colours are those of the palette file\n"
     "the manifest names (extract writes palette.pal) unless --palette names\n"
     "another; a named palette that is missing stops the build. The WAD\n"
     "starts with the signature the manifest gives (IWAD when none).\n"
     "  --pwad            write PWAD as the signature, whatever the manifest says\n"
     "  --key R,G,B       the colour that is transparent in sprite pictures\n"
     "                    that carry no transparency (RGB, grey, indexed\n"
     "                    without a transparent entry), as paint programs\n"
     "                    save them; before the manifest's \"#= key R,G,B\"\n"},
    {"gallery", RunGallery, TAKES_PALETTE | TAKES_PALETTE_LUMP, {2, 2, "gallery takes a WAD and an HTML path", 0},
     "gallery [--palette FILE|--palette-lump NAME] WAD OUT.html",
     "Writes one HTML page that shows the whole WAD, self-contained: the\n"
     "pictures are inside it as PNG, it fetches nothing and opens offline.\n"
     "At the top the WAD's name, its counts and size, and an index of its\n"
     "sections that jumps to each; then every directory entry in order: a\n"
     "zero-size entry as a section heading, any other as a card with its\n"
     "index, name (as the manifest writes names), size and kind. Walls\n"
     "and sprites are drawn at twice their size over a checkerboard where\n"
     "they are transparent, sprites with their header values and offset\n"
     "point; any other lump is shown raw (its first five\n"
     "lines when it is text, else its first 64 bytes in hex) and, inside a\n"
     "section that holds sprites, says why the viewer draws nothing. The\n"
     "page filters by name and by kind (walls, sprites, raw, markers) and\n"
     "zooms (1x, 2x, 4x); \"/\" goes to the filter, Escape clears it, 1, 2\n"
     "and 4 zoom.\n"},
    {"diff", RunDiff, TAKES_DIFF | TAKES_PALETTE | TAKES_PALETTE_LUMP,
     {2, 2, "diff takes two WADs", 0},
     "diff [-q] [--html OUT.html] [--patch OUT.wad] [--text-lines N] [--palette FILE|--palette-lump NAME] A.wad B.wad",
     "Says what B.wad changes against A.wad, entry by entry. Entries pair by\n"
     "section (X_START to its X_END, letter case ignored; sections nest), by\n"
     "name with letter case ignored, and by occurrence: the second DUP of a\n"
     "section pairs with the second. One line for each difference, starting\n"
     "with added, removed, changed (both sizes, and a picture's width,\n"
     "height and offsets on each side) or moved, naming the entry as get\n"
     "takes it; then a summary line. A lump whose bytes are the same is the\n"
     "same wherever it lies in the file; one that left its section for\n"
     "another with its name and bytes is moved, both addresses named. A\n"
     "changed signature is a difference.\n"
     "A changed line ends with what changed: for two pictures of one size,\n"
     "\"N pixels changed\", \"offsets only\" or \"same picture\"; for two text\n"
     "lumps, the lines removed and added, listed under it in unified form,\n"
     "each indented by two blanks; for others, the first differing offset.\n"
     "  -q                say nothing: the exit status tells\n"
     "  --html OUT.html   also a page in the gallery's style of only what\n"
     "                    changed, each changed picture before and after\n"
     "                    (of one size, a toggle with their difference) and\n"
     "                    each changed text's lines\n"
     "  --text-lines N    list at most N removed and added lines of each text\n"
     "                    (20 when not given), then how many more\n"
     "  --patch OUT.wad   also a patch WAD (PWAD) of the entries B.wad adds\n"
     "                    or changes, inside their sections; what a patch\n"
     "                    cannot say (entries removed, the old places of\n"
     "                    those moved, a marker's bytes or spelling) is\n"
     "                    named on standard error\n"
     "Exit status 0 when the WADs hold the same entries in the same order, 1\n"
     "when they differ, 2 on trouble, as cmp does. --palette-lump takes the\n"
     "lump of B.wad.\n"},
    {"merge", RunMerge, TAKES_STRICT,
     {3, -1, "merge takes a base WAD, one patch WAD or more and the new WAD's path", 0},
     "merge [--strict] BASE.wad PATCH.wad... OUT.wad",
     "Applies the patches to the base in order and writes OUT.wad, which may\n"
     "be none of them. Entries pair as diff pairs them: a patch entry replaces\n"
     "its partner, or is added at the end of its section; the second section\n"
     "of a name in a patch stands for the base's second; a section the base\n"
     "lacks is added at the end of its parent section, or of the WAD; an entry\n"
     "outside sections is added at the end. Section markers are never\n"
     "replaced, and OUT.wad keeps the base's signature. A patch whose sections\n"
     "do not close is refused. An entry that a patch gives after an earlier\n"
     "one gave it is named on standard error, the later patch winning. The\n"
     "summary counts the entries of OUT.wad that came from a patch, each\n"
     "once: replaced (other bytes or another name than the base's), added,\n"
     "and already the same.\n"
     "  --strict          refuse, writing nothing, when a patch gives an entry\n"
     "                    that an earlier one gave\n"},
    {"get", RunGet, TAKES_PALETTE | TAKES_PALETTE_LUMP,
     {3, 3, "get takes a WAD, a lump and an output path", 0},
     "get [--palette FILE|--palette-lump NAME] WAD LUMP OUT",
     "Writes one lump's bytes to OUT, or to standard output when OUT is -.\n"
     "When OUT ends in .png or .pcx, a wall or sprite is written as its\n"
     "picture, as extract writes it; when it ends in .bmp, as a 24-bit BMP\n"
     "as render writes one, at its own size, the pixels no post covers in\n"
     "the colour of index 0; any other name gets the bytes. LUMP is a name\n"
     "(the first of it, letter case ignored), SECTION/NAME (the first in\n"
     "that section), NAME#2 (a later one), or an index; diff names entries\n"
     "the same way. zarn.exe also takes SECTION\\NAME, the name with its \\\n"
     "where no such section stands, and \\x5C for the byte \\ in a name.\n"},
    {"put", RunPut, TAKES_PALETTE | TAKES_PALETTE_LUMP | TAKES_WALL | TAKES_KEY,
     {3, 3, "put takes a WAD, a lump and a file", 0},
     "put [--wall] [--key R,G,B] [--palette FILE|--palette-lump NAME] WAD LUMP FILE",
     "Replaces a lump of the WAD with FILE's bytes, or adds it at the end of\n"
     "the WAD, or of the section SECTION/NAME names (added when missing).\n"
     "A .png or .pcx is encoded as the kind of lump it replaces, a sprite\n"
     "keeping its offsets; a new picture is a sprite, or a wall with --wall.\n"
     "The WAD is rewritten beside itself and moved onto the old one only\n"
     "when complete: on any failure it stays as it was.\n"
     "  --wall            a new picture is a 64 x 64 wall\n"
     "  --key R,G,B       the colour that is transparent in a sprite picture\n"
     "                    that carries no transparency, as build takes it\n"},
    {"rm", RunRm, TAKES_SECTION, {2, -1, "rm takes a WAD and one lump or more", 0},
     "rm [--section] WAD LUMP...",
     "Removes lumps from the WAD, rewritten as put rewrites it. A section\n"
     "marker is removed only with --section, and then with its whole section.\n"
     "  --section         a marker named removes its whole section\n"},
};

static const int kCommandCount = (int)(sizeof(kCommands) / sizeof(kCommands[0]));

static int TakesPalette(const CliCommand* command) { return (command->options & TAKES_PALETTE) != 0; }
static int TakesHeader(const CliCommand* command) { return (command->options & TAKES_HEADER) != 0; }

static const char kAbout[] =
    "break, make, sprite2pcx, pcx2sprite and list run once for each file\n"
    "argument, in order; the first four print the log lines of the GUI to\n"
    "standard output, one per line. render, extract, build, gallery, diff,\n"
    "merge, get, put and rm run once on the paths their synopsis names; what\n"
    "goes wrong is one line on standard error.\n"
    "Paths alone, no command (a drop on the program in Explorer gives them):\n"
    "one WAD is extracted into a new folder beside it and shown on a page\n"
    "beside it, a folder that extract made is built into its WAD, two WADs\n"
    "give a page of what one changes against the other and a patch. An\n"
    "output that stands is replaced only after a y on the console. zarn.exe\n"
    "opens the page; in a window that Explorer made it waits for Enter.\n";
static const char kExitStatus[] =
    "Exit status: 0 when every run succeeded, 1 when one failed (for the\n"
    "GUI's commands: logged a failure), 2 for a usage error. diff gives 0\n"
    "for the same WADs, 1 when they differ and 2 on trouble.\n";

static void PrintUsage(FILE* out) {
  fprintf(out, "usage: zarn COMMAND [OPTIONS] ARGUMENTS...\n\nCommands:\n");
  for (int i = 0; i < kCommandCount; i++) fprintf(out, "  zarn %s\n", kCommands[i].synopsis);
  fprintf(out, "  zarn --version\n\n%sRun 'zarn COMMAND --help' for what a command does and its options.\n%s",
          kAbout, kExitStatus);
}

// Help text as roff: backslashes and hyphens escaped, a line that would
// read as a request kept as text. The lines that start with blanks (the
// option lists) stay as they are written; the others fill.
static void PrintRoff(const char* text, FILE* out) {
  int linestart = 1, asis = 0;
  for (const char* p = text; *p; p++) {
    if (linestart) {
      int indented = *p == ' ';
      if (indented != asis) fputs(indented ? ".nf\n" : ".fi\n", out);
      asis = indented;
      if (*p == '.' || *p == '\'') fputs("\\&", out);
    }
    linestart = *p == '\n';
    if (*p == '\\') {
      fputs("\\e", out);
    } else if (*p == '-') {
      fputs("\\-", out);
    } else {
      fputc(*p, out);
    }
  }
  if (asis) fputs(".fi\n", out);
}

// The manual page zarn.1: the usage, then each command's synopsis and help,
// as --help prints them.
static void PrintManPage(FILE* out) {
  fprintf(out, ".TH ZARN 1 \"\" \"zarn %s\" \"ZARN Multi Tool\"\n", ZARN_VERSION);
  // Options and file names read best unbroken: no hyphenation, ragged right.
  fputs(".nh\n.ad l\n.SH NAME\nzarn \\- the command-line companion of ZARN Multi Tool\n.SH SYNOPSIS\n.nf\n", out);
  for (int i = 0; i < kCommandCount; i++) {
    fputs("\\fBzarn\\fR ", out);
    PrintRoff(kCommands[i].synopsis, out);
    fputc('\n', out);
  }
  fputs("\\fBzarn\\fR \\-\\-version\n.fi\n.SH DESCRIPTION\n", out);
  PrintRoff(kAbout, out);
  fputs(".SH COMMANDS\n", out);
  for (int i = 0; i < kCommandCount; i++) {
    fputs(".TP\n.B zarn ", out);
    PrintRoff(kCommands[i].synopsis, out);
    fputc('\n', out);
    PrintRoff(kCommands[i].help, out);
    // What PrintCommandHelp adds behind the help, in its order.
    if (TakesHeader(&kCommands[i])) {
      fputs(".sp\n", out);
      PrintRoff(kConversionOptions, out);
    }
    if (TakesPalette(&kCommands[i])) {
      fputs(".sp\n", out);
      PrintRoff("The palette:\n", out);
      PrintRoff(kPaletteOption, out);
      if (kCommands[i].options & TAKES_PALETTE_LUMP) PrintRoff(kPaletteLumpOption, out);
      PrintRoff(kPaletteSaid, out);
    }
  }
  fputs(".SH EXIT STATUS\n", out);
  PrintRoff(kExitStatus, out);
}

static void PrintCommandHelp(const CliCommand* command, FILE* out) {
  fprintf(out, "usage: zarn %s\n\n%s", command->synopsis, command->help);
  if (TakesHeader(command)) fprintf(out, "\n%s", kConversionOptions);
  if (TakesPalette(command)) {
    fprintf(out, "\nThe palette:\n%s%s%s", kPaletteOption,
            command->options & TAKES_PALETTE_LUMP ? kPaletteLumpOption : "", kPaletteSaid);
  }
}

static const CliCommand* FindCommand(const char* name) {
  for (int i = 0; i < kCommandCount; i++) {
    if (strcmp(kCommands[i].name, name) == 0) return &kCommands[i];
  }
  return 0;
}

static int UsageError(const CliCommand* command, const char* what, const char* arg) {
  PrintLine(stderr, "zarn: %s%s%s", what, arg ? " " : "", arg ? arg : "");
  if (command) {
    fprintf(stderr, "usage: zarn %s\nRun 'zarn %s --help' for more.\n", command->synopsis,
            command->name);
  } else {
    fprintf(stderr, "Run 'zarn --help' for usage.\n");
  }
  return EXIT_USAGE;
}

// The name the synopsis gives the path at index (from 0, after the
// options): "DIR" for extract's second; the last name ("PCX" of "PCX...")
// for every path from there on.
static void SynopsisPathName(const char* synopsis, int index, char* out, size_t outsize) {
  const char* p = strchr(synopsis, ' ');
  out[0] = '\0';
  int depth = 0, seen = 0;
  while (p && *p && seen <= index) {
    while (*p == ' ') p++;
    size_t len = 0;
    while (p[len] && (p[len] != ' ' || depth > 0)) {
      if (p[len] == '[') depth++;
      if (p[len] == ']') depth--;
      len++;
    }
    if (len > 0 && p[0] != '[') {
      size_t shown = len > 3 && strncmp(p + len - 3, "...", 3) == 0 ? len - 3 : len;
      snprintf(out, outsize, "%.*s", (int)shown, p);
      seen++;
    }
    p += len;
  }
}

static int IsHelpOption(const char* arg) { return strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0; }

// The entry of kOptions that arg names, bare or as "--name=VALUE"; 0 when none.
static const CliOption* FindOption(const char* arg) {
  for (size_t i = 0; i < sizeof(kOptions) / sizeof(kOptions[0]); i++) {
    size_t n = strlen(kOptions[i].name);
    if (strncmp(arg, kOptions[i].name, n) != 0) continue;
    if (arg[n] == '\0' || (arg[n] == '=' && kOptions[i].takesvalue)) return &kOptions[i];
  }
  return 0;
}

// Sets what option (with its value, 0 for a flag) asks for. Gives EXIT_OK,
// or EXIT_USAGE after a message.
static int TakeOption(const CliCommand* command, const CliOption* option, const char* value,
                      CliOptions* options) {
  switch (option->id) {
    case OPT_ORIGSIZE: options->origsize = value; break;
    case OPT_LEFTOFFSET: options->leftoffset = value; break;
    case OPT_TOPOFFSET: options->topoffset = value; break;
    case OPT_CANCEL: options->cancel = 1; break;
    case OPT_PALETTE:
    case OPT_PALETTE_LUMP:
      if ((option->id == OPT_PALETTE ? options->palettelump : options->palette) != 0) {
        return UsageError(command, "--palette and --palette-lump together", 0);
      }
      (option->id == OPT_PALETTE ? options->palette : options->palettelump) = value;
      break;
    case OPT_PWAD: options->pwad = 1; break;
    case OPT_QUIET: options->quiet = 1; break;
    case OPT_HTML: options->html = value; break;
    case OPT_PATCH: options->patch = value; break;
    case OPT_TEXT_LINES: {
      char* end = 0;
      long lines = value[0] >= '0' && value[0] <= '9' ? strtol(value, &end, 10) : -1;
      if (lines < 0 || *end != '\0' || lines > 1000000) {
        return UsageError(command, "--text-lines takes a number of lines from 0 to 1000000, not", value);
      }
      options->textlines = lines;
      break;
    }
    case OPT_WALL: options->wall = 1; break;
    case OPT_SECTION: options->section = 1; break;
    case OPT_REPLACE: options->replace = 1; break;
    case OPT_KEY:
      if (!ParseKeyColour(value, options->key)) {
        return UsageError(command, "--key takes R,G,B, three numbers from 0 to 255, not", value);
      }
      options->haskey = 1;
      break;
    case OPT_STRICT: options->strict = 1; break;
    case OPT_YES:
    case OPT_NO: {
      OverwriteMode mode = option->id == OPT_YES ? OVERWRITE_YES : OVERWRITE_NO;
      if (options->overwrite != OVERWRITE_ASK && options->overwrite != mode) {
        return UsageError(command, "--yes and --no together", 0);
      }
      options->overwrite = mode;
      break;
    }
    case OPT_FORMAT:
      if (strcmp(value, "png") == 0) {
        options->format = PICTURE_PNG;
      } else if (strcmp(value, "pcx") == 0) {
        options->format = PICTURE_PCX;
      } else {
        return UsageError(command, "--format takes png or pcx, not", value);
      }
      break;
  }
  return EXIT_OK;
}

// The one parser of every command's arguments (argv[2..]): --help or -h
// before "--" asks for the command's help whatever else is there;
// otherwise the options the command takes, in the table's forms, and its
// paths, which keep their order and are gathered in argv from 2 on. "--"
// ends the options. Gives EXIT_OK (with *help set for help), or
// EXIT_USAGE after a message.
static int ParseArguments(const CliCommand* command, int argc, char** argv, CliOptions* options,
                          int* help) {
  memset(options, 0, sizeof(*options));
  options->overwrite = OVERWRITE_ASK;
  options->format = PICTURE_PNG;
  options->textlines = -1;
  *help = 0;
  for (int i = 2; i < argc && strcmp(argv[i], "--") != 0; i++) {
    if (IsHelpOption(argv[i])) {
      *help = 1;
      return EXIT_OK;
    }
  }
  const PathRule& rule = command->paths;
  int count = 0, optionsdone = 0;
  for (int i = 2; i < argc; i++) {
    char* arg = argv[i];
    if (optionsdone || arg[0] != '-' || arg[1] == '\0') {
      if (rule.toomany && count == rule.most) return UsageError(command, rule.toomany, arg);
      argv[2 + count++] = arg;
      continue;
    }
    if (strcmp(arg, "--") == 0) {
      optionsdone = 1;
      continue;
    }
    const CliOption* option = FindOption(arg);
    if (!option || !(command->options & option->group)) {
      return UsageError(command, "unknown option", arg);
    }
    const char* value = 0;
    if (option->takesvalue) {
      const char* equals = strchr(arg, '=');
      if (equals) {
        value = equals + 1;
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        return UsageError(command, "a value is missing after", arg);
      }
    }
    if (TakeOption(command, option, value, options) != EXIT_OK) return EXIT_USAGE;
  }
  if (count < rule.least || (rule.most >= 0 && count > rule.most)) {
    return UsageError(command, rule.wrongcount, 0);
  }
  // An empty argument (an unset variable in a script, most often) names
  // nothing; said as such, not as a file or folder that cannot be had.
  for (int k = 0; k < count; k++) {
    if (argv[2 + k][0] != '\0') continue;
    char name[64];
    SynopsisPathName(command->synopsis, k, name, sizeof(name));
    return UsageError(command, name, "is an empty argument (\"\"), which names no file or folder");
  }
  options->files = argv + 2;
  options->filecount = count;
  return EXIT_OK;
}

int CheckInputFile(const char* path) {
  if (strlen(path) >= CHOSEN_PATH_SIZE) {
    PrintLine(stderr, "zarn: path too long (%u characters at most): %s",
              (unsigned)(CHOSEN_PATH_SIZE - 1), path);
    return 0;
  }
  if (!PathExists(path)) {
    PrintLine(stderr, "zarn: no such file: %s", path);
    return 0;
  }
  if (IsDirectory(path)) {
    PrintLine(stderr, "zarn: a folder, not a file: %s", path);
    return 0;
  }
  return 1;
}

int ExitStatus(CommandResult result) {
  switch (result) {
    case COMMAND_DONE:
    case COMMAND_SAME:
      return EXIT_OK;
    case COMMAND_TROUBLE:
      return EXIT_USAGE;
    default:
      return EXIT_FAILED;
  }
}

// One way to help: the usage of zarn, or of the command named.
static int PrintHelp(const CliCommand* command) {
  if (command) {
    PrintCommandHelp(command, stdout);
  } else {
    PrintUsage(stdout);
  }
  return EXIT_OK;
}

static int RunCommandLine(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return EXIT_USAGE;
  }
  if (IsHelpOption(argv[1]) || strcmp(argv[1], "help") == 0) {
    return PrintHelp(argc > 2 ? FindCommand(argv[2]) : 0);
  }
  if (strcmp(argv[1], "--version") == 0) {
    printf("zarn %s\n", ZARN_VERSION);
    return EXIT_OK;
  }
  if (strcmp(argv[1], "--man") == 0) {
    PrintManPage(stdout);
    return EXIT_OK;
  }
  const CliCommand* command = FindCommand(argv[1]);
  // Paths alone, as a drop on the program gives them.
  if (!command && ArgumentsArePaths(argv + 1, argc - 1)) return RunDrop(argv + 1, argc - 1);
  if (!command) return UsageError(0, "unknown command", argv[1]);

  CliOptions options;
  int help = 0;
  if (ParseArguments(command, argc, argv, &options, &help) != EXIT_OK) return EXIT_USAGE;
  if (help) return PrintHelp(command);
  return ExitStatus(command->run(&options));
}

// Tests of runs that meet: ZARN_TEST_PAUSE=STAGE:GATE stops every output
// at STAGE ("held", "commit", "aside", "swapped"; output_file.h; "cleared",
// "created", "unlocked"; fileio.h) until the file GATE exists,
// having made GATE.reached first, which holds the temporary path. Read
// only when set.
static const char* g_pausegate = 0;
static std::string g_pausestage;

static void PauseOutput(const char* stage, const char* temppath) {
  if (g_pausestage != stage) return;
  std::string gate = g_pausegate;
  FILE* reached = fopen((gate + ".reached").c_str(), "wb");
  if (reached) {
    fputs(temppath, reached);
    fclose(reached);
  }
  for (;;) {
    FILE* open = fopen(gate.c_str(), "rb");
    if (open) {
      fclose(open);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

static void SetPauseFromEnvironment(void) {
  const char* pause = getenv("ZARN_TEST_PAUSE");
  const char* colon = pause ? strchr(pause, ':') : 0;
  if (!colon) return;
  g_pausestage.assign(pause, (size_t)(colon - pause));
  g_pausegate = colon + 1;
  OutputSetPauseHook(PauseOutput);
}

// Every command's lines, help and version included, must have reached
// standard output: what could not be written there (a full disk, a closed
// pipe end, /dev/full) is one line with its cause and a failure, status 2
// for diff, whose status 1 says that the WADs differ.
static int StandardOutputChecked(int status, int argc, char** argv) {
  FlushStandardOutput();
  if (!ferror(stdout) && FirstStandardOutputError() == 0) return status;
  int err = FirstStandardOutputError() ? FirstStandardOutputError() : HeadlessEchoError();
  PrintLine(stderr, "zarn: cannot write to standard output: %s",
            err ? FileErrorText(err) : "the write failed");
  // A comparison that could not be told is trouble; any other run failed.
  const CliCommand* command = argc > 1 ? FindCommand(argv[1]) : 0;
  return ExitStatus(command && command->run == RunDiff ? COMMAND_TROUBLE : COMMAND_FAILED);
}

static int RunCaught(int argc, char** argv) {
  // Where memory runs out and no nearer place answers for it (extract,
  // build and gallery take back what they wrote), the run still ends with
  // one line and status 1: no exception leaves main.
  try {
    return RunCommandLine(argc, argv);
  } catch (const std::bad_alloc&) {
    FlushStandardOutput();
    fputs("zarn: there is not enough memory for this run\n", stderr);
  } catch (const std::exception& e) {
    FlushStandardOutput();
    PrintLine(stderr, "zarn: the run stopped: %s", e.what());
  }
  return EXIT_FAILED;
}

int main(int argc, char** argv) {
  // Seen first, before any other program could come onto the console.
  ConsoleFacts console;
  GetConsoleFacts(&console);
  // A write past the process's file size limit fails and is told, never
  // kills the run.
  ReportSizeLimitAsError();
  SetPauseFromEnvironment();
  // What a run that goes on found (a leftover it removed) goes to standard
  // error with the causes, whatever the command.
  HeadlessEchoNotices(stderr);
  // Lines to a device that is no terminal go in blocks (a line at a time,
  // 20,000 lines of list to the NUL device took 16 s under Wine).
  if (StreamWantsBlocks(stdout)) setvbuf(stdout, 0, _IOFBF, 1 << 16);
  int status = StandardOutputChecked(RunCaught(argc, argv), argc, argv);
  // Started from Explorer, the window would close before it can be read.
  WaitBeforeConsoleCloses(&console);
  return status;
}
