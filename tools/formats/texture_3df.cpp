// 3DF texture writer: header lines, optional palette and big-endian texels of every level.
#include "tools/formats/texture_3df.h"

#include <cstdio>

namespace kv_formats {
namespace {
bool powerOfTwo(int v) { return v >= 1 && v <= 256 && (v & (v - 1)) == 0; }

int levelCount(const Texture3df& t) {
  int n = 0;
  for (int s = t.largeSize; s >= t.smallSize; s /= 2) {
    ++n;
    if (s == 1) break;
  }
  return n;
}

void appendText(std::vector<uint8_t>& out, const char* text) {
  for (const char* p = text; *p; ++p) out.push_back(static_cast<uint8_t>(*p));
}
}  // namespace

void levelSize3df(const Texture3df& t, int* width, int* height) {
  // The ratio is width : height, and the larger side is the level size.
  *width = t.largeSize / t.aspectHeight;
  *height = t.largeSize / t.aspectWidth;
}

size_t texelCount3df(const Texture3df& t) {
  int w, h;
  levelSize3df(t, &w, &h);
  size_t n = 0;
  for (int level = 0; level < levelCount(t); ++level) {
    n += static_cast<size_t>(w) * h;
    if (w > 1) w /= 2;
    if (h > 1) h /= 2;
  }
  return n;
}

std::vector<uint8_t> write3df(const Texture3df& t) {
  bool wide = t.formatWord == "rgb565";
  bool paletted = t.formatWord == "p8";
  bool known = wide || paletted || t.formatWord == "i8" || t.formatWord == "a8" || t.formatWord == "rgb332";
  bool aspectOk = (t.aspectWidth == 1 || t.aspectHeight == 1) && powerOfTwo(t.aspectWidth) &&
                  powerOfTwo(t.aspectHeight) && t.aspectWidth <= 8 && t.aspectHeight <= 8;
  if (!known || !aspectOk || !powerOfTwo(t.smallSize) || !powerOfTwo(t.largeSize) || t.smallSize > t.largeSize)
    return {};
  int w, h;
  levelSize3df(t, &w, &h);
  if (w < 1 || h < 1 || t.texels.size() != texelCount3df(t)) return {};
  if (paletted && t.palette.size() != 256) return {};

  std::vector<uint8_t> out;
  char line[64];
  appendText(out, "3df v1.1\n");
  appendText(out, t.formatWord.c_str());
  appendText(out, "\n");
  std::snprintf(line, sizeof line, "lod range: %d %d\n", t.smallSize, t.largeSize);
  appendText(out, line);
  std::snprintf(line, sizeof line, "aspect ratio: %d %d\n", t.aspectWidth, t.aspectHeight);
  appendText(out, line);
  if (paletted)
    for (uint32_t p : t.palette)
      for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(p >> shift));
  for (uint16_t texel : t.texels) {
    if (wide) out.push_back(static_cast<uint8_t>(texel >> 8));
    out.push_back(static_cast<uint8_t>(texel & 255));
  }
  return out;
}

std::vector<uint16_t> mipChain565(const std::vector<uint16_t>& level0, int w, int h, int levels) {
  std::vector<uint16_t> out(level0);
  std::vector<uint16_t> cur(level0);
  for (int level = 1; level < levels; ++level) {
    int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    std::vector<uint16_t> next(static_cast<size_t>(nw) * nh);
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x) {
        int r = 0, g = 0, b = 0, n = 0;
        for (int dy = 0; dy < (h > 1 ? 2 : 1); ++dy)
          for (int dx = 0; dx < (w > 1 ? 2 : 1); ++dx) {
            int sx = w > 1 ? x * 2 + dx : 0, sy = h > 1 ? y * 2 + dy : 0;
            uint16_t p = cur[static_cast<size_t>(sy) * w + sx];
            r += p >> 11;
            g += (p >> 5) & 63;
            b += p & 31;
            ++n;
          }
        next[static_cast<size_t>(y) * nw + x] = static_cast<uint16_t>(((r / n) << 11) | ((g / n) << 5) | (b / n));
      }
    out.insert(out.end(), next.begin(), next.end());
    cur.swap(next);
    w = nw;
    h = nh;
  }
  return out;
}

std::vector<uint16_t> mipChainIndexed(const std::vector<uint16_t>& level0, int w, int h, int levels) {
  std::vector<uint16_t> out(level0);
  std::vector<uint16_t> cur(level0);
  for (int level = 1; level < levels; ++level) {
    int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    std::vector<uint16_t> next(static_cast<size_t>(nw) * nh);
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x)
        next[static_cast<size_t>(y) * nw + x] =
            cur[static_cast<size_t>(h > 1 ? y * 2 : 0) * w + static_cast<size_t>(w > 1 ? x * 2 : 0)];
    out.insert(out.end(), next.begin(), next.end());
    cur.swap(next);
    w = nw;
    h = nh;
  }
  return out;
}

}  // namespace kv_formats
