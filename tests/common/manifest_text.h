// manifest_text.h: a whole manifest as text or as a file, for the tests:
// thin adapters over the manifest's own line writer and line parser
// (wadfolder/manifest.h), which the programs use a line at a time.
#ifndef ZARN_TESTS_COMMON_MANIFEST_TEXT_H
#define ZARN_TESTS_COMMON_MANIFEST_TEXT_H

#include <string.h>

#include <string>
#include <vector>

#include "wadfolder/manifest.h"

// The manifest's text for settings and entries; LF line ends.
inline std::string FormatManifest(const ManifestSettings& settings,
                                  const std::vector<ManifestEntry>& entries) {
  std::string text = FormatManifestHead(settings);
  for (const ManifestEntry& entry : entries) text += FormatManifestLine(entry);
  return text;
}

// Parses a manifest's text into settings and entries (LF or CR LF line
// ends). Gives 1, or 0 with error set; entries then holds the lines before
// the one that is wrong.
inline int ParseManifest(const char* text, size_t size, ManifestSettings* settings,
                         std::vector<ManifestEntry>* entries, ArchiveError* error) {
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

// The manifest file at path, its entries kept.
inline int ReadManifestFile(const char* path, ManifestSettings* settings,
                            std::vector<ManifestEntry>* entries, ArchiveError* error) {
  entries->clear();
  ManifestEach keep = [entries](const ManifestEntry& entry) {
    entries->push_back(entry);
    return 1;
  };
  return ReadManifestFileEach(path, settings, keep, error);
}

#endif
