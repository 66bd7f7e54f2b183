// page_parts.cpp: the pieces of zarn's pages (see page_parts.h).
#include "pages/page_parts.h"

#include <stdio.h>

#include "platform/text.h"
#include "gallery_script.h"

enum {
  // How far outside its picture, in picture pixels, a sprite's offset point
  // is still marked: the picture's box grows to hold it. Farther out it is
  // only given in figures.
  MARK_REACH = 64
};

// The page's own parts. Nothing in them comes from the WAD.
static const char kPageHead[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
    "style-src 'unsafe-inline'; script-src 'sha256-" ZARN_GALLERY_SCRIPT_SHA256 "'; "
    "base-uri 'none'; form-action 'none'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";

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

// The script (pages/gallery_script.js) filters by name, letter case
// ignored, and by kind (an entry's data-kind) where the page offers it,
// and zooms. A quoted name is found by what the card shows and by
// the bare characters between its quotes: "A\"B" by A\"B and by A"B,
// "BL NK" by BL NK. Besides the controls' own keys: "/" to the filter,
// Escape clears it, 1, 2, 4 zoom. The page's policy lets this script run by
// its digest and no other: no inline script, nor anything a name could
// become, runs however a slip in escaping would let it into the page:
// kGalleryScript, made with its digest from that file (gallery_script.h).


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

void AppendBase64(std::string* out, const std::vector<unsigned char>& data) {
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

std::string Number(long long value) {
  char text[32];
  snprintf(text, sizeof(text), "%lld", value);
  return text;
}

// 1234567 as "1,234,567".
std::string Grouped(long long value) {
  std::string digits = Number(value < 0 ? -value : value);
  std::string out;
  for (size_t i = 0; i < digits.size(); i++) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

std::string Counted(long count, const char* one, const char* many) {
  return Grouped(count) + " " + (count == 1 ? one : many);
}

std::string PageStart(const std::string& title, const char* generator, const char* style) {
  std::string text = kPageHead;
  text += std::string("<meta name=\"generator\" content=\"") + generator + "\">\n";
  text += "<title>" + title + "</title>\n";
  text += kStyle;
  if (style[0]) text += std::string("<style>\n") + style + "</style>\n";
  return text + "</head>\n<body>\n";
}

std::string PageTools(int kinds) {
  std::string text = "<div class=\"tools\">\n"
          "<label>Filter names <input id=\"filter\" type=\"search\" autocomplete=\"off\" "
          "spellcheck=\"false\" placeholder=\"press / to type\"></label>\n";
  if (kinds) {
    text += "<label>Show <select id=\"kind\"><option value=\"\">every kind</option>"
            "<option value=\"wall\">walls</option><option value=\"sprite\">sprites</option>"
            "<option value=\"raw\">raw</option><option value=\"marker\">markers</option>"
            "</select></label>\n";
  }
  text += "<fieldset><legend>Zoom</legend>\n";
  static const char* const kZooms[] = {"1", "2", "4"};
  for (int i = 0; i < 3; i++) {
    text += std::string("<label><input type=\"radio\" name=\"zoom\" id=\"zoom") + kZooms[i] +
            "\" value=\"" + kZooms[i] + "\"" + (i == 1 ? " checked" : "") + ">" + kZooms[i] +
            "x</label>\n";
  }
  return text + "</fieldset>\n<span id=\"shown\" role=\"status\"></span>\n</div>\n";
}

std::string PageEnd(void) {
  return std::string("<script>") + kGalleryScript + "</script>\n</body>\n</html>\n";
}

// How far the offset point (left, top) of a sprite of width x height lies
// outside it on each side, as the --pl, --pt, --pr, --pb padding of its
// box; 0 when it lies farther out than MARK_REACH and so goes unmarked.
int MarkPadding(int left, int top, int width, int height, std::string* style) {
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

void AppendPagePicture(std::string* out, const IndexedPicture& picture,
                       const std::vector<unsigned char>& png, const std::string& alt, int sprite,
                       int left, int top) {
  std::string padding;
  int marked = sprite && MarkPadding(left, top, picture.width, picture.height, &padding);
  *out += "<div class=\"pic\"";
  if (padding != "") *out += " style=\"" + padding + "\"";
  *out += "><img alt=\"" + alt + "\" width=\"" + Number(picture.width) +
          "\" height=\"" + Number(picture.height) + "\" style=\"--w:" + Number(picture.width) +
          ";--h:" + Number(picture.height) + "\" src=\"data:image/png;base64,";
  AppendBase64(out, png);
  *out += "\">";
  if (marked) {
    *out += "<i class=\"origin\" style=\"--x:" + Number(left) + ";--y:" + Number(top) +
            "\" title=\"offset point " + Number(left) + ", " + Number(top) + "\"></i>";
  }
  *out += "</div>";
}
