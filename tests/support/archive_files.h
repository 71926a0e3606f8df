// Archives over temporary files, as the game's archive works on an open binary file: one that stores and
// gives back the bytes written, one that reads the bytes it is given.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "robots/archive.h"

namespace archivetest {
// Owns the file; a base of the archives below, so the file opens before the archive and closes after it.
struct OwnedFile {
  explicit OwnedFile(std::FILE* f) : file(f) {}
  ~OwnedFile() {
    if (file) std::fclose(file);
  }
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  std::FILE* file;
};

inline std::FILE* fileHolding(const uint8_t* data, size_t size) {
  std::FILE* f = std::tmpfile();
  if (f && size) std::fwrite(data, 1, size, f);
  if (f) std::rewind(f);
  return f;
}
}  // namespace archivetest

class StoringArchive : private archivetest::OwnedFile, public Archive {
 public:
  StoringArchive() : OwnedFile(std::tmpfile()), Archive(file, true) {}
  // Everything written so far.
  std::vector<uint8_t> Bytes() const {
    std::fflush(file);
    const long end = std::ftell(file);
    std::vector<uint8_t> bytes(end > 0 ? static_cast<size_t>(end) : 0);
    std::rewind(file);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    bytes.resize(got);
    std::fseek(file, 0, SEEK_END);
    return bytes;
  }
};

class ReadingArchive : private archivetest::OwnedFile, public Archive {
 public:
  ReadingArchive(const uint8_t* data, size_t size) : OwnedFile(archivetest::fileHolding(data, size)), Archive(file, false) {}
  explicit ReadingArchive(const std::vector<uint8_t>& bytes) : ReadingArchive(bytes.data(), bytes.size()) {}
};
