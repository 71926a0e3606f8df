// PNG writer and bounds-checked reader for 8-bit RGB pictures (deflate through zlib).
#include "tools/formats/png_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <zlib.h>
#include <cstring>

namespace kv_formats {
namespace {
// Builds PNG bytes from 8-bit RGB rows: each row gets a zero filter byte, zlib deflates the whole
// buffer, and the result is wrapped in IHDR, IDAT and IEND chunks whose CRCs come from crc32.
// Decoding walks the chunks with Reader, which refuses any read past the end, checks every CRC,
// accepts only the header this writer produces, and gathers all IDAT data. It then inflates that
// data to exactly (3w+1)h bytes and undoes the five row filters. The file helpers move bytes
// between disk and these two functions, and rgbFromPixels16 turns masked 16-bit pixels into the
// same RGB layout.
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// This is the largest side the decoder accepts, and it caps the buffer sized from header values:
// 16384 x 16384 already needs (49152+1)*16384, about 805 MB of raw rows.
constexpr int kMaxSide = 16384;

// Appends v most significant byte first, the byte order of every PNG length and header field.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// The CRC covers the type and the data but not the length, which is why start is taken after the
// length is written.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(&out[start], out.size() - start));
}

// A cursor over a byte span: every read checks what is left, and a failed read stays failed.
struct Reader {
  const uint8_t* p;
  size_t size, pos = 0;
  bool ok = true;
  // Comparing size - pos with n avoids overflowing pos + n. Once ok is false, every later call
  // fails even if enough bytes remain.
  bool need(size_t n) {
    if (!ok || size - pos < n) ok = false;
    return ok;
  }
  // Returns 0 on short input, so callers must test ok, since 0 is also a valid value.
  uint32_t be32() {
    if (!need(4)) return 0;
    const uint32_t v = (uint32_t{p[pos]} << 24) | (uint32_t{p[pos + 1]} << 16) | (uint32_t{p[pos + 2]} << 8) | p[pos + 3];
    pos += 4;
    return v;
  }
};

// Widens an n-bit channel by repeating its bits and dropping the excess low ones. For example,
// 5-bit 31 becomes 10 bits of ones, and shifting right by 2 gives 255. 5-bit 16 gives 1000010000
// >> 2 = 132. A width of 0 gives 0.
int expand(uint32_t value, int width) {
  if (width <= 0) return 0;
  // Repeat the channel's bits until eight are filled.
  int out = 0, filled = 0;
  while (filled < 8) {
    out = (out << width) | static_cast<int>(value);
    filled += width;
  }
  return out >> (filled - 8);
}
}  // namespace

// The table is built on the first call. crc is inverted before and after, so a returned value can
// be passed back as crc to continue over further bytes.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    ready = true;
  }
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 255] ^ (crc >> 8);
  return ~crc;
}

// Width and height are not checked here, and rgb must hold width*height*3 bytes. An empty result
// means compression failed.
std::vector<uint8_t> encodePngRgb(int width, int height, const uint8_t* rgb) {
  std::vector<uint8_t> out(kSignature, kSignature + 8);
  std::vector<uint8_t> ihdr;
  put32(ihdr, static_cast<uint32_t>(width));
  put32(ihdr, static_cast<uint32_t>(height));
  // Bit depth 8, colour type 2, then compression, filter and interlace all 0; decodePngRgb accepts
  // only exactly these five bytes.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk(out, "IHDR", ihdr);

  std::vector<uint8_t> raw;
  const size_t row = static_cast<size_t>(width) * 3;
  raw.reserve((row + 1) * height);
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), rgb + y * row, rgb + (y + 1) * row);
  }
  // compressBound gives the worst-case size so compress2 cannot run out of room; zsize then
  // shrinks to the bytes actually produced.
  uLongf zsize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> z(zsize);
  if (compress2(z.data(), &zsize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return {};
  z.resize(zsize);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

bool writePngRgb(const std::string& path, int width, int height, const uint8_t* rgb) {
  const std::vector<uint8_t> bytes = encodePngRgb(width, height, rgb);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs even after a short write, and a failure in either the write or the close makes the
  // result false.
  return std::fclose(f) == 0 && ok;
}

// width and height are set only on success, but rgb may be left partly filled when a later row has
// an unknown filter byte.
bool decodePngRgb(const uint8_t* bytes, size_t size, int* width, int* height, std::vector<uint8_t>* rgb) {
  Reader r{bytes, size};
  if (!r.need(8) || std::memcmp(bytes, kSignature, 8) != 0) return false;
  r.pos = 8;
  uint32_t w = 0, h = 0;
  bool header = false, end = false;
  std::vector<uint8_t> z;
  // Chunks are read until IEND, and running out of bytes first fails. Other chunk types are
  // CRC-checked and skipped.
  while (!end) {
    const uint32_t len = r.be32();
    if (!r.need(4)) return false;
    char type[5] = {};
    std::memcpy(type, bytes + r.pos, 4);
    const size_t typePos = r.pos;
    r.pos += 4;
    if (!r.need(len)) return false;
    const uint8_t* data = bytes + r.pos;
    r.pos += len;
    const uint32_t crc = r.be32();
    // The type and data bytes lie contiguously from typePos, which is exactly the span the CRC
    // covers.
    if (!r.ok || crc != crc32(bytes + typePos, len + 4)) return false;
    if (std::strcmp(type, "IHDR") == 0) {
      if (len != 13) return false;
      Reader hr{data, len};
      w = hr.be32();
      h = hr.be32();
      if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return false;
      if (data[8] != 8 || data[9] != 2 || data[10] != 0 || data[11] != 0 || data[12] != 0) return false;
      header = true;
    } else if (std::strcmp(type, "IDAT") == 0) {
      // IDAT before IHDR is rejected; several IDAT chunks are concatenated because together they
      // form one zlib stream.
      if (!header) return false;
      z.insert(z.end(), data, data + len);
    } else if (std::strcmp(type, "IEND") == 0) {
      end = true;
    }
  }
  if (!header) return false;
  const size_t row = static_cast<size_t>(w) * 3;
  // Each row is one filter byte plus 3w bytes, so w=2, h=2 gives want = 7*2 = 14, and the stream
  // must inflate to exactly that.
  const size_t want = (row + 1) * h;
  std::vector<uint8_t> raw(want);
  uLongf got = static_cast<uLongf>(want);
  if (z.empty() || uncompress(raw.data(), &got, z.data(), static_cast<uLong>(z.size())) != Z_OK || got != want)
    return false;
  rgb->assign(row * h, 0);
  std::vector<uint8_t> prev(row, 0);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t filter = raw[y * (row + 1)];
    const uint8_t* in = raw.data() + y * (row + 1) + 1;
    uint8_t* cur = rgb->data() + y * row;
    for (size_t x = 0; x < row; ++x) {
      // a is the same channel one pixel left, b the byte above and c the byte above-left. Outside
      // the picture these are 0, and prev starts as zeros for the first row.
      const int a = x >= 3 ? cur[x - 3] : 0, b = prev[x], c = x >= 3 ? prev[x - 3] : 0;
      int pred = 0;
      switch (filter) {
        case 0: pred = 0; break;
        case 1: pred = a; break;
        case 2: pred = b; break;
        case 3: pred = (a + b) / 2; break;
        case 4: {
          // For Paeth, take whichever of a, b, c is nearest a+b-c, preferring a and then b on
          // ties. For example, a=10, b=20, c=15 gives p=15 and distances 5, 5, 0, so c is chosen.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
        default: return false;
      }
      // The uint8_t cast makes the sum wrap modulo 256, as the filters require.
      cur[x] = static_cast<uint8_t>(in[x] + pred);
    }
    // The unfiltered row becomes the row above for the next one.
    std::memcpy(prev.data(), cur, row);
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

bool readPngRgb(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  return decodePngRgb(bytes.data(), bytes.size(), width, height, rgb);
}

std::vector<uint8_t> rgbFromPixels16(const uint16_t* pixels, int width, int height, int pitch, uint32_t redMask,
                                     uint32_t greenMask, uint32_t blueMask) {
  // shift is the lowest set bit and bits counts the contiguous set bits above it, so 0xF800 gives
  // shift 11 and bits 5. A zero mask gives 0 and 0, so that channel comes out 0.
  auto shiftWidth = [](uint32_t mask, int* shift, int* bits) {
    *shift = 0;
    *bits = 0;
    if (!mask) return;
    while (!(mask & (1u << *shift))) ++*shift;
    while (*shift + *bits < 32 && (mask & (1u << (*shift + *bits)))) ++*bits;
  };
  int rs, rb, gs, gb, bs, bb;
  shiftWidth(redMask, &rs, &rb);
  shiftWidth(greenMask, &gs, &gb);
  shiftWidth(blueMask, &bs, &bb);
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // pitch is in pixels, so source rows may be longer than width.
      const uint32_t p = pixels[y * pitch + x];
      uint8_t* o = &out[(static_cast<size_t>(y) * width + x) * 3];
      o[0] = static_cast<uint8_t>(expand((p & redMask) >> rs, rb));
      o[1] = static_cast<uint8_t>(expand((p & greenMask) >> gs, gb));
      o[2] = static_cast<uint8_t>(expand((p & blueMask) >> bs, bb));
    }
  return out;
}

}  // namespace kv_formats
