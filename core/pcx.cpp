// LoadPcx: 8-bit run-length PCX pictures with their 256-colour palette, decoded with every length checked.
#include "core/pcx.h"
#include "core/image_reader.h"
#include "core/log.h"
#include "core/memory.h"

#include <cstring>
#include <vector>

namespace {
constexpr size_t PCX_HEADER = 128;
constexpr size_t PCX_PALETTE = 768;  // 256 R, G, B triples at the very end of the file
constexpr size_t PCX_FILE_LIMIT = 64u << 20;

bool refuse(const char* name, const char* why) {
  debugLog("PCX file %s: %s\n", name ? name : "?", why);
  return false;
}
}  // namespace

bool decodePcx(const uint8_t* data, size_t size, int* width, int* height, uint8_t** pixels, uint8_t* palette,
               const char* name) {
  // Header and palette must both fit: a shorter file would have the palette overlap the header.
  if (!data || size < PCX_HEADER + PCX_PALETTE) return refuse(name, "too short");
  // The first four bytes (maker, version, encoding, bits) say nothing the decoder uses: every picture
  // is read as 8-bit run-length data.
  ByteSpanReader header(data + 4, PCX_HEADER - 4);
  int xMin = header.le16(), yMin = header.le16(), xMax = header.le16(), yMax = header.le16();
  header.skip(4 + 48 + 1 + 1);  // resolution, 16-colour map, reserved, planes
  const int bytesPerLine = header.le16();
  int w = xMax - xMin + 1, h = yMax - yMin + 1;
  if (w <= 0 || h <= 0 || w > PCX_MAX_SIDE || h > PCX_MAX_SIDE) return refuse(name, "bad size");
  // An encoded row may carry padding bytes past the picture's width (odd widths are padded to even);
  // a line length that cannot be one of this picture's rows is not used.
  const int rowBytes = bytesPerLine >= w && bytesPerLine <= 2 * PCX_MAX_SIDE ? bytesPerLine : w;
  // The palette is the file's last 768 bytes, whatever comes before them.
  const uint8_t* pal = data + size - PCX_PALETTE;

  // The encoded rows lie between the header and the palette. Rows fill until the picture is full or
  // the data ends; pixels the data does not reach stay as the allocator left them.
  ByteSpanReader rle(data + PCX_HEADER, size - PCX_HEADER - PCX_PALETTE);
  // Memory that cannot be had is a refused picture, like a missing file: the caller gives its own message.
  uint8_t* out = static_cast<uint8_t*>(tryAllocMemory(static_cast<size_t>(w) * h, __FILE__, __LINE__));
  if (!out) return false;
  // A run may continue into the next row, so the count carries over.
  int runLeft = 0;
  uint8_t runValue = 0;
  bool ended = false;
  for (int y = 0; y < h && !ended; ++y) {
    uint8_t* row = out + static_cast<size_t>(y) * w;
    for (int x = 0; x < rowBytes; ++x) {
      while (runLeft == 0) {  // an empty run places nothing
        if (rle.left() == 0) break;
        const uint8_t c = rle.u8();
        if ((c & 0xC0) == 0xC0) {
          if (rle.left() == 0) break;
          runLeft = c & 0x3F;
          runValue = rle.u8();
        } else {
          runLeft = 1;
          runValue = c;
        }
      }
      if (runLeft == 0) {
        ended = true;
        break;
      }
      if (x < w) row[x] = runValue;
      --runLeft;
    }
  }
  std::memcpy(palette, pal, PCX_PALETTE);
  *pixels = out;
  *width = w;
  *height = h;
  return true;
}

int LoadPcx(const char* path, int* width, int* height, uint8_t** pixels, uint8_t* palette) {
  std::vector<uint8_t> bytes;
  // A file that cannot be read is the caller's to report, as a picture without memory is.
  if (!readWholeFile(path, bytes, PCX_FILE_LIMIT)) return 0;
  return decodePcx(bytes.data(), bytes.size(), width, height, pixels, palette, path) ? 1 : 0;
}
