// text_diff.cpp: the lines one text changes against another (see
// text_diff.h).
#include "lumps/text_diff.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>

int IsText(const unsigned char* bytes, size_t size) {
  if (size == 0) return 0;
  for (size_t i = 0; i < size; i++) {
    unsigned char c = bytes[i];
    if (!(c == '\t' || c == '\r' || c == '\n' || (c >= 0x20 && c <= 0x7E))) return 0;
  }
  return 1;
}

namespace {

// A line of a text: where it starts, its length with its LF, and a digest
// of those bytes that settles most comparisons without them.
struct Line {
  uint32_t start;
  uint32_t length;
  uint32_t digest;
};

struct Text {
  const unsigned char* bytes;
  std::vector<Line> lines;
};

// The lines of bytes [from, to), which start a line, into a table reserved
// whole.
void SplitLines(const unsigned char* bytes, size_t from, size_t to, Text* text) {
  text->bytes = bytes;
  size_t count = 0;
  for (const unsigned char* p = bytes + from; p < bytes + to; p++) {
    p = (const unsigned char*)memchr(p, '\n', (size_t)(bytes + to - p));
    count++;
    if (!p) break;
  }
  text->lines.reserve(count);
  for (size_t start = from; start < to;) {
    const void* lf = memchr(bytes + start, '\n', to - start);
    size_t end = lf ? (size_t)((const unsigned char*)lf - bytes) + 1 : to;
    uint32_t digest = 2166136261U;
    for (size_t i = start; i < end; i++) digest = (digest ^ bytes[i]) * 16777619U;
    Line line = {(uint32_t)start, (uint32_t)(end - start), digest};
    text->lines.push_back(line);
    start = end;
  }
}

// 1 when offset at of text starts a line, head being the start of one.
bool StartsLine(const unsigned char* text, size_t at, size_t head) { return at == head || text[at - 1] == '\n'; }

// Where the lines of a and b that differ start and end: the common first
// and last lines left out, found byte by byte.
void DifferingPart(const unsigned char* a, size_t asize, const unsigned char* b, size_t bsize,
                   size_t* head, size_t* tail) {
  size_t at = 0;
  while (at < asize && at < bsize && a[at] == b[at]) at++;
  while (at > 0 && a[at - 1] != '\n') at--;
  size_t back = 0;  // common bytes at the ends, inside what follows head on both
  while (back < asize - at && back < bsize - at && a[asize - 1 - back] == b[bsize - 1 - back]) back++;
  // Whole lines only: the common end starts a line on both sides.
  while (back > 0 && !(StartsLine(a, asize - back, at) && StartsLine(b, bsize - back, at))) back--;
  *head = at;
  *tail = back;
}

bool SameLine(const Text& a, size_t i, const Text& b, size_t j) {
  const Line& x = a.lines[i];
  const Line& y = b.lines[j];
  return x.digest == y.digest && x.length == y.length &&
         memcmp(a.bytes + x.start, b.bytes + y.start, x.length) == 0;
}

// One line removed ('-', a's line x) or added ('+', b's line y), at the
// place (x, y) of the walk before it.
struct Edit {
  char mark;
  int32_t x, y;
};

// The farthest x on diagonal k after d edits (d at least 1), from before,
// the farthest on each diagonal after d - 1 (indexed by k, valid on
// [-(d - 1), d - 1], -1 where no walk reaches): down from k + 1 (a line of
// b added) or right from k - 1 (a line of a removed), whichever goes
// farther and stays inside n x m; -1 when neither does.
long Step(const int32_t* before, long d, long k, long n, long m, bool* down) {
  long fromdown = k + 1 <= d - 1 ? before[k + 1] : -1;
  if (fromdown >= 0 && fromdown - k > m) fromdown = -1;
  long fromright = k - 1 >= -(d - 1) && before[k - 1] >= 0 ? before[k - 1] + 1 : -1;
  if (fromright > n) fromright = -1;
  *down = fromdown >= fromright;
  return *down ? fromdown : fromright;
}

// The shortest edit from a's n lines to b's m lines, at most
// TEXT_EDIT_LIMIT long, in order. Gives 1, or 0 when it is longer. The
// walk keeps, after each d, the farthest x on each diagonal k in [-d, d],
// at trace[d * d + d + k].
int ShortestEdit(const Text& a, const Text& b, long n, long m, std::vector<Edit>* edits) {
  long limit = std::min(n + m, (long)TEXT_EDIT_LIMIT);
  std::vector<int32_t> v((size_t)(2 * limit + 3), -1), trace;
  trace.reserve((size_t)((limit + 1) * (limit + 1)));
  long o = limit + 1, found = -1;
  bool down;
  for (long d = 0; d <= limit && found < 0; d++) {
    for (long k = -d; k <= d; k += 2) {
      long x = d == 0 ? 0 : Step(v.data() + o, d, k, n, m, &down);
      if (x >= 0) {
        long y = x - k;
        while (x < n && y < m && SameLine(a, (size_t)x, b, (size_t)y)) x++, y++;
        if (x == n && y == m) found = d;
      }
      v[(size_t)(o + k)] = (int32_t)x;
    }
    trace.insert(trace.end(), v.begin() + (o - d), v.begin() + (o + d + 1));
  }
  if (found < 0) return 0;
  long x = n, y = m;
  for (long d = found; d > 0; d--) {
    const int32_t* before = trace.data() + (size_t)((d - 1) * (d - 1) + (d - 1));  // at k = 0
    long k = x - y;
    Step(before, d, k, n, m, &down);
    long fromk = down ? k + 1 : k - 1;
    long fromx = before[fromk], fromy = fromx - fromk;
    Edit edit = {down ? '+' : '-', (int32_t)fromx, (int32_t)fromy};
    edits->push_back(edit);
    x = fromx;
    y = fromy;
  }
  std::reverse(edits->begin(), edits->end());
  return 1;
}

std::string ShownLine(char mark, const Text& text, size_t index) {
  const Line& line = text.lines[index];
  size_t length = line.length;
  if (length && text.bytes[line.start + length - 1] == '\n') length--;
  std::string shown(1, mark);
  if (length > TEXT_LINE_SHOWN) {
    shown.append((const char*)text.bytes + line.start, TEXT_LINE_SHOWN);
    return shown + "...";
  }
  return shown.append((const char*)text.bytes + line.start, length);
}

bool EndsWithoutLf(const Text& text, size_t index) {
  const Line& line = text.lines[index];
  return text.bytes[line.start + line.length - 1] != '\n';
}

// "12", "12,3" or "11,0": a range of lines as a hunk's head gives it, from
// the lines before it and its count.
std::string Range(long before, long count) {
  if (count == 1) return std::to_string(before + 1);
  return std::to_string(count == 0 ? before : before + 1) + "," + std::to_string(count);
}

// Appends one line of a hunk, or counts it past shown.
void Show(TextChange* change, long shown, char mark, const Text& text, size_t index) {
  if (change->removed + change->added >= shown) {
    change->more++;
  } else {
    change->lines.push_back({mark, ShownLine(mark, text, index)});
    if (EndsWithoutLf(text, index)) change->lines.push_back({'\\', "\\ No newline at end of file"});
  }
  (mark == '-' ? change->removed : change->added)++;
}

// The hunks: runs of edits with no common line between them, each with its
// head (its lines counted after first lines), its removed lines, then its
// added ones.
void TellHunks(const Text& a, const Text& b, size_t first, const std::vector<Edit>& edits, long shown,
               TextChange* change) {
  for (size_t h = 0; h < edits.size();) {
    size_t end = h + 1;
    int32_t x = edits[h].x + (edits[h].mark == '-'), y = edits[h].y + (edits[h].mark == '+');
    while (end < edits.size() && edits[end].x == x && edits[end].y == y) {
      x += edits[end].mark == '-';
      y += edits[end].mark == '+';
      end++;
    }
    long removed = x - edits[h].x, added = y - edits[h].y;
    if (change->removed + change->added < shown) {
      std::string head = "@@ -" + Range((long)first + edits[h].x, removed) + " +" +
                         Range((long)first + edits[h].y, added) + " @@";
      change->lines.push_back({'@', head});
    }
    for (long i = 0; i < removed; i++) Show(change, shown, '-', a, (size_t)(edits[h].x + i));
    for (long i = 0; i < added; i++) Show(change, shown, '+', b, (size_t)(edits[h].y + i));
    h = end;
  }
}

}  // namespace

void DiffTexts(const unsigned char* a, size_t asize, const unsigned char* b, size_t bsize, long shown,
               TextChange* change) {
  change->listed = 0;
  change->removed = change->added = change->differ = change->more = 0;
  change->lines.clear();
  size_t head, tail;
  DifferingPart(a, asize, b, bsize, &head, &tail);
  Text ta, tb;
  SplitLines(a, head, asize - tail, &ta);
  SplitLines(b, head, bsize - tail, &tb);
  size_t first = 0;  // the lines before head
  for (const unsigned char* p = a; (p = (const unsigned char*)memchr(p, '\n', (size_t)(a + head - p))) != 0; p++) {
    first++;
  }
  long n = (long)ta.lines.size(), m = (long)tb.lines.size();
  std::vector<Edit> edits;
  if (!ShortestEdit(ta, tb, n, m, &edits)) {
    change->differ = std::max(n, m);
    return;
  }
  change->listed = 1;
  TellHunks(ta, tb, first, edits, shown, change);
}
