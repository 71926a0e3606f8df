// 3DF texture writer: header lines, optional palette and big-endian texels of every level.
#include "tools/formats/texture_3df.h"

#include <cmath>
#include <cstdio>

namespace kv_formats {
namespace {
// Serialises a texture description into 3DF bytes. write3df validates the format word, aspect,
// level sizes and the texel, palette and NCC counts, then emits four text header lines, the p8
// palette or yiq table, and each texel as one or two big-endian bytes. levelSize3df and
// texelCount3df derive the largest level and the total texel count the texel vector must match,
// and the mipChain functions build that vector by halving from level 0. encodeNcc fits a YIQ table
// and index bytes to RGB data, decodeNcc reverses one index, and rgb565Texture and flatTexture565
// assemble ready descriptions.
bool powerOfTwo(int v) { return v >= 1 && v <= 256 && (v & (v - 1)) == 0; }

// Counts the sizes from largeSize halving to smallSize, so 256 down to 8 gives 6 levels. The break
// at 1 stops a smallSize of 0 from looping forever, since 0/2 stays 0.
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

// For example, largeSize 64 with aspect 4:1 gives 64 wide and 16 high, and aspect 1:2 gives 32 x
// 64.
void levelSize3df(const Texture3df& t, int* width, int* height) {
  // The ratio is width : height, and the larger side is the level size.
  *width = t.largeSize / t.aspectHeight;
  *height = t.largeSize / t.aspectWidth;
}

// Adds each level's area, halving only the sides above 1. For example, 8x2 over 4 levels gives 16
// + 4 + 2 + 1 = 23.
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
  // rgb565 texels take two bytes; every other format writes only the low byte.
  bool wide = t.formatWord == "rgb565";
  bool paletted = t.formatWord == "p8";
  bool yiq = t.formatWord == "yiq";
  bool known = wide || paletted || yiq || t.formatWord == "i8" || t.formatWord == "a8" || t.formatWord == "rgb332";
  bool aspectOk = (t.aspectWidth == 1 || t.aspectHeight == 1) && powerOfTwo(t.aspectWidth) &&
                  powerOfTwo(t.aspectHeight) && t.aspectWidth <= 8 && t.aspectHeight <= 8;
  if (!known || !aspectOk || !powerOfTwo(t.smallSize) || !powerOfTwo(t.largeSize) || t.smallSize > t.largeSize)
    return {};
  int w, h;
  levelSize3df(t, &w, &h);
  // w or h below 1 also catches an aspect larger than largeSize, such as largeSize 4 with aspect
  // 8:1.
  if (w < 1 || h < 1 || t.texels.size() != texelCount3df(t)) return {};
  if (paletted && t.palette.size() != 256) return {};
  if (yiq && t.ncc.size() != 40) return {};
  for (size_t i = 16; yiq && i < 40; ++i)
    if (t.ncc[i] < -256 || t.ncc[i] > 255) return {};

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
  if (yiq)
    for (int16_t v : t.ncc) {
      // The cast keeps the two's-complement bits, so -1 is written as 0xFF 0xFF.
      uint16_t u = static_cast<uint16_t>(v);
      out.push_back(static_cast<uint8_t>(u >> 8));
      out.push_back(static_cast<uint8_t>(u & 255));
    }
  for (uint16_t texel : t.texels) {
    if (wide) out.push_back(static_cast<uint8_t>(texel >> 8));
    out.push_back(static_cast<uint8_t>(texel & 255));
  }
  return out;
}

// Averages each 2x2 block per 5-6-5 field with division rounding down. A side already at 1 is not
// halved, so a 4x1 level averages pairs into 2x1 and red 31 and 0 give 15.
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

// Each next-level texel copies the top-left texel of its block, so index values are never averaged
// into other indices.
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

namespace {
// The YIQ axes: Y from RGB, and the RGB that one unit of I or Q adds back.
constexpr double kI[3] = {0.596, -0.274, -0.322};
constexpr double kQ[3] = {0.211, -0.523, 0.312};
constexpr double kIToRgb[3] = {0.956, -0.272, -1.106};
constexpr double kQToRgb[3] = {0.621, -0.647, 1.703};

// Maps v linearly from low..high onto 0..levels-1, rounding and clamping. For example, v=100 in
// 0..255 with 16 levels gives lrint(5.88) = 6. An empty range maps everything to 0.
int nearestLevel(double v, double low, double high, int levels) {
  if (high <= low) return 0;
  long k = std::lrint((v - low) / (high - low) * (levels - 1));
  return static_cast<int>(k < 0 ? 0 : k > levels - 1 ? levels - 1 : k);
}
// This is the value of level k, the inverse of nearestLevel; k=6 of 16 over 0..255 gives 102.
double levelValue(int k, double low, double high, int levels) {
  return levels > 1 ? low + (high - low) * k / (levels - 1) : low;
}
int16_t clampNine(double v) {
  long k = std::lrint(v);
  return static_cast<int16_t>(k < -256 ? -256 : k > 255 ? 255 : k);
}
}  // namespace

NccEncoding encodeNcc(const std::vector<uint8_t>& rgb) {
  size_t n = rgb.size() / 3;
  std::vector<double> ys(n), is(n), qs(n);
  double yLow = 255, yHigh = 0, iLow = 1e9, iHigh = -1e9, qLow = 1e9, qHigh = -1e9;
  for (size_t k = 0; k < n; ++k) {
    double r = rgb[k * 3], g = rgb[k * 3 + 1], b = rgb[k * 3 + 2];
    ys[k] = 0.299 * r + 0.587 * g + 0.114 * b;
    is[k] = kI[0] * r + kI[1] * g + kI[2] * b;
    qs[k] = kQ[0] * r + kQ[1] * g + kQ[2] * b;
    yLow = std::fmin(yLow, ys[k]);
    yHigh = std::fmax(yHigh, ys[k]);
    iLow = std::fmin(iLow, is[k]);
    iHigh = std::fmax(iHigh, is[k]);
    qLow = std::fmin(qLow, qs[k]);
    qHigh = std::fmax(qHigh, qs[k]);
  }
  // With no texels the ranges would keep their starting extremes, so they are zeroed, which gives
  // a table of zeros.
  if (n == 0) yLow = yHigh = iLow = iHigh = qLow = qHigh = 0;
  NccEncoding e;
  e.table.resize(40);
  for (int k = 0; k < 16; ++k) e.table[k] = static_cast<int16_t>(std::lrint(levelValue(k, yLow, yHigh, 16)));
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 3; ++c) {
      // Each level holds three RGB contributions, which decodeNcc adds to the Y value.
      e.table[16 + k * 3 + c] = clampNine(levelValue(k, iLow, iHigh, 4) * kIToRgb[c]);
      e.table[28 + k * 3 + c] = clampNine(levelValue(k, qLow, qHigh, 4) * kQToRgb[c]);
    }
  e.indices.resize(n);
  for (size_t k = 0; k < n; ++k)
    e.indices[k] = static_cast<uint16_t>((nearestLevel(ys[k], yLow, yHigh, 16) << 4) |
                                         (nearestLevel(is[k], iLow, iHigh, 4) << 2) |
                                         nearestLevel(qs[k], qLow, qHigh, 4));
  return e;
}

void decodeNcc(const std::vector<int16_t>& table, uint8_t index, int* r, int* g, int* b) {
  int y = table[index >> 4], i = (index >> 2) & 3, q = index & 3;
  int* out[3] = {r, g, b};
  for (int c = 0; c < 3; ++c) {
    int v = y + table[16 + i * 3 + c] + table[28 + q * 3 + c];
    *out[c] = v < 0 ? 0 : v > 255 ? 255 : v;
  }
}

// The result is empty unless size is a power of two in 1..256.
std::vector<uint8_t> flatTexture565(int size, uint16_t texel) {
  Texture3df t;
  t.formatWord = "rgb565";
  t.smallSize = t.largeSize = size;
  t.texels.assign(static_cast<size_t>(size) * size, texel);
  return write3df(t);
}

Texture3df rgb565Texture(int size, const TexelShader& shade) {
  auto clamp255 = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  std::vector<uint16_t> level0(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int r = 0, g = 0, b = 0;
      shade(x, y, &r, &g, &b);
      // Clamping comes first because rgb565 masks bits and would wrap 256 to 0 instead of
      // saturating.
      level0[static_cast<size_t>(y) * size + x] = rgb565(clamp255(r), clamp255(g), clamp255(b));
    }
  int levels = 0;
  // Counts the levels down to 1x1, so size 64 gives 7 levels and 4096+1024+...+1 = 5461 texels.
  for (int s = size; s >= 1; s /= 2) ++levels;
  Texture3df t;
  t.formatWord = "rgb565";
  t.smallSize = 1;
  t.largeSize = size;
  t.texels = mipChain565(level0, size, size, levels);
  return t;
}

}  // namespace kv_formats
