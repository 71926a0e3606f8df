// TGA reading into screen pixels; plain and colour-keyed block copies.
#include "core/image.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "engine3d/pixel_format.h"

#include <cstring>

uint16_t gammaScreenPixel(int r, int g, int b) {
  return makeScreenPixel(gGammaTable[r & 255], gGammaTable[g & 255], gGammaTable[b & 255]);
}

bool tryLoadTga(const char* path, uint16_t** pixels, int* width, int* height) {
  VfsFile f(path, "rb");
  if (!f.IsOpen()) return false;
  uint8_t header[18];
  if (!f.ReadExact(header, 18)) {
    debugLog("TGA file %s: truncated header\n", path);
    return false;
  }
  int w = header[12] | (header[13] << 8);
  int h = header[14] | (header[15] << 8);
  bool topDown = (header[17] & 0x20) != 0;
  // Rows are at most 4096 bytes; the pixels must all be in the file.
  if (w <= 0 || h <= 0 || w * 3 > 4096 || h > 4096) {
    debugLog("TGA file %s: bad size %dx%d\n", path, w, h);
    return false;
  }
  long need = 18L + static_cast<long>(w) * h * 3;
  if (f.Size() > 0 && f.Size() < need) {
    debugLog("TGA file %s: truncated (%ld of %ld bytes)\n", path, f.Size(), need);
    return false;
  }
  uint16_t* out = static_cast<uint16_t*>(allocMemory(static_cast<size_t>(w) * h * 2, __FILE__, __LINE__));
  uint8_t row[4096];
  for (int i = 0; i < h; ++i) {
    if (!f.ReadExact(row, w * 3)) {
      debugLog("TGA file %s: truncated\n", path);
      freeMemory(out);
      return false;
    }
    int dy = topDown ? i : h - 1 - i;
    uint16_t* d = out + static_cast<size_t>(dy) * w;
    for (int x = 0; x < w; ++x) d[x] = gammaScreenPixel(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
  }
  *pixels = out;
  *width = w;
  *height = h;
  return true;
}

void loadTga(const char* path, uint16_t** pixels, int* width, int* height) {
  if (!tryLoadTga(path, pixels, width, height)) quitOnError("Unable to open TGA file %s\n", path);
}

void copyPixels(uint16_t* dst, const uint16_t* src, int width, int height, int dstPitch, int srcPitch) {
  for (int y = 0; y < height; ++y)
    std::memcpy(reinterpret_cast<uint8_t*>(dst) + static_cast<size_t>(y) * dstPitch,
                reinterpret_cast<const uint8_t*>(src) + static_cast<size_t>(y) * srcPitch,
                static_cast<size_t>(width) * 2);
}

void copyPixelsKeyed(uint16_t* dst, const uint16_t* src, int width, int height, int dstPitch, int srcPitch,
                     uint16_t key) {
  for (int y = 0; y < height; ++y) {
    uint16_t* d = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(dst) + static_cast<size_t>(y) * dstPitch);
    const uint16_t* s =
        reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(src) + static_cast<size_t>(y) * srcPitch);
    for (int x = 0; x < width; ++x)
      if (s[x] != key) d[x] = s[x];
  }
}

void copyPixelsReplaceKey(uint16_t* dst, const uint16_t* src, int width, int height, int dstPitch, int srcPitch,
                          uint16_t key, uint16_t colour) {
  for (int y = 0; y < height; ++y) {
    uint16_t* d = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(dst) + static_cast<size_t>(y) * dstPitch);
    const uint16_t* s =
        reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(src) + static_cast<size_t>(y) * srcPitch);
    for (int x = 0; x < width; ++x) d[x] = s[x] == key ? colour : s[x];
  }
}
