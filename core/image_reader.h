// A bounds-checked reader over a byte span for the picture and texture decoders, and a whole-file reader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Every read checks what is left; a failed read is sticky and yields zeros from then on.
class ByteSpanReader {
 public:
  ByteSpanReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool failed() const { return failed_; }
  size_t position() const { return pos_; }
  size_t left() const { return failed_ ? 0 : size_ - pos_; }
  bool need(size_t n) {
    if (failed_ || n > size_ - pos_) failed_ = true;
    return !failed_;
  }
  uint8_t u8() {
    if (!need(1)) return 0;
    return data_[pos_++];
  }
  uint16_t le16() {
    if (!need(2)) return 0;
    uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint16_t be16() {
    if (!need(2)) return 0;
    uint16_t v = static_cast<uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
    pos_ += 2;
    return v;
  }
  uint32_t be32() {
    if (!need(4)) return 0;
    uint32_t v = (static_cast<uint32_t>(data_[pos_]) << 24) | (static_cast<uint32_t>(data_[pos_ + 1]) << 16) |
                 (static_cast<uint32_t>(data_[pos_ + 2]) << 8) | data_[pos_ + 3];
    pos_ += 4;
    return v;
  }
  bool bytes(void* destination, size_t n) {
    if (!need(n)) return false;
    if (n) std::memcpy(destination, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  // The next n bytes in place (nullptr when fewer are left).
  const uint8_t* take(size_t n) {
    if (!need(n)) return nullptr;
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  bool skip(size_t n) { return take(n) != nullptr; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool failed_ = false;
};

// Reads a whole file through VfsFile (packs first) into bytes; false when it is missing, larger than
// limit or cannot be read completely.
bool readWholeFile(const char* path, std::vector<uint8_t>& bytes, size_t limit);
