// gallery.cpp: the page of a whole WAD (see gallery.h).
//
// The page is written as it is made, card by card, to a file that is moved
// into place only when whole; the entries are walked twice (counted for the
// header, then written), so neither the page nor the directory is held. Each wall and sprite becomes a
// PNG in a data: address; the CSS draws it at the chosen zoom with square
// pixels over a checkerboard, and the short script only filters and zooms:
// the page reads fully without it.
#include "archive/gallery.h"

#include <stdio.h>
#include <string.h>

#include <new>
#include <vector>

#include "app/bytes.h"
#include "app/fileio.h"
#include "app/output_file.h"
#include "app/shell.h"
#include "app/text.h"
#include "archive/lump_name_text.h"
#include "archive/lump_picture.h"
#include "archive/lump_reason.h"
#include "picture/picture_file.h"
#include "picture/sprite.h"
#include "viewer/lump_view.h"
#include "wad/wad_directory.h"

enum {
  ITEM_SIZE = 64,
  // How far outside its picture, in picture pixels, a sprite's offset point
  // is still marked: the picture's box grows to hold it. Farther out it is
  // only given in figures.
  MARK_REACH = 64
};

// The page's own parts. Nothing in them comes from the WAD.
static const char kPageHead[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
    "style-src 'unsafe-inline'; script-src 'unsafe-inline'; base-uri 'none'; form-action 'none'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta name=\"generator\" content=\"zarn gallery\">\n";

static const char kStyle[] =
    "<style>\n"
    ":root{--z:2;font-family:system-ui,sans-serif;color:#222;background:#f4f4f0}\n"
    "body{margin:0}\n"
    "[hidden]{display:none!important}\n"
    "header{position:sticky;top:0;z-index:2;background:#2b3a42;color:#fff;padding:.6em 1em}\n"
    "header h1{margin:0;font-size:1.3em;word-break:break-all}\n"
    "header p{margin:.2em 0 .5em}\n"
    ".tools{display:flex;flex-wrap:wrap;gap:1em;align-items:center}\n"
    ".tools input[type=search]{font-size:1em;padding:.2em .4em;width:14em}\n"
    ".tools fieldset{border:1px solid #8aa;padding:.1em .6em;margin:0}\n"
    ".tools legend{padding:0 .3em}\n"
    ":focus-visible{outline:3px solid #f90;outline-offset:2px}\n"
    "main{padding:.5em 1em 2em}\n"
    "h2.entry{font-size:1.05em;margin:1em 0 .4em;padding:.2em .5em;background:#dde4e8;"
    "border-left:6px solid #2b3a42}\n"
    ".grid{display:flex;flex-wrap:wrap;gap:.6em;align-items:flex-start}\n"
    ".card{background:#fff;border:1px solid #ccc;border-radius:4px;padding:.5em;"
    "min-width:9em;max-width:100%;box-sizing:border-box;overflow:auto}\n"
    ".card p{margin:.15em 0;font-size:.9em}\n"
    ".idx{color:#678;font-variant-numeric:tabular-nums}\n"
    ".name{font-family:ui-monospace,monospace;font-weight:bold;white-space:pre}\n"
    ".why{color:#933;max-width:22em}\n"
    ".pic{position:relative;display:inline-block;line-height:0;margin:6px;"
    "padding:calc(var(--pt,0)*var(--z)*1px) calc(var(--pr,0)*var(--z)*1px) "
    "calc(var(--pb,0)*var(--z)*1px) calc(var(--pl,0)*var(--z)*1px)}\n"
    ".pic img{display:block;outline:1px solid #bbb;"
    "width:calc(var(--w)*var(--z)*1px);height:calc(var(--h)*var(--z)*1px);"
    "image-rendering:crisp-edges;image-rendering:pixelated;"
    "background:repeating-conic-gradient(#c8c8c8 0 25%,#fff 0 50%) 0 0/16px 16px}\n"
    ".origin{position:absolute;left:calc((var(--pl,0) + var(--x) + .5)*var(--z)*1px);"
    "top:calc((var(--pt,0) + var(--y) + .5)*var(--z)*1px);"
    "width:8px;height:8px;margin:-5px 0 0 -5px;border:1px solid #fff;border-radius:50%;"
    "box-shadow:0 0 0 1px #e00,inset 0 0 0 1px #e00;pointer-events:none}\n"
    "</style>\n";

// Filtering by name (letter case ignored) and zooming. A quoted name is
// found by what the card shows and by the bare characters between its
// quotes: "A\"B" by A\"B and by A"B, "BL NK" by BL NK. Besides the
// controls' own keys: "/" to the filter, Escape clears it, 1, 2, 4 zoom.
static const char kScript[] =
    "<script>\n"
    "(function(){\n"
    "var entries=Array.prototype.slice.call(document.querySelectorAll('.entry'));\n"
    "function key(t){var q=t.length>1&&t[0]==='\"'&&t[t.length-1]==='\"';\n"
    " return (q?t+'\\n'+t.slice(1,-1).replace(/\\\\([\"\\\\])/g,'$1'):t).toLowerCase();}\n"
    "var names=entries.map(function(e){return key(e.querySelector('.name').textContent);});\n"
    "var filter=document.getElementById('filter'),shown=document.getElementById('shown');\n"
    "function apply(){var q=filter.value.toLowerCase(),n=0;\n"
    " for(var i=0;i<entries.length;i++){var hit=names[i].indexOf(q)>=0;"
    "if(entries[i].hidden===hit)entries[i].hidden=!hit;if(hit)n++;}\n"
    " shown.textContent=n+' of '+entries.length+' entries shown';}\n"
    "function zoom(z){document.documentElement.style.setProperty('--z',z);"
    "var r=document.getElementById('zoom'+z);if(!r)return;r.checked=true;\n"
    " var f=document.activeElement;if(f&&f.name==='zoom'&&f!==r)r.focus();}\n"
    "filter.addEventListener('input',apply);\n"
    "document.querySelectorAll('input[name=zoom]').forEach(function(r){"
    "r.addEventListener('change',function(){zoom(r.value);});});\n"
    "document.addEventListener('keydown',function(ev){\n"
    " if(ev.ctrlKey||ev.metaKey||ev.altKey)return;\n"
    " if(ev.target===filter){if(ev.key==='Escape'){filter.value='';apply();}return;}\n"
    " if(ev.key==='/'){ev.preventDefault();filter.focus();}\n"
    " else if(ev.key==='1'||ev.key==='2'||ev.key==='4'){zoom(ev.key);}});\n"
    "var checked=document.querySelector('input[name=zoom]:checked');if(checked)zoom(checked.value);\n"
    "apply();\n"
    "})();\n"
    "</script>\n";

// What the page counts in its header.
typedef struct GalleryCounts {
  long lumps;
  long walls;
  long sprites;
  long others;
  long empties;
} GalleryCounts;

// Length of the UTF-8 sequence that starts at text[i], 0 when none does.
static size_t Utf8Length(const std::string& text, size_t i) {
  unsigned char c = (unsigned char)text[i];
  size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (length == 0 || (c >= 0xC0 && c < 0xC2) || c > 0xF4 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; k++) {
    if (((unsigned char)text[i + k] >> 6) != 2) return 0;
  }
  return length;
}

// Characters that would show nothing or turn the text around them: the C1
// controls, the zero-width marks and the direction overrides and isolates
// (a file name holding U+202E would read backwards after it), the line and
// paragraph separators and the byte order mark.
static int IsHiddenCharacter(const std::string& text, size_t i, size_t length) {
  const unsigned char* p = (const unsigned char*)text.data() + i;
  if (length == 2) return p[0] == 0xC2 && p[1] < 0xA0;
  if (length != 3) return 0;
  unsigned long code = ((p[0] & 15UL) << 12) | ((p[1] & 63UL) << 6) | (p[2] & 63UL);
  return (code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF;
}

std::string HtmlText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size();) {
    unsigned char c = (unsigned char)text[i];
    size_t length = Utf8Length(text, i);
    if (length > 1 && IsHiddenCharacter(text, i, length)) {
      for (size_t k = 0; k < length; k++) AppendHexByte(&out, (unsigned char)text[i + k]);
      i += length;
      continue;
    }
    if (length == 0 || c < 0x20 || c == 0x7F) {
      AppendHexByte(&out, c);
      i++;
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.append(text, i, length); break;
    }
    i += length;
  }
  return out;
}

static void AppendBase64(std::string* out, const std::vector<unsigned char>& data) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t n = data.size();
  out->reserve(out->size() + (n + 2) / 3 * 4);
  for (size_t i = 0; i < n; i += 3) {
    unsigned long v = (unsigned long)data[i] << 16;
    if (i + 1 < n) v |= (unsigned long)data[i + 1] << 8;
    if (i + 2 < n) v |= data[i + 2];
    *out += kDigits[(v >> 18) & 63];
    *out += kDigits[(v >> 12) & 63];
    *out += i + 1 < n ? kDigits[(v >> 6) & 63] : '=';
    *out += i + 2 < n ? kDigits[v & 63] : '=';
  }
}

static std::string Number(long long value) {
  char text[32];
  snprintf(text, sizeof(text), "%lld", value);
  return text;
}

// 1234567 as "1,234,567".
static std::string Grouped(long long value) {
  std::string digits = Number(value < 0 ? -value : value);
  std::string out;
  for (size_t i = 0; i < digits.size(); i++) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

static std::string Counted(long count, const char* one, const char* many) {
  return Grouped(count) + " " + (count == 1 ? one : many);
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
  return HtmlText(FormatLumpName(name.bytes));
}

// A non-empty entry as its card shows it.
typedef struct CardLump {
  int result;                     // a ViewResult: VIEW_WALL, VIEW_SPRITE or why not drawn
  ViewLump lump;                  // its bytes, as the viewer reads them
  IndexedPicture picture;         // a wall or sprite with its transparency
  std::vector<unsigned char> png; // the picture as the page holds it
  long long missing;              // bytes of the lump past the end of the file
} CardLump;

static int Drawn(const CardLump* card) {
  return card->result == VIEW_WALL || card->result == VIEW_SPRITE;
}

// Decides entry index as the viewer does and, for a wall or a sprite with
// withpng, makes its PNG. Only a wall's or a sprite's bytes are read whole;
// of any other lump its head, which holds all that its card says. Gives 1,
// or 0 with *error set; card->lump is the caller's to free either way.
static int LoadCardLump(int wadhandle, const WadEntry* entry, int index,
                        const unsigned char* palette, int withpng, CardLump* card,
                        std::string* error) {
  long long size = entry->size, filepos = entry->filepos;
  ViewPicture view;
  memset(&card->lump, 0, sizeof(card->lump));
  long long wadsize = LowSize(wadhandle);
  card->missing = size > 0 && filepos >= 0 && filepos + size > wadsize
                      ? filepos + size - (filepos > wadsize ? filepos : wadsize)
                      : 0;
  DecideListedLump(wadhandle, entry, &view);
  FreeViewPicture(&view);
  card->result = view.result;
  // The bytes again, for the picture with its transparency and the header
  // values; a lump the viewer refuses shows its reason without them.
  if (size >= 0 && filepos >= 0) {
    int loaded = Drawn(card) ? LoadLumpForView(wadhandle, filepos, size, &card->lump)
                             : LoadListedLumpHead(wadhandle, entry, &card->lump);
    if (!loaded && Drawn(card)) {
      *error = "there is not enough memory for lump " + Number(index);
      return 0;
    }
  }
  if (card->result == VIEW_WALL) {
    WallPicture(card->lump.bytes, &card->picture);
  } else if (card->result == VIEW_SPRITE &&
             !SpritePicture(card->lump.bytes, card->lump.length, &card->picture)) {
    card->result = VIEW_NOTHING;
  }
  std::string pngerror;
  if (withpng && Drawn(card) && !EncodePngShortTable(card->picture, palette, &card->png, &pngerror)) {
    *error = "lump " + Number(index) + " cannot be made a picture: " + pngerror;
    return 0;
  }
  return 1;
}

// How far the offset point (left, top) of a sprite of width x height lies
// outside it on each side, as the --pl, --pt, --pr, --pb padding of its
// box; 0 when it lies farther out than MARK_REACH and so goes unmarked.
static int MarkPadding(int left, int top, int width, int height, std::string* style) {
  int pl = left < 0 ? -left : 0, pt = top < 0 ? -top : 0;
  int pr = left >= width ? left - width + 1 : 0, pb = top >= height ? top - height + 1 : 0;
  if (pl > MARK_REACH || pt > MARK_REACH || pr > MARK_REACH || pb > MARK_REACH) return 0;
  const int pads[4] = {pl, pt, pr, pb};
  const char* const names[4] = {"--pl:", "--pt:", "--pr:", "--pb:"};
  for (int i = 0; i < 4; i++) {
    if (pads[i]) *style += std::string(*style == "" ? "" : ";") + names[i] + Number(pads[i]);
  }
  return 1;
}

// The picture at the page's zoom, for a sprite with its offset point marked.
static void AppendCardPicture(std::string* out, const CardLump* card, const std::string& name) {
  const IndexedPicture& picture = card->picture;
  int left = Signed16At(card->lump.bytes, card->lump.length, 6);
  int top = Signed16At(card->lump.bytes, card->lump.length, 8);
  std::string padding;
  int marked = card->result == VIEW_SPRITE &&
               MarkPadding(left, top, picture.width, picture.height, &padding);
  *out += "<div class=\"pic\"";
  if (padding != "") *out += " style=\"" + padding + "\"";
  *out += "><img alt=\"" + name + "\" width=\"" + Number(picture.width) +
          "\" height=\"" + Number(picture.height) + "\" style=\"--w:" + Number(picture.width) +
          ";--h:" + Number(picture.height) + "\" src=\"data:image/png;base64,";
  AppendBase64(out, card->png);
  *out += "\">";
  if (marked) {
    *out += "<i class=\"origin\" style=\"--x:" + Number(left) + ";--y:" + Number(top) +
            "\" title=\"offset point " + Number(left) + ", " + Number(top) + "\"></i>";
  }
  *out += "</div>";
}

// One card: index, name, size and kind; a wall or sprite drawn, a sprite's
// header values, or the viewer's reason for drawing nothing.
static void AppendCard(std::string* out, const CardLump* card, int index, const std::string& name,
                       const char* size, const char* filepos) {
  const unsigned char* bytes = card->lump.bytes;
  size_t length = card->lump.length;
  long long sizevalue = 0;
  ParseDecimal(size, &sizevalue);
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
  } else if (!Drawn(card)) {
    std::string why = NotDrawnReason(card->result, SpriteWidth(bytes, length),
                                     SpriteHeight(bytes, length), size, filepos);
    *out += "<p class=\"why\">not drawn: " + HtmlText(why) + "</p>";
  }
  *out += "</article>\n";
}

// The card of non-empty entry index, counted by its kind; appended to out
// when it is not 0, else only counted (no PNG is made).
static int AppendLumpCard(std::string* out, int wadhandle, const WadEntry* entry, int index,
                          const unsigned char* palette, GalleryCounts* counts,
                          std::string* error) {
  char size[ITEM_SIZE], filepos[ITEM_SIZE];
  snprintf(size, sizeof(size), "%d", (int)entry->size);
  snprintf(filepos, sizeof(filepos), "%d", (int)entry->filepos);
  CardLump card;
  int ok = LoadCardLump(wadhandle, entry, index, palette, out != 0, &card, error);
  if (ok) {
    if (out) AppendCard(out, &card, index, ShownName(entry), size, filepos);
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
  std::string text = kPageHead;
  text += "<title>" + name + " &ndash; zarn gallery</title>\n";
  text += kStyle;
  text += "</head>\n<body>\n<header>\n<h1>" + name + "</h1>\n<p id=\"counts\">";
  text += Counted(counts.lumps, "lump", "lumps") + " &middot; " +
          Counted(counts.walls, "wall", "walls") + " &middot; " +
          Counted(counts.sprites, "sprite", "sprites") + " &middot; " +
          Counted(counts.others, "other lump", "other lumps") + " &middot; " +
          Counted(counts.empties, "zero-size entry", "zero-size entries") + " &middot; " +
          Counted((long)wadsize, "byte", "bytes");
  text += "</p>\n<div class=\"tools\">\n"
          "<label>Filter names <input id=\"filter\" type=\"search\" autocomplete=\"off\" "
          "spellcheck=\"false\" placeholder=\"press / to type\"></label>\n"
          "<fieldset><legend>Zoom</legend>\n";
  static const char* const kZooms[] = {"1", "2", "4"};
  for (int i = 0; i < 3; i++) {
    text += std::string("<label><input type=\"radio\" name=\"zoom\" id=\"zoom") + kZooms[i] +
            "\" value=\"" + kZooms[i] + "\"" + (i == 1 ? " checked" : "") + ">" + kZooms[i] +
            "x</label>\n";
  }
  text += "</fieldset>\n<span id=\"shown\" role=\"status\"></span>\n</div>\n</header>\n";
  return text;
}

// Where the page goes: whole into a string, or piece by piece into an
// output file, so that its size costs no memory.
typedef struct PageSink {
  std::string* text;    // the page, when it is made in memory
  OutputFile* file;     // else the file it is written to
  std::string pending;  // what has not reached the file yet
} PageSink;

enum { PAGE_PIECE = 1 << 18 };

static int Flush(PageSink* sink, int whole) {
  if (!sink->file || (!whole && sink->pending.size() < PAGE_PIECE)) return 1;
  int ok = OutputWrite(sink->file, sink->pending.data(), sink->pending.size());
  sink->pending.clear();
  return ok;
}

static void SetDirectoryError(const char* wadpath, const WadDirectory* dir, std::string* error) {
  char shown[1040];
  char cause[256];
  DisplayPath(wadpath, shown, sizeof(shown));
  WadProblemText(dir, cause, sizeof(cause));
  *error = std::string(shown) + ": " + cause;
}

// One walk over the directory, an entry at a time: with body 0 it only
// counts (and finds every reason the page cannot be made); with a sink it
// writes the page's body there. Gives 1, or 0 with *error set (empty when
// the sink's file could not be written).
static int WalkEntries(int wadhandle, const char* wadpath, const unsigned char* palette,
                       PageSink* body, GalleryCounts* counts, std::string* error) {
  memset(counts, 0, sizeof(*counts));
  long long wadsize = LowSize(wadhandle);
  WadDirectory dir;
  WadEntryWalk walk;
  // No header at all: a page of "0 lumps" would only hide that.
  if (wadsize >= 0 && wadsize < WAD_HEADER_SIZE) {
    dir.problem = WAD_TOO_SHORT;
    dir.filesize = wadsize;
    SetDirectoryError(wadpath, &dir, error);
    return 0;
  }
  if (!BeginViewDirectory(wadhandle, &dir, &walk)) {
    SetDirectoryError(wadpath, &dir, error);
    return 0;
  }
  std::string* out = body ? (body->text ? body->text : &body->pending) : 0;
  std::string ignored;
  std::string* text = out ? out : &ignored;
  *text += "<main>\n";
  int ingrid = 0, got;
  WadEntry entry;
  while ((got = NextViewEntry(&walk, &dir, &entry)) > 0) {
    int i = (int)WadEntryIndex(&walk);
    counts->lumps++;
    if (entry.size == 0) {
      // A marker opens a section of its own: S_START ... S_END read as groups.
      counts->empties++;
      if (!out) continue;
      if (ingrid) *out += "</div>\n";
      ingrid = 0;
      *out += "<h2 class=\"entry\" id=\"lump" + Number(i) + "\"><span class=\"idx\">" + Number(i) +
              "</span> <span class=\"name\">" + ShownName(&entry) + "</span></h2>\n";
    } else {
      if (out && !ingrid) *out += "<div class=\"grid\">\n";
      ingrid = 1;
      if (!AppendLumpCard(out, wadhandle, &entry, i, palette, counts, error)) return 0;
    }
    if (body && !Flush(body, 0)) {
      error->clear();
      return 0;
    }
  }
  if (got < 0) {
    SetDirectoryError(wadpath, &dir, error);
    return 0;
  }
  if (ingrid) *text += "</div>\n";
  *text += "</main>\n";
  return 1;
}

// The page into sink: the entries are walked twice, first to count them
// for the page's header (and to find what would stop the page before
// anything of it is written), then to write the cards behind that header.
// The sink's file is created between the two walks.
static int MakePage(int wadhandle, const char* wadpath, const std::string& wadname,
                    const unsigned char* palette, PageSink* sink, std::string* error) {
  GalleryCounts counts;
  if (!WalkEntries(wadhandle, wadpath, palette, 0, &counts, error)) return 0;
  if (sink->file && !OutputCreate(sink->file)) {
    error->clear();
    return 0;
  }
  std::string* text = sink->text ? sink->text : &sink->pending;
  *text += PageHeader(wadname, LowSize(wadhandle), counts);
  GalleryCounts again;
  if (!WalkEntries(wadhandle, wadpath, palette, sink, &again, error)) return 0;
  *text += kScript;
  *text += "</body>\n</html>\n";
  if (!Flush(sink, 1)) {
    error->clear();
    return 0;
  }
  return 1;
}

int MakeGalleryPage(int wadhandle, const char* wadpath, const std::string& wadname,
                    const unsigned char* palette, std::string* page, std::string* error) {
  PageSink sink;
  sink.text = page;
  sink.file = 0;
  page->clear();
  try {
    if (MakePage(wadhandle, wadpath, wadname, palette, &sink, error)) return 1;
  } catch (const std::bad_alloc&) {
    *error = "there is not enough memory for the page";
  }
  page->clear();
  return 0;
}

int WriteGalleryPage(int wadhandle, const char* wadpath, const std::string& wadname,
                     const unsigned char* palette, OutputFile* out, std::string* error) {
  PageSink sink;
  sink.text = 0;
  sink.file = out;
  error->clear();
  try {
    if (MakePage(wadhandle, wadpath, wadname, palette, &sink, error) && OutputCommit(out)) return 1;
  } catch (const std::bad_alloc&) {
    *error = "there is not enough memory for the page";
  }
  OutputAbandon(out);
  return 0;
}
