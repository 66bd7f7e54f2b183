// gallery.cpp: the page of a whole WAD (see gallery.h).
//
// The page is written as it is made, card by card, to a file that is moved
// into place only when whole; the entries are walked twice (counted for the
// header, then written), so neither the page nor the directory is held. Each wall and sprite becomes a
// PNG in a data: address; the CSS draws it at the chosen zoom with square
// pixels over a checkerboard, and the short script only filters and zooms:
// the page reads fully without it.
#include "pages/gallery.h"

#include <stdio.h>
#include <string.h>

#include <new>
#include <vector>

#include "base/bytes.h"
#include "platform/fileio.h"
#include "platform/output_file.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "formats/lump_name.h"
#include "lumps/lump_picture.h"
#include "lumps/lump_reason.h"
#include "wadfolder/manifest.h"
#include "pages/page_parts.h"
#include "lumps/picture_lump.h"
#include "lumps/text_diff.h"
#include "lumps/wad_entries.h"
#include "formats/picture_file.h"
#include "formats/sprite.h"
#include "commands/lump_view.h"
#include "formats/wad_directory.h"

enum {
  ITEM_SIZE = 64
};

// What the page counts in its header.
typedef struct GalleryCounts {
  long lumps;
  long walls;
  long sprites;
  long others;
  long empties;
  long sections;
  std::vector<unsigned char> holdssprites;  // by section: 1 when a sprite stands in it
} GalleryCounts;

static void ClearCounts(GalleryCounts* counts) {
  counts->lumps = counts->walls = counts->sprites = counts->others = counts->empties = 0;
  counts->sections = 0;
  counts->holdssprites.clear();
}

static int Signed16At(const unsigned char* lump, size_t length, size_t at) {
  if (at + 2 > length) return 0;
  return ReadLE16(lump + at);
}

// The entry's name up to its first NUL, as the viewer lists it, in the
// manifest's form.
static std::string ShownName(const WadEntry* entry) {
  LumpName name;
  memset(name.bytes, 0, sizeof(name.bytes));
  memcpy(name.bytes, entry->name.bytes, LumpNameLength(&entry->name));
  return HtmlText(FormatLumpName(name));
}

// A non-empty entry as its card shows it.
typedef struct CardLump {
  int result;                     // a ViewResult: VIEW_WALL, VIEW_SPRITE or why not drawn
  int viewresult;                 // what the GUI viewer makes of it
  int shape;                      // a SpriteShape, or -1 for too many pixels
  ViewLump lump;                  // its bytes, as the viewer reads them
  IndexedPicture picture;         // a wall or sprite with its transparency
  std::vector<unsigned char> png; // the picture as the page holds it
  long long missing;              // bytes of the lump past the end of the file
} CardLump;

static int Drawn(const CardLump* card) {
  return card->result == VIEW_WALL || card->result == VIEW_SPRITE;
}

// A sprite is what extract takes for one (ClassifyLump), whatever the GUI
// viewer makes of it; card->viewresult keeps the viewer's verdict so that
// the card can say when it would draw nothing.
static void DecideCardKind(CardLump* card, long long size) {
  card->result = card->viewresult;
  card->shape = SPRITE_WHOLE;
  if (card->viewresult == VIEW_WALL || size <= 0 || !card->lump.bytes) return;
  if ((long long)card->lump.length != size) {
    card->shape = SPRITE_POST_OUTSIDE;
  } else {
    card->shape = SpriteShapeOf(card->lump.bytes, card->lump.length);
    if (card->shape == SPRITE_WHOLE &&
        ClassifyLump(card->lump.bytes, card->lump.length) != LUMP_SPRITE) {
      card->shape = -1;
    }
  }
  if (card->shape == SPRITE_WHOLE) {
    card->result = VIEW_SPRITE;
  } else if (card->result == VIEW_SPRITE) {
    card->result = VIEW_NOTHING;
  }
}

// Decides entry index as extract does and, for a wall or a sprite, makes
// its PNG. Gives 1, or 0 with the problem stored; card->lump is the caller's to
// free either way.
static int LoadCardLump(int wadhandle, const WadEntry* entry, int index,
                        const unsigned char* palette, int withpng, CardLump* card,
                        Problem* problem) {
  long long size = entry->size, filepos = entry->filepos;
  ViewPicture view;
  memset(&card->lump, 0, sizeof(card->lump));
  long long wadsize = LowSize(wadhandle);
  card->missing = size > 0 && filepos >= 0 && filepos + size > wadsize
                      ? filepos + size - (filepos > wadsize ? filepos : wadsize)
                      : 0;
  DecideListedLump(wadhandle, entry, &view);
  FreeViewPicture(&view);
  card->viewresult = view.result;
  // The bytes again, for the picture with its transparency and the header
  // values; a lump that is no picture shows its reason without them. A
  // lump larger than any picture extract reads is told by its head alone.
  if (size >= 0 && filepos >= 0) {
    int needed = card->viewresult == VIEW_WALL || card->viewresult == VIEW_SPRITE;
    int loaded = needed || size <= MAX_PICTURE_FILE
                     ? LoadLumpForView(wadhandle, filepos, size, &card->lump)
                     : LoadListedLumpHead(wadhandle, entry, &card->lump);
    if (!loaded && needed) {
      return Fail(problem, "there is not enough memory for lump " + Number(index));
    }
  }
  DecideCardKind(card, size);
  if (card->result == VIEW_WALL) {
    WallPicture(card->lump.bytes, &card->picture);
  } else if (card->result == VIEW_SPRITE &&
             !SpritePicture(card->lump.bytes, card->lump.length, &card->picture)) {
    card->result = VIEW_NOTHING;
  }
  if (withpng && Drawn(card) && !EncodePngShortTable(card->picture, palette, &card->png, problem)) {
    return Fail(problem, "lump " + Number(index) + " cannot be made a picture: " + ProblemText(*problem));
  }
  return 1;
}

// The picture at the page's zoom, for a sprite with its offset point marked.
static void AppendCardPicture(std::string* out, const CardLump* card, const std::string& name) {
  int left = Signed16At(card->lump.bytes, card->lump.length, 6);
  int top = Signed16At(card->lump.bytes, card->lump.length, 8);
  AppendPagePicture(out, card->picture, card->png, name, card->result == VIEW_SPRITE, left, top);
}

enum {
  RAW_HEX_BYTES = 64,  // of a lump that is no text, shown in hex
  RAW_TEXT_LINES = 5   // of a text lump, shown
};

// The first lines of a text lump, each to its LF (a CR before it left out),
// at most TEXT_LINE_SHOWN bytes of each.
static std::string FirstLines(const unsigned char* bytes, size_t length) {
  std::string text;
  size_t at = 0;
  for (int line = 0; line < RAW_TEXT_LINES && at < length; line++) {
    size_t end = at;
    while (end < length && bytes[end] != '\n') end++;
    size_t shown = end - at;
    if (shown > 0 && end < length && bytes[end - 1] == '\r') shown--;
    std::string part((const char*)bytes + at, shown > TEXT_LINE_SHOWN ? (size_t)TEXT_LINE_SHOWN : shown);
    text += HtmlText(part) + (shown > TEXT_LINE_SHOWN ? "..." : "") + "\n";
    at = end + 1;
  }
  return text;
}

// A lump that is not drawn, as its bytes: the first lines of a text, or
// the first bytes in hex, 16 a line. The bytes are those the card read (a
// lump larger than any picture, its head).
static void AppendRawView(std::string* out, const unsigned char* bytes, size_t length) {
  if (bytes && IsText(bytes, length)) {
    *out += "<pre class=\"raw text\">" + FirstLines(bytes, length) + "</pre>";
    return;
  }
  static const char kHex[] = "0123456789abcdef";
  *out += "<pre class=\"raw hex\">";
  for (size_t i = 0; bytes && i < length && i < RAW_HEX_BYTES; i++) {
    *out += kHex[bytes[i] >> 4];
    *out += kHex[bytes[i] & 15];
    *out += i + 1 == length || i + 1 == RAW_HEX_BYTES ? "" : i % 16 == 15 ? "\n" : " ";
  }
  *out += "</pre>";
}

// One card: index, name, size and kind; a wall or sprite drawn, a sprite's
// header values, or the viewer's reason for drawing nothing.
static void AppendCard(std::string* out, const CardLump* card, int index, const std::string& name,
                       const WadEntry* entry, int reasons) {
  const unsigned char* bytes = card->lump.bytes;
  size_t length = card->lump.length;
  long long sizevalue = entry->size;
  char size[ITEM_SIZE], filepos[ITEM_SIZE];  // as the viewer's reasons quote them
  snprintf(size, sizeof(size), "%d", (int)entry->size);
  snprintf(filepos, sizeof(filepos), "%d", (int)entry->filepos);
  const char* kind = !Drawn(card) ? "other" : card->result == VIEW_WALL ? "wall" : "sprite";
  *out += std::string("<article class=\"entry card ") + kind + "\" data-kind=\"" +
          (Drawn(card) ? kind : "raw") + "\" id=\"lump" + Number(index) + "\">";
  if (Drawn(card)) AppendCardPicture(out, card, name);
  *out += "<p><span class=\"idx\">" + Number(index) + "</span> <span class=\"name\">" + name +
          "</span></p><p>" + Counted((long)sizevalue, "byte", "bytes") + " &middot; " + kind + "</p>";
  if (card->missing > 0) {
    *out += "<p class=\"why\">" + Counted((long)card->missing, "byte", "bytes") +
            (card->missing == 1 ? " of it lies past the end of the file and counts as 0</p>"
                                : " of it lie past the end of the file and count as 0</p>");
  }
  if (card->result == VIEW_SPRITE) {
    int left = Signed16At(bytes, length, 6), top = Signed16At(bytes, length, 8);
    std::string padding;
    int marked = MarkPadding(left, top, card->picture.width, card->picture.height, &padding);
    *out += "<p>" + Number(card->picture.width) + " &times; " + Number(card->picture.height) +
            ", origsize " + Number(SpriteOrigsize(bytes, length)) + "</p><p>offsets " +
            Number(left) + ", " + Number(top) +
            (marked ? "" : " (too far outside the picture to mark)") + "</p>";
    if (card->viewresult != VIEW_SPRITE) {
      std::string why = NotDrawnReason(card->viewresult, SpriteWidth(bytes, length),
                                       SpriteHeight(bytes, length), size, filepos);
      *out += "<p class=\"why viewer\">the GUI viewer would not draw it: " + HtmlText(why) +
              "</p>";
    }
  } else if (!Drawn(card)) {
    AppendRawView(out, card->lump.bytes, length);
    if (!reasons) {
      *out += "</article>\n";
      return;
    }
    // Kept: a lump that the viewer refuses too is told by the viewer's reason.
    std::string why = card->viewresult == VIEW_SPRITE
                          ? NotSpriteReason(card->shape, SpriteWidth(bytes, length),
                                            SpriteHeight(bytes, length))
                          : NotDrawnReason(card->result, SpriteWidth(bytes, length),
                                           SpriteHeight(bytes, length), size, filepos);
    *out += "<p class=\"why\">not drawn: " + HtmlText(why) + "</p>";
  }
  *out += "</article>\n";
}

// The card of non-empty entry index, counted by its kind; appended to out
// when it is not 0, else only counted (no PNG is made).
static int AppendLumpCard(std::string* out, int wadhandle, const WadEntry* entry, int index,
                          const unsigned char* palette, int reasons, GalleryCounts* counts,
                          Problem* problem) {
  CardLump card;
  int ok = LoadCardLump(wadhandle, entry, index, palette, out != 0, &card, problem);
  if (ok) {
    if (out) AppendCard(out, &card, index, ShownName(entry), entry, reasons);
    long* count = !Drawn(&card) ? &counts->others
                  : card.result == VIEW_WALL ? &counts->walls : &counts->sprites;
    (*count)++;
  }
  FreeViewLump(&card.lump);
  return ok;
}

// The gallery's own style, behind the pages' shared one: the section
// index, the raw views, and room above an entry that a link jumps to for
// the header that stays at the top.
static const char kGalleryStyle[] =
    "nav.sections{display:flex;gap:1em;padding:.4em 1em;background:#e8ecee;border-bottom:1px solid #ccd}\n"
    "nav.sections span{color:#556;white-space:nowrap}\n"
    "nav.sections ul{list-style:none;margin:0;padding:0;display:flex;flex-wrap:wrap;gap:.2em 1.2em}\n"
    "nav.sections a{font-family:ui-monospace,monospace;color:#1a4a7a}\n"
    ".entry{scroll-margin-top:11em}\n"
    "pre.raw{font-size:.8em;margin:.3em 0;padding:.3em;background:#f6f6f2;max-width:44em;overflow:auto}\n";

static std::string PageHeader(const std::string& wadname, long long wadsize,
                              const GalleryCounts& counts) {
  std::string name = HtmlText(wadname);
  std::string text = PageStart(name + " &ndash; zarn gallery", "zarn gallery", kGalleryStyle);
  text += "<header>\n<h1>" + name + "</h1>\n<p id=\"counts\">";
  text += Counted(counts.lumps, "lump", "lumps") + " &middot; " +
          Counted(counts.walls, "wall", "walls") + " &middot; " +
          Counted(counts.sprites, "sprite", "sprites") + " &middot; " +
          Counted(counts.others, "other lump", "other lumps") + " &middot; " +
          Counted(counts.empties, "zero-size entry", "zero-size entries") + " &middot; " +
          Counted((long)wadsize, "byte", "bytes");
  text += "</p>\n" + PageTools(1) + "</header>\n";
  return text;
}

// Where the page goes: whole into a string, or piece by piece into an
// output file, so that its size costs no memory.
typedef struct PageSink {
  OutputFile* file;     // the file the page is written to
  std::string pending;  // what has not reached the file yet
} PageSink;

enum { PAGE_PIECE = 1 << 18 };

static int Flush(PageSink* sink, int whole) {
  if (!whole && sink->pending.size() < PAGE_PIECE) return 1;
  int ok = OutputWrite(sink->file, sink->pending.data(), sink->pending.size());
  sink->pending.clear();
  return ok;
}

// The directory's problem, about the WAD's path as it is shown. Gives 0.
static int DirectoryProblem(const char* wadpath, const WadDirectory* dir, Problem* problem) {
  char shown[1040];
  char cause[256];
  DisplayPath(wadpath, shown, sizeof(shown));
  WadProblemText(dir, cause, sizeof(cause));
  Fail(problem, cause);
  return FailAbout(problem, shown);
}

// Opens the directory for a walk. Gives 1, or 0 with the problem stored.
static int OpenDirectory(int wadhandle, const char* wadpath, WadDirectory* dir, WadEntryWalk* walk,
                         Problem* problem) {
  long long wadsize = LowSize(wadhandle);
  // No header at all: a page of "0 lumps" would only hide that.
  if (wadsize >= 0 && wadsize < WAD_HEADER_SIZE) {
    dir->problem = WAD_TOO_SHORT;
    dir->filesize = wadsize;
    return DirectoryProblem(wadpath, dir, problem);
  }
  if (!BeginViewDirectory(wadhandle, dir, walk)) {
    return DirectoryProblem(wadpath, dir, problem);
  }
  return 1;
}

// A zero-size entry's heading: a marker opens a section of its own, so
// that S_START ... S_END read as groups.
static void AppendHeading(std::string* out, const WadEntry* entry, int index) {
  *out += "<h2 class=\"entry\" data-kind=\"marker\" id=\"lump" + Number(index) +
          "\"><span class=\"idx\">" + Number(index) + "</span> <span class=\"name\">" +
          ShownName(entry) + "</span></h2>\n";
}

// One walk over the directory, an entry at a time: with body 0 it only
// counts (and finds every reason the page cannot be made, and the sections
// that hold sprites); with a sink it writes the page's body there, known
// being what the count found: a card that is not drawn says why only in a
// section that holds sprites. Gives 1, or 0 with the problem stored (none when
// the sink's file could not be written).
static int WalkEntries(int wadhandle, const char* wadpath, const unsigned char* palette,
                       PageSink* body, const GalleryCounts* known, GalleryCounts* counts,
                       Problem* problem) {
  ClearCounts(counts);
  WadDirectory dir;
  WadEntryWalk walk;
  if (!OpenDirectory(wadhandle, wadpath, &dir, &walk, problem)) return 0;
  std::string* out = body ? &body->pending : 0;
  std::string ignored;
  std::string* text = out ? out : &ignored;
  *text += "<main>\n";
  int ingrid = 0, got;
  WadEntry entry;
  SectionWalk sections;
  SectionStep step;
  BeginSectionWalk(&sections);
  while ((got = NextViewEntry(&walk, &dir, &entry)) > 0) {
    int i = (int)WadEntryIndex(&walk);
    counts->lumps++;
    StepSectionWalk(&sections, entry.name, &step);
    if (step.marker == MARKER_START) counts->sections++, counts->holdssprites.push_back(0);
    if (entry.size == 0) {
      counts->empties++;
      if (!out) continue;
      if (ingrid) *out += "</div>\n";
      ingrid = 0;
      AppendHeading(out, &entry, i);
    } else {
      if (out && !ingrid) *out += "<div class=\"grid\">\n";
      ingrid = 1;
      long sprites = counts->sprites;
      int reasons = known && step.section >= 0 && known->holdssprites[(size_t)step.section];
      if (!AppendLumpCard(out, wadhandle, &entry, i, palette, reasons, counts, problem)) return 0;
      if (counts->sprites > sprites && step.section >= 0) counts->holdssprites[(size_t)step.section] = 1;
    }
    if (body && !Flush(body, 0)) {
      ClearProblem(problem);
      return 0;
    }
  }
  if (got < 0) {
    return DirectoryProblem(wadpath, &dir, problem);
  }
  if (ingrid) *text += "</div>\n";
  *text += "</main>\n";
  return 1;
}

// The section index, a link to each section's START by its path (P/PP),
// into sink as the directory is walked once more: nothing of it is held.
static int AppendSectionIndex(int wadhandle, const char* wadpath, PageSink* sink, Problem* problem) {
  WadDirectory dir;
  WadEntryWalk walk;
  if (!OpenDirectory(wadhandle, wadpath, &dir, &walk, problem)) return 0;
  std::string* out = &sink->pending;
  *out += "<nav class=\"sections\" aria-label=\"Sections\"><span>Sections</span><ul>\n";
  SectionWalk sections;
  SectionStep step;
  BeginSectionWalk(&sections);
  std::vector<std::string> path;  // the X of each section open, outermost first
  WadEntry entry;
  int got;
  while ((got = NextViewEntry(&walk, &dir, &entry)) > 0) {
    StepSectionWalk(&sections, entry.name, &step);
    while (path.size() > sections.open.size()) path.pop_back();
    if (step.marker != MARKER_START) continue;
    path.push_back(step.name);
    std::string shown;
    for (const std::string& x : path) shown += (shown.empty() ? "" : "/") + x;
    std::string index = Number((long long)WadEntryIndex(&walk));
    *out += "<li><a href=\"#lump" + index + "\" id=\"to" + index + "\">" + HtmlText(shown) + "</a></li>\n";
    if (!Flush(sink, 0)) {
      ClearProblem(problem);
      return 0;
    }
  }
  if (got < 0) {
    return DirectoryProblem(wadpath, &dir, problem);
  }
  *out += "</ul></nav>\n";
  return 1;
}

// The page into sink: the entries are walked first to count them for the
// page's header (and to find what would stop the page before anything of
// it is written), then, behind that header, for the section index when
// there are sections, then to write the cards. The sink's file is created
// after the first walk.
static int MakePage(int wadhandle, const char* wadpath, const std::string& wadname,
                    const unsigned char* palette, PageSink* sink, Problem* problem) {
  GalleryCounts counts;
  if (!WalkEntries(wadhandle, wadpath, palette, 0, 0, &counts, problem)) return 0;
  if (!OutputCreate(sink->file)) {
    ClearProblem(problem);
    return 0;
  }
  std::string* text = &sink->pending;
  *text += PageHeader(wadname, LowSize(wadhandle), counts);
  if (counts.sections > 0 && !AppendSectionIndex(wadhandle, wadpath, sink, problem)) return 0;
  GalleryCounts again;
  if (!WalkEntries(wadhandle, wadpath, palette, sink, &counts, &again, problem)) return 0;
  *text += PageEnd();
  if (!Flush(sink, 1)) {
    ClearProblem(problem);
    return 0;
  }
  return 1;
}

int WriteGalleryPage(int wadhandle, const char* wadpath, const std::string& wadname,
                     const unsigned char* palette, OutputFile* out, Problem* problem) {
  PageSink sink;
  sink.file = out;
  ClearProblem(problem);
  try {
    if (MakePage(wadhandle, wadpath, wadname, palette, &sink, problem) && OutputCommit(out)) return 1;
  } catch (const std::bad_alloc&) {
    Fail(problem, "there is not enough memory for the page");
  }
  OutputAbandon(out);
  return 0;
}
