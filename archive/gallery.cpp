// gallery.cpp: the page of a whole WAD (see gallery.h).
//
// The page is built as text in memory and given back whole, so a WAD that
// cannot be read leaves nothing half-written. Each wall and sprite becomes a
// PNG in a data: address; the CSS draws it at the chosen zoom with square
// pixels over a checkerboard, and the short script only filters and zooms:
// the page reads fully without it.
#include "archive/gallery.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "app/bytes.h"
#include "app/fileio.h"
#include "app/shell.h"
#include "app/text.h"
#include "archive/lump_name_text.h"
#include "archive/lump_picture.h"
#include "archive/lump_reason.h"
#include "archive/manifest.h"
#include "archive/page_parts.h"
#include "archive/picture_lump.h"
#include "picture/picture_file.h"
#include "picture/sprite.h"
#include "viewer/lump_view.h"
#include "wad/wad_directory.h"

// The page's script and its digest, made when the project is configured.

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
} GalleryCounts;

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
  return HtmlText(FormatLumpName(name.bytes));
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
// its PNG. Gives 1, or 0 with *error set; card->lump is the caller's to
// free either way.
static int LoadCardLump(int wadhandle, const WadEntry* entry, int index,
                        const unsigned char* palette, CardLump* card, std::string* error) {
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
  // values; a lump that is no picture shows its reason without them.
  if (size >= 0 && filepos >= 0 && !LoadLumpForView(wadhandle, filepos, size, &card->lump) &&
      (card->viewresult == VIEW_WALL || card->viewresult == VIEW_SPRITE)) {
    *error = "there is not enough memory for lump " + Number(index);
    return 0;
  }
  DecideCardKind(card, size);
  if (card->result == VIEW_WALL) {
    WallPicture(card->lump.bytes, &card->picture);
  } else if (card->result == VIEW_SPRITE &&
             !SpritePicture(card->lump.bytes, card->lump.length, &card->picture)) {
    card->result = VIEW_NOTHING;
  }
  std::string pngerror;
  if (Drawn(card) && !EncodePngShortTable(card->picture, palette, &card->png, &pngerror)) {
    *error = "lump " + Number(index) + " cannot be made a picture: " + pngerror;
    return 0;
  }
  return 1;
}

// The picture at the page's zoom, for a sprite with its offset point marked.
static void AppendCardPicture(std::string* out, const CardLump* card, const std::string& name) {
  int left = Signed16At(card->lump.bytes, card->lump.length, 6);
  int top = Signed16At(card->lump.bytes, card->lump.length, 8);
  AppendPagePicture(out, card->picture, card->png, name, card->result == VIEW_SPRITE, left, top);
}

// One card: index, name, size and kind; a wall or sprite drawn, a sprite's
// header values, or the viewer's reason for drawing nothing.
static void AppendCard(std::string* out, const CardLump* card, int index, const std::string& name,
                       const WadEntry* entry) {
  const unsigned char* bytes = card->lump.bytes;
  size_t length = card->lump.length;
  long long sizevalue = entry->size;
  char size[ITEM_SIZE], filepos[ITEM_SIZE];  // as the viewer's reasons quote them
  snprintf(size, sizeof(size), "%d", (int)entry->size);
  snprintf(filepos, sizeof(filepos), "%d", (int)entry->filepos);
  const char* kind = !Drawn(card) ? "other" : card->result == VIEW_WALL ? "wall" : "sprite";
  *out += std::string("<article class=\"entry card ") + kind + "\" id=\"lump" + Number(index) + "\">";
  if (Drawn(card)) AppendCardPicture(out, card, name);
  *out += "<p><span class=\"idx\">" + Number(index) + "</span> <span class=\"name\">" + name +
          "</span></p><p>" + Grouped(sizevalue) + " bytes &middot; " + kind + "</p>";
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

// The card of non-empty entry index, counted by its kind.
static int AppendLumpCard(std::string* out, int wadhandle, const WadEntry* entry, int index,
                          const unsigned char* palette, GalleryCounts* counts,
                          std::string* error) {
  CardLump card;
  int ok = LoadCardLump(wadhandle, entry, index, palette, &card, error);
  if (ok) {
    AppendCard(out, &card, index, ShownName(entry), entry);
    long* count = !Drawn(&card) ? &counts->others
                  : card.result == VIEW_WALL ? &counts->walls : &counts->sprites;
    (*count)++;
  }
  FreeViewLump(&card.lump);
  return ok;
}

static std::string PageHeader(const std::string& wadname, long long wadsize,
                              const GalleryCounts& counts) {
  std::string name = HtmlText(wadname);
  std::string text = PageStart(name + " &ndash; zarn gallery", "zarn gallery", "");
  text += "<header>\n<h1>" + name + "</h1>\n<p id=\"counts\">";
  text += Counted(counts.lumps, "lump", "lumps") + " &middot; " +
          Counted(counts.walls, "wall", "walls") + " &middot; " +
          Counted(counts.sprites, "sprite", "sprites") + " &middot; " +
          Counted(counts.others, "other lump", "other lumps") + " &middot; " +
          Counted(counts.empties, "zero-size entry", "zero-size entries") + " &middot; " +
          Counted((long)wadsize, "byte", "bytes");
  text += "</p>\n" + PageTools() + "</header>\n";
  return text;
}

int MakeGalleryPage(int wadhandle, const char* wadpath, const std::string& wadname,
                    const unsigned char* palette, std::string* page, std::string* error) {
  int ok = 0;
  GalleryCounts counts;
  memset(&counts, 0, sizeof(counts));
  std::string body = "<main>\n";
  int ingrid = 0;
  long long wadsize = LowSize(wadhandle);
  std::vector<WadEntry> entries;
  WadDirectory dir;
  page->clear();
  // No header at all: a page of "0 lumps" would only hide that.
  if (wadsize >= 0 && wadsize < WAD_HEADER_SIZE) {
    dir.problem = WAD_TOO_SHORT;
    dir.filesize = wadsize;
  } else {
    ReadViewDirectory(wadhandle, &dir, &entries);  // sets dir.problem
  }
  if (dir.problem != WAD_SOUND) {
    char shown[1040];
    char cause[256];
    DisplayPath(wadpath, shown, sizeof(shown));
    WadProblemText(&dir, cause, sizeof(cause));
    *error = std::string(shown) + ": " + cause;
    goto done;
  }
  counts.lumps = (long)entries.size();
  for (int i = 0; i < counts.lumps; i++) {
    const WadEntry* entry = &entries[(size_t)i];
    if (entry->size == 0) {
      // A marker opens a section of its own: S_START ... S_END read as groups.
      if (ingrid) body += "</div>\n";
      ingrid = 0;
      body += "<h2 class=\"entry\" id=\"lump" + Number(i) + "\"><span class=\"idx\">" + Number(i) +
              "</span> <span class=\"name\">" + ShownName(entry) + "</span></h2>\n";
      counts.empties++;
      continue;
    }
    if (!ingrid) body += "<div class=\"grid\">\n";
    ingrid = 1;
    if (!AppendLumpCard(&body, wadhandle, entry, i, palette, &counts, error)) {
      goto done;
    }
  }
  if (ingrid) body += "</div>\n";
  body += "</main>\n";
  *page = PageHeader(wadname, wadsize, counts) + body + PageEnd();
  ok = 1;
done:
  return ok;
}
