// LoadPcx: 8-bit run-length PCX pictures with their 256-colour palette, decoded with every length checked.
#include "core/pcx.h"
#include "core/image_reader.h"
#include "core/log.h"
#include "core/memory.h"

#include <vector>

namespace {
constexpr size_t PCX_HEADER = 128;
constexpr size_t PCX_PALETTE = 769;  // the 0x0C marker and 256 R, G, B triples
constexpr size_t PCX_FILE_LIMIT = 64u << 20;

bool refuse(const char* name, const char* why) {
  debugLog("PCX file %s: %s\n", name ? name : "?", why);
  return false;
}
}  // namespace

bool decodePcx(const uint8_t* data, size_t size, int* width, int* height, uint8_t** pixels, uint8_t* palette,
               const char* name) {
  if (!data || size < PCX_HEADER + PCX_PALETTE) return refuse(name, "too short");
  ByteSpanReader header(data, PCX_HEADER);
  uint8_t manufacturer = header.u8();
  header.u8();  // version
  uint8_t encoding = header.u8();
  uint8_t bitsPerPixel = header.u8();
  int xMin = header.le16(), yMin = header.le16(), xMax = header.le16(), yMax = header.le16();
  header.skip(4 + 48 + 1);  // resolution, 16-colour map, reserved
  uint8_t planes = header.u8();
  int bytesPerLine = header.le16();
  if (header.failed() || manufacturer != 10 || encoding != 1) return refuse(name, "not a run-length PCX");
  if (bitsPerPixel != 8 || planes != 1) return refuse(name, "not an 8-bit single-plane picture");
  int w = xMax - xMin + 1, h = yMax - yMin + 1;
  if (w <= 0 || h <= 0 || w > PCX_MAX_SIDE || h > PCX_MAX_SIDE) return refuse(name, "bad size");
  if (bytesPerLine < w || bytesPerLine > 2 * PCX_MAX_SIDE) return refuse(name, "bad line length");
  const uint8_t* pal = data + size - PCX_PALETTE;
  if (pal[0] != 0x0C) return refuse(name, "no 256-colour palette");

  // The encoded lines lie between the header and the palette; a run gives at most 63 bytes, so a
  // picture that those bytes cannot fill is refused before its pixels are allocated.
  ByteSpanReader rle(data + PCX_HEADER, size - PCX_HEADER - PCX_PALETTE);
  size_t total = static_cast<size_t>(bytesPerLine) * h;
  if (total > rle.left() * 63) return refuse(name, "truncated pixel data");
  uint8_t* out = static_cast<uint8_t*>(allocMemory(static_cast<size_t>(w) * h, __FILE__, __LINE__));
  std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine));
  // A run may continue into the next line, so the count carries over.
  int runLeft = 0;
  uint8_t runValue = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < bytesPerLine; ++x) {
      if (runLeft == 0) {
        uint8_t c = rle.u8();
        if ((c & 0xC0) == 0xC0) {
          runLeft = c & 0x3F;
          runValue = rle.u8();
        } else {
          runLeft = 1;
          runValue = c;
        }
        if (rle.failed()) {
          freeMemory(out);
          return refuse(name, "truncated pixel data");
        }
        if (runLeft == 0) {  // an empty run: nothing to place
          --x;
          continue;
        }
      }
      line[static_cast<size_t>(x)] = runValue;
      --runLeft;
    }
    std::memcpy(out + static_cast<size_t>(y) * w, line.data(), static_cast<size_t>(w));
  }
  std::memcpy(palette, pal + 1, 768);
  *pixels = out;
  *width = w;
  *height = h;
  return true;
}

int LoadPcx(const char* path, int* width, int* height, uint8_t** pixels, uint8_t* palette) {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes, PCX_FILE_LIMIT)) return refuse(path, "cannot be read");
  return decodePcx(bytes.data(), bytes.size(), width, height, pixels, palette, path) ? 1 : 0;
}
