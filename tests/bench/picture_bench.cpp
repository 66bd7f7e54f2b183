// picture_bench: times both picture conversions on 1,000 generated sprites
// of 64 x 128, through the headless shell with real files, and prints the
// time per sprite. The PCX files stay behind in the data folder so that
// tools/bench-picture.sh can time Pillow opening and saving the same files.
//
//   picture_bench [folder]     (default: picture-bench-data)
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "menu/menu_rows.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "formats/sprite.h"
#include "formats/sprite_encode.h"
#include "formats/wad_directory.h"

enum { COUNT = 1000, WIDTH = 64, HEIGHT = 128 };

// A sprite shape: an ellipse of varied colours with transparent holes, so
// the columns hold several posts and the rows mix runs with single pixels.
static std::vector<unsigned char> MakeLump(unsigned seed) {
  std::vector<unsigned char> picture(WIDTH * HEIGHT, 1);
  unsigned state = seed * 2654435761u + 1;
  for (int y = 0; y < HEIGHT; y++) {
    for (int x = 0; x < WIDTH; x++) {
      int dx = x - WIDTH / 2, dy = (y - HEIGHT / 2) / 2;
      if (dx * dx + dy * dy > 30 * 30) continue;
      state = state * 1103515245u + 12345u;
      unsigned r = (state >> 16) % 16;
      if (r == 0) continue;  // a hole
      picture[y * WIDTH + x] = (unsigned char)(r < 8 ? 0x40 + (y / 8) : (state >> 8) & 0xFF);
    }
  }
  size_t laststart = 0;
  size_t size = EncodeSpriteColumns(picture.data(), WIDTH, HEIGHT, 0, 0, &laststart);
  std::vector<unsigned char> lump(size + 1, 0);
  WriteLE16(&lump[0], PCX_SPRITE_ORIGSIZE);
  WriteLE16(&lump[2], WIDTH);
  WriteLE16(&lump[4], HEIGHT);
  EncodeSpriteColumns(picture.data(), WIDTH, HEIGHT, lump.data(), lump.size(), &laststart);
  lump.resize(size);
  return lump;
}

static std::string Name(const std::string& folder, int i, const char* ext) {
  char name[32];
  snprintf(name, sizeof(name), "\\s%04d%s", i, ext);
  return folder + name;
}

static int WriteWhole(const std::string& path, const std::vector<unsigned char>& data) {
  FILE* f = OpenStream(path.c_str(), "w+b");
  if (!f) return 0;
  size_t written = fwrite(data.data(), 1, data.size(), f);
  fclose(f);
  return written == data.size();
}

static std::vector<unsigned char> ReadWhole(const std::string& path) {
  std::vector<unsigned char> data;
  FILE* f = OpenStream(path.c_str(), "rb");
  if (!f) return data;
  int c;
  while ((c = getc(f)) != EOF) data.push_back((unsigned char)c);
  fclose(f);
  return data;
}

// Runs command on every input; gives microseconds per conversion.
static double Time(CommandResult (*command)(void), const std::vector<std::string>& inputs) {
  auto start = std::chrono::steady_clock::now();
  for (const std::string& input : inputs) {
    HeadlessReset();
    HeadlessQueueFile(input.c_str());
    HeadlessQueueOverwrite(1);
    command();
  }
  std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / (double)inputs.size();
}

// The in-memory part alone: decoding each lump into a picture and encoding
// the picture's columns again; gives microseconds per sprite.
static double TimeCodec(const std::vector<std::vector<unsigned char> >& lumps) {
  std::vector<unsigned char> picture(WIDTH * HEIGHT);
  std::vector<unsigned char> lump(2 * WIDTH + 10 + WIDTH * (2 * HEIGHT + 2));
  size_t total = 0, laststart = 0;
  auto start = std::chrono::steady_clock::now();
  for (const std::vector<unsigned char>& original : lumps) {
    memset(picture.data(), 1, picture.size());
    DecodeSprite(original.data(), original.size(), picture.data(), WIDTH, HEIGHT);
    total += EncodeSpriteColumns(picture.data(), WIDTH, HEIGHT, lump.data(), lump.size(), &laststart);
  }
  std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  if (total == 0) printf("nothing encoded\n");
  return spent.count() / (double)lumps.size();
}

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "picture-bench-data";
  MakeFolder(folder.c_str());
  std::vector<std::string> lumps, pcxs;
  std::vector<std::vector<unsigned char> > originals;
  for (int i = 0; i < COUNT; i++) {
    originals.push_back(MakeLump((unsigned)i));
    lumps.push_back(Name(folder, i, ".lmp"));
    pcxs.push_back(Name(folder, i, ".PCX"));
    if (!WriteWhole(lumps.back(), originals.back())) {
      fprintf(stderr, "cannot write %s\n", lumps.back().c_str());
      return 1;
    }
  }
  double topcx = Time(ConvertSpriteToPcx, lumps);
  double tosprite = Time(ConvertPcxToSprite, pcxs);
  double codec = TimeCodec(originals);

  // Each sprite made back from its PCX is the original lump and one zero.
  int same = 0;
  for (int i = 0; i < COUNT; i++) {
    std::vector<unsigned char> back = ReadWhole(Name(folder, i, ".ZLF"));
    std::vector<unsigned char> expected = originals[(size_t)i];
    expected.push_back(0);
    same += back == expected;
  }
  long long pcxbytes = 0;
  for (const std::string& p : pcxs) pcxbytes += (long long)ReadWhole(p).size();
  printf("picture_bench: %d sprites of %d x %d, %s\n", COUNT, WIDTH, HEIGHT,
#ifdef _WIN32
         "Windows build"
#else
         "native build"
#endif
  );
  printf("  sprite -> PCX   %8.1f us per sprite\n", topcx);
  printf("  PCX -> sprite   %8.1f us per sprite\n", tosprite);
  printf("  (of which decoding and encoding the columns in memory: %.1f us per sprite)\n", codec);
  printf("  round trip: %d of %d sprites identical; PCX files average %lld bytes\n", same, COUNT,
         pcxbytes / COUNT);
  return same == COUNT ? 0 : 1;
}
