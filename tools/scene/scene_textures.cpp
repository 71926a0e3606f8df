// Procedural test textures: a few recognisable patterns converted into the 3DF texel formats.
#include "tools/scene/scene_textures.h"

#include <cmath>
#include <cstring>

namespace {
// Accepts powers of two from 1 to 2048. v & (v - 1) clears the lowest set bit, so 96 gives 64 and
// is rejected, and v > 0 rejects 0 and negative sides.
bool pow2(int v) { return v > 0 && v <= 2048 && (v & (v - 1)) == 0; }

// A small fixed hash so the noise pattern is the same everywhere.
uint32_t hash(uint32_t x, uint32_t y) {
  // Pure integer mixing with no state, so a texel gets the same value in every run and build.
  uint32_t h = x * 374761393u + y * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// The NCC table the scene's yiq textures use: 16 brightness steps and four warm/cool tints each way.
void sceneNcc(NccTable* n) {
  // Zeroing first leaves every unset byte of the table 0. The brightness steps run from 0 to 255,
  // since 15 * 17 = 255.
  std::memset(n, 0, sizeof *n);
  for (int i = 0; i < 16; ++i) n->yRGB[i] = static_cast<uint8_t>(i * 17);
  const int16_t iv[4][3] = {{0, 0, 0}, {40, 0, -40}, {-40, 0, 40}, {80, -20, -80}};
  const int16_t qv[4][3] = {{0, 0, 0}, {0, 40, 0}, {0x1d8, 0x1d8, 0x1d8} /* -40 in 9 bits */, {30, -30, 30}};
  std::memcpy(n->iRGB, iv, sizeof iv);
  std::memcpy(n->qRGB, qv, sizeof qv);
}

int nccValue(int16_t v) {
  // Sign-extends a 9-bit two's-complement value: 0x1d8 keeps bit 0x100, so it becomes 472 - 512 =
  // -40, while 40 stays 40.
  int x = v & 0x1ff;
  return (x & 0x100) ? x - 0x200 : x;
}
}  // namespace

void scenePatternColour(const std::string& p, int x, int y, int w, int h, uint8_t rgb[3]) {
  int r = 0, g = 0, b = 0;
  if (p == "checker") {
    // Eight squares across and down whatever the size. With w = h = 64, x = 10 and y = 3 give 1 +
    // 0 = 1, which is odd, so the texel takes the bright colour 230,200,60.
    const bool on = ((x * 8 / w) + (y * 8 / h)) & 1;
    r = on ? 230 : 40;
    g = on ? 200 : 60;
    b = on ? 60 : 160;
  } else if (p == "bricks") {
    const int row = y * 8 / h;
    // Eight rows of bricks, with every odd row shifted by w/8. The red and green of a brick change
    // from row to row.
    const int bx = (x + (row & 1) * (w / 8)) % w;
    const bool mortar = (y * 8 % h) < h / 8 || (bx * 4 % w) < w / 16;
    r = mortar ? 180 : 150 + (row * 13) % 40;
    g = mortar ? 180 : 60 + (row * 7) % 30;
    b = mortar ? 170 : 40;
  } else if (p == "rings") {
    const double dx = x - w / 2.0, dy = y - h / 2.0;
    // Rings are w/8 wide around the centre. Red alternates on every ring and blue on every pair of
    // rings.
    const int ring = static_cast<int>(std::sqrt(dx * dx + dy * dy) * 8 / w);
    r = (ring & 1) ? 250 : 20;
    g = (ring * 60) & 255;
    b = (ring & 2) ? 220 : 30;
  } else if (p == "noise") {
    const uint32_t v = hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    r = v & 255;
    g = (v >> 8) & 255;
    b = (v >> 16) & 255;
  } else if (p == "stripes") {
    // Four vertical bands: red, green, blue, white. Because x < w, s stays in 0..3.
    const int s = x * 4 / w;
    const int c[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    r = c[s][0];
    g = c[s][1];
    b = c[s][2];
  } else if (p == "ramp") {
    // A side of 1 divides by 1 instead of 0. Otherwise the last column reaches exactly 255.
    r = x * 255 / (w > 1 ? w - 1 : 1);
    g = y * 255 / (h > 1 ? h - 1 : 1);
    b = 128;
  } else {  // flat
    r = g = b = 255;
  }
  rgb[0] = static_cast<uint8_t>(r);
  rgb[1] = static_cast<uint8_t>(g);
  rgb[2] = static_cast<uint8_t>(b);
}

bool makeSceneTexture(const std::string& pattern, const std::string& format, int w, int h, SceneTexture* out) {
  static const char* kPatterns[] = {"checker", "bricks", "rings", "noise", "stripes", "ramp", "flat"};
  bool known = false;
  for (const char* k : kPatterns) known = known || pattern == k;
  // Unknown patterns are refused here, because scenePatternColour alone would quietly draw them
  // white.
  if (!known || !pow2(w) || !pow2(h)) return false;
  TextureSlot& s = out->slot;
  // Resetting the record drops any palette or NCC table left from an earlier use of the same
  // SceneTexture.
  s = TextureSlot{};
  s.width = static_cast<uint32_t>(w);
  s.height = static_cast<uint32_t>(h);
  s.aspect = 3;
  const size_t n = static_cast<size_t>(w) * h;
  uint8_t c[3];
  if (format == "rgb565") {
    s.format = TEXFMT_RGB_565;
    out->data.resize(n * 2);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        scenePatternColour(pattern, x, y, w, h, c);
        // Keeps the top 5, 6 and 5 bits of each channel. 230,200,60 gives 28 << 11 | 50 << 5 | 7.
        // The memcpy stores the texel in host byte order.
        const uint16_t p = static_cast<uint16_t>(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
        std::memcpy(&out->data[(static_cast<size_t>(y) * w + x) * 2], &p, 2);
      }
  } else if (format == "rgb332" || format == "i8" || format == "p8") {
    s.format = format == "rgb332" ? TEXFMT_RGB_332 : format == "i8" ? TEXFMT_INTENSITY_8 : TEXFMT_P_8;
    out->data.resize(n);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        scenePatternColour(pattern, x, y, w, h, c);
        uint8_t t;
        // RGB332 keeps 3 red, 3 green and 2 blue bits. I8 and P8 share one luminance made with
        // 30/59/11 weights: 230,200,60 gives 19360 / 100 = 193.
        if (s.format == TEXFMT_RGB_332) t = static_cast<uint8_t>((c[0] & 0xe0) | ((c[1] >> 3) & 0x1c) | (c[2] >> 6));
        else t = static_cast<uint8_t>((c[0] * 30 + c[1] * 59 + c[2] * 11) / 100);
        out->data[static_cast<size_t>(y) * w + x] = t;
      }
    if (s.format == TEXFMT_P_8)
      for (int i = 0; i < 256; ++i) s.table.palette[i] = static_cast<uint32_t>(i * 0x010101);
  } else if (format == "yiq") {
    s.format = TEXFMT_YIQ_422;
    sceneNcc(&s.table.ncc);
    int pal[256][3];
    for (int i = 0; i < 256; ++i)
      for (int k = 0; k < 3; ++k) {
        int v = s.table.ncc.yRGB[i >> 4] + nccValue(s.table.ncc.iRGB[(i >> 2) & 3][k]) +
                nccValue(s.table.ncc.qRGB[i & 3][k]);
        pal[i][k] = v < 0 ? 0 : v > 255 ? 255 : v;
      }
    out->data.resize(n);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        scenePatternColour(pattern, x, y, w, h, c);
        // A brute-force search per texel for the nearest decoded colour by squared RGB distance.
        // The strict < keeps the lowest index on ties.
        int best = 0, bestD = 1 << 30;
        for (int i = 0; i < 256; ++i) {
          const int dr = pal[i][0] - c[0], dg = pal[i][1] - c[1], db = pal[i][2] - c[2];
          const int d = dr * dr + dg * dg + db * db;
          if (d < bestD) {
            bestD = d;
            best = i;
          }
        }
        out->data[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(best);
      }
  } else {
    return false;
  }
  // The record points into out->data, so it stays tied to that vector's storage.
  s.data = out->data.data();
  s.memRequired = static_cast<uint32_t>(out->data.size());
  return true;
}
