// file_bytes.h: whole files in and out of memory for extract and build,
// through the file services, in bounded pieces.
#ifndef ZARN_LUMPS_FILE_BYTES_H
#define ZARN_LUMPS_FILE_BYTES_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

enum { COPY_BLOCK = 1 << 16 };

// Writes size bytes to the low-level handle in pieces of COPY_BLOCK. 1 when
// every piece was written whole; 0 with errno saying why not.
int WriteWhole(int fd, const unsigned char* data, size_t size);

// Reads the whole file at path when it holds at most limit bytes. Gives 1,
// or 0 with error set ("no such file", "cannot be read (permission
// denied)", "too large").
int ReadWholeFile(const std::string& path, long long limit, std::vector<unsigned char>* data,
                  std::string* error);

// A 64-bit digest of bytes (FNV-1a), for telling a file unchanged since
// extract wrote it: not for anything an attacker could gain by matching.
uint64_t ContentDigest(const unsigned char* data, size_t size);
// The same over bytes that come in pieces: the digest so far (at first
// CONTENT_DIGEST_START) taken on over the next piece.
#define CONTENT_DIGEST_START 14695981039346656037ULL
uint64_t ContinueDigest(uint64_t digest, const unsigned char* data, size_t size);

// 1 when the size bytes at offset a of handle handlea are those at offset
// b of handleb, compared a block of COPY_BLOCK at a time (the blocks hold
// at least that); -1 when they cannot be read.
int SameStoredBytes(int handlea, long long a, int handleb, long long b, long long size,
                    std::vector<unsigned char>* blocka, std::vector<unsigned char>* blockb);

// What extract keeps beside the original lumps: for each picture the digests
// of its file and of its original as written, and the digest of the palette
// they were made with, so that build can give back an unchanged picture's
// original without decoding it.
#define DIGESTS_FILE "originals/pictures.sum"

#endif
