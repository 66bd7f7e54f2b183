// cli_gallery_test.cpp: zarn gallery's pages opened in a real browser,
// headless Chromium: every picture decodes at its lump's size, the filter
// and the zoom answer the keyboard, names show as text whatever they hold,
// and a screenshot shows a sprite's pixel in its palette colour. A probe
// run in the page from outside, once it has loaded (tests/cli/page_probe.py),
// gives back what the page shows; the page itself is left as written, its
// Content-Security-Policy in force.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "platform/palette.h"
#include "formats/lump_name.h"
#include "lumps/lump_reason.h"
#include "wadfolder/manifest.h"
#include "lumps/picture_lump.h"
#include "chromium.h"
#include "cli_process.h"
#include "formats/sprite.h"
#include "commands/lump_view.h"

namespace {

// What the probe reports, one line each:
//   entry INDEX KIND NAMEHEX IMG   KIND wall|sprite|other|- (a heading),
//        NAMEHEX the name's text as UTF-16 hex, IMG "none" or
//        "COMPLETE NATURALW NATURALH SHOWNW"
//   scripts N              script elements in the document
//   shown HEX              the count line as the page's own script left it
//   filteredK I,J,...      entries left by filter text K of QUERIES
//   statusK HEX            the count line after filtering with it
//   slash FOCUSID          what has the focus after "/" is pressed
//   focusables ID:LABEL,...  what Tab stops at, in its order, with each label
//   escape I,J,...         entries shown after Escape in the filter
//   zoom4 I:SHOWNW,...     each picture's width after "4" is pressed
//   clipped I,...          at 4x, cards wider inside than they are that cannot scroll
//   rect I LEFT TOP        where picture I lies after filter and zoom
//   ring I DX DY           at 4x, the centre of sprite I's offset mark from its
//                          picture's top left corner ("none": unmarked)
//   why I HEX              a reason shown on card I, as UTF-16 hex
//   raw I HEX              the bytes card I shows of a lump not drawn, as UTF-16 hex
//   kind_K I,J,...         entries left by the kind choice K (every for none)
//   jump ID SHOWN          after a click on the section index's link ID,
//                          whether its entry shows whole below the header
const char kProbe[] = R"((function () {
  var out = [];
  function hex(s) { var h = ''; for (var i = 0; i < s.length; i++) h += ('000' + s.charCodeAt(i).toString(16)).slice(-4); return h; }
  function idx(e) { return e.querySelector('.idx').textContent; }
  function shown() { var v = []; document.querySelectorAll('.entry').forEach(function (e) { if (e.offsetParent !== null) v.push(idx(e)); }); return v.join(','); }
  document.querySelectorAll('.entry').forEach(function (e) {
    var img = e.querySelector('img');
    out.push('entry ' + idx(e) + ' ' + (e.tagName == 'H2' ? '-' : e.className.split(' ')[2]) + ' ' +
             hex(e.querySelector('.name').textContent) + ' ' +
             (img ? img.complete + ' ' + img.naturalWidth + ' ' + img.naturalHeight + ' ' + img.getBoundingClientRect().width : 'none'));
    e.querySelectorAll('.why').forEach(function (w) { if (w.offsetParent !== null && w.getBoundingClientRect().height > 0) out.push('why ' + idx(e) + ' ' + hex(w.textContent)); });
    var raw = e.querySelector('.raw');
    if (raw && raw.offsetParent !== null) out.push('raw ' + idx(e) + ' ' + hex(raw.textContent));
  });
  var kind = document.getElementById('kind');
  ['wall', 'sprite', 'raw', 'marker', ''].forEach(function (k) {
    kind.value = k; kind.dispatchEvent(new Event('change'));
    out.push('kind_' + (k || 'every') + ' ' + shown());
  });
  out.push('scripts ' + document.scripts.length);
  out.push('shown ' + hex(document.getElementById('shown').textContent));
  var filter = document.getElementById('filter');
  function key(target, k) { target.dispatchEvent(new KeyboardEvent('keydown', {key: k, bubbles: true})); }
  key(document.body, '/');
  out.push('slash ' + (document.activeElement ? document.activeElement.id : ''));
  var stops = [];
  document.querySelectorAll('a[href], button, input, select, textarea, [tabindex]').forEach(function (e) {
    if (e.tabIndex < 0 || e.disabled) return;
    var label = e.labels && e.labels.length ? e.labels[0].textContent.replace(e.textContent, '').trim() : e.textContent;
    stops.push(e.id + ':' + (e.tabIndex > 0 ? 'tabindex' + e.tabIndex : label));
  });
  out.push('focusables ' + stops.join(','));
  QUERIES.forEach(function (q, k) {
    filter.value = q; filter.dispatchEvent(new Event('input'));
    out.push('filtered' + k + ' ' + shown());
    out.push('status' + k + ' ' + hex(document.getElementById('shown').textContent));
  });
  filter.blur();
  key(document.body, '4');
  var widths = [];
  document.querySelectorAll('.entry').forEach(function (e) { var img = e.querySelector('img'); if (img && e.offsetParent !== null) widths.push(idx(e) + ':' + img.getBoundingClientRect().width); });
  out.push('zoom4 ' + widths.join(','));
  var clipped = [];
  document.querySelectorAll('.card').forEach(function (e) {
    if (e.offsetParent !== null && e.scrollWidth > e.clientWidth && getComputedStyle(e).overflowX != 'auto') clipped.push(idx(e));
  });
  out.push('clipped ' + clipped.join(','));
  document.querySelectorAll('.entry.sprite').forEach(function (e) {
    if (e.offsetParent === null) return;
    var p = e.querySelector('img').getBoundingClientRect(), o = e.querySelector('.origin');
    if (!o) { out.push('ring ' + idx(e) + ' none'); return; }
    var r = o.getBoundingClientRect();
    out.push('ring ' + idx(e) + ' ' + (r.left + r.width / 2 - p.left) + ' ' + (r.top + r.height / 2 - p.top));
  });
  window.scrollTo(0, 0);
  document.querySelectorAll('.entry').forEach(function (e) { var img = e.querySelector('img'); if (img && e.offsetParent !== null) { var r = img.getBoundingClientRect(); out.push('rect ' + idx(e) + ' ' + r.left + ' ' + r.top); } });
  if (ESCAPE) { filter.focus(); key(filter, 'Escape'); out.push('escape ' + shown()); }
  var header = document.querySelector('header');
  document.querySelectorAll('nav.sections a').forEach(function (a) {
    a.click();
    var target = document.getElementById(a.getAttribute('href').slice(1)).getBoundingClientRect();
    out.push('jump ' + a.id + ' ' + (target.top >= header.getBoundingClientRect().bottom - 0.5 && target.bottom <= innerHeight));
  });
  return out.join('\n');
})()
)";

struct ProbeEntry {
  std::string kind;
  std::string namehex;
  std::string img;  // "none" or "COMPLETE W H SHOWNW"
};

struct Probe {
  std::map<int, ProbeEntry> entries;
  std::map<std::string, std::string> lines;  // the other lines by their first word
  std::map<int, std::pair<double, double> > rects;
  std::map<int, std::string> rings;  // "DX DY" or "none"
  std::map<int, std::vector<std::string> > whys;  // the reasons a card shows, as text
  std::map<int, std::string> raws;  // the bytes a card of a lump not drawn shows, as text
  std::vector<std::string> jumps;   // "ID SHOWN" for each link of the section index
};

// Opens the page and reads the probe's lines.
bool ProbePage(const std::string& html, const std::vector<std::string>& queries, bool escape,
               Probe* probe, const std::string& screenshot = "") {
  std::string probescript = kProbe;
  std::string quoted = "[";
  for (const std::string& query : queries) {
    quoted += quoted == "[" ? "'" : ",'";
    for (char c : query) quoted += std::string(c == '\\' || c == '\'' ? "\\" : "") + c;
    quoted += "'";
  }
  quoted += "]";
  probescript.replace(probescript.find("QUERIES"), 7, quoted);
  probescript.replace(probescript.find("ESCAPE"), 6, escape ? "true" : "false");
  std::string text;
  if (!RunProbe(html, probescript, &text, screenshot)) return false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "entry") {
      int index;
      ProbeEntry e;
      words >> index >> e.kind >> e.namehex;
      std::getline(words, e.img);
      e.img.erase(0, e.img.find_first_not_of(' '));
      probe->entries[index] = e;
    } else if (word == "why") {
      int index;
      std::string hex, text;
      words >> index >> hex;
      for (size_t k = 0; k + 4 <= hex.size(); k += 4) {
        text += (char)std::stoi(hex.substr(k, 4), 0, 16);
      }
      probe->whys[index].push_back(text);
    } else if (word == "raw") {
      int index;
      std::string hex, text;
      words >> index >> hex;
      for (size_t k = 0; k + 4 <= hex.size(); k += 4) text += (char)std::stoi(hex.substr(k, 4), 0, 16);
      probe->raws[index] = text;
    } else if (word == "jump") {
      std::string rest;
      std::getline(words, rest);
      probe->jumps.push_back(rest.substr(1));
    } else if (word == "ring") {
      int index;
      std::string rest;
      words >> index;
      std::getline(words, rest);
      probe->rings[index] = rest.substr(1);
    } else if (word == "rect") {
      int index;
      double left, top;
      words >> index >> left >> top;
      probe->rects[index] = {left, top};
    } else {
      std::string rest;
      std::getline(words, rest);
      probe->lines[word] = rest.empty() ? "" : rest.substr(1);
    }
  }
  return true;
}


std::string ShownName(const std::string& name) {
  return FormatLumpName(LumpNameFromBytes((const unsigned char*)name.data(), name.size()));
}

// What the page must show of each entry: its kind and its picture's size,
// decided by extract's own test of a sprite, and whether the GUI viewer
// draws it, decided by the viewer's own portable code.
struct Expected {
  std::string kind;
  int width = 0, height = 0;
  bool viewerdraws = false;
};

Expected ExpectedEntry(const Bytes& lump) {
  Expected e;
  if (lump.empty()) {
    e.kind = "-";
    return e;
  }
  ViewLump view = {const_cast<unsigned char*>(lump.data()), lump.size(), (long long)lump.size()};
  ViewPicture picture;
  memset(&picture, 0, sizeof(picture));
  e.viewerdraws = DecideLumpView(&view, &picture) != 0;
  FreeViewPicture(&picture);
  int kind = ClassifyLump(lump.data(), lump.size());
  e.kind = kind == LUMP_WALL ? "wall" : kind == LUMP_SPRITE ? "sprite" : "other";
  e.width = kind == LUMP_WALL ? 64 : kind == LUMP_SPRITE ? SpriteWidth(lump.data(), lump.size()) : 0;
  e.height = kind == LUMP_WALL ? 64 : kind == LUMP_SPRITE ? SpriteHeight(lump.data(), lump.size()) : 0;
  return e;
}

// The reason zarn render gives for not drawing entry index, "" when it draws it.
std::string RenderReason(const TempDir& dir, const std::string& wadpath, size_t index) {
  ZarnResult render = Zarn({"render", wadpath, std::to_string(index), dir / "not-drawn.bmp"});
  size_t at = render.err.find("is not drawn: ");
  if (at == std::string::npos) return "";
  return render.err.substr(at + 14, render.err.find('\n', at) - at - 14);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), ::tolower);
  return text;
}

// The entries the filter must leave for query: those whose name holds it,
// letter case ignored, either as the card shows the name or as the name's
// own characters (a byte outside printable ASCII as \xHH).
std::string IndexesWhere(const std::vector<DiskEntry>& entries, const std::string& query) {
  std::string q = Lower(query), list;
  for (size_t i = 0; i < entries.size(); i++) {
    std::string bare;
    char hex[8];
    for (size_t k = 0; k < entries[i].name.size() && k < 8 && entries[i].name[k]; k++) {
      unsigned char c = (unsigned char)entries[i].name[k];
      snprintf(hex, sizeof(hex), c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
      bare += hex;
    }
    if (Lower(ShownName(entries[i].name)).find(q) == std::string::npos &&
        Lower(bare).find(q) == std::string::npos) {
      continue;
    }
    list += (list.empty() ? "" : ",") + std::to_string(i);
  }
  return list;
}

// Where the centre of a sprite's offset mark must lie at 4x, from the top
// left of its picture: the middle of pixel (leftoffset, topoffset); none
// when the point lies more than 64 pixels outside the picture.
std::string ExpectedRing(const Bytes& lump) {
  int width = (int16_t)(lump[2] | lump[3] << 8), height = (int16_t)(lump[4] | lump[5] << 8);
  int left = (int16_t)(lump[6] | lump[7] << 8), top = (int16_t)(lump[8] | lump[9] << 8);
  if (left < -64 || top < -64 || left >= width + 64 || top >= height + 64) return "none";
  char text[64];
  snprintf(text, sizeof(text), "%g %g", (left + 0.5) * 4, (top + 0.5) * 4);
  return text;
}

// The sections of a WAD's entries as a modder reads them: X_START opens
// one, the matching X_END closes it (letter case ignored), and both belong
// to the section around it.
struct Sections {
  std::vector<int> of;                 // by entry: its innermost section, -1 for none
  std::vector<std::string> paths;      // by section: "P/PP"
  std::vector<size_t> starts;          // by section: its START's index
};

Sections SectionsOf(const std::vector<DiskEntry>& entries) {
  Sections s;
  std::vector<std::pair<std::string, int> > open;  // X folded, section
  for (size_t i = 0; i < entries.size(); i++) {
    std::string name = Lower(entries[i].name.substr(0, entries[i].name.find('\0')));
    s.of.push_back(open.empty() ? -1 : open.back().second);
    size_t x = name.size() > 6 && name.compare(name.size() - 6, 6, "_start") == 0 ? name.size() - 6 : 0;
    if (x > 0) {
      s.paths.push_back((open.empty() ? "" : s.paths[(size_t)open.back().second] + "/") +
                        entries[i].name.substr(0, x));
      s.starts.push_back(i);
      open.push_back({name.substr(0, x), (int)s.paths.size() - 1});
      continue;
    }
    size_t e = name.size() > 4 && name.compare(name.size() - 4, 4, "_end") == 0 ? name.size() - 4 : 0;
    for (size_t k = open.size(); e > 0 && k-- > 0;) {
      if (open[k].first != name.substr(0, e)) continue;
      open.resize(k);
      s.of.back() = open.empty() ? -1 : open.back().second;
      break;
    }
  }
  return s;
}

// What the card of a lump not drawn shows of its bytes: the first five
// lines of a text (tab, CR, LF and printable ASCII only; a CR before an LF
// left out), else the first 64 bytes in hex, 16 a line.
std::string ExpectedRaw(const Bytes& lump) {
  bool text = !lump.empty();
  for (unsigned char c : lump) text = text && (c == '\t' || c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F));
  std::string shown;
  if (text) {
    std::string all(lump.begin(), lump.end());
    size_t at = 0;
    for (int line = 0; line < 5 && at < all.size(); line++) {
      size_t lf = all.find('\n', at);
      std::string part = all.substr(at, lf == std::string::npos ? std::string::npos : lf - at);
      if (lf != std::string::npos && !part.empty() && part.back() == '\r') part.pop_back();
      std::string escaped;
      for (unsigned char c : part) {
        char hex[8];
        snprintf(hex, sizeof(hex), c < 0x20 ? "\\x%02X" : "%c", c);
        escaped += hex;
      }
      shown += escaped + "\n";
      at = lf == std::string::npos ? all.size() : lf + 1;
    }
    return shown;
  }
  for (size_t i = 0; i < lump.size() && i < 64; i++) {
    char hex[4];
    snprintf(hex, sizeof(hex), "%02x", lump[i]);
    shown += (i == 0 ? "" : i % 16 == 0 ? "\n" : " ") + std::string(hex);
  }
  return shown;
}

// Opens the gallery of wad and checks every entry, the filter with each of
// queries, Escape, the "/" and "4" keys, the sprites' offset marks, and
// that no name became markup.
void CheckGalleryInBrowser(const TempDir& dir, const std::string& wadpath,
                           const std::vector<std::string>& queries) {
  std::string html = dir / "gallery.html";
  ZarnResult r = Zarn({"gallery", wadpath, html});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  Bytes wad = ReadFileBytes(wadpath);
  std::vector<DiskEntry> entries = ReadWadEntries(wad);
  std::string page = ReadFileText(html);
  Probe probe;
  ASSERT_TRUE(ProbePage(html, queries, true, &probe));
  ASSERT_EQ(probe.entries.size(), entries.size());
  Sections sections = SectionsOf(entries);
  std::vector<bool> holdssprites(sections.paths.size(), false);
  std::map<std::string, std::string> bykind;  // the entries of each kind the choice offers
  for (size_t i = 0; i < entries.size(); i++) {
    std::string kind = ExpectedEntry(LumpBytes(wad, entries[i])).kind;
    if (kind == "sprite" && sections.of[i] >= 0) holdssprites[(size_t)sections.of[i]] = true;
    std::string& list = bykind[kind == "-" ? "marker" : kind == "other" ? "raw" : kind];
    list += (list.empty() ? "" : ",") + std::to_string(i);
  }
  for (const char* kind : {"wall", "sprite", "raw", "marker"}) {
    EXPECT_EQ(probe.lines[std::string("kind_") + kind], bykind[kind]) << kind;
  }
  EXPECT_EQ(probe.lines["kind_every"], IndexesWhere(entries, ""));
  // The section index: a link to each section, which shows its START below
  // the header.
  std::string links;
  std::vector<std::string> jumps;
  for (size_t k = 0; k < sections.paths.size(); k++) {
    links += ",to" + std::to_string(sections.starts[k]) + ":" + sections.paths[k];
    jumps.push_back("to" + std::to_string(sections.starts[k]) + " true");
  }
  EXPECT_EQ(probe.jumps, jumps);
  std::string zoomed;
  for (size_t i = 0; i < entries.size(); i++) {
    SCOPED_TRACE("entry " + std::to_string(i) + " " + ShownName(entries[i].name));
    Expected e = ExpectedEntry(LumpBytes(wad, entries[i]));
    const ProbeEntry& got = probe.entries[(int)i];
    EXPECT_EQ(got.kind, e.kind);
    EXPECT_EQ(got.namehex, Utf16Hex(ShownName(entries[i].name)));
    std::vector<std::string> whys = probe.whys[(int)i];
    if (e.width == 0) {
      EXPECT_EQ(got.img, "none");
      if (e.kind != "other") continue;
      EXPECT_EQ(probe.raws[(int)i], ExpectedRaw(LumpBytes(wad, entries[i])));
      // Why a lump is no sprite, only inside a section that holds sprites.
      if (sections.of[i] < 0 || !holdssprites[(size_t)sections.of[i]]) {
        EXPECT_EQ(whys, std::vector<std::string>{});
        continue;
      }
      // The reason in the words zarn render gives for the same lump, or,
      // for a lump the viewer draws, why it is no sprite whole.
      std::string why = RenderReason(dir, wadpath, i);
      if (e.viewerdraws) {
        Bytes lump = LumpBytes(wad, entries[i]);
        why = NotSpriteReason(SpriteShapeOf(lump.data(), lump.size()),
                              SpriteWidth(lump.data(), lump.size()),
                              SpriteHeight(lump.data(), lump.size()));
      }
      EXPECT_FALSE(why.empty());
      EXPECT_EQ(whys, std::vector<std::string>{"not drawn: " + why});
      continue;
    }
    // A sprite the GUI viewer would not draw is drawn, its reason beside it.
    if (e.kind == "sprite" && !e.viewerdraws) {
      std::string why = RenderReason(dir, wadpath, i);
      EXPECT_FALSE(why.empty());
      EXPECT_EQ(whys, std::vector<std::string>{"the GUI viewer would not draw it: " + why});
    } else {
      EXPECT_EQ(whys, std::vector<std::string>{});
    }
    // Decoded at the lump's size, shown at twice it.
    EXPECT_EQ(got.img, "true " + std::to_string(e.width) + " " + std::to_string(e.height) + " " +
                           std::to_string(2 * e.width));
  }
  EXPECT_EQ(probe.lines["scripts"], "1");  // the page's own
  // The page's script ran under the page's policy: it wrote the count line.
  EXPECT_EQ(probe.lines["shown"], Utf16Hex(std::to_string(entries.size()) + " of " +
                                            std::to_string(entries.size()) + " entries shown"));
  EXPECT_EQ(probe.lines["slash"], "filter");
  // The keyboard's way through the page: the filter, the kind, the zoom,
  // each labelled, then the section index, in page order (the focus drawn: ZarnGallery.KeyboardAlone).
  EXPECT_EQ(probe.lines["focusables"], "filter:Filter names,kind:Show,zoom1:1x,zoom2:2x,zoom4:4x" + links);
  for (size_t k = 0; k < queries.size(); k++) {
    SCOPED_TRACE("filter " + queries[k]);
    std::string filtered = IndexesWhere(entries, queries[k]);
    EXPECT_FALSE(filtered.empty());
    EXPECT_EQ(probe.lines["filtered" + std::to_string(k)], filtered);
    size_t count = filtered.empty() ? 0 : std::count(filtered.begin(), filtered.end(), ',') + 1;
    EXPECT_EQ(probe.lines["status" + std::to_string(k)],
              Utf16Hex(std::to_string(count) + " of " + std::to_string(entries.size()) +
                       " entries shown"));
  }
  // A mark, or its absence, for every sprite the last query left.
  size_t sprites = 0;
  std::istringstream left(IndexesWhere(entries, queries.back()));
  for (std::string index; std::getline(left, index, ',');) {
    sprites += ExpectedEntry(LumpBytes(wad, entries[(size_t)std::stoi(index)])).kind == "sprite";
  }
  EXPECT_EQ(probe.rings.size(), sprites);
  for (const auto& ring : probe.rings) {
    SCOPED_TRACE("offset mark of entry " + std::to_string(ring.first));
    std::string want = ExpectedRing(LumpBytes(wad, entries[(size_t)ring.first]));
    if (want == "none" || ring.second == "none") {
      EXPECT_EQ(ring.second, want);
      continue;
    }
    std::istringstream got(ring.second), expected(want);
    double gx, gy, wx, wy;
    got >> gx >> gy;
    expected >> wx >> wy;
    EXPECT_NEAR(gx, wx, 0.01) << ring.second;
    EXPECT_NEAR(gy, wy, 0.01) << ring.second;
  }
  EXPECT_EQ(probe.lines["escape"], IndexesWhere(entries, ""));
  // A picture wider than the window at 4x scrolls in its card, not cut off.
  EXPECT_EQ(probe.lines["clipped"], "");
  for (const std::string& item : {probe.lines["zoom4"]}) {
    std::istringstream pairs(item);
    std::string pair;
    while (std::getline(pairs, pair, ',')) {
      int index = std::stoi(pair.substr(0, pair.find(':')));
      Expected e = ExpectedEntry(LumpBytes(wad, entries[(size_t)index]));
      EXPECT_EQ(pair.substr(pair.find(':') + 1), std::to_string(4 * e.width)) << pair;
    }
  }
}

std::string MakeSample(const TempDir& dir) {
  std::string path = dir / "sample.wad";
  std::string cmd = std::string(ZARN_SAMPLE_GENERATOR) + " '" + path + "'";
  return system(cmd.c_str()) == 0 ? path : "";
}

// The sample WAD in dir and its gallery page.
void SampleGallery(const TempDir& dir, std::string* wadpath, std::string* html) {
  *wadpath = MakeSample(dir);
  ASSERT_FALSE(wadpath->empty());
  *html = dir / "gallery.html";
  ASSERT_EQ(Zarn({"gallery", *wadpath, *html}).status, 0);
}

// Columns of one post each (none when postrows is 0), of colours from colour on.
Bytes Sprite(int width, int height, int left, int top, unsigned char colour, int postrows) {
  std::vector<Bytes> columns;
  for (int x = 0; x < width; x++) {
    Bytes c;
    if (postrows > 0) {
      c = {(unsigned char)(x % 3), (unsigned char)postrows};
      for (int k = 0; k < postrows; k++) c.push_back((unsigned char)(colour + k));
    }
    c.push_back(0xFF);
    columns.push_back(c);
  }
  return SpriteLump(128, width, height, left, top, columns);
}

// Every kind of lump the page tells apart, under names of every kind.
Bytes EveryKindWad() {
  Bytes text(4096, 'T');
  Bytes wall(4096);
  for (size_t i = 0; i < wall.size(); i++) wall[i] = (unsigned char)(i * 7 + i / 64);
  Bytes outside = Sprite(4, 4, 0, 0, 40, 2);  // its offsets (18...) are not below 16
  Bytes tail = Sprite(8, 8, 0, 0, 40, 1);       // drawn by the viewer, but bytes follow it
  tail.push_back(0x2A);
  return BuildWad({{"W_START", {}},
                   {"WALL1", wall},
                   {"TEXT4096", text},
                   {"W_END", {}},
                   {"S_START", {}},
                   {"BALLA0", Sprite(16, 12, 8, 12, 100, 5)},
                   {"TINYA0", Sprite(1, 1, -3, 40, 7, 1)},
                   {"BIGA0", Sprite(320, 200, 160, 200, 0, 0)},
                   {"WIDEA0", Sprite(321, 2, 0, 0, 0, 0)},
                   {"TALLA0", Sprite(2, 201, 0, 0, 0, 0)},
                   {"FLATA0", SpriteLump(128, 0, 5, 0, 0, {})},
                   {"OUTA0", outside},
                   {"FARA0", Sprite(2, 2, -300, 1, 60, 2)},
                   {"DENSEA0", Sprite(16, 18, 0, 0, 90, 16)},  // columns from 42 on, not below 288
                   {"TAILA0", tail},
                   {"S_END", {}},
                   {"A\\B", {1, 2, 3}},
                   {"Q\"T", {}},
                   {"BL NK", {4}},
                   {std::string("C\x01", 2), Sprite(8, 8, 1, 1, 200, 3)},
                   {"\xE9T\xFF", {5, 6}},
                   {"CON", {7}},
                   {"Door", {8}},
                   {"DOOR", {9}},
                   {"<script>", Sprite(8, 8, 0, 0, 30, 8)},
                   {"&lt;", {}}});
}

TEST(ZarnGallery, SampleInTheBrowser) {
  TempDir dir;
  std::string wadpath = MakeSample(dir);
  ASSERT_FALSE(wadpath.empty());
  CheckGalleryInBrowser(dir, wadpath, {"a0"});
}

TEST(ZarnGallery, EveryKindOfLumpInTheBrowser) {
  TempDir dir;
  WriteFileBytes(dir / "every.wad", EveryKindWad());
  // Quoted names are found by what the card shows and by their own
  // characters; the last query leaves the sprites whose marks are checked.
  CheckGalleryInBrowser(dir, dir / "every.wad", {"\\x", "q\"t", "a\\b", "\"bl n", "a0"});
}

// A pixel of the sample's ball at 4x in a screenshot has its palette colour.
TEST(ZarnGallery, ScreenshotShowsTheSpritesPaletteColour) {
  TempDir dir;
  std::string wadpath, html;
  ASSERT_NO_FATAL_FAILURE(SampleGallery(dir, &wadpath, &html));
  Probe probe;
  std::string shot = dir / "shot.png";
  ASSERT_TRUE(ProbePage(html, {"BALLA0"}, false, &probe, shot));
  ASSERT_EQ(probe.lines["filtered0"], "7");
  ASSERT_EQ(probe.rects.count(7), 1u);

  Bytes wad = ReadFileBytes(wadpath);
  Bytes ball = LumpBytes(wad, ReadWadEntries(wad)[7]);
  Bytes pixels(32 * 32, 0);
  DecodeSprite(ball.data(), ball.size(), pixels.data(), 32, 32);

  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, shot.c_str())) << image.message;
  image.format = PNG_FORMAT_RGB;
  Bytes rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, 0, rgb.data(), 0, 0)) << image.message;
  ASSERT_EQ((int)image.width, kWindowWidth);
  // Picture pixels away from the offset point's mark (16, 32): the middle
  // and one at the upper left of the ball.
  for (int xy : {16 * 32 + 16, 8 * 32 + 10, 20 * 32 + 24}) {
    int px = xy % 32, py = xy / 32;
    int sx = (int)probe.rects[7].first + 4 * px + 2, sy = (int)probe.rects[7].second + 4 * py + 2;
    ASSERT_LT(sy, (int)image.height);
    const unsigned char* got = &rgb[((size_t)sy * image.width + (size_t)sx) * 3];
    const unsigned char* want = &kGamePaletteData[3 * pixels[(size_t)xy]];
    EXPECT_EQ(std::vector<int>(got, got + 3), std::vector<int>(want, want + 3))
        << "picture pixel (" << px << ", " << py << ") at screen (" << sx << ", " << sy << ")";
  }
}

// Real key presses, through the browser's own input (tests/cli/gallery_keys.py):
// Tab reaches the filter, the kind (the arrows choose one) and then the
// zoom, typing filters, Escape clears,
// the arrows and 1, 2, 4 zoom (a digit takes the focus along to its choice
// when the focus is on the zoom), "/" comes back to the filter, and a digit
// typed there is text, not a zoom.
TEST(ZarnGallery, KeyboardAlone) {
  TempDir dir;
  std::string wadpath, html;
  ASSERT_NO_FATAL_FAILURE(SampleGallery(dir, &wadpath, &html));
  std::string cmd = "timeout 120 python3 '" + std::string(ZARN_SOURCE_DIR) +
                    "/tests/cli/gallery_keys.py' '" + html + "' >'" + dir / "keys.txt" + "' 2>&1";
  ASSERT_EQ(system(cmd.c_str()), 0) << ReadFileText(dir / "keys.txt");
  // The outline is the focused element's after the key that moved the
  // focus there.
  EXPECT_EQ(ReadFileText(dir / "keys.txt"),
            "start - - 2 every 15 of 15 entries shown\n"
            "tab filter solid:3px 2 every 15 of 15 entries shown\n"
            "typed-a0 filter solid:3px 2 every 4 of 15 entries shown\n"
            "escape filter solid:3px 2 every 15 of 15 entries shown\n"
            "tab kind solid:3px 2 every 15 of 15 entries shown\n"
            "down kind solid:3px 2 wall 4 of 15 entries shown\n"
            "down kind solid:3px 2 sprite 4 of 15 entries shown\n"
            "up kind solid:3px 2 every 15 of 15 entries shown\n"
            "tab zoom2 solid:3px 2 every 15 of 15 entries shown\n"
            "right zoom4 solid:3px 4 every 15 of 15 entries shown\n"
            "right zoom1 solid:3px 1 every 15 of 15 entries shown\n"
            "key-4 zoom4 solid:3px 4 every 15 of 15 entries shown\n"
            "slash filter solid:3px 4 every 15 of 15 entries shown\n"
            "typed-1 filter solid:3px 4 every 2 of 15 entries shown\n"
            "escape filter solid:3px 4 every 15 of 15 entries shown\n"
            "shift-tab - - 4 every 15 of 15 entries shown\n"
            "key-1 - - 1 every 15 of 15 entries shown\n");
}

// The page's policy lets its own script run by the script's digest and
// nothing else: the same script changed by one byte does not run, nor does
// a script put into the page beside it.
TEST(ZarnGallery, OnlyThePagesOwnScriptRuns) {
  TempDir dir;
  std::string wadpath, html;
  ASSERT_NO_FATAL_FAILURE(SampleGallery(dir, &wadpath, &html));
  std::string page = ReadFileText(html);
  size_t policy = page.find("Content-Security-Policy");
  ASSERT_NE(policy, std::string::npos);
  std::string csp = page.substr(policy, page.find('>', policy) - policy);
  EXPECT_NE(csp.find("script-src 'sha256-"), std::string::npos) << csp;
  EXPECT_EQ(csp.find("script-src 'unsafe-inline'"), std::string::npos) << csp;

  const std::string probe =
      "document.getElementById('shown').textContent + '|' + (window.zarnInjected || 'blocked')";
  size_t end = page.rfind("})();\n</script>");
  ASSERT_NE(end, std::string::npos);
  std::string changed = page, added = page;
  changed.insert(end, ";");
  added.insert(page.rfind("</body>"), "<script>window.zarnInjected = 'ran';</script>\n");
  WriteFileText(dir / "changed.html", changed);
  WriteFileText(dir / "added.html", added);
  const std::pair<std::string, std::string> cases[] = {
      {html, "15 of 15 entries shown|blocked"},
      {dir / "changed.html", "|blocked"},
      {dir / "added.html", "15 of 15 entries shown|blocked"}};
  for (const auto& c : cases) {
    std::string text;
    ASSERT_TRUE(RunProbe(c.first, probe, &text));
    EXPECT_EQ(text, c.second) << c.first;
  }
}

TEST(ZarnGallery, HostileWads) {
  TempDir dir;
  Bytes damaged = BuildWad({{"<script>", {1, 2}}, {"A\"B", {3}}});
  damaged[4] = 0xFF;  // numlumps far beyond the file
  damaged[6] = 0x7F;
  WriteFileBytes(dir / "damaged.wad", damaged);
  std::string html = dir / "damaged.html";
  ZarnResult r = Zarn({"gallery", dir / "damaged.wad", html});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ZARN WAD file is damaged!\nzarn: no gallery of '" + dir.path() + "/damaged.wad': " +
                       dir.path() + "/damaged.wad: the header's directory of 8323327 entries at offset 15 "
                       "lies outside the file of 47 bytes\n");
  EXPECT_FALSE(FileExists(html));

  // The page never replaces the WAD it shows, nor writes for a missing one.
  WriteFileBytes(dir / "good.wad", BuildWad({{"A", {1}}}));
  r = Zarn({"gallery", dir / "good.wad", dir / "good.wad"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zarn: the page would replace the WAD itself: " + dir.path() + "/good.wad\n");
  EXPECT_EQ(ReadFileBytes(dir / "good.wad"), BuildWad({{"A", {1}}}));
  r = Zarn({"gallery", dir / "none.wad", html});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zarn: no such file: " + dir.path() + "/none.wad\n");
  EXPECT_FALSE(FileExists(html));
  // A path's bytes that the terminal would obey are shown, never sent.
  r = Zarn({"gallery", dir / "A\x1B[2JB.wad", html});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zarn: no such file: " + dir.path() + "/A\\x1B[2JB.wad\n");

  // Names that are markup, quotes and control bytes, and a file name that
  // is markup too, show as text (the probe counts the page's scripts).
  std::string evil = dir / "<img src=x onerror=alert(1)>.wad";
  WriteFileBytes(evil, BuildWad({{"<script>", {1}}, {"\"><b>", {2}}, {std::string("\x1b[2J\x07", 4), {3}},
                                 {"</html>", Sprite(4, 2, 0, 0, 9, 1)}}));
  CheckGalleryInBrowser(dir, evil, {"<"});
}

TEST(ZarnGallery, UsageAndPalette) {
  TempDir dir;
  WriteFileBytes(dir / "a.wad", BuildWad({{"W", Bytes(4096, 3)}}));
  ZarnResult r = Zarn({"gallery", dir / "a.wad"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("zarn: gallery takes a WAD and an HTML path"), std::string::npos) << r.err;
  r = Zarn({"gallery", "--palette"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("a value is missing after --palette"), std::string::npos) << r.err;
  WriteFileBytes(dir / "short.pal", Bytes(700, 1));
  r = Zarn({"gallery", "--palette", dir / "short.pal", dir / "a.wad", dir / "a.html"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("zarn: " + dir.path() + "/short.pal: "), 0u) << r.err;
  EXPECT_FALSE(FileExists(dir / "a.html"));
  // Another palette gives other pictures, the same page around them.
  Bytes grey;
  for (int i = 0; i < 256; i++) grey.insert(grey.end(), 3, (unsigned char)i);
  WriteFileBytes(dir / "grey.pal", grey);
  ASSERT_EQ(Zarn({"gallery", dir / "a.wad", dir / "game.html"}).status, 0);
  ASSERT_EQ(Zarn({"gallery", "--palette=" + dir / "grey.pal", dir / "a.wad", dir / "grey.html"}).status, 0);
  std::string game = ReadFileText(dir / "game.html"), greypage = ReadFileText(dir / "grey.html");
  EXPECT_NE(game, greypage);
  EXPECT_EQ(game.substr(0, game.find("base64,")), greypage.substr(0, greypage.find("base64,")));
}

}  // namespace
