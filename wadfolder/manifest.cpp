// manifest.cpp: printing and parsing the manifest (see manifest.h).
#include "wadfolder/manifest.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "lumps/file_bytes.h"
#include "formats/lump_name.h"
#include "platform/text.h"  // AppendHexByte
#include "formats/lump_names.h"

// Turns manifest text into settings and entries, and back into text. A read goes from
// ReadManifestFileEach, which cuts the file at LF, to ParseManifestLine, which passes a line to
// CheckFormatLine, ParseSetting or ParseLine and hands a finished entry to the caller's callback.
// One ManifestParse carries line number, settings and error from line to line, so
// BeginManifestParse has to run before the first one. A parser gives 1 to go on or 0 to end the
// read. The kind names are indexed by LumpKind when printing and the index is cast back when
// parsing, so their order must match that enum.
static const char* const kKindNames[] = {"empty", "raw", "wall", "sprite"};

// Shared by FormatManifestHead and CheckFormatLine; the number follows its last blank directly, so
// changing this text makes older manifests read as having no format.
static const char kFormatLine[] = "# zarn manifest ";
static const char kFormatWords[] = ": one line per lump, in WAD order\n";
static const char kColumnsLine[] = "# NAME      KIND    FILE          header values (sprites)\n";
static const char kSettingMark[] = "#=";

void ClearManifestSettings(ManifestSettings* settings) {
  settings->format = 0;
  settings->palette = 0;
  settings->palettefile.clear();
  settings->paletteline = 0;
  settings->signature = 0;
  memset(settings->identification, 0, sizeof(settings->identification));
  settings->key = 0;
  memset(settings->keycolour, 0, sizeof(settings->keycolour));
}

// Writes each number as soon as it is read, so a refused text can leave rgb partly changed:
// "1,2,300" fails after storing 1 and 2.
int ParseKeyColour(const std::string& text, unsigned char rgb[3]) {
  size_t at = 0;
  for (int i = 0; i < 3; i++) {
    // The length test comes before the comma test, so a text that ends early, such as "1,2", is
    // refused without reading past its end.
    if (i > 0 && (at >= text.size() || text[at++] != ',')) return 0;
    size_t start = at;
    int value = 0;
    // Three digits at most keep value at 999 or below. In "1234,0,0" the loop stops before the 4,
    // which then fails the comma test.
    while (at < text.size() && at - start < 3 && text[at] >= '0' && text[at] <= '9') {
      value = 10 * value + (text[at++] - '0');
    }
    if (at == start || value > 255) return 0;
    rgb[i] = (unsigned char)value;
  }
  // Anything left after the third number, a blank included, refuses the text.
  return at == text.size();
}

std::string KeyColourText(const unsigned char rgb[3]) {
  return std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]);
}

// The four identification bytes as a lump name is written.
// All four bytes, NUL bytes at the end included, so that they come back.
static std::string IdentificationText(const unsigned char identification[4]) {
  return FormatNameBytes(identification, 4);
}

// Adds one blank even when the line is already past the column, because a long quoted name would
// otherwise run into the next field and be read as part of it.
static void PadTo(std::string* line, size_t column) {
  do {
    *line += ' ';
  } while (line->size() < column);
}

std::string FormatManifestHead(const ManifestSettings& settings) {
  // The number written is the one this release writes, whatever settings.format holds from an
  // earlier read.
  std::string text = kFormatLine + std::to_string((int)MANIFEST_FORMAT) + kFormatWords;
  if (settings.signature) {
    text += std::string(kSettingMark) + " signature " + IdentificationText(settings.identification) +
            "\n";
  }
  // The name goes out unquoted, so it must be one that IsInsideFileField accepts; a blank in it
  // would make ParseSetting count two values.
  if (settings.palette) text += std::string(kSettingMark) + " palette " + settings.palettefile + "\n";
  if (settings.key) text += std::string(kSettingMark) + " key " + KeyColourText(settings.keycolour) + "\n";
  return text + kColumnsLine;
}

// The file is written as it stands, so it must already be a valid FILE field without blanks, and
// kind must be one of the four that index kKindNames.
std::string FormatManifestLine(const ManifestEntry& entry) {
  std::string line = FormatLumpName(entry.name);
  PadTo(&line, 12);
  line += kKindNames[entry.kind];
  PadTo(&line, 20);
  line += entry.kind == LUMP_EMPTY ? std::string("-") : entry.file;
  if (entry.kind == LUMP_SPRITE) {
    // The fixed words take 32 characters and three 32-bit numbers at most 11 each, 65 in all with
    // room left for the NUL.
    char values[80];
    snprintf(values, sizeof(values), "origsize=%d leftoffset=%d topoffset=%d", entry.origsize,
             entry.leftoffset, entry.topoffset);
    PadTo(&line, 34);
    line += values;
  }
  line += '\n';
  return line;
}

int IsPlainFileName(const std::string& name) {
  // The dot test also refuses "." and "..", so no part of a path can climb out of the folder.
  if (name.empty() || name[0] == '.' || name[name.size() - 1] == '.') return 0;
  for (size_t i = 0; i < name.size(); i++) {
    unsigned char c = (unsigned char)name[i];
    if (c <= 0x20 || c >= 0x7F || !IsFileNameByte(c)) return 0;
  }
  // The loop has refused every byte up to 0x20, NUL among them, so the C string here is the whole
  // name.
  return IsPlainLumpName(name.c_str());
}

// Tests each part between slashes by itself: "W/BRICK1.png" is tested as "W" and then
// "BRICK1.png". A slash at the start, at the end or doubled gives an empty part, which
// IsPlainFileName refuses.
int IsInsideFileField(const std::string& file) {
  size_t start = 0;
  for (;;) {
    size_t slash = file.find('/', start);
    std::string part = file.substr(start, slash == std::string::npos ? std::string::npos
                                                                     : slash - start);
    if (!IsPlainFileName(part)) return 0;
    if (slash == std::string::npos) return 1;
    start = slash + 1;
  }
}

static int IsBlank(char c) { return c == ' ' || c == '\t'; }

// Gives 1 for an empty text too; ParseLine asks only about fields longer than 8 bytes, to choose
// between two messages.
static int IsPrintableWord(const std::string& text) {
  for (size_t i = 0; i < text.size(); i++) {
    if ((unsigned char)text[i] <= 0x20 || (unsigned char)text[i] >= 0x7F) return 0;
  }
  return 1;
}

// Splits one line into fields at blanks and tabs; a field that begins with
// a double quote runs to the closing quote, blanks and \" included. Gives 0
// for a quote that is never closed.
static int SplitFields(const std::string& line, std::vector<std::string>* fields) {
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) i++;
    if (i == line.size()) break;
    size_t start = i;
    if (line[i] == '"') {
      // A backslash takes the byte after it along, so in "A\"B" the middle quote does not close
      // the name.
      i++;
      while (i < line.size() && line[i] != '"') i += line[i] == '\\' && i + 1 < line.size() ? 2 : 1;
      if (i >= line.size()) return 0;
      i++;
    }
    while (i < line.size() && !IsBlank(line[i])) i++;
    // Quotes and escapes stay in the field for ParseLumpName to decode. Text right behind a
    // closing quote belongs to the same field, and no field is ever empty, so callers may look at
    // its first byte.
    fields->push_back(line.substr(start, i - start));
  }
  return 1;
}

// A signed 16-bit decimal: an optional sign and digits, nothing else.
// Leading zeros are the same number ("0000016" is 16).
static int ParseShort(const std::string& text, int* value) {
  size_t i = text.size() > 0 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  // Refuses an empty text as well as a sign with no digits, and makes text[0] valid further down.
  if (i == text.size()) return 0;
  long v = 0;
  for (size_t k = i; k < text.size(); k++) {
    if (text[k] < '0' || text[k] > '9') return 0;
    v = v * 10 + (text[k] - '0');
    // The limit here is 32768, not 32767, because the sign is applied later: "-32768" has to get
    // through the loop, while "32768" is refused by the range test at the end.
    if (v > 32768) return 0;  // out of range already; no overflow
  }
  if (text[0] == '-') v = -v;
  if (v < -32768 || v > 32767) return 0;
  *value = (int)v;
  return 1;
}

// A field as a message quotes it: bytes that are not printable ASCII as
// \xHH, so no control byte reaches the terminal, and at most 40 of them,
// so the message stays one line of reasonable length.
static std::string Shown(const std::string& field) {
  std::string text = "'";
  for (size_t i = 0; i < field.size() && i < 40; i++) {
    unsigned char c = (unsigned char)field[i];
    if (c >= 0x20 && c < 0x7F) {
      text += (char)c;
    } else {
      AppendHexByte(&text, c);
    }
  }
  return text + (field.size() > 40 ? "...'" : "'");
}

// "leftoffset = 17", "leftoffset =17" or "leftoffset= 17" at fields[i]: the
// blanks are said, with the value as it is written without them. Gives 1
// with error set when so.
static int BlanksAroundEquals(const std::vector<std::string>& fields, size_t i, int line,
                              Problem* error) {
  static const char* const kNames[] = {"origsize", "leftoffset", "topoffset"};
  const std::string& field = fields[i];
  for (int k = 0; k < 3; k++) {
    std::string name = kNames[k];
    std::string value, written;
    if (field == name && i + 1 < fields.size() && fields[i + 1][0] == '=') {
      // Tells "leftoffset = 17", three fields with the value in the third, from "leftoffset =17",
      // two fields with the value behind the '='. Both lead to the advice to write leftoffset=17.
      int apart = fields[i + 1] == "=" && i + 2 < fields.size();
      value = apart ? fields[i + 2] : fields[i + 1].substr(1);
      written = name + " " + fields[i + 1] + (apart ? " " + value : "");
    } else if (field == name + "=" && i + 1 < fields.size()) {
      value = fields[i + 1];
      written = field + " " + value;
    } else {
      continue;
    }
    Fail(error, line,
         Shown(written) + ": no blanks may stand around '=' (write " + Shown(name + "=" + value) +
             ")");
    return 1;
  }
  return 0;
}

// The header values after FILE, each at most once, in any order.
static int ParseHeaderValues(const std::vector<std::string>& fields, ManifestEntry* entry,
                             Problem* error) {
  // The keys, slots and seen flags share one index, so their orders must agree; origsize has to
  // stay first for the offset test below.
  static const char* const kKeys[] = {"origsize=", "leftoffset=", "topoffset="};
  int* slots[] = {&entry->origsize, &entry->leftoffset, &entry->topoffset};
  int seen[3] = {0, 0, 0};
  for (size_t i = 3; i < fields.size(); i++) {
    const std::string& field = fields[i];
    int key = -1;
    for (int k = 0; k < 3; k++) {
      if (field.compare(0, strlen(kKeys[k]), kKeys[k]) == 0) key = k;
    }
    // Runs before the key tests, since a lone "leftoffset" would otherwise be called no header
    // value and "leftoffset=" would be blamed for an empty number.
    if (BlanksAroundEquals(fields, i, entry->line, error)) return 0;
    if (key < 0) {
      return Fail(error, entry->line,
                  Shown(field) + " is no header value (origsize=, leftoffset=, topoffset=)");
    }
    if (seen[key]) return Fail(error, entry->line, std::string(kKeys[key]) + " given twice");
    seen[key] = 1;
    // Keys 1 and 2 are the offsets, so a line that gives only origsize= leaves offsetsgiven at 0.
    if (key > 0) entry->offsetsgiven = 1;
    if (!ParseShort(field.substr(strlen(kKeys[key])), slots[key])) {
      return Fail(error, entry->line,
                  Shown(field) + ": the value must be a whole number from -32768 to 32767");
    }
  }
  return 1;
}

static int ParseLine(const std::string& line, int number, ManifestEntry* entry,
                     Problem* error) {
  std::vector<std::string> fields;
  if (!SplitFields(line, &fields)) return Fail(error, number, "a quoted name is not closed");
  // After NAME, KIND and FILE, a field that starts with '#' begins a
  // comment to the end of the line (FILE itself may start with '#').
  for (size_t i = 3; i < fields.size(); i++) {
    // Cutting the list here also ends the loop, as the next i is past the new size.
    if (fields[i][0] == '#') fields.resize(i);
  }
  entry->line = number;
  // Set before the header values are read, so a sprite line with only leftoffset=16 ends up with
  // 128, 16 and 0.
  entry->origsize = DEFAULT_ORIGSIZE;
  entry->leftoffset = DEFAULT_OFFSET;
  entry->topoffset = DEFAULT_OFFSET;
  entry->offsetsgiven = 0;
  if (fields.size() < 3) return Fail(error, number, "a line needs NAME, KIND and FILE");
  if (!ParseLumpName(fields[0], &entry->name)) {
    // A quoted name is left out of this message because its quotes and escapes make the field
    // longer than the name it stands for.
    if (fields[0][0] != '"' && fields[0].size() > 8 && IsPrintableWord(fields[0])) {
      return Fail(error, number,
                  Shown(fields[0]) + " is " + std::to_string(fields[0].size()) +
                      " bytes long; a lump name has at most 8");
    }
    return Fail(error, number,
                Shown(fields[0]) + " is no lump name (1 to 8 bytes, quoted with \\\\, \\\" and "
                "\\xHH when not plain)");
  }
  int kind = -1;
  for (int k = 0; k < 4; k++) {
    if (fields[1] == kKindNames[k]) kind = k;
  }
  if (kind < 0) {
    return Fail(error, number, "unknown kind " + Shown(fields[1]) + " (empty, raw, wall or sprite)");
  }
  entry->kind = (LumpKind)kind;
  // Handled ahead of the file checks, as an empty lump has no file: the '-' is not kept, and file
  // stays "".
  if (entry->kind == LUMP_EMPTY) {
    if (fields[2] != "-") return Fail(error, number, "an empty lump has '-' as its file");
    if (fields.size() > 3) return Fail(error, number, "an empty lump has nothing after '-'");
    entry->file.clear();
    return 1;
  }
  entry->file = fields[2];
  if (entry->file == "-") {
    return Fail(error, number, "'-' stands for no file: only an empty lump has none");
  }
  if (entry->file.size() > MAX_FILE_FIELD) {
    return Fail(error, number,
                Shown(entry->file) + " is " + std::to_string(entry->file.size()) +
                    " bytes long; a FILE has at most " + std::to_string(MAX_FILE_FIELD));
  }
  if (!IsInsideFileField(entry->file)) {
    return Fail(error, number,
                Shown(entry->file) + " is no file name inside the folder (plain names joined "
                "by '/', no device names, no dots at either end)");
  }
  if (entry->kind != LUMP_SPRITE && fields.size() > 3) {
    return Fail(error, number, "header values belong to sprites only");
  }
  // A raw or wall line has exactly three fields by now, so the loop over header values does
  // nothing and gives 1.
  return ParseHeaderValues(fields, entry, error);
}

// Keeps the pointers and copies nothing, so settings, each and error must outlive the parse. The
// number starts at 0 because ParseManifestLine counts up before it reads.
void BeginManifestParse(ManifestParse* parse, ManifestSettings* settings, const ManifestEach* each,
                        Problem* error) {
  parse->settings = settings;
  parse->each = each;
  parse->error = error;
  parse->number = 0;
  ClearManifestSettings(settings);
  ClearProblem(error);
}

// The first line's "# zarn manifest N", kept in settings: a format newer
// than this release's is said to be one, before any of its lines is taken
// for a mistake; one below 1 (no release writes it) is refused as such.
static int CheckFormatLine(const std::string& line, int number, ManifestSettings* settings,
                           Problem* error) {
  size_t n = strlen(kFormatLine);
  // A first line without this text is no mistake: format stays 0 and the line is then read like
  // any other.
  if (line.compare(0, n, kFormatLine) != 0) return 1;
  // A minus sign is let through so that "-1" is refused as a format below 1, not passed over as a
  // plain comment.
  size_t digits = n < line.size() && line[n] == '-' ? n + 1 : n;
  // At most nine digits are taken, so the value is at most 999999999 in size and fits a 32-bit
  // long.
  size_t end = digits;
  while (end < line.size() && end < digits + 9 && line[end] >= '0' && line[end] <= '9') end++;
  if (end == digits) return 1;
  long format = strtol(line.substr(n, end - n).c_str(), 0, 10);
  std::string reads = "this release reads formats 1 to " + std::to_string((int)MANIFEST_FORMAT);
  if (format < 1) {
    return Fail(error, number,
                "the manifest is of format " + std::to_string(format) + ", which no release of zarn writes; " + reads);
  }
  if (format <= MANIFEST_FORMAT) {
    settings->format = (int)format;
    return 1;
  }
  return Fail(error, number,
              "the manifest is of format " + std::to_string(format) + ", written by a newer release of zarn; " + reads);
}

// "#= palette FILE", "#= signature ID" or "#= key R,G,B", each at most once.
static int ParseSetting(const std::string& line, int number, ManifestSettings* settings,
                        Problem* error) {
  std::vector<std::string> fields;
  // Cuts the mark off by its length, so the line must begin with it; ParseManifestLine has already
  // removed blanks in front. No blank is needed after the mark.
  if (!SplitFields(line.substr(strlen(kSettingMark)), &fields)) {
    return Fail(error, number, "a quoted name is not closed");
  }
  if (fields.empty() ||
      (fields[0] != "palette" && fields[0] != "signature" && fields[0] != "key")) {
    return Fail(error, number,
                (fields.empty() ? std::string("a setting without a name")
                                : "unknown setting " + Shown(fields[0])) +
                    " (palette FILE, signature ID or key R,G,B)");
  }
  // A setting takes no comment behind its value: "#= palette a.pal # mine" counts four fields and
  // is refused.
  if (fields.size() != 2) return Fail(error, number, "the setting " + fields[0] + " takes one value");
  if (fields[0] == "key") {
    if (settings->key) return Fail(error, number, "the key colour is given twice");
    if (!ParseKeyColour(fields[1], settings->keycolour)) {
      return Fail(error, number,
                  Shown(fields[1]) + " is no key colour (red, green and blue from 0 to 255, "
                  "joined by commas, such as 255,0,255)");
    }
    // Set only once the colour has been read whole, so key at 1 means that keycolour is filled.
    settings->key = 1;
    return 1;
  }
  if (fields[0] == "palette") {
    if (settings->palette) return Fail(error, number, "the palette is named twice");
    if (fields[1].size() > MAX_FILE_FIELD || !IsInsideFileField(fields[1])) {
      return Fail(error, number,
                  Shown(fields[1]) + " is no file name inside the folder (plain names joined "
                  "by '/', no device names, no dots at either end)");
    }
    settings->palette = 1;
    settings->palettefile = fields[1];
    settings->paletteline = number;
    return 1;
  }
  if (settings->signature) return Fail(error, number, "the signature is given twice");
  LumpName name;
  size_t length = 0;
  // The name field is NUL-padded, so its bytes alone cannot tell a short signature from one that
  // ends in NUL bytes; the length can.
  if (!ParseLumpName(fields[1], &name, &length) || length != 4) {
    return Fail(error, number,
                Shown(fields[1]) + " is no signature (4 bytes, written as a lump name is, "
                "such as IWAD or PWAD)");
  }
  settings->signature = 1;
  memcpy(settings->identification, name.bytes, 4);
  return 1;
}

// One line without its LF.
int ParseManifestLine(ManifestParse* parse, const char* text, size_t length) {
  // Blank lines, comments and settings are counted too, so the number in a message is the line's
  // place in the file.
  int number = ++parse->number;
  // A byte-order mark, as some editors put before UTF-8 text.
  if (number == 1 && length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
    text += 3;
    length -= 3;
  }
  std::string line(text, length);
  // Only one CR is dropped, the one of a CR LF end; a second one, or one inside the line, is
  // refused by the next test.
  if (!line.empty() && line[line.size() - 1] == '\r') line.erase(line.size() - 1);
  if (line.find('\0') != std::string::npos || line.find('\r') != std::string::npos) {
    return Fail(parse->error, number, "the line holds a NUL byte or a lone carriage return");
  }
  // Comes after the byte-order mark is removed, since the format text is looked for at the very
  // start of the line.
  if (number == 1 && !CheckFormatLine(line, number, parse->settings, parse->error)) return 0;
  size_t first = 0;
  while (first < line.size() && IsBlank(line[first])) first++;
  // The mark itself starts with '#', so this test must come before the comment test, which would
  // silently skip every setting.
  if (line.compare(first, strlen(kSettingMark), kSettingMark) == 0) {
    return ParseSetting(line.substr(first), number, parse->settings, parse->error);
  }
  if (first == line.size() || line[first] == '#') return 1;
  ManifestEntry entry;
  if (!ParseLine(line, number, &entry, parse->error)) return 0;
  // The callback's answer is passed on as it is, and a 0 from it stops the read like a parse error
  // does.
  return (*parse->each)(entry);
}

int ReadManifestFileEach(const char* path, ManifestSettings* settings, const ManifestEach& each,
                         Problem* error) {
  ManifestParse parse;
  BeginManifestParse(&parse, settings, &each, error);
  int fd = LowOpenRead(path);
  if (fd < 0) return Fail(error, 0, std::string(path) + ": cannot be read");
  std::vector<char> block(COPY_BLOCK);
  std::string pending;  // the start of a line that the next block goes on with
  int ok = 1;
  for (;;) {
    int got = LowRead(fd, block.data(), (unsigned)block.size());
    if (got < 0) {
      ok = Fail(error, 0, std::string(path) + ": cannot be read");
      break;
    }
    if (got == 0) {
      // The last line may lack its LF; what is still pending at the end of the file is that line.
      if (!pending.empty()) ok = ParseManifestLine(&parse, pending.data(), pending.size());
      break;
    }
    size_t start = 0;
    const char* data = block.data();
    while (ok) {
      const char* newline = (const char*)memchr(data + start, '\n', (size_t)got - start);
      if (!newline) break;
      size_t end = (size_t)(newline - data);
      if (pending.empty()) {
        ok = ParseManifestLine(&parse, data + start, end - start);
      } else {
        // The line began in an earlier block: with "BRI" pending and "CK1 wall" at the start of
        // this block, the two are joined before parsing.
        pending.append(data + start, end - start);
        ok = pending.size() <= MAX_MANIFEST_LINE && ParseManifestLine(&parse, pending.data(), pending.size());
        if (!ok && !HasProblem(*error)) Fail(error, parse.number + 1, "the line is longer than " + std::to_string((long)MAX_MANIFEST_LINE) + " bytes");
        pending.clear();
      }
      start = end + 1;
    }
    if (!ok) break;
    // Keeps the unfinished end of the block for the next round; nothing is added when the block
    // ended in LF.
    pending.append(data + start, (size_t)got - start);
    // Tested after every block, so a file without any LF is given up soon after the limit and is
    // never gathered whole.
    if (pending.size() > MAX_MANIFEST_LINE) {
      // The line has not been through ParseManifestLine, so its number is one more than the last
      // one counted.
      ok = Fail(error, parse.number + 1, "the line is longer than " + std::to_string((long)MAX_MANIFEST_LINE) + " bytes");
      break;
    }
  }
  // Every way out of the loop is a break, so the file is closed after errors too.
  LowClose(fd);
  return ok;
}
