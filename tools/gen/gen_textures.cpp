// Textures of our own: ground tiles under bkg\ and effect textures under effect\, in several 3DF formats.
#include "tools/formats/texture_3df.h"
#include "tools/gen/gen.h"

#include <algorithm>
#include <cmath>
#include <functional>

using kv_formats::Texture3df;

namespace {
// A fixed integer hash: the same texels on every machine and every run.
uint32_t hash2(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

// Smooth value noise in 0..1 that wraps around a tile of `size` texels.
double tileNoise(int x, int y, int size, int cell, uint32_t seed) {
  int cells = size / cell;
  int cx = x / cell, cy = y / cell;
  double fx = (x % cell) / static_cast<double>(cell), fy = (y % cell) / static_cast<double>(cell);
  auto v = [&](int i, int j) {
    return (hash2((i % cells + cells) % cells, (j % cells + cells) % cells, seed) & 1023) / 1023.0;
  };
  double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  double top = v(cx, cy) + (v(cx + 1, cy) - v(cx, cy)) * sx;
  double bottom = v(cx, cy + 1) + (v(cx + 1, cy + 1) - v(cx, cy + 1)) * sx;
  return top + (bottom - top) * sy;
}

int clamp255(double v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v); }

using Shader = kv_formats::TexelShader;
using kv_formats::rgb565Texture;

// A square yiq (NCC) texture: one table for all levels, smaller levels sampled from the largest.
Texture3df yiqTexture(int size, const Shader& shade) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int r, g, b;
      shade(x, y, &r, &g, &b);
      for (int v : {r, g, b}) rgb.push_back(static_cast<uint8_t>(clamp255(v)));
    }
  kv_formats::NccEncoding e = kv_formats::encodeNcc(rgb);
  int levels = 0;
  for (int s = size; s >= 1; s /= 2) ++levels;
  Texture3df t;
  t.formatWord = "yiq";
  t.smallSize = 1;
  t.largeSize = size;
  t.ncc = e.table;
  t.texels = kv_formats::mipChainIndexed(e.indices, size, size, levels);
  return t;
}

// A one-byte texture (i8 or a8 intensities, or p8 indices) of w x h texels with levels down to minSize.
Texture3df byteTexture(const char* word, int w, int h, int minSize, const std::function<int(int, int)>& value) {
  std::vector<uint16_t> level0(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) level0[static_cast<size_t>(y) * w + x] = static_cast<uint16_t>(value(x, y) & 255);
  Texture3df t;
  t.formatWord = word;
  t.largeSize = w > h ? w : h;
  t.smallSize = minSize;
  t.aspectWidth = w >= h ? w / h : 1;
  t.aspectHeight = h > w ? h / w : 1;
  int levels = 0;
  for (int s = t.largeSize; s >= minSize; s /= 2) ++levels;
  t.texels = kv_formats::mipChainIndexed(level0, w, h, levels);
  return t;
}

// A palette that runs through the given colours in 256 steps.
std::vector<uint32_t> rampPalette(std::initializer_list<uint32_t> stops) {
  std::vector<uint32_t> c(stops);
  std::vector<uint32_t> pal(256);
  for (int i = 0; i < 256; ++i) {
    double t = i / 255.0 * (c.size() - 1);
    size_t k = static_cast<size_t>(t);
    if (k >= c.size() - 1) k = c.size() - 2;
    double f = t - k;
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
      double a = (c[k] >> shift) & 255, b = (c[k + 1] >> shift) & 255;
      out |= static_cast<uint32_t>(clamp255(a + (b - a) * f + 0.5)) << shift;
    }
    pal[static_cast<size_t>(i)] = out;
  }
  return pal;
}

// A wide rgb565 texture of w x h texels (w a multiple of h) with levels down to minSize; the value
// 0..255 picks a colour along the ramp from black through the stops.
Texture3df rampTexture565(int w, int h, int minSize, std::initializer_list<uint32_t> stops,
                          const std::function<int(int, int)>& value) {
  const std::vector<uint32_t> pal = rampPalette(stops);
  std::vector<uint16_t> level0(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = pal[static_cast<size_t>(value(x, y) & 255)];
      level0[static_cast<size_t>(y) * w + x] = kv_formats::rgb565((c >> 16) & 255, (c >> 8) & 255, c & 255);
    }
  Texture3df t;
  t.formatWord = "rgb565";
  t.largeSize = w;
  t.smallSize = minSize;
  t.aspectWidth = w / h;
  t.aspectHeight = 1;
  int levels = 0;
  for (int s = w; s >= minSize; s /= 2) ++levels;
  t.texels = kv_formats::mipChain565(level0, w, h, levels);
  return t;
}

void put(GenContext& ctx, const std::string& path, const Texture3df& t) {
  std::vector<uint8_t> bytes = kv_formats::write3df(t);
  if (bytes.empty()) ctx.fail("inconsistent texture " + path);
  else ctx.writeData(path, bytes);
}

// Ground tile: a base colour with two octaves of wrapping noise, so tiles join without seams.
Shader groundShader(int r0, int g0, int b0, int contrast, uint32_t seed) {
  return [=](int x, int y, int* r, int* g, int* b) {
    double n = tileNoise(x, y, 64, 16, seed) * 0.65 + tileNoise(x, y, 64, 4, seed + 1) * 0.35 - 0.5;
    double grain = ((hash2(x, y, seed + 2) & 255) / 255.0 - 0.5) * 0.25;
    double k = (n + grain) * contrast;
    *r = clamp255(r0 + k);
    *g = clamp255(g0 + k);
    *b = clamp255(b0 + k * 0.8);
  };
}

void writeGroundTiles(GenContext& ctx) {
  put(ctx, "bkg\\grass1.3df", rgb565Texture(64, groundShader(70, 110, 50, 70, 11)));
  put(ctx, "bkg\\grass2.3df", rgb565Texture(64, groundShader(90, 120, 55, 60, 12)));
  put(ctx, "bkg\\dirt1.3df", rgb565Texture(64, groundShader(115, 90, 60, 70, 13)));
  put(ctx, "bkg\\sand1.3df", rgb565Texture(64, groundShader(190, 170, 120, 50, 14)));
  put(ctx, "bkg\\rock1.3df", rgb565Texture(64, groundShader(110, 110, 115, 110, 15)));
  put(ctx, "bkg\\rock2.3df", yiqTexture(64, groundShader(120, 105, 95, 110, 18)));
  put(ctx, "bkg\\ice.3df", rgb565Texture(64, groundShader(190, 215, 235, 45, 16)));
  put(ctx, "bkg\\acid.3df", rgb565Texture(64, groundShader(120, 200, 40, 80, 17)));
  // Lake bed: dark silt, low in red. The software build ORs the liquid's colour ramp onto it, which can
  // only add bits: a warm bed keeps its red and shows pink through blue water.
  put(ctx, "bkg\\bed.3df", rgb565Texture(64, groundShader(22, 44, 52, 30, 19)));
  // A height map for the bump-mapped ground of two-unit boards, with the size and levels of the tiles:
  // lumps and cracks for both rock tiles (bkg\bumps\bumps.ini maps the second onto it). The other
  // tiles keep the board's plain bump.
  put(ctx, "bkg\\bumps\\rock1.3df", byteTexture("i8", 64, 64, 1, [](int x, int y) {
        const double n = tileNoise(x, y, 64, 16, 31) * 0.6 + tileNoise(x, y, 64, 4, 32) * 0.4;
        return clamp255(40.0 + n * 200.0);
      }));
  // Two water frames: the ripples move half a noise cell between them.
  for (int frame = 0; frame < 2; ++frame)
    put(ctx, frame ? "bkg\\water2.3df" : "bkg\\water1.3df",
        rgb565Texture(64, [frame](int x, int y, int* r, int* g, int* b) {
          double n = tileNoise((x + frame * 8) & 63, y, 64, 16, 21) * 0.7 +
                     tileNoise(x, (y + frame * 4) & 63, 64, 8, 22) * 0.3;
          *r = clamp255(25 + n * 40);
          *g = clamp255(60 + n * 60);
          *b = clamp255(120 + n * 90);
        }));
}

// Distance from the centre of a w x h texture, 0 at the centre and 1 at the middle of an edge.
double radial(int x, int y, int w, int h) {
  double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
  return std::sqrt(dx * dx + dy * dy);
}

void writeEffectTextures(GenContext& ctx) {
  // Stop mark: a red octagon-like disc with a light bar, paletted.
  Texture3df stop = byteTexture("p8", 32, 32, 4, [](int x, int y) {
    double d = radial(x, y, 32, 32);
    if (d > 0.95) return 0;
    if (y >= 14 && y < 18 && x >= 7 && x < 25) return 250;
    return 120 + static_cast<int>((1.0 - d) * 80);
  });
  stop.palette = rampPalette({0x000000, 0x400000, 0xc01010, 0xff6060, 0xffffff});
  put(ctx, "effect\\stop.3df", stop);

  // Eraser: a striped paletted square.
  Texture3df eraser = byteTexture("p8", 32, 32, 4, [](int x, int y) { return ((x + y) / 4) % 2 ? 200 : 60; });
  eraser.palette = rampPalette({0x000000, 0x303040, 0x8080a0, 0xf0f0ff});
  put(ctx, "effect\\eraser.3df", eraser);

  // Glows and shields in rgb565.
  auto glow = [](int rr, int gg, int bb, double falloff) {
    return [=](int x, int y, int* r, int* g, int* b) {
      double d = radial(x, y, 32, 32);
      double k = d >= 1.0 ? 0.0 : std::pow(1.0 - d, falloff);
      *r = clamp255(rr * k);
      *g = clamp255(gg * k);
      *b = clamp255(bb * k);
    };
  };
  put(ctx, "effect\\pulsar.3df", rgb565Texture(32, glow(120, 200, 255, 1.5)));
  // The force-field band (u along it, v from its top to its foot): bright edges, a shimmer between.
  put(ctx, "effect\\force.3df", rgb565Texture(32, [](int x, int y, int* r, int* g, int* b) {
        const double e = std::fabs((y + 0.5) / 16.0 - 1.0);
        const double k = (0.3 + 0.7 * e * e * e) * (0.75 + 0.25 * std::sin(x * 0.39269908 + y * 0.2));
        *r = clamp255(255 * k);
        *g = clamp255(220 * k);
        *b = clamp255(120 * k);
      }));
  put(ctx, "effect\\shield.3df", rgb565Texture(32, [](int x, int y, int* r, int* g, int* b) {
        double d = radial(x, y, 32, 32);
        double ring = std::exp(-(d - 0.8) * (d - 0.8) * 60.0);
        double hex = ((x / 4 + y / 6) % 2) ? 0.25 : 0.1;
        *r = clamp255(40 * (ring + hex));
        *g = clamp255(140 * (ring + hex));
        *b = clamp255(255 * (ring + hex));
      }));
  // Ground patches: ice, oil and glue puddles with soft edges.
  auto puddle = [](int rr, int gg, int bb, uint32_t seed) {
    return [=](int x, int y, int* r, int* g, int* b) {
      double d = radial(x, y, 32, 32) + (tileNoise(x, y, 32, 8, seed) - 0.5) * 0.4;
      double k = d > 0.9 ? 0.0 : d > 0.7 ? (0.9 - d) / 0.2 : 1.0;
      double shine = tileNoise(x, y, 32, 4, seed + 1) * 0.3 + 0.7;
      *r = clamp255(rr * k * shine);
      *g = clamp255(gg * k * shine);
      *b = clamp255(bb * k * shine);
    };
  };
  put(ctx, "effect\\ice.3df", rgb565Texture(32, puddle(200, 230, 255, 31)));
  // The oil slick is screened over the ground by the hardware builds, where black adds nothing: a film
  // of purple, teal and gold sheen bands round the middle, dark only at its soft edge, so it shows both
  // screened there and laid opaque in the software build.
  put(ctx, "effect\\oil.3df", rgb565Texture(32, [](int x, int y, int* r, int* g, int* b) {
        const double d = radial(x, y, 32, 32) + (tileNoise(x, y, 32, 8, 32) - 0.5) * 0.4;
        const double k = d > 0.9 ? 0.0 : d > 0.7 ? (0.9 - d) / 0.2 : 1.0;
        const double band = d * 9.0 + tileNoise(x, y, 32, 4, 33) * 2.0;
        const double w = 0.5 + 0.5 * std::sin(band), v = 0.5 + 0.5 * std::sin(band + 2.0943951);
        const double shine = 0.55 + 0.25 * tileNoise(x, y, 32, 4, 34);
        *r = clamp255((120 * w + 40 * v + 50) * k * shine);
        *g = clamp255((40 * w + 130 * v + 40) * k * shine);
        *b = clamp255((150 * w + 120 * (1.0 - v) + 20) * k * shine);
      }));
  put(ctx, "effect\\glue.3df", rgb565Texture(32, puddle(220, 200, 80, 33)));

  // Beams: wide textures (4 x 1, u along the beam) bright along their middle row, coloured through a
  // palette that runs from black (adds nothing) to a white core.
  auto across = [](int y, int h) { return 1.0 - std::fabs(y + 0.5 - h / 2.0) / (h / 2.0); };
  const std::initializer_list<uint32_t> blue = {0x000000, 0x1020c0, 0x4080ff, 0xa0d0ff, 0xffffff};
  put(ctx, "effect\\laser.3df", rampTexture565(32, 8, 1, blue, [&](int x, int y) {
        const double k = across(y, 8);
        return clamp255(255 * k * k * (0.85 + 0.15 * std::cos(x * 0.19634954)));
      }));
  // The laser bolt: a streak bright in the middle of its length and of its width.
  put(ctx, "effect\\laser1.3df", rampTexture565(32, 8, 1, blue, [&](int x, int y) {
        const double a = across(y, 8), l = across(x, 32);
        return clamp255(255 * a * std::sqrt(std::max(0.0, l)) * std::min(1.0, a * 1.6));
      }));
  // The eraser's and the trailed rocket's blue ribbon.
  put(ctx, "effect\\bluetr.3df", rampTexture565(32, 8, 1, {0x000000, 0x002080, 0x2070ff, 0xc0e0ff}, [&](int x, int y) {
        return clamp255(230 * across(y, 8) * (0.7 + 0.3 * tileNoise(x, y, 32, 8, 41)));
      }));
  // Click marks of the interface: a ring with a bright rim.
  auto clickMark = [](int rr, int gg, int bb) {
    return [=](int x, int y, int* r, int* g, int* b) {
      const double d = radial(x, y, 32, 32);
      const double k = std::exp(-(d - 0.75) * (d - 0.75) * 90.0) + (d < 0.2 ? 0.6 * (1.0 - d / 0.2) : 0.0);
      *r = clamp255(rr * k);
      *g = clamp255(gg * k);
      *b = clamp255(bb * k);
    };
  };
  put(ctx, "effect\\click_g.3df", rgb565Texture(32, clickMark(80, 255, 80)));
  // The one ring of the Glide-style build, white: the kind's colour comes from the constant.
  put(ctx, "effect\\click.3df", rgb565Texture(32, clickMark(255, 255, 255)));
  put(ctx, "effect\\click_r.3df", rgb565Texture(32, clickMark(255, 70, 50)));
  // Disturber waves: a flickering band of the ring's colour (plain rings green, rings over a base red,
  // the base's blast wave orange).
  auto wave = [](int rr, int gg, int bb, uint32_t seed) {
    return [=](int x, int y, int* r, int* g, int* b) {
      const double k = (0.55 + 0.45 * tileNoise(x, y, 32, 8, seed)) * (0.6 + 0.4 * std::sin(y * 0.19634954 * 2.0));
      *r = clamp255(rr * k);
      *g = clamp255(gg * k);
      *b = clamp255(bb * k);
    };
  };
  put(ctx, "txt\\disturb1.3df", rgb565Texture(32, wave(110, 255, 160, 51)));
  put(ctx, "txt\\disturb2.3df", rgb565Texture(32, wave(255, 90, 80, 52)));
  put(ctx, "txt\\disturb3.3df", rgb565Texture(32, wave(255, 150, 40, 53)));
  Texture3df buzzer = byteTexture("i8", 32, 8, 1, [](int x, int y) {
    double d = std::fabs(y + 0.5 - 4.0) / 4.0;
    return clamp255((1.0 - d) * (150 + 100 * ((x / 2) % 2)));
  });
  put(ctx, "effect\\buzzer.3df", buzzer);

  // Weather, as intensities (black adds nothing): four 16 x 16 pictures of a splash ring that widens
  // and fades, side by side; four 8 x 8 flake shapes side by side.
  put(ctx, "effect\\rain.3df", byteTexture("i8", 64, 16, 1, [](int x, int y) {
        const int picture = x / 16;
        const double d = radial(x % 16, y, 16, 16);
        const double ring = 0.35 + 0.2 * picture;
        const double e = std::fabs(d - ring) / 0.12;
        return e >= 1.0 ? 0 : clamp255((1.0 - e) * (230 - 50 * picture));
      }));
  put(ctx, "effect\\snow.3df", byteTexture("i8", 32, 8, 1, [](int x, int y) {
        const int picture = x / 8;
        const int lx = x % 8;
        const double d = radial(lx, y, 8, 8);
        const double cross = std::min(std::fabs(lx + 0.5 - 4.0), std::fabs(y + 0.5 - 4.0));
        const double diag = std::fabs(std::fabs(lx + 0.5 - 4.0) - std::fabs(y + 0.5 - 4.0));
        switch (picture) {
          case 0: return d >= 1.0 ? 0 : clamp255(255 * (1.0 - d));
          case 1: return d >= 1.0 || cross > 1.0 ? 0 : clamp255(255 * (1.0 - d * 0.6));
          case 2: return d >= 0.7 ? 0 : clamp255(255 * (1.0 - d / 0.7));
          default: return d >= 1.0 || diag > 1.0 ? 0 : clamp255(255 * (1.0 - d * 0.6));
        }
      }));
}

void writeTextures(GenContext& ctx) {
  writeGroundTiles(ctx);
  writeEffectTextures(ctx);
}
}  // namespace

GEN_STEP(textures, 30, writeTextures);
