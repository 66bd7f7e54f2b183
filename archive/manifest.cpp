// manifest.cpp: printing and parsing the manifest (see manifest.h).
#include "archive/manifest.h"

#include <stdio.h>
#include <string.h>

#include "app/paths.h"
#include "archive/lump_name_text.h"
#include "wad/lump_names.h"

// Turns lump entries into manifest text and parses such text back into entries. Printing builds
// one padded line per entry; parsing cuts the text into lines, cuts each line into fields, checks
// the fields from left to right and stops at the first one that fails. Failures go through Fail,
// which records a line number and a message and gives the 0 that the parsing functions hand up.
// The table below serves both directions: printing indexes it by kind and parsing casts the
// matching index back, so its order must follow the values of LumpKind.
static const char* const kKindNames[] = {"empty", "raw", "wall", "sprite"};

static const char kManifestHead[] =
    "# zarn manifest 1: one line per lump, in WAD order\n"
    "# NAME      KIND    FILE          header values (sprites)\n";

// Adds one blank before it looks at the column, so a name or file that already reaches past its
// column is still parted from the next field.
static void PadTo(std::string* line, size_t column) {
  do {
    *line += ' ';
  } while (line->size() < column);
}

std::string FormatManifestHead(void) { return kManifestHead; }

std::string FormatManifestLine(const ManifestEntry& entry) {
  std::string line = FormatLumpName(entry.name.bytes);
  // Columns 12, 20 and 34 are where KIND, FILE and the header values start in kManifestHead;
  // change both together.
  PadTo(&line, 12);
  line += kKindNames[entry.kind];
  PadTo(&line, 20);
  line += entry.kind == LUMP_EMPTY ? std::string("-") : entry.file;
  if (entry.kind == LUMP_SPRITE) {
    char values[80];
    // The fixed text takes 32 characters and three 32-bit values at most 11 each, 65 in all, so 80
    // holds the longest line with its NUL.
    snprintf(values, sizeof(values), "origsize=%d leftoffset=%d topoffset=%d", entry.origsize,
             entry.leftoffset, entry.topoffset);
    PadTo(&line, 34);
    line += values;
  }
  line += '\n';
  return line;
}

std::string FormatManifest(const std::vector<ManifestEntry>& entries) {
  std::string text = FormatManifestHead();
  for (size_t i = 0; i < entries.size(); i++) text += FormatManifestLine(entries[i]);
  return text;
}

int IsPlainFileName(const std::string& name) {
  // The empty test must come first, since the last test reads name[size - 1]. Refusing a dot at
  // either end also refuses "." and "..".
  if (name.empty() || name[0] == '.' || name[name.size() - 1] == '.') return 0;
  for (size_t i = 0; i < name.size(); i++) {
    unsigned char c = (unsigned char)name[i];
    if (c <= 0x20 || c >= 0x7F || !IsFileNameByte(c)) return 0;
  }
  return IsPlainLumpName(name.c_str());
}

// Checks each part between slashes on its own. A leading, trailing or doubled slash yields an
// empty part, which IsPlainFileName refuses, so "/a", "a/" and "a//b" fail, as does "../a".
int IsInsideFileField(const std::string& file) {
  size_t start = 0;
  for (;;) {
    size_t slash = file.find('/', start);
    std::string part = file.substr(start, slash == std::string::npos ? std::string::npos
                                                                     : slash - start);
    if (!IsPlainFileName(part)) return 0;
    if (slash == std::string::npos) return 1;
    // After a trailing slash start equals the size; substr then gives an empty string instead of
    // throwing, and the next round refuses it.
    start = slash + 1;
  }
}

static int IsBlank(char c) { return c == ' ' || c == '\t'; }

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
    // The field keeps its quotes and backslashes for ParseLumpName to decode. Text glued to the
    // closing quote stays in the same field, so "A"x is one field and not two.
    if (line[i] == '"') {
      i++;
      while (i < line.size() && line[i] != '"') i += line[i] == '\\' && i + 1 < line.size() ? 2 : 1;
      // Reaching the end here means no closing quote was met; an escaped one does not count,
      // because a backslash steps over the byte after it.
      if (i >= line.size()) return 0;
      i++;
    }
    while (i < line.size() && !IsBlank(line[i])) i++;
    fields->push_back(line.substr(start, i - start));
  }
  return 1;
}

// A signed 16-bit decimal: an optional sign and 1 to 6 digits, nothing else.
static int ParseShort(const std::string& text, int* value) {
  size_t i = text.size() > 0 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  // Refuses an empty text and a sign alone. The limit of 6 digits keeps v at 999999 or less, so
  // the sum cannot overflow before the range test below.
  if (i == text.size() || text.size() - i > 6) return 0;
  long v = 0;
  for (size_t k = i; k < text.size(); k++) {
    if (text[k] < '0' || text[k] > '9') return 0;
    v = v * 10 + (text[k] - '0');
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

static int Fail(ArchiveError* error, int line, const std::string& message) {
  error->line = line;
  error->message = message;
  return 0;
}

// The header values after FILE, each at most once, in any order.
static int ParseHeaderValues(const std::vector<std::string>& fields, ManifestEntry* entry,
                             ArchiveError* error) {
  static const char* const kKeys[] = {"origsize=", "leftoffset=", "topoffset="};
  int* slots[] = {&entry->origsize, &entry->leftoffset, &entry->topoffset};
  int seen[3] = {0, 0, 0};
  // Fields 0 to 2 are NAME, KIND and FILE. A line with just these skips the loop and keeps the
  // defaults ParseLine has set.
  for (size_t i = 3; i < fields.size(); i++) {
    const std::string& field = fields[i];
    int key = -1;
    for (int k = 0; k < 3; k++) {
      // The keys include their '=' and none is the beginning of another, so at most one matches.
      // The index found also picks the slot and the seen flag, which ties the order of the three
      // arrays together.
      if (field.compare(0, strlen(kKeys[k]), kKeys[k]) == 0) key = k;
    }
    if (key < 0) {
      return Fail(error, entry->line,
                  Shown(field) + " is no header value (origsize=, leftoffset=, topoffset=)");
    }
    if (seen[key]) return Fail(error, entry->line, std::string(kKeys[key]) + " given twice");
    seen[key] = 1;
    if (!ParseShort(field.substr(strlen(kKeys[key])), slots[key])) {
      return Fail(error, entry->line,
                  Shown(field) + ": the value must be a whole number from -32768 to 32767");
    }
  }
  return 1;
}

static int ParseLine(const std::string& line, int number, ManifestEntry* entry,
                     ArchiveError* error) {
  std::vector<std::string> fields;
  if (!SplitFields(line, &fields)) return Fail(error, number, "a quoted name is not closed");
  // Set before the fields are checked because ParseHeaderValues takes the line number for its
  // messages from the entry.
  entry->line = number;
  // Defaults come first, so a sprite line that leaves out a value still ends with a defined one.
  entry->origsize = DEFAULT_ORIGSIZE;
  entry->leftoffset = DEFAULT_OFFSET;
  entry->topoffset = DEFAULT_OFFSET;
  if (fields.size() < 3) return Fail(error, number, "a line needs NAME, KIND and FILE");
  if (!ParseLumpName(fields[0], entry->name.bytes)) {
    // Only a bare printable word gets the length message: its characters are its bytes, while a
    // quoted name's escapes make the text longer than the name.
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
  return ParseHeaderValues(fields, entry, error);
}

// On failure, entries keeps the lines parsed before the bad one, and error tells which line it
// was, counted from 1 with blank and comment lines included.
int ParseManifest(const char* text, size_t size, std::vector<ManifestEntry>* entries,
                  ArchiveError* error) {
  entries->clear();
  error->line = 0;
  error->message.clear();
  // A byte-order mark, as some editors put before UTF-8 text.
  size_t start = size >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  for (int number = 1; start < size; number++) {
    const char* newline = (const char*)memchr(text + start, '\n', size - start);
    size_t end = newline ? (size_t)(newline - text) : size;
    std::string line(text + start, end - start);
    // For a last line without a newline this sets start to size + 1, which ends the loop.
    start = end + 1;
    // Takes off one carriage return, so CRLF files parse like LF files; one still left after this
    // is refused below.
    if (!line.empty() && line[line.size() - 1] == '\r') line.erase(line.size() - 1);
    if (line.find('\0') != std::string::npos || line.find('\r') != std::string::npos) {
      return Fail(error, number, "the line holds a NUL byte or a lone carriage return");
    }
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) first++;
    // A '#' opens a comment only as the first non-blank byte. FormatLumpName quotes names holding
    // '#', so a printed entry is not mistaken for one.
    if (first == line.size() || line[first] == '#') continue;
    ManifestEntry entry;
    if (!ParseLine(line, number, &entry, error)) return 0;
    entries->push_back(entry);
  }
  return 1;
}
