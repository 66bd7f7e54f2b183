// adapters.h: the calls the tests make that the programs do not, each a
// thin adapter over the product's own functions (never a second parser or
// writer): a manifest parsed from text or read from a file into a vector,
// a manifest's whole text, the gallery page made into a string, and a
// patch applied to entries held in memory.
#ifndef ZARN_TESTS_COMMON_ADAPTERS_H
#define ZARN_TESTS_COMMON_ADAPTERS_H

#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/output_file.h"
#include "lumps/entry_list.h"
#include "wadfolder/manifest.h"
#include "mods/wad_merge.h"
#include "pages/gallery.h"

// The manifest's text for settings and entries: its head, then each line.
inline std::string FormatManifest(const ManifestSettings& settings,
                                  const std::vector<ManifestEntry>& entries) {
  std::string text = FormatManifestHead(settings);
  for (size_t i = 0; i < entries.size(); i++) text += FormatManifestLine(entries[i]);
  return text;
}

// A manifest's text parsed line by line as the file reader parses it (no
// bound on a line's length). Gives 1, or 0 with error set to the first line
// that is wrong and why; entries then holds the lines before it.
inline int ParseManifest(const char* text, size_t size, ManifestSettings* settings,
                         std::vector<ManifestEntry>* entries, Problem* error) {
  entries->clear();
  ManifestEach keep = [entries](const ManifestEntry& entry) {
    entries->push_back(entry);
    return 1;
  };
  ManifestParse parse;
  BeginManifestParse(&parse, settings, &keep, error);
  size_t start = 0;
  while (start < size) {
    const char* newline = (const char*)memchr(text + start, '\n', size - start);
    size_t end = newline ? (size_t)(newline - text) : size;
    if (!ParseManifestLine(&parse, text + start, end - start)) return 0;
    start = end + 1;
  }
  return 1;
}

// The manifest file at path into settings and entries.
inline int ReadManifestFile(const char* path, ManifestSettings* settings,
                            std::vector<ManifestEntry>* entries, Problem* error) {
  entries->clear();
  ManifestEach keep = [entries](const ManifestEntry& entry) {
    entries->push_back(entry);
    return 1;
  };
  return ReadManifestFileEach(path, settings, keep, error);
}

// The gallery page of the WAD open at wadhandle into *page, written by
// WriteGalleryPage beside wadpath (as wadpath + ".page.html") and read back;
// the file is removed. Gives 1, or 0 with the problem stored and *page empty.
inline int MakeGalleryPage(int wadhandle, const char* wadpath, const std::string& wadname,
                           const unsigned char* palette, std::string* page, Problem* problem) {
  page->clear();
  std::string htmlpath = std::string(wadpath) + ".page.html";
  OutputFile out;
  if (!OutputPrepare(&out, htmlpath.c_str())) return Fail(problem, OutputProblemText(&out));
  if (!WriteGalleryPage(wadhandle, wadpath, wadname, palette, &out, problem)) {
    if (!HasProblem(*problem)) Fail(problem, OutputProblemText(&out));
    return 0;
  }
  std::ifstream in(htmlpath, std::ios::binary);
  page->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  in.close();
  remove(htmlpath.c_str());
  return 1;
}

// ApplyPatch for entries held in memory, both of the same NewWad: current
// then holds the result.
inline int ApplyPatchEntries(std::vector<NewEntry>* current, const std::vector<NewEntry>& patch,
                             MergeCounts* counts, std::string* error) {
  EntryList base, patchlist;
  ListOfNewEntries(&base, current);
  ListOfNewEntries(&patchlist, &patch);
  EntrySequence sequence;
  BeginSequence(&sequence);
  sequence.lists.push_back(&base);
  sequence.lists.push_back(&patchlist);
  AppendRun(&sequence, 0, 0, base.count);
  SectionPaths paths;
  BeginSectionPaths(&paths);
  Problem problem;
  if (!ApplyPatch(&sequence, 1, &paths, counts, &problem)) {
    *error = ProblemText(problem);
    return 0;
  }
  std::vector<NewEntry> out;
  out.reserve((size_t)sequence.count);
  SequenceCursor cursor;
  BeginCursor(&cursor);
  NewEntry entry;
  while (NextInSequence(&sequence, &cursor, &entry) > 0) out.push_back(entry);
  current->swap(out);
  return 1;
}

#endif
