// Effect bitmaps of our own: sheets of animation cells (sparks, smoke, explosions, glows, flares, blast
// rings) as rgb565 textures on black, each with its .bmd description.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "tools/formats/texture_3df.h"
#include "tools/gen/gen.h"

namespace {
// A texel of a frame: (dx, dy) from the cell centre in -1..1, u the frame's place in the animation 0..1.
using FrameShader = std::function<void(double dx, double dy, double u, double* r, double* g, double* b)>;

// Describes one square image of size by size texels, cut into cells of cell by cell. Frames fill
// the cells left to right, then top to bottom. The scale value is only copied into the .bmd text.
struct Sheet {
  const char* path;   // the .bmd; the image sits beside it
  const char* image;  // image file name
  int size, cell, frames;
  double scale;
  FrameShader shade;
};

// Mixes three integer coordinates into 32 bits, with unsigned multiplication wrapping. The shaders
// use only its low 8 bits as a grain value from 0 to 255.
uint32_t hash3(uint32_t x, uint32_t y, uint32_t z) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ z * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ (h >> 15);
}

double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// A soft disc of a colour: full inside `inner`, fading to nothing at `outer`.
double disc(double d, double inner, double outer) {
  if (d <= inner) return 1.0;
  if (d >= outer) return 0.0;
  // Squaring t makes the edge fade softly. For example, with inner 0.2, outer 0.6 and d 0.4, t is
  // 0.5 and the result is 0.25.
  const double t = (outer - d) / (outer - inner);
  return t * t;
}

FrameShader glowShader(double r0, double g0, double b0, double pulse) {
  return [=](double dx, double dy, double u, double* r, double* g, double* b) {
    const double d = std::sqrt(dx * dx + dy * dy);
    // The brightness factor is 1 at u 0 and at u 1, and falls to 1 - pulse at u 0.5. So a pulse of
    // 0.3 dims the middle frame to 0.7.
    const double k = disc(d, 0.0, 0.95) * (1.0 - pulse * 0.5 * (1.0 - std::cos(u * 6.2831853)));
    *r = r0 * k;
    *g = g0 * k;
    *b = b0 * k;
  };
}

// An expanding ball of fire that cools from white through orange to dark red and thins out.
void fireball(double dx, double dy, double u, double* r, double* g, double* b) {
  const double d = std::sqrt(dx * dx + dy * dy);
  // The radius grows from 0.35 at the first frame to 0.95 at the last. The square root makes it
  // swell early: at u 0.25 it is already 0.65.
  const double radius = 0.35 + 0.6 * std::sqrt(u);
  // (dx + 1) * 40 runs from 0 to 80, so the grain sits on an 80-step lattice across the cell.
  // Texels in the same step share a value, which can reach 0.35.
  const double grain = ((hash3(static_cast<uint32_t>((dx + 1) * 40), static_cast<uint32_t>((dy + 1) * 40), 7) & 255) / 255.0) * 0.35;
  const double k = disc(d, radius * 0.4, radius) * (1.0 - u * 0.85) * (1.0 - grain * u);
  // At u 0 the centre gives 1.4, clamped to 1, so it is white. At u 1 the rim gives -0.3, clamped
  // to 0, so green is 60 * k and blue is 0, which is dark red.
  const double heat = clamp01(1.0 - u * 1.3 + (1.0 - d / radius) * 0.4);
  *r = 255 * k;
  *g = (60 + 195 * heat * heat) * k;
  *b = 200 * heat * heat * heat * k;
}

void smoke(double dx, double dy, double u, double* r, double* g, double* b) {
  const double d = std::sqrt(dx * dx + dy * dy);
  const double radius = 0.4 + 0.55 * u;
  // The lattice here is 24 steps across, so the grain is coarser than the fireball's. The density
  // factor falls from 0.8 to 0.1 over the animation.
  const double n = (hash3(static_cast<uint32_t>((dx + 1) * 12), static_cast<uint32_t>((dy + 1) * 12), 3) & 255) / 255.0;
  const double k = disc(d, radius * 0.3, radius) * (0.8 - 0.7 * u) * (0.75 + 0.25 * n);
  *r = *g = 150 * k;
  *b = 160 * k;
}

FrameShader sparkShader(double r0, double g0, double b0) {
  return [=](double dx, double dy, double u, double* r, double* g, double* b) {
    const double d = std::sqrt(dx * dx + dy * dy);
    // Four rays that turn a little each frame, a hot core, everything fading with u.
    const double a = std::atan2(dy, dx) + u * 1.2;
    // |cos 2a| raised to the 24th power stays near 1 only close to four angles, a quarter turn
    // apart, which gives thin rays. Adding u * 1.2 turns them by up to 1.2 radians by the last
    // frame.
    const double ray = std::pow(std::fabs(std::cos(2.0 * a)), 24.0) * disc(d, 0.0, 0.95);
    // Core and ray are added before fading, so k can exceed 1 and channels can pass 255.
    const double k = (disc(d, 0.0, 0.3) + ray) * (1.0 - 0.8 * u);
    *r = r0 * k;
    *g = g0 * k;
    *b = b0 * k;
  };
}

FrameShader ringShader(double r0, double g0, double b0) {
  return [=](double dx, double dy, double u, double* r, double* g, double* b) {
    const double d = std::sqrt(dx * dx + dy * dy);
    const double radius = 0.15 + 0.8 * u;
    // This is a Gaussian band whose centre moves from 0.15 to 0.95. The factor 120 sets how thin
    // the band is.
    const double k = std::exp(-(d - radius) * (d - radius) * 120.0) * (1.0 - 0.7 * u);
    *r = r0 * k;
    *g = g0 * k;
    *b = b0 * k;
  };
}

void danger(double dx, double dy, double u, double* r, double* g, double* b) {
  const double d = std::sqrt(dx * dx + dy * dy);
  const double ring = std::exp(-(d - 0.7) * (d - 0.7) * 80.0);
  // The bool becomes 1.0 or 0.0. Since dy grows with the row, a long bar sits above a short one at
  // the centre.
  const double mark = (std::fabs(dx) < 0.08 && dy > -0.45 && dy < 0.2) || (std::fabs(dx) < 0.08 && dy > 0.3 && dy < 0.42);
  // Brightness runs from 1 at u 0, down to 0.2 at u 0.5, and back to 1.
  const double k = (ring + mark) * (0.6 + 0.4 * std::cos(u * 6.2831853));
  *r = 255 * k;
  *g = 60 * k;
  *b = 20 * k;
}

// Every frame must fit in the sheet: frames may be at most (size / cell) squared. For example,
// spark has 128 / 32 = 4 cells per row, so 16 cells hold its 8 frames.
std::vector<Sheet> sheets() {
  return {
      {"effect\\spark.bmd", "spark.3df", 128, 32, 8, 1.0, sparkShader(255, 240, 170)},
      {"effect\\smoke1.bmd", "smoke1.3df", 128, 32, 16, 1.0, smoke},
      {"effect\\magnet.bmd", "magnet.3df", 64, 32, 4, 1.0, sparkShader(120, 255, 120)},
      {"effect\\bigjebut.bmd", "bigjebut.3df", 256, 64, 16, 1.0, fireball},
      {"effect\\glow.bmd", "glow.3df", 64, 32, 4, 1.0, glowShader(255, 170, 60, 0.3)},
      {"effect\\danger.bmd", "danger.3df", 128, 32, 8, 1.0, danger},
      {"effect\\flara1a.bmd", "flara1a.3df", 64, 32, 4, 1.0, glowShader(255, 200, 120, 0.2)},
      {"effect\\flara2a.bmd", "flara2a.3df", 64, 32, 4, 1.0, glowShader(120, 200, 255, 0.2)},
      {"effect\\flara3a.bmd", "flara3a.3df", 64, 32, 4, 1.0, glowShader(255, 120, 120, 0.2)},
      {"effect\\flara4a.bmd", "flara4a.3df", 64, 32, 4, 1.0, glowShader(140, 255, 140, 0.2)},
      {"effect\\flara5a.bmd", "flara5a.3df", 64, 32, 4, 1.0, glowShader(230, 140, 255, 0.2)},
      {"effect\\flara6a.bmd", "flara6a.3df", 64, 32, 4, 1.0, glowShader(255, 255, 220, 0.2)},
      {"effect\\SMOKE1\\smokea.bmd", "smokea.3df", 128, 32, 8, 1.0, smoke},
      {"effect\\blast1.bmd", "blast1.3df", 128, 32, 8, 1.0, ringShader(255, 200, 80)},
      {"effect\\blast2.bmd", "blast2.3df", 128, 32, 8, 1.0, ringShader(120, 180, 255)},
      {"effect\\blast3.bmd", "blast3.3df", 128, 32, 8, 1.0, ringShader(255, 90, 60)},
      {"effect\\blast4.bmd", "blast4.3df", 128, 32, 8, 1.0, ringShader(120, 255, 120)},
      {"effect\\blast5.bmd", "blast5.3df", 128, 32, 8, 1.0, ringShader(230, 120, 255)},
      {"effect\\blast6.bmd", "blast6.3df", 128, 32, 8, 1.0, ringShader(255, 255, 255)},
      {"effect\\robot.bmd", "robot.3df", 64, 32, 4, 1.0, glowShader(90, 160, 255, 0.4)},
  };
}

void writeEffectBitmaps(GenContext& ctx) {
  for (const Sheet& s : sheets()) {
    const int perRow = s.size / s.cell;
    std::vector<uint16_t> level0(static_cast<size_t>(s.size) * s.size, 0);
    for (int f = 0; f < s.frames; ++f) {
      // u runs from 0 on the first frame to 1 on the last. For example, frame 3 of 8 gets 3 / 7. A
      // sheet with one frame gets 0, which avoids dividing by zero.
      const double u = s.frames > 1 ? static_cast<double>(f) / (s.frames - 1) : 0.0;
      // With perRow 4 and a cell of 32, frame 5 starts at ox 32, oy 32.
      const int ox = (f % perRow) * s.cell, oy = (f / perRow) * s.cell;
      for (int y = 0; y < s.cell; ++y)
        for (int x = 0; x < s.cell; ++x) {
          // These are texel centres. With a cell of 32, x 0 gives -0.96875 and x 31 gives 0.96875,
          // so ±1 is never reached.
          const double dx = (x + 0.5) / s.cell * 2.0 - 1.0, dy = (y + 0.5) / s.cell * 2.0 - 1.0;
          double r = 0, g = 0, b = 0;
          s.shade(dx, dy, u, &r, &g, &b);
          // Truncates each value to an int and clamps it to 0..255 before packing, since shaders
          // can go above 255.
          auto c = [](double v) { return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v)); };
          level0[static_cast<size_t>(oy + y) * s.size + ox + x] = kv_formats::rgb565(c(r), c(g), c(b));
        }
    }
    kv_formats::Texture3df t;
    t.formatWord = "rgb565";
    t.largeSize = s.size;
    // Down to one cell's width: smaller levels would mix neighbouring frames.
    t.smallSize = s.size / perRow;
    int levels = 0;
    // Counts the sizes from size down to the cell width. For example, 128, 64 and 32 give 3
    // levels.
    for (int v = s.size; v >= t.smallSize; v /= 2) ++levels;
    t.texels = kv_formats::mipChain565(level0, s.size, s.size, levels);
    std::string dir = s.path;
    // Keeps the directory along with its trailing backslash. A path with no backslash gives npos +
    // 1, which wraps to 0, so the directory is empty.
    dir = dir.substr(0, dir.find_last_of('\\') + 1);
    const std::vector<uint8_t> bytes = kv_formats::write3df(t);
    // An empty result counts as a failure. The loop moves on, so the other sheets are still
    // written.
    if (bytes.empty()) {
      ctx.fail(std::string("inconsistent bitmap image ") + s.image);
      continue;
    }
    ctx.writeData(dir + s.image, bytes);
    char head[256];
    // snprintf cuts the line short if it would pass 256 bytes.
    std::snprintf(head, sizeof head, "width=%d  height=%d  frameNo=%d  xSize=%d  ySize=%d  scale=%.2f  file=%s\n",
                  s.size, s.size, s.frames, s.cell, s.cell, s.scale, s.image);
    ctx.writeData(s.path, std::string(head));
  }
}
}  // namespace

GEN_STEP(effect_bitmaps, 46, writeEffectBitmaps);
