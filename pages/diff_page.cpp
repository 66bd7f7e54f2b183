// diff_page.cpp: the page of a comparison (see diff_page.h).
#include "pages/diff_page.h"

#include <new>

#include "platform/output_file.h"

#include "lumps/lump_picture.h"
#include "wadfolder/manifest.h"
#include "pages/page_parts.h"
#include "formats/picture_file.h"

// The diff page's own style, behind the gallery's.
static const char kDiffStyle[] =
    ".sides{display:flex;flex-wrap:wrap;gap:1em;align-items:flex-start}\n"
    ".sides figure{margin:0}\n"
    ".sides figcaption{font-size:.85em;color:#556}\n"
    ".card.added{border-color:#3a3}.card.removed{border-color:#c33}.card.changed{border-color:#c80}\n"
    ".signature{font-weight:bold}\n";

static const char* KindWord(int kind) {
  switch (kind) {
    case DIFF_ADDED: return "added";
    case DIFF_REMOVED: return "removed";
    case DIFF_MOVED: return "moved";
    default: return "changed";
  }
}

// One side of a card: the picture of a wall or sprite, or what the lump is.
static int AppendSide(std::string* out, const WadComparison& c, int side, int index,
                      const WadEntry& entry, const LumpLook& look, const unsigned char* palette,
                      std::string* error) {
  const char* caption = side == 0 ? "before" : "after";
  *out += std::string("<figure class=\"") + caption + "\">";
  if (index < 0) {
    *out += std::string("<p>none</p><figcaption>") + caption + "</figcaption></figure>";
    return 1;
  }
  if (look.kind == LUMP_WALL || look.kind == LUMP_SPRITE) {
    std::vector<unsigned char> lump, png;
    IndexedPicture picture;
    std::string why;
    if (!ReadComparedLump(c, side, entry, &lump)) {
      *error = "a lump cannot be read";
      return 0;
    }
    if (look.kind == LUMP_WALL) {
      WallPicture(lump.data(), &picture);
    } else if (!SpritePicture(lump.data(), lump.size(), &picture)) {
      *error = "a sprite cannot be drawn";
      return 0;
    }
    if (!EncodePngShortTable(picture, palette, &png, &why)) {
      *error = "a lump cannot be made a picture: " + why;
      return 0;
    }
    AppendPagePicture(out, picture, png, caption, look.kind == LUMP_SPRITE, look.leftoffset,
                      look.topoffset);
  } else {
    *out += "<p>" + Counted(entry.size, "byte", "bytes") +
            (look.kind == LUMP_EMPTY ? ", empty" : ", no picture") + "</p>";
  }
  *out += std::string("<figcaption>") + caption + "</figcaption></figure>";
  return 1;
}

static int AppendDifferenceCard(std::string* out, const WadComparison& c, const WadDifference& d,
                                const unsigned char* palette, std::string* error) {
  int index = d.after >= 0 ? d.after : d.before;
  const std::string& address = d.address;
  std::string line = DifferenceLine(c, d);
  // The line less its first word and the address, which the card shows.
  std::string prefix = std::string(KindWord(d.kind)) + " " + address + ":";
  std::string detail = line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line;
  *out += std::string("<article class=\"entry card ") + KindWord(d.kind) + "\">";
  *out += "<p><span class=\"idx\">" + Number(index) + "</span> <span class=\"name\">" +
          HtmlText(address) + "</span></p><p>" + KindWord(d.kind) + ":" + HtmlText(detail) + "</p>";
  if (d.kind != DIFF_MOVED) {
    *out += "<div class=\"sides\">";
    if (!AppendSide(out, c, 0, d.before, d.beforeentry, d.beforelook, palette, error) ||
        !AppendSide(out, c, 1, d.after, d.afterentry, d.afterlook, palette, error)) {
      return 0;
    }
    *out += "</div>";
  }
  *out += "</article>\n";
  return 1;
}

// The file name of path, after its last '/' or '\'.
static std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The page written a card at a time: what it holds beside the cards is
// known from the comparison's counts before the first.
static int WritePage(WadComparison* c, OutputFile* out, const unsigned char* palette,
                     std::string* error) {
  std::string title = HtmlText(BaseName(c->apath)) + " &rarr; " + HtmlText(BaseName(c->bpath));
  std::string text = PageStart(title + " &ndash; zarn diff", "zarn diff", kDiffStyle);
  text += "<header>\n<h1>" + title + "</h1>\n<p id=\"counts\">" + HtmlText(ComparisonSummary(*c)) +
          "</p>\n" + PageTools() + "</header>\n<main>\n";
  DifferenceWalk walk;
  BeginDifferences(c, &walk, 1);
  WadDifference d;
  int got, cards = 0;
  while ((got = NextDifference(c, &walk, &d)) > 0) {
    if (d.kind == DIFF_SIGNATURE) {
      text += "<p class=\"signature\">" + HtmlText(DifferenceLine(*c, d)) + "</p>\n";
      continue;
    }
    if (!cards++) {
      text += "<div class=\"grid\">\n";
    }
    if (!AppendDifferenceCard(&text, *c, d, palette, error)) return 0;
    if (!OutputWrite(out, text.data(), text.size())) return 0;
    text.clear();
  }
  if (got < 0) {
    *error = WAD_UNREADABLE_WORDS;
    return 0;
  }
  if (SameWads(*c)) text += "<p>The two WADs hold the same entries in the same order.</p>\n";
  if (cards) text += "</div>\n";
  text += "</main>\n" + PageEnd();
  return OutputWrite(out, text.data(), text.size());
}

int WriteDiffPage(WadComparison* comparison, const char* htmlpath, const unsigned char* palette,
                  std::string* error) {
  OutputFile out;
  const char* inputs[2] = {comparison->apath.c_str(), comparison->bpath.c_str()};
  error->clear();
  if (OutputOpen(&out, htmlpath, inputs, 2)) {
    int written = 0;
    try {
      written = WritePage(comparison, &out, palette, error);
    } catch (const std::bad_alloc&) {
      *error = "there is not enough memory for the page";
    }
    if (written && OutputCommit(&out)) return 1;
  }
  OutputAbandon(&out);
  if (error->empty() || out.problem != OUTPUT_OK) {
    *error = std::string(htmlpath) + ": " + OutputProblemText(&out);
  }
  return 0;
}
