// TGA and PCX reading into screen pixels; plain and colour-keyed block copies.
#include "core/image.h"
#include "core/image_reader.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "core/pcx.h"
#include "core/screen_pixel.h"

#include <cstring>
#include <vector>

int32_t gRedShift = 11, gRedLoss = 3, gGreenShift = 5, gGreenLoss = 2, gBlueShift = 0, gBlueLoss = 3;

namespace {
// Uncompressed pixel data is read straight after the 18-byte header.
constexpr size_t TGA_HEADER = 18;
// The 64 MiB cap also keeps the size within the int that ReadExact takes.
constexpr size_t PICTURE_FILE_LIMIT = 64u << 20;

// The header fields the loaders use, checked against the limits and the bytes that follow.
bool readTgaHeader(const uint8_t* data, size_t size, int* width, int* height, bool* topDown, const char* name) {
  ByteSpanReader r(data, size);
  const uint8_t* h = r.take(TGA_HEADER);
  if (!h) {
    debugLog("TGA file %s: truncated header\n", name);
    return false;
  }
  // Width and height are little-endian 16-bit fields. Bit 0x20 of byte 17 marks top-down row
  // order.
  int w = h[12] | (h[13] << 8);
  int ht = h[14] | (h[15] << 8);
  *topDown = (h[17] & 0x20) != 0;
  // Pixels are taken as 3 bytes each. A width of 1365 gives a 4095-byte row and passes; 1366 gives
  // 4098 and is refused.
  if (w <= 0 || ht <= 0 || w * 3 > TGA_MAX_ROW_BYTES) {
    debugLog("TGA file %s: bad size %dx%d\n", name, w, ht);
    return false;
  }
  size_t need = static_cast<size_t>(w) * ht * 3;
  // Bytes after the pixel data are allowed; only a shortfall is refused.
  if (r.left() < need) {
    debugLog("TGA file %s: truncated (%zu of %zu pixel bytes)\n", name, r.left(), need);
    return false;
  }
  *width = w;
  *height = ht;
  return true;
}

// Row i of the file is picture row i when the file is stored top down, else height - 1 - i.
template <typename Put>
void walkTgaRows(const uint8_t* pixels, int w, int h, bool topDown, Put put) {
  for (int i = 0; i < h; ++i) {
    // In a bottom-up file of 4 rows, file row 0 becomes picture row 3.
    int dy = topDown ? i : h - 1 - i;
    const uint8_t* row = pixels + static_cast<size_t>(i) * w * 3;
    // The file stores each pixel as blue, green, red; put receives them as red, green, blue.
    for (int x = 0; x < w; ++x) put(dy, x, row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
  }
}

// Replaces each 8-bit pixel by its palette colour in screen pixels and frees the 8-bit block.
uint16_t* pcxToScreen(uint8_t* indices, const uint8_t* palette, int w, int h) {
  uint16_t colours[256];
  // All 256 palette entries are converted once, so each pixel costs a single table read. The
  // palette holds 768 bytes, three per entry.
  for (int i = 0; i < 256; ++i) colours[i] = gammaScreenPixel(palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]);
  size_t n = static_cast<size_t>(w) * h;
  uint16_t* out = static_cast<uint16_t*>(allocMemory(n * 2, __FILE__, __LINE__));
  for (size_t i = 0; i < n; ++i) out[i] = colours[indices[i]];
  // Takes ownership of indices: the 8-bit block is freed here, and callers must not touch it
  // afterwards.
  freeMemory(indices);
  return out;
}
}  // namespace

bool readWholeFile(const char* path, std::vector<uint8_t>& bytes, size_t limit) {
  VfsFile f(path, "rb");
  if (!f.IsOpen()) return false;
  long size = f.Size();
  // A negative size, which the check treats as a failed size query, is refused together with
  // oversized files.
  if (size < 0 || static_cast<unsigned long>(size) > limit) {
    debugLog("%s: size %ld is out of range\n", path, size);
    return false;
  }
  bytes.resize(static_cast<size_t>(size));
  return f.ReadExact(bytes.data(), static_cast<int>(size));
}

uint16_t gammaScreenPixel(int r, int g, int b) {
  // The mask keeps every index inside the 256-entry gamma table.
  return makeScreenPixel(gGammaTable[r & 255], gGammaTable[g & 255], gGammaTable[b & 255]);
}

bool decodeTga(const uint8_t* data, size_t size, uint16_t** pixels, int* width, int* height, const char* name) {
  int w, h;
  bool topDown;
  if (!readTgaHeader(data, size, &w, &h, &topDown, name)) return false;
  // The header check guarantees every pixel's bytes, so the rows below fill the whole block.
  uint16_t* out = static_cast<uint16_t*>(allocMemory(static_cast<size_t>(w) * h * 2, __FILE__, __LINE__));
  walkTgaRows(data + TGA_HEADER, w, h, topDown, [&](int y, int x, int r, int g, int b) {
    out[static_cast<size_t>(y) * w + x] = gammaScreenPixel(r, g, b);
  });
  *pixels = out;
  *width = w;
  *height = h;
  return true;
}

bool decodeTgaBytes(const uint8_t* data, size_t size, uint8_t** bytes, int* width, int* height, const char* name) {
  int w, h;
  bool topDown;
  if (!readTgaHeader(data, size, &w, &h, &topDown, name)) return false;
  // Output rows are always top to bottom, with red, green and blue bytes in that order, whatever
  // the file's row order.
  uint8_t* out = static_cast<uint8_t*>(allocMemory(static_cast<size_t>(w) * h * 3, __FILE__, __LINE__));
  walkTgaRows(data + TGA_HEADER, w, h, topDown, [&](int y, int x, int r, int g, int b) {
    uint8_t* p = out + (static_cast<size_t>(y) * w + x) * 3;
    p[0] = gGammaTable[r];
    p[1] = gGammaTable[g];
    p[2] = gGammaTable[b];
  });
  *bytes = out;
  *width = w;
  *height = h;
  return true;
}

bool decodePcxPixels(const uint8_t* data, size_t size, uint16_t** pixels, int* width, int* height,
                     const char* name) {
  uint8_t* indices = nullptr;
  uint8_t palette[768];
  int w, h;
  // When decoding fails, nothing has been allocated for the caller to free.
  if (!decodePcx(data, size, &w, &h, &indices, palette, name)) return false;
  *pixels = pcxToScreen(indices, palette, w, h);
  *width = w;
  *height = h;
  return true;
}

void loadPcx(const char* path, uint16_t** pixels, int* width, int* height) {
  uint8_t* indices = nullptr;
  uint8_t palette[768];
  int w = 0, h = 0;
  if (!LoadPcx(path, &w, &h, &indices, palette)) {
    quitOnError("Unable to load 256 color PCX file (%s).", path);
    return;
  }
  *pixels = pcxToScreen(indices, palette, w, h);
  *width = w;
  *height = h;
}

bool tryLoadTga(const char* path, uint16_t** pixels, int* width, int* height) {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes, PICTURE_FILE_LIMIT)) return false;
  return decodeTga(bytes.data(), bytes.size(), pixels, width, height, path);
}

void loadTga(const char* path, uint16_t** pixels, int* width, int* height) {
  if (!tryLoadTga(path, pixels, width, height)) quitOnError("Unable to open TGA file %s\n", path);
}

void loadTgaBytes(const char* path, uint8_t** bytes, int* width, int* height) {
  std::vector<uint8_t> file;
  if (!readWholeFile(path, file, PICTURE_FILE_LIMIT) ||
      !decodeTgaBytes(file.data(), file.size(), bytes, width, height, path))
    quitOnError("Unable to open TGA file %s\n", path);
}

// Pitches are in bytes and width in pixels: a width of 320 copies 640 bytes per row, and each row
// starts y times its pitch into its block.
void copyPixels(uint16_t* dst, const uint16_t* src, int width, int height, int dstPitch, int srcPitch) {
  for (int y = 0; y < height; ++y)
    std::memcpy(reinterpret_cast<uint8_t*>(dst) + static_cast<ptrdiff_t>(y) * dstPitch,
                reinterpret_cast<const uint8_t*>(src) + static_cast<ptrdiff_t>(y) * srcPitch,
                static_cast<size_t>(width) * 2);
}

void copyPixelsKeyed(uint16_t* dst, const uint16_t* src, int width, int height, int dstPitch, int srcPitch,
                     uint16_t key) {
  for (int y = 0; y < height; ++y) {
    uint16_t* d = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(dst) + static_cast<ptrdiff_t>(y) * dstPitch);
    const uint16_t* s = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(src) +
                                                          static_cast<ptrdiff_t>(y) * srcPitch);
    for (int x = 0; x < width; ++x)
      if (s[x] != key) d[x] = s[x];
  }
}

void copyPixelsReplaceKey(uint16_t* dst, const uint16_t* src, int width, int height, int dstPitch, int srcPitch,
                          uint16_t key, uint16_t colour) {
  for (int y = 0; y < height; ++y) {
    uint16_t* d = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(dst) + static_cast<ptrdiff_t>(y) * dstPitch);
    const uint16_t* s = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(src) +
                                                          static_cast<ptrdiff_t>(y) * srcPitch);
    // Every destination pixel is written; only the key colour is swapped for colour.
    for (int x = 0; x < width; ++x) d[x] = s[x] == key ? colour : s[x];
  }
}
