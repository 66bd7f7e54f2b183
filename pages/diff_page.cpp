// diff_page.cpp: the page of a comparison (see diff_page.h).
#include "pages/diff_page.h"

#include <string.h>

#include <new>

#include "platform/output_file.h"
#include "platform/paths.h"

#include "mods/change_words.h"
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
    ".signature{font-weight:bold}\n"
    ".flip{margin-top:.4em}\n"
    ".flip>label{margin-right:.8em;font-size:.9em}\n"
    ".flip .view{display:none;margin:0}\n"
    ".flip>input[value=before]:checked~.views>.before,.flip>input[value=after]:checked~.views>.after,"
    ".flip>input[value=difference]:checked~.views>.difference{display:block}\n"
    "pre.lines{font-size:.85em;margin:.3em 0;overflow:auto}\n"
    ".lines .del{color:#a00}.lines .add{color:#070}.lines .hunk{color:#669}\n";

// The difference picture's colours: a changed pixel red, one that is the
// same grey; where both are transparent it is too.
static const unsigned char kMarkColours[9] = {0, 0, 0, 230, 0, 0, 200, 200, 200};
// Indices into kMarkColours, three bytes to a colour: 1 starts at byte 3 (230, 0, 0) and 2 at byte
// 6 (200, 200, 200), so the two must change together. Index 0 is left to pixels that are
// transparent.
enum { MARK_CHANGED = 1, MARK_SAME = 2 };

// The word serves twice: as the card's class, which kDiffStyle colours by, and as the first word
// that AppendDifferenceCard cuts from the difference's line. A signature never gets here, since
// WritePage handles it before making a card.
static const char* KindWord(int kind) {
  switch (kind) {
    case DIFF_ADDED: return "added";
    case DIFF_REMOVED: return "removed";
    case DIFF_MOVED: return "moved";
    default: return "changed";
  }
}

// The picture of one side's wall or sprite.
static int SidePicture(const WadComparison& c, int side, const WadEntry& entry, const LumpLook& look,
                       IndexedPicture* picture, Problem* problem) {
  std::vector<unsigned char> lump;
  if (!ReadComparedLump(c, side, entry, &lump)) {
    return Fail(problem, "a lump cannot be read");
  }
  if (!ChangedLumpPicture(lump.data(), lump.size(), look, picture)) {
    return Fail(problem, "a sprite cannot be drawn");
  }
  return 1;
}

static int AppendPicture(std::string* out, const IndexedPicture& picture, const unsigned char* palette,
                         const char* alt, int sprite, const LumpLook& look, Problem* problem) {
  std::vector<unsigned char> png;
  if (!EncodePngShortTable(picture, palette, &png, problem)) {
    // ProblemText is read into the argument before Fail runs, so the encoder's cause survives
    // although the same problem is then overwritten.
    return Fail(problem, "a lump cannot be made a picture: " + ProblemText(*problem));
  }
  AppendPagePicture(out, picture, png, alt, sprite, look.leftoffset, look.topoffset);
  return 1;
}

// What a lump that is no picture is: "12 bytes, text", "empty".
static std::string NoPictureWords(const WadComparison& c, int side, const WadEntry& entry, const LumpLook& look) {
  std::string words = Counted(entry.size, "byte", "bytes");
  if (look.kind == LUMP_EMPTY) return words + ", empty";
  std::vector<unsigned char> lump;
  // The size is tested first, so that a lump above TEXT_DIFF_MAX is not read just to name it. Such
  // a lump, or one that cannot be read, is told as "no picture" and does not stop the page.
  int text = entry.size <= TEXT_DIFF_MAX && ReadComparedLump(c, side, entry, &lump) &&
             IsText(lump.data(), lump.size());
  return words + (text ? ", text" : ", no picture");
}

// One side of a card: the picture of a wall or sprite, or what the lump is.
static int AppendSide(std::string* out, const WadComparison& c, int side, int index,
                      const WadEntry& entry, const LumpLook& look, const unsigned char* palette,
                      Problem* problem) {
  const char* caption = side == 0 ? "before" : "after";
  *out += std::string("<figure class=\"") + caption + "\">";
  // A negative index means that this WAD lacks the entry, as the before side of an added one. The
  // figure is still written, with "none", and neither entry nor look is used.
  if (index < 0) {
    *out += std::string("<p>none</p><figcaption>") + caption + "</figcaption></figure>";
    return 1;
  }
  // A wall or sprite that cannot be read, drawn or encoded fails the whole page; the words for
  // other lumps cannot.
  if (look.kind == LUMP_WALL || look.kind == LUMP_SPRITE) {
    IndexedPicture picture;
    if (!SidePicture(c, side, entry, look, &picture, problem) ||
        !AppendPicture(out, picture, palette, caption, look.kind == LUMP_SPRITE, look, problem)) {
      return 0;
    }
  } else {
    *out += "<p>" + HtmlText(NoPictureWords(c, side, entry, look)) + "</p>";
  }
  *out += std::string("<figcaption>") + caption + "</figcaption></figure>";
  return 1;
}

// 1 when a changed card's two pictures are of one kind and size.
static int SameSizePictures(const WadDifference& d) {
  // AppendFlip relies on this test: it compares the pictures pixel by pixel and gives the marks
  // the after side's size. A wall that became a sprite gets no toggle, even at the same size.
  const LumpLook& a = d.beforelook;
  const LumpLook& b = d.afterlook;
  return d.kind == DIFF_CHANGED && (a.kind == LUMP_WALL || a.kind == LUMP_SPRITE) && a.kind == b.kind &&
         a.width == b.width && a.height == b.height;
}

// The toggle of a changed picture of one size: before, after, and the
// difference with the changed pixels marked, one at a time in one place,
// chosen by radio buttons that the style alone answers. name: the card's
// own group.
static int AppendFlip(std::string* out, const WadComparison& c, const WadDifference& d,
                      const unsigned char* palette, Problem* problem) {
  IndexedPicture a, b, marks;
  if (!SidePicture(c, 0, d.beforeentry, d.beforelook, &a, problem) ||
      !SidePicture(c, 1, d.afterentry, d.afterlook, &b, problem)) {
    return 0;
  }
  std::vector<unsigned char> changed;
  ChangedPixels(a, b, &changed);
  marks.width = b.width;
  marks.height = b.height;
  marks.pixels.assign(changed.size(), 0);
  marks.opaque.assign(changed.size(), 0);
  for (size_t i = 0; i < changed.size(); i++) {
    // A pixel stays transparent only when it is unchanged and transparent on both sides. An
    // unchanged one that is opaque takes MARK_SAME, grey; a changed one takes MARK_CHANGED, red,
    // even where one side is transparent.
    marks.opaque[i] = changed[i] || a.opaque[i] || b.opaque[i];
    marks.pixels[i] = marks.opaque[i] ? (unsigned char)(changed[i] ? MARK_CHANGED : MARK_SAME) : 0;
  }
  // The encoder is given a full palette of 256 colours, 768 bytes, as for the other pictures. The
  // marks use only indices 0 to 2, so the rest may stay black.
  unsigned char colours[768] = {0};
  memcpy(colours, kMarkColours, sizeof(kMarkColours));
  const char* const views[3] = {"before", "after", "difference"};
  const IndexedPicture* pictures[3] = {&a, &b, &marks};
  // Radio buttons of one name are one group across the page, so each card needs its own name or
  // choosing in one would clear another. Entry 12 of the after WAD gives the group flip12 and the
  // ids flip12before, flip12after and flip12difference.
  std::string name = "flip" + Number(d.after);
  *out += "<div class=\"flip\">";
  // The buttons must come before the views div and be its siblings, with values equal to the
  // views' classes: kDiffStyle finds the view to show through input:checked~.views. The difference
  // is the one shown at first.
  for (int i = 0; i < 3; i++) {
    std::string id = name + views[i];
    *out += "<input type=\"radio\" name=\"" + name + "\" id=\"" + id + "\" value=\"" + views[i] + "\"" +
            (i == 2 ? " checked" : "") + "><label for=\"" + id + "\">" + views[i] + "</label>";
  }
  *out += "<div class=\"views\">";
  for (int i = 0; i < 3; i++) {
    *out += std::string("<figure class=\"view ") + views[i] + "\">";
    // The difference takes the mark colours and is never passed as a sprite. The after look's kind
    // serves both sides, since SameSizePictures requires equal kinds, but each side keeps its own
    // offsets.
    if (!AppendPicture(out, *pictures[i], i == 2 ? colours : palette, views[i],
                       i < 2 && d.afterlook.kind == LUMP_SPRITE, i == 0 ? d.beforelook : d.afterlook, problem)) {
      return 0;
    }
    *out += "</figure>";
  }
  *out += "</div></div>";
  return 1;
}

// A changed text's lines, as diff prints them under its line.
static void AppendTextLines(std::string* out, const EntryChange& change) {
  std::vector<std::string> lines = IndentedTextLines(change);
  if (lines.empty()) return;
  *out += "<pre class=\"lines\">";
  for (const std::string& line : lines) {
    // The lines come indented by two columns, so diff's own mark is the third character: "  -old"
    // gives the class del and is shown as "-old". Any other mark, or a line with nothing behind
    // the indent, becomes a note, which kDiffStyle leaves uncoloured.
    char mark = line.size() > 2 ? line[2] : ' ';
    const char* kind = mark == '-' ? "del" : mark == '+' ? "add" : mark == '@' ? "hunk" : "note";
    *out += std::string("<span class=\"") + kind + "\">" + HtmlText(line.substr(2)) + "</span>\n";
  }
  *out += "</pre>";
}

static int AppendDifferenceCard(std::string* out, const WadComparison& c, const WadDifference& d,
                                const unsigned char* palette, long textlines, Problem* problem) {
  // A removed entry has no place in the after WAD, so its card shows its index in the before WAD.
  int index = d.after >= 0 ? d.after : d.before;
  const std::string& address = d.address;
  EntryChange change;
  // The change is described once, ahead of its two uses: the line below and the text lines at the
  // end of the card.
  DescribeChangedEntry(c, d, textlines, &change);
  std::string line = DifferenceLine(c, d, change);
  // The line less its first word and the address, which the card shows.
  std::string prefix = std::string(KindWord(d.kind)) + " " + address + ":";
  // "changed S/FOO: 12 bytes" leaves " 12 bytes", and the space kept in front sets it off from the
  // "changed:" that the card writes. A line that starts otherwise is shown whole.
  std::string detail = line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line;
  *out += std::string("<article class=\"entry card ") + KindWord(d.kind) + "\">";
  *out += "<p><span class=\"idx\">" + Number(index) + "</span> <span class=\"name\">" +
          HtmlText(address) + "</span></p><p>" + KindWord(d.kind) + ":" + HtmlText(detail) + "</p>";
  // A moved entry's card ends with its line: it gets no sides, toggle or text lines.
  if (d.kind != DIFF_MOVED) {
    *out += "<div class=\"sides\">";
    if (!AppendSide(out, c, 0, d.before, d.beforeentry, d.beforelook, palette, problem) ||
        !AppendSide(out, c, 1, d.after, d.afterentry, d.afterlook, palette, problem)) {
      return 0;
    }
    *out += "</div>";
    if (SameSizePictures(d) && !AppendFlip(out, c, d, palette, problem)) return 0;
    AppendTextLines(out, change);
  }
  *out += "</article>\n";
  return 1;
}

// The page written a card at a time: what it holds beside the cards is
// known from the comparison's counts before the first.
static int WritePage(WadComparison* c, OutputFile* out, const unsigned char* palette, long textlines,
                     Problem* problem) {
  // The title is markup from here on: the names go through HtmlText before the arrow entity is
  // joined to them, and the whole must not go through it again.
  std::string title = HtmlText(PathBaseName(c->apath)) + " &rarr; " + HtmlText(PathBaseName(c->bpath));
  std::string text = PageStart(title + " &ndash; zarn diff", "zarn diff", kDiffStyle);
  text += "<header>\n<h1>" + title + "</h1>\n<p id=\"counts\">" + HtmlText(ComparisonSummary(*c)) +
          "</p>\n" + PageTools(0) + "</header>\n<main>\n";
  DifferenceWalk walk;
  BeginDifferences(c, &walk, 1);
  WadDifference d;
  int got, cards = 0;
  while ((got = NextDifference(c, &walk, &d)) > 0) {
    if (d.kind == DIFF_SIGNATURE) {
      text += "<p class=\"signature\">" + HtmlText(DifferenceLine(*c, d)) + "</p>\n";
      continue;
    }
    // The grid is opened by the first card, so a page without cards has no empty one; the same
    // count decides below whether it is closed.
    if (!cards++) {
      text += "<div class=\"grid\">\n";
    }
    if (!AppendDifferenceCard(&text, *c, d, palette, textlines, problem)) return 0;
    // A failed write returns 0 without storing a problem; WriteDiffPage then takes the cause from
    // the output file.
    if (!OutputWrite(out, text.data(), text.size())) return 0;
    // Clearing after each write keeps only one card in memory. The first write also carries the
    // page's head and any signature line before it.
    text.clear();
  }
  // The loop also ends when a directory cannot be read. Cards are already written by then, but the
  // file is abandoned, so no shortened page is left as the result.
  if (got < 0) {
    return Fail(problem, WAD_UNREADABLE_WORDS);
  }
  if (SameWads(*c)) text += "<p>The two WADs hold the same entries in the same order.</p>\n";
  if (cards) text += "</div>\n";
  text += "</main>\n" + PageEnd();
  return OutputWrite(out, text.data(), text.size());
}

int WriteDiffPage(WadComparison* comparison, const char* htmlpath, const unsigned char* palette,
                  long textlines, Problem* problem) {
  OutputFile out;
  const char* inputs[2] = {comparison->apath.c_str(), comparison->bpath.c_str()};
  ClearProblem(problem);
  if (OutputOpen(&out, htmlpath, inputs, 2)) {
    int written = 0;
    // Caught here so that running out of memory still reaches OutputAbandon; written is then still
    // 0, and nothing is committed.
    try {
      written = WritePage(comparison, &out, palette, textlines, problem);
    } catch (const std::bad_alloc&) {
      Fail(problem, "there is not enough memory for the page");
    }
    if (written && OutputCommit(&out)) return 1;
  }
  OutputAbandon(&out);
  // WritePage stores its own problem for lumps, directories and pictures, while a failed open,
  // write or commit is known only to out. The output's cause wins when both are there, and
  // htmlpath is named with it. This reads out after OutputAbandon, so that call must leave the
  // cause in place.
  if (!HasProblem(*problem) || out.problem != OUTPUT_OK) {
    Fail(problem, OutputProblemText(&out));
    FailAbout(problem, htmlpath);
  }
  return 0;
}

int CompareAndWrite(const char* a, const char* b, const char* htmlpath, const char* patchpath,
                    const unsigned char* palette, long textlines, WadComparison* comparison,
                    Problem* problem) {
  if (!CompareWads(a, b, comparison, problem)) return 0;
  // The page is complete and in place before the patch is begun, so a patch that fails leaves the
  // new page behind.
  if (htmlpath && !WriteDiffPage(comparison, htmlpath, palette, textlines, problem)) return 0;
  long written = 0;
  if (patchpath && !WritePatch(comparison, patchpath, &written, problem)) return 0;
  return 1;
}
