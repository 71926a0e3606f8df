// Readers of the sample files: every size is checked against what the file holds.
#include "core/sound/sample_reader.h"
#include "core/log.h"
#include "core/sound/sound.h"

#include <cstring>

namespace {
// A span with a cursor; a read past the end fails and stays failed.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t left() const { return ok_ ? size_ - pos_ : 0; }
  void seek(size_t to) {
    if (to > size_) ok_ = false;
    else pos_ = to;
  }
  void skip(size_t n) { seek(n > left() ? size_ + 1 : pos_ + n); }
  uint32_t u8() { return take(1) ? data_[pos_ - 1] : 0; }
  uint32_t u16() { return take(2) ? data_[pos_ - 2] | data_[pos_ - 1] << 8 : 0; }
  uint32_t u24() { return take(3) ? data_[pos_ - 3] | data_[pos_ - 2] << 8 | data_[pos_ - 1] << 16 : 0; }
  uint32_t u32() {
    if (!take(4)) return 0;
    const uint8_t* p = data_ + pos_ - 4;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  bool bytes(std::vector<uint8_t>* out, size_t n) {
    if (!take(n)) return false;
    out->assign(data_ + pos_ - n, data_ + pos_);
    return true;
  }

 private:
  bool take(size_t n) {
    if (!ok_ || n > size_ - pos_) {
      ok_ = false;
      return false;
    }
    pos_ += n;
    return true;
  }
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

uint32_t le16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// A file that would have the readers read past its end or divide by 0 is logged with the reason; a file
// of another format is refused silently, its loader's result saying so.
int reject(const char* why) {
  debugLog("Bad sample file: %s\n", why);
  return SAMPLE_BAD_FORMAT;
}
}  // namespace

int readWavSample(const uint8_t* bytes, size_t size, SampleData* out) {
  // The header fields are read from the first 256 bytes, at fixed offsets.
  size_t head = size < 256 ? size : 256;
  if (head < 36) return reject("too short for a WAV header");
  if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return SAMPLE_BAD_FORMAT;
  if (le16(bytes + 20) != 1 || le16(bytes + 22) != 1) return SAMPLE_BAD_FORMAT;  // PCM mono only
  uint32_t rate = le32(bytes + 24) & 0xffff;
  uint32_t align = le16(bytes + 32);
  size_t dataAt = 0;
  bool found = false;
  for (size_t i = 0; i + 4 <= head && i <= 251; ++i)
    if (std::memcmp(bytes + i, "data", 4) == 0) {
      dataAt = i;
      found = true;
      break;
    }
  if (!found) return SAMPLE_BAD_FORMAT;
  if (align != 1 && align != 2) return reject("neither 8 nor 16 bits");
  if (rate == 0) return reject("rate 0");
  ByteReader r(bytes, size);
  r.seek(dataAt + 4);
  uint32_t length = r.u32();
  if (!r.ok()) return reject("data chunk without a size");
  if (length > r.left()) return reject("data chunk longer than the file");
  out->rate = rate;
  out->type = align == 1 ? SAMPLE_8BIT : SAMPLE_16BIT;
  if (out->type == SAMPLE_16BIT) length &= ~1u;  // whole samples only
  debugLog("Loading WAV    Rate: %d, Len: %d, Type: %d\n", static_cast<int>(rate), static_cast<int>(length),
           static_cast<int>(out->type));
  r.bytes(&out->pcm, length);
  return SAMPLE_OK;
}

int readVoiceSample(const uint8_t* bytes, size_t size, SampleData* out) {
  ByteReader r(bytes, size);
  if (size < 26) return reject("shorter than a Creative Voice header");
  if (std::memcmp(bytes, "Creative Voice File", 19) != 0) return SAMPLE_BAD_FORMAT;
  r.seek(20);
  r.seek(r.u16());
  if (!r.ok()) return reject("data offset beyond the file");
  bool haveData = false;
  while (r.left() > 0) {
    uint32_t type = r.u8();
    if (type == 0) break;
    uint32_t length = r.u24();
    if (!r.ok() || length > r.left()) return reject("block longer than the file");
    size_t next = r.pos() + length;
    if (type == 1) {
      if (length < 2) return reject("sound block too short");
      uint32_t timeConstant = r.u8();
      uint32_t codec = r.u8();
      if (codec != 0) return SAMPLE_BAD_FORMAT;  // 8-bit unsigned PCM only
      out->rate = 1000000 / (256 - timeConstant);
      out->type = SAMPLE_8BIT;
      r.bytes(&out->pcm, length - 2);
      haveData = true;
    } else if (type == 8) {
      if (length < 4) return reject("extended block too short");
      r.u16();
      uint32_t codec = r.u8();
      uint32_t mode = r.u8();
      if (codec != 0 || mode != 0) return SAMPLE_BAD_FORMAT;  // 8-bit mono only
      continue;  // the next block follows these four bytes, whatever the block's length says
    }
    r.seek(next);
  }
  if (!haveData) return reject("no sound data block");
  return SAMPLE_OK;
}

int readRawSample(const uint8_t* bytes, size_t size, SampleData* out) {
  ByteReader r(bytes, size);
  uint32_t magic = r.u32();
  uint32_t length = r.u32();
  uint32_t rate = r.u16();
  r.skip(2);
  if (!r.ok()) return reject("shorter than a raw sample header");
  if (magic != 0x6262) return SAMPLE_BAD_FORMAT;
  if (length > r.left()) return reject("sample longer than the file");
  if (rate == 0) return reject("rate 0");
  out->rate = rate;
  out->type = SAMPLE_8BIT;
  r.bytes(&out->pcm, length);
  for (uint8_t& b : out->pcm) b ^= 0x80;  // signed to unsigned
  return SAMPLE_OK;
}
