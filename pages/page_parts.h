// page_parts.h: the pieces that zarn's self-contained pages share (the
// gallery of a WAD, the page of what one WAD changes against another): the
// head with its security policy and style, the filter and zoom tools with
// their script, pictures at the page's zoom over a checkerboard, and text
// made safe for HTML. Nothing in the fixed pieces comes from a WAD.
#ifndef ZARN_PAGES_PAGE_PARTS_H
#define ZARN_PAGES_PAGE_PARTS_H

#include <string>
#include <vector>

#include "formats/picture_file.h"

// Text made safe for HTML, in element content and inside double-quoted
// attribute values: & < > " and ' as character references. Bytes that do
// not form UTF-8, control bytes, and the bytes of characters that show
// nothing or reverse the text's direction, show as \xHH.
std::string HtmlText(const std::string& text);

// The page up to and with <body>: title (already HTML text), the generator
// named in its meta element, the shared style and style behind it.
std::string PageStart(const std::string& title, const char* generator, const char* style);
// The filter box, with kinds the kind choice beside it (every kind, walls,
// sprites, raw, markers), and the zoom choice (1x, 2x, 4x), for the page's
// header. The script of PageEnd filters the elements of class "entry" by
// the text of their ".name" and by their data-kind, and zooms every
// picture; "/" goes to the filter, Escape clears it, 1, 2 and 4 zoom.
std::string PageTools(int kinds);
// The script and the end of the page.
std::string PageEnd(void);

// A picture at the page's zoom (its PNG in a data: address), for a sprite
// with its offset point (left, top) marked when it lies near enough.
void AppendPagePicture(std::string* out, const IndexedPicture& picture,
                       const std::vector<unsigned char>& png, const std::string& alt, int sprite,
                       int left, int top);
// How far the offset point (left, top) of a sprite of width x height lies
// outside it on each side, as the padding style of its box; 0 when it lies
// too far out to be marked.
int MarkPadding(int left, int top, int width, int height, std::string* style);

void AppendBase64(std::string* out, const std::vector<unsigned char>& data);
std::string Number(long long value);
// 1234567 as "1,234,567".
std::string Grouped(long long value);
// "1 byte", "2,048 bytes".
std::string Counted(long count, const char* one, const char* many);

#endif
