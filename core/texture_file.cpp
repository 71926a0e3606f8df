// The 3DF texture reader: header lines, NCC tables and palettes, and the texels of every level.
#include "core/texture_file.h"
#include "core/image_reader.h"
#include "core/log.h"
#include "core/startup.h"
#include "core/vfs.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
// Header lines are compared within the reader's 255-byte line buffer.
constexpr size_t LINE_BUFFER = 255;
// A valid texture's header, table and texels (at most 174,762 bytes) lie well inside its first 1 MB:
// only that much is read, and whatever follows is ignored as the reader never gets that far.
constexpr size_t FILE_LIMIT = 1u << 20;

// Reads the next header line with the file layer's line reader over the line buffer (at most 254
// characters read, carriage returns among them but dropped, the rest of a longer line is the next line);
// the line feed is not kept. False at the end of the data with nothing read.
bool readLine(const uint8_t* data, size_t size, size_t* pos, char* line) {
  if (!readBufferLine(reinterpret_cast<const char*>(data), size, pos, line, LINE_BUFFER)) return false;
  const size_t n = std::strlen(line);
  if (n > 0 && line[n - 1] == '\n') line[n - 1] = 0;
  return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Matches "<prefix>%d %d" the way the formatted scan does: a blank in the prefix matches any run of
// blanks, other characters must match; digits past the tenth are read but not added, so a longer number
// gives a wrong value that the size checks after it refuse.
bool scanTwoNumbers(const char* line, const char* prefix, int* a, int* b) {
  const char* s = line;
  for (const char* p = prefix; *p; ++p) {
    if (isBlank(*p)) {
      while (isBlank(*s)) ++s;
    } else if (*s == *p) {
      ++s;
    } else {
      return false;
    }
  }
  int* out[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    while (isBlank(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    if (*s < '0' || *s > '9') return false;
    long v = 0;
    while (*s >= '0' && *s <= '9') {
      if (v < 1000000000L) v = v * 10 + (*s - '0');
      ++s;
    }
    *out[i] = static_cast<int>(negative ? -v : v);
  }
  return true;
}

// Level-of-detail number of a level size: 256 -> 0 ... 1 -> 8; -1 for any other size.
int lodOfSize(int size) {
  for (int lod = 0; lod <= 8; ++lod)
    if (size == (256 >> lod)) return lod;
  return -1;
}

// Offset of the texel data's table: just past the fourth line feed (the end counts as one each time).
size_t headerEnd(const uint8_t* data, size_t size) {
  size_t pos = 0;
  for (int lines = 0; lines < 4 && pos < size; ++lines)
    while (pos < size && data[pos++] != '\n') {
    }
  return pos;
}

const std::vector<uint8_t>* gMissingTextureStandIn = nullptr;

bool readFileOrQuit(const char* path, std::vector<uint8_t>& bytes) {
  VfsFile f(path, "rb");
  if (f.IsOpen()) {
    const long size = f.Size();
    if (size >= 0) {
      bytes.resize(std::min(static_cast<size_t>(size), FILE_LIMIT));
      if (f.ReadExact(bytes.data(), static_cast<int>(bytes.size()))) return true;
    }
  }
  if (gMissingTextureStandIn) {
    bytes = *gMissingTextureStandIn;
    return true;
  }
  quitOnError("Unable to open file '%s'\n", path);
  return false;
}
}  // namespace

void setMissingTextureStandInForTests(const std::vector<uint8_t>* bytes) { gMissingTextureStandIn = bytes; }

int bytesPerTexel(int32_t format) { return format == TEXFMT_RGB_565 ? 2 : 1; }

TdfStatus parse3dfHeader(const uint8_t* data, size_t size, TextureSlot* slot) {
  char line[LINE_BUFFER];
  size_t pos = 0;
  if (!readLine(data, size, &pos, line) || !std::strstr(line, "3df v1.1")) return TdfStatus::WrongFormat;

  if (!readLine(data, size, &pos, line)) return TdfStatus::UnsupportedFormat;
  static const struct {
    const char* word;
    int32_t format;
  } kWords[] = {{"yiq", TEXFMT_YIQ_422}, {"rgb565", TEXFMT_RGB_565}, {"i8", TEXFMT_INTENSITY_8},
                {"p8", TEXFMT_P_8},      {"rgb332", TEXFMT_RGB_332},  {"a8", TEXFMT_ALPHA_8}};
  bool known = false;
  for (const auto& w : kWords)
    if (std::strstr(line, w.word)) {
      slot->format = w.format;
      known = true;
      break;
    }
  if (!known) return TdfStatus::UnsupportedFormat;
  int texelBytes = bytesPerTexel(slot->format);

  int smallSize, largeSize;
  if (!readLine(data, size, &pos, line) || !scanTwoNumbers(line, "lod range: ", &smallSize, &largeSize))
    return TdfStatus::WrongFormat;
  // A size that is no power of two from 1 to 256 leaves its field as it was (the caller cleared it).
  const int smallLod = lodOfSize(smallSize), largeLod = lodOfSize(largeSize);
  if (smallLod >= 0) slot->smallLod = smallLod;
  if (largeLod >= 0) slot->largeLod = largeLod;
  // A largest size below 1 would make a width of some four thousand million texels for whatever sizes
  // its buffers by the width.
  if (largeSize < 1) return TdfStatus::WrongFormat;

  int a, b;
  if (!readLine(data, size, &pos, line) || !scanTwoNumbers(line, "aspect ratio: ", &a, &b))
    return TdfStatus::WrongFormat;
  int width = largeSize, height = largeSize;
  static const struct {
    int a, b, aspect, widthDiv, heightDiv;
  } kAspects[] = {{1, 1, 3, 1, 1}, {1, 2, 4, 2, 1}, {1, 4, 5, 4, 1}, {1, 8, 6, 8, 1},
                  {2, 1, 2, 1, 2}, {4, 1, 1, 1, 4}, {8, 1, 0, 1, 8}};
  for (const auto& k : kAspects)
    if (k.a == a && k.b == b) {
      slot->aspect = k.aspect;
      width = largeSize / k.widthDiv;
      height = largeSize / k.heightDiv;
      break;
    }

  // No levels when the smallest level's number is below the largest's.
  uint64_t mem = 0;
  int64_t w = width, h = height;
  for (int level = 0; level < slot->smallLod - slot->largeLod + 1; ++level) {
    mem += static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * static_cast<uint64_t>(texelBytes);
    if (w > 1) w /= 2;
    if (h > 1) h /= 2;
  }
  // The texel buffer is allocated by this size: no texture needs more than a full 256 x 256 pyramid of
  // two-byte texels.
  if (mem > TDF_MAX_MEM_REQUIRED) return TdfStatus::WrongFormat;
  slot->memRequired = static_cast<uint32_t>(mem);
  slot->width = static_cast<uint32_t>(width);
  slot->height = static_cast<uint32_t>(height);
  return TdfStatus::Ok;
}

void read3dfNccTable(ByteSpanReader& r, NccTable* table) {
  uint16_t v[40];
  for (uint16_t& x : v) {
    x = r.be16();
    if (x & 0x8000) x = static_cast<uint16_t>((x & 255) | 256);
  }
  for (int i = 0; i < 16; ++i) table->yRGB[i] = static_cast<uint8_t>(v[i] & 255);
  for (int i = 0; i < 12; ++i) table->iRGB[i / 3][i % 3] = static_cast<int16_t>(v[16 + i]);
  for (int i = 0; i < 12; ++i) table->qRGB[i / 3][i % 3] = static_cast<int16_t>(v[28 + i]);
}

TdfStatus parse3dfBody(const uint8_t* data, size_t size, TextureSlot* slot) {
  if (slot->memRequired > TDF_MAX_MEM_REQUIRED || (slot->memRequired && !slot->data)) return TdfStatus::WrongFormat;
  size_t start = headerEnd(data, size);
  ByteSpanReader r(data + start, size - start);
  if (slot->format == TEXFMT_YIQ_422) {
    debugLog("Reading NCC\n");
    if (!r.need(TDF_NCC_BYTES)) return TdfStatus::Truncated;
    read3dfNccTable(r, &slot->table.ncc);
  } else if (slot->format == TEXFMT_P_8) {
    if (!r.need(TDF_PALETTE_BYTES)) return TdfStatus::Truncated;
    for (uint32_t& p : slot->table.palette) p = r.be32();
  }
  if (!r.need(slot->memRequired)) return TdfStatus::Truncated;
  if (slot->format == TEXFMT_RGB_565) {
    uint16_t* texels = static_cast<uint16_t*>(slot->data);
    for (uint32_t i = 0; i < slot->memRequired / 2; ++i) texels[i] = r.be16();
  } else {
    r.bytes(slot->data, slot->memRequired);
  }
  return r.failed() ? TdfStatus::Truncated : TdfStatus::Ok;
}

bool read3dfHeader(const char* path, TextureSlot* slot) {
  std::vector<uint8_t> bytes;
  if (!readFileOrQuit(path, bytes)) return false;
  switch (parse3dfHeader(bytes.data(), bytes.size(), slot)) {
    case TdfStatus::Ok:
      return true;
    case TdfStatus::UnsupportedFormat:
      quitOnError("Unsupported texture format");
      return false;
    default:
      quitOnError("Wrong file format (%s)\n", path);
      return false;
  }
}

bool load3dfTexture(const char* path, TextureSlot* slot) {
  // A slot with no buffer for its texels, or a size no header can give, would have the texels written
  // through a null pointer or past the buffer; the log line tells it from a damaged file.
  if (slot->memRequired > TDF_MAX_MEM_REQUIRED || (slot->memRequired && !slot->data)) {
    debugLog("3DF file %s: the slot has no buffer for its %u bytes of texels\n", path, slot->memRequired);
    quitOnError("Wrong file format (%s)\n", path);
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!readFileOrQuit(path, bytes)) return false;
  // The header lines are skipped, not read again: the table and texels are read as the slot describes
  // them, into the buffer sized by the slot's own memRequired.
  TdfStatus s = parse3dfBody(bytes.data(), bytes.size(), slot);
  if (s == TdfStatus::Truncated) debugLog("3DF file %s: shorter than its header promises\n", path);
  if (s == TdfStatus::Ok) return true;
  quitOnError("Wrong file format (%s)\n", path);
  return false;
}
