// make_fuzz_wads.cpp: writes the WAD seeds of the fuzz corpora with the WAD
// builder the tests use, for tools/make-fuzz-corpus.py, which writes the
// other seeds: a few lumps with repeated and hostile names, pictures, an
// empty WAD, one with a lying count and one with a lying entry; given the
// sample WAD, a WAD of its lumps but the walls (to keep the seed small).
//
//   make_fuzz_wads CORPUS [SAMPLE.wad]
//
// Each WAD goes into the folder of every target that reads WADs.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/common/wad_builder.h"

static const char* const kTargets[] = {"fuzz_wad_records", "fuzz_break_wad", "fuzz_view_wad", "fuzz_gallery"};

static Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A column of the given posts (top row, pixels), closed by 0xFF.
static Bytes Column(const std::vector<std::pair<int, Bytes> >& posts) {
  Bytes c;
  for (const auto& p : posts) {
    c.push_back((unsigned char)p.first);
    c.push_back((unsigned char)p.second.size());
    c.insert(c.end(), p.second.begin(), p.second.end());
  }
  c.push_back(0xFF);
  return c;
}

static int Write(const std::string& corpus, const std::string& name, const Bytes& wad) {
  for (const char* target : kTargets) {
    std::string path = corpus + "/" + target + "/" + name;
    if (!WriteWadFile(path, wad)) {
      fprintf(stderr, "make_fuzz_wads: cannot write '%s'\n", path.c_str());
      return 0;
    }
  }
  return 1;
}

static Bytes ReadFile(const char* path) {
  Bytes b;
  FILE* f = fopen(path, "rb");
  if (!f) return b;
  unsigned char block[4096];
  for (size_t n; (n = fread(block, 1, sizeof(block), f)) > 0;) b.insert(b.end(), block, block + n);
  fclose(f);
  return b;
}

// The lumps of the sample WAD but its 64 x 64 walls, names cut at their
// first NUL; empty when the file is not a WAD whose entries lie inside it.
static std::vector<TestLump> SampleLumpsButWalls(const Bytes& wad) {
  std::vector<TestLump> lumps;
  DiskWad disk = ReadWadBack(wad);
  if (disk.numlumps < 0 || disk.entries.size() != (size_t)disk.numlumps) return lumps;
  for (const DiskEntry& e : disk.entries) {
    if (!LumpInside(wad, e)) return std::vector<TestLump>();
    if (e.size == 4096) continue;
    lumps.push_back({e.name, LumpBytes(wad, e)});
  }
  return lumps;
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: make_fuzz_wads CORPUS [SAMPLE.wad]\n");
    return 2;
  }
  std::string corpus = argv[1];
  // The same sprites and wall as the lump seeds of make-fuzz-corpus.py.
  Bytes small = SpriteLump(128, 3, 2, 0, 0, {Column({{0, {5}}}), Column({}), Column({{0, {7, 9}}})});
  small.push_back(0);
  std::vector<Bytes> dotcolumns;
  for (int x = 0; x < 8; x++) dotcolumns.push_back(Column({{x, {(unsigned char)(16 + x)}}}));
  Bytes dots = SpriteLump(128, 8, 8, 0, 0, dotcolumns);
  Bytes wall(4096);
  for (size_t i = 0; i < wall.size(); i++) wall[i] = (unsigned char)(i * 7 % 256);
  Bytes twenty(20);
  for (size_t i = 0; i < twenty.size(); i++) twenty[i] = (unsigned char)i;

  int ok = Write(corpus, "names.wad",
                 BuildWad({{"ALPHA", Text("abc")}, {"beta", {}}, {"Alpha", Text("xyz!")}, {"DATA", twenty}}));
  ok = ok && Write(corpus, "pictures.wad",
                   BuildWad({{"WALL1", wall}, {"DOTS", dots}, {"SMALL", small}, {"EMPTY", {}}}, "PWAD"));
  ok = ok && Write(corpus, "hostile.wad",
                   BuildWad({{"CON", Text("c")}, {"..\\x", Text("d")}, {"../x", Text("e")},
                             {"ABCDEFGH", Text("f")}, {"a:b", Text("g")}}));
  ok = ok && Write(corpus, "empty.wad", BuildWad({}));
  ok = ok && Write(corpus, "hugecount.wad", WadHeaderBytes(0x7FFFFFFF, 12));
  ok = ok && Write(corpus, "bigentry.wad", Concat({WadHeaderBytes(1, 12), WadDirEntry(0, 0x7FFFFFFF, "BIG")}));
  if (ok && argc == 3) {
    std::vector<TestLump> lumps = SampleLumpsButWalls(ReadFile(argv[2]));
    if (lumps.empty()) {
      fprintf(stderr, "make_fuzz_wads: '%s' is not a WAD with lumps\n", argv[2]);
      return 1;
    }
    ok = Write(corpus, "sample-sprites.wad", BuildWad(lumps));
  }
  return ok ? 0 : 1;
}
