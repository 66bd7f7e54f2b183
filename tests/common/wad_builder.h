// wad_builder.h: the one way the tests, the benchmarks and the generators
// make WAD files and the lumps inside them. Header only, standard library
// only, so the native tests, the Windows end-to-end programs and the tools
// all build with it.
//
// Three ways in, from the plainest to the most hostile:
//   BuildWad({{"A", bytes}, {"B", {}}})     the layout the maker writes: the
//       lumps' bytes back to back from offset 12, the directory behind
//       them, a lump of size 0 at filepos 0; to a byte vector.
//   WadWriter                               the same layout streamed lump by
//       lump to a file (or a vector), for WADs too large to hold.
//   WadHeaderBytes(...), WadDirEntry(...), BuildRawWad(...)   any header values
//       and any entries, for damaged and lying directories.
// A lump name is the 8-byte field as it stands: its bytes, NUL-filled when
// shorter, cut at 8 when longer; bytes after a NUL stay as given.
// The identification is any 4 bytes ("IWAD", "PWAD", "\0\0\0\0").
//
// And one way back: ReadWadBack(bytes) gives the header's fields and the
// entries as the file holds them, LumpBytes(bytes, entry) a lump's bytes.
#ifndef ZARN_TESTS_COMMON_WAD_BUILDER_H
#define ZARN_TESTS_COMMON_WAD_BUILDER_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

typedef std::vector<unsigned char> Bytes;

// Little-endian appenders.
inline void Put16(Bytes& b, unsigned v) {
  b.push_back((unsigned char)(v & 0xFF));
  b.push_back((unsigned char)((v >> 8) & 0xFF));
}
inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back((unsigned char)((v >> (8 * i)) & 0xFF));
}

// Little-endian readers.
inline unsigned Get16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }
inline int32_t Get32(const Bytes& b, size_t at) {
  return (int32_t)(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24));
}

inline Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The 8-byte name field of a directory entry.
inline void PutLumpName(Bytes& b, const std::string& name) {
  for (size_t i = 0; i < 8; i++) b.push_back(i < name.size() ? (unsigned char)name[i] : 0);
}

// A lump as the maker packs it: a name and its bytes.
struct TestLump {
  std::string name;
  Bytes data;
};

// A directory entry as it stands in the file. The fields are written as
// their low 32 bits, so negative and huge values can be given as they are.
struct RawEntry {
  int64_t filepos;
  int64_t size;
  std::string name;
};

// The 12-byte header: identification (4 bytes), numlumps, infotableofs.
inline Bytes WadHeaderBytes(int64_t numlumps, int64_t infotableofs, const char* ident = "IWAD") {
  Bytes b(ident, ident + 4);
  Put32(b, (uint32_t)numlumps);
  Put32(b, (uint32_t)infotableofs);
  return b;
}

// One 16-byte directory entry: filepos, size, the name field.
inline Bytes WadDirEntry(int64_t filepos, int64_t size, const std::string& name) {
  Bytes b;
  Put32(b, (uint32_t)filepos);
  Put32(b, (uint32_t)size);
  PutLumpName(b, name);
  return b;
}

inline Bytes WadDirectoryBytes(const std::vector<RawEntry>& entries) {
  Bytes dir;
  for (const RawEntry& e : entries) {
    Bytes one = WadDirEntry(e.filepos, e.size, e.name);
    dir.insert(dir.end(), one.begin(), one.end());
  }
  return dir;
}

// A WAD with any header values: the header, body, and the entries written
// at infotableofs: appended when that is where the body ends, laid over the
// body where it falls inside, cut where the file ends, left out when it is
// negative or past the end.
inline Bytes BuildRawWad(int64_t numlumps, int64_t infotableofs, const std::vector<RawEntry>& entries,
                         const Bytes& body, const char* ident = "IWAD") {
  Bytes wad = Concat({WadHeaderBytes(numlumps, infotableofs, ident), body});
  Bytes dir = WadDirectoryBytes(entries);
  if (infotableofs >= 0 && (uint64_t)infotableofs == wad.size()) {
    wad.insert(wad.end(), dir.begin(), dir.end());
  } else {
    for (size_t i = 0; infotableofs >= 0 && i < dir.size() && (uint64_t)infotableofs + i < wad.size(); i++) {
      wad[(size_t)infotableofs + i] = dir[i];
    }
  }
  return wad;
}

// Writes a WAD in the maker's layout, lump by lump, to a byte vector or to
// a file: a lump's bytes may come in several pieces (Data, Zeros), then EndLump
// names it. Finish writes the directory and the header's fields and gives 1
// when every byte reached its place. Written to a file, only the directory
// is held in memory, so a WAD of any size costs what its entries do.
class WadWriter {
 public:
  explicit WadWriter(Bytes* out, const char* ident = "IWAD") : out_(out), file_(0), ok_(true) {
    Start(ident);
  }
  explicit WadWriter(const std::string& path, const char* ident = "IWAD")
      : out_(0), file_(fopen(path.c_str(), "wb")), ok_(file_ != 0) {
    Start(ident);
  }
  ~WadWriter() {
    if (file_) fclose(file_);
  }
  WadWriter(const WadWriter&) = delete;
  WadWriter& operator=(const WadWriter&) = delete;

  void Data(const unsigned char* bytes, size_t size) {
    Emit(bytes, size);
    at_ += size;
  }
  void Data(const Bytes& bytes) { Data(bytes.data(), bytes.size()); }
  // size zero bytes of the open lump; in a file they are a hole, never
  // written, so a lump of gigabytes costs neither time nor disk.
  void Zeros(int64_t size) {
    if (out_) {
      out_->insert(out_->end(), (size_t)size, 0);
    } else if (file_ && size) {
#ifdef _WIN32
      ok_ = _fseeki64(file_, size, SEEK_CUR) == 0 && ok_;
#else
      ok_ = fseeko(file_, (off_t)size, SEEK_CUR) == 0 && ok_;
#endif
    }
    at_ += size;
  }
  void EndLump(const std::string& name) {
    int64_t size = at_ - start_;
    entries_.push_back({size ? start_ : 0, size, name});
    start_ = at_;
  }
  void Lump(const std::string& name, const Bytes& data) {
    Data(data);
    EndLump(name);
  }
  // Bytes of the whole WAD, directory included.
  int64_t Size() const { return at_ + 16 * (int64_t)entries_.size(); }

  int Finish() {
    Bytes dir = WadDirectoryBytes(entries_);
    Emit(dir.data(), dir.size());
    Bytes header = WadHeaderBytes((int64_t)entries_.size(), at_, ident_);
    if (out_) {
      memcpy(out_->data(), header.data(), header.size());
    } else if (file_) {
      ok_ = ok_ && fseek(file_, 0, SEEK_SET) == 0 && fwrite(header.data(), 1, header.size(), file_) == header.size();
      ok_ = fclose(file_) == 0 && ok_;
      file_ = 0;
    }
    return ok_ ? 1 : 0;
  }

 private:
  void Start(const char* ident) {
    memcpy(ident_, ident, 4);
    ident_[4] = '\0';
    at_ = start_ = 12;
    if (out_) out_->clear();
    const unsigned char room[12] = {0};
    Emit(room, sizeof(room));
  }
  void Emit(const unsigned char* bytes, size_t size) {
    if (out_) {
      out_->insert(out_->end(), bytes, bytes + size);
    } else if (file_ && size) {
      ok_ = fwrite(bytes, 1, size, file_) == size && ok_;
    }
  }

  Bytes* out_;
  FILE* file_;
  bool ok_;
  char ident_[5];
  int64_t at_, start_;  // where the next byte goes; where the open lump began
  std::vector<RawEntry> entries_;
};

// The maker's layout of lumps, as bytes.
inline Bytes BuildWad(const std::vector<TestLump>& lumps, const char* ident = "IWAD") {
  Bytes wad;
  WadWriter writer(&wad, ident);
  for (const TestLump& l : lumps) writer.Lump(l.name, l.data);
  writer.Finish();
  return wad;
}

// One directory entry as the file holds it; the name is the field up to
// its first NUL.
struct DiskEntry {
  std::string name;
  int32_t filepos;
  int32_t size;
};

// A WAD read back: the header's fields and, in order, the entries whose 16
// bytes lie inside the file (fewer than numlumps when the directory is cut
// or lies outside; none for a negative count).
struct DiskWad {
  std::string ident;
  int32_t numlumps = 0;
  int32_t infotableofs = 0;
  std::vector<DiskEntry> entries;
};

inline DiskWad ReadWadBack(const Bytes& wad) {
  DiskWad w;
  if (wad.size() < 12) return w;
  w.ident.assign(wad.begin(), wad.begin() + 4);
  w.numlumps = Get32(wad, 4);
  w.infotableofs = Get32(wad, 8);
  if (w.infotableofs < 0) return w;
  for (int32_t i = 0; i < w.numlumps && (size_t)w.infotableofs + 16 * (size_t)(i + 1) <= wad.size(); i++) {
    size_t at = (size_t)w.infotableofs + 16 * (size_t)i;
    DiskEntry e;
    e.filepos = Get32(wad, at);
    e.size = Get32(wad, at + 4);
    const char* name = reinterpret_cast<const char*>(&wad[at + 8]);
    e.name.assign(name, strnlen(name, 8));
    w.entries.push_back(e);
  }
  return w;
}

inline std::vector<DiskEntry> ReadWadEntries(const Bytes& wad) { return ReadWadBack(wad).entries; }

// True when the entry's bytes lie inside wad (always for size 0).
inline bool LumpInside(const Bytes& wad, const DiskEntry& e) {
  if (e.size == 0) return true;
  return e.size > 0 && e.filepos >= 0 && (size_t)e.filepos <= wad.size() &&
         (size_t)e.size <= wad.size() - (size_t)e.filepos;
}

// The entry's bytes; empty for size 0 or bytes outside the file.
inline Bytes LumpBytes(const Bytes& wad, const DiskEntry& e) {
  if (e.size <= 0 || !LumpInside(wad, e)) return Bytes();
  return Bytes(wad.begin() + e.filepos, wad.begin() + e.filepos + e.size);
}

// Writes bytes to path whole; gives 1 when all of them were written.
inline int WriteWadFile(const std::string& path, const Bytes& wad) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  bool written = fwrite(wad.data(), 1, wad.size(), f) == wad.size();
  return fclose(f) == 0 && written ? 1 : 0;
}

// The 10-byte sprite header: origsize, width, height, leftoffset, topoffset
// (each the low 16 bits of the value given).
inline Bytes SpriteHeader(int origsize, int width, int height, int left, int top) {
  Bytes b;
  for (int v : {origsize, width, height, left, top}) Put16(b, (unsigned)v & 0xFFFF);
  return b;
}

// A sprite lump: the header, the offset table, then each column's bytes as
// given (its posts and the closing 0xFF), the columns one after another.
inline Bytes SpriteLump(int origsize, int width, int height, int left, int top,
                        const std::vector<Bytes>& columns) {
  Bytes lump = SpriteHeader(origsize, width, height, left, top);
  unsigned offset = 10 + 2 * (unsigned)columns.size();
  for (const Bytes& c : columns) {
    Put16(lump, offset);
    offset += (unsigned)c.size();
  }
  for (const Bytes& c : columns) lump.insert(lump.end(), c.begin(), c.end());
  return lump;
}

// The largest sprite that passes the checks, 320 x 200: 16 columns of one
// 200-pixel post (column c holds c * 16 + y at row y), shared in turn by the
// 320 columns, so that every offset stays below 64000.
inline Bytes LargestSprite(int origsize) {
  Bytes lump = SpriteHeader(origsize, 320, 200, 0, 0);
  const unsigned table = 10 + 2 * 320, column = 2 + 200 + 1;
  for (unsigned x = 0; x < 320; x++) Put16(lump, table + (x % 16) * column);
  for (unsigned c = 0; c < 16; c++) {
    lump.push_back(0);
    lump.push_back(200);
    for (unsigned y = 0; y < 200; y++) lump.push_back((unsigned char)(c * 16 + y));
    lump.push_back(0xFF);
  }
  return lump;
}

// A wall lump of a 64 x 64 picture given row by row: the lump holds it
// column by column (byte k is column k / 64, row k % 64).
inline Bytes WallFromRows(const Bytes& rows) {
  Bytes lump(4096);
  for (size_t k = 0; k < lump.size(); k++) lump[k] = rows[(k % 64) * 64 + k / 64];
  return lump;
}

#endif
