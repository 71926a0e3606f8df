// The area weapons' effect models: the nitrogen grenade, the oil can, the freezing cloud, the disturber's
// ring, the nuke bomb's ball and the two explosions, each a still model with its material list and a
// texture of its own.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/formats/mesh_shapes.h"
#include "tools/formats/texture_3df.h"
#include "tools/gen/gen.h"
#include "tools/gen/still_model.h"

using namespace kv_formats;

namespace {
constexpr float PI = 3.14159265f;

// A value in 0..1 per lattice point and seed, the same on every machine.
double hashUnit(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// Smooth noise over a lattice of `cells` x `cells` that wraps at the texture's edge.
double wrappedNoise(double x, double y, int cells, uint32_t seed) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  auto at = [&](int i, int j) { return hashUnit(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
  const double a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const double b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

int clampByte(double v) { return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v)); }

// A surface of revolution round the z axis: the profile runs from one pole (radius 0) to the other as
// (radius, z) pairs (z down, negative is up); `bulge` may push each point out by its angle and row.
// u runs `uTurns` times round, v along the profile.
void lathe(MeshBuilder& b, const std::vector<std::pair<float, float>>& profile, int segments, float uTurns,
           const std::string& material, const std::function<float(float, int)>& bulge = {}) {
  const int rows = static_cast<int>(profile.size());
  std::vector<std::vector<int>> ring(rows);
  for (int i = 0; i < rows; ++i) {
    const float v = static_cast<float>(i) / static_cast<float>(rows - 1);
    for (int j = 0; j <= segments; ++j) {
      // A pole is one vertex that every face round it shares (the loader refuses a vertex no face uses).
      if (profile[i].first == 0.0f && j > 0) {
        ring[i].push_back(ring[i][0]);
        continue;
      }
      const float a = 2 * PI * static_cast<float>(j % segments) / static_cast<float>(segments);
      const float r = profile[i].first * (bulge ? bulge(a, i) : 1.0f);
      ring[i].push_back(b.vertex(r * std::cos(a), r * std::sin(a), profile[i].second,
                                 profile[i].first == 0.0f ? 0.5f * uTurns
                                                          : uTurns * static_cast<float>(j) / static_cast<float>(segments),
                                 v));
    }
  }
  for (int i = 0; i + 1 < rows; ++i) {
    const float midZ = 0.5f * (profile[i].second + profile[i + 1].second);
    for (int j = 0; j < segments; ++j) {
      const int a = ring[i][j], bb = ring[i][j + 1], c = ring[i + 1][j + 1], d = ring[i + 1][j];
      // At a pole the row is one point: a triangle, not a quad.
      if (profile[i].first == 0.0f) b.triangle(a, c, d, material, 0, 0, midZ);
      else if (profile[i + 1].first == 0.0f) b.triangle(a, bb, d, material, 0, 0, midZ);
      else b.quad(a, bb, c, d, material, 0, 0, midZ);
    }
  }
}

bool put(GenContext& ctx, const std::string& path, const Texture3df& texture) {
  const std::vector<uint8_t> bytes = write3df(texture);
  if (bytes.empty()) {
    ctx.fail("texture " + path);
    return false;
  }
  ctx.writeData(path, bytes);
  return true;
}

void model(GenContext& ctx, const std::string& base, const std::string& part, const MeshBuilder& b,
           const MaterialRows& materials) {
  ctx.writeData(base + ".txt", writeMaterialList(materials, part + " materials"));
  writeStillModel(ctx, base, part, b.section(), materials);
}

// The nitrogen grenade: a small dark steel canister with domed ends and a frost-blue band round its middle.
void nitrogenGrenade(GenContext& ctx) {
  put(ctx, "txt\\kvgranat.3df", rgb565Texture(32, [](int x, int y, int* r, int* g, int* b) {
        const double v = (y + 0.5) / 32.0;
        const double grain = 0.85 + 0.15 * wrappedNoise(x / 4.0, y / 4.0, 8, 61);
        const bool band = v > 0.45 && v < 0.55, rim = std::fabs(v - 0.2) < 0.03 || std::fabs(v - 0.8) < 0.03;
        const double k = band ? 0.75 : rim ? 0.5 : 0.3;
        *r = clampByte((band ? 120 : 70) * k * grain);
        *g = clampByte((band ? 210 : 80) * k * grain * 1.1);
        *b = clampByte((band ? 255 : 95) * k * grain * 1.2);
      }));
  MeshBuilder b("granat");
  lathe(b, {{0, 0}, {9, -1}, {13, -5}, {13, -35}, {9, -39}, {0, -40}}, 10, 1.0f, "granat_steel");
  model(ctx, "effect\\granat", "granat", b, {{"granat_steel", "kvgranat"}});
}

// The oiler's can: a drum with two ribs and a lid (drawn in the oil texture when thrown).
void oilCan(GenContext& ctx) {
  put(ctx, "txt\\kvcan.3df", rgb565Texture(32, [](int x, int y, int* r, int* g, int* b) {
        const double v = (y + 0.5) / 32.0;
        const double rib = (std::fabs(v - 0.33) < 0.04 || std::fabs(v - 0.67) < 0.04) ? 1.3 : 1.0;
        const double k = rib * (0.8 + 0.2 * wrappedNoise(x / 4.0, y / 4.0, 8, 62));
        *r = clampByte(90 * k), *g = clampByte(70 * k), *b = clampByte(40 * k);
      }));
  MeshBuilder b("can");
  lathe(b, {{0, 0}, {20, 0}, {22, -2}, {23, -17}, {21, -19}, {23, -21}, {23, -35}, {21, -37}, {23, -39},
            {22, -54}, {20, -56}, {0, -56}},
        12, 1.0f, "can_metal");
  model(ctx, "effect\\grenade", "can", b, {{"can_metal", "kvcan"}});
}

// The freezing cloud: a low, lumpy puff about 125 units round its middle at size 1.
void frostCloud(GenContext& ctx) {
  put(ctx, "txt\\kvfrost.3df", rgb565Texture(32, [](int x, int y, int* r, int* g, int* b) {
        const double n = 0.6 * wrappedNoise(x / 4.0, y / 4.0, 8, 63) + 0.4 * wrappedNoise(x / 2.0, y / 2.0, 16, 64);
        const double k = 0.35 + 0.65 * n;
        *r = clampByte(170 * k), *g = clampByte(215 * k), *b = clampByte(255 * k);
      }));
  std::vector<std::pair<float, float>> profile;
  constexpr int ROWS = 7;
  constexpr float RADIUS = 125.0f, HEIGHT = 80.0f;
  for (int i = 0; i <= ROWS; ++i) {
    const float polar = PI * static_cast<float>(i) / ROWS;
    profile.push_back({i == 0 || i == ROWS ? 0.0f : RADIUS * std::sin(polar), -0.5f * HEIGHT * (1.0f + std::cos(polar))});
  }
  MeshBuilder b("cloud");
  lathe(b, profile, 14, 1.0f, "frost_cloud", [](float a, int row) {
    return 1.0f + 0.16f * std::sin(5.0f * a + 1.3f * static_cast<float>(row)) + 0.08f * std::cos(3.0f * a);
  });
  model(ctx, "effect\\cl", "cloud", b, {{"frost_cloud", "kvfrost"}});
}

// The disturber's ring: a flat band from 0.72 to 1.0 of its radius, 1000 file units (100 at the load
// scale of 0.1) out on the x axis, so that the largest x of its vertices is the ring's size-1 radius.
void disturbRing(GenContext& ctx) {
  constexpr int SEGMENTS = 32;
  constexpr float OUTER = 1000.0f, INNER = 720.0f;
  MeshBuilder b("ring");
  int inner[SEGMENTS + 1], outer[SEGMENTS + 1];
  for (int j = 0; j <= SEGMENTS; ++j) {
    const int k = j % SEGMENTS;
    // Exact at the quarter turns: the outermost x is OUTER itself.
    const float a = 2 * PI * static_cast<float>(k) / SEGMENTS;
    const float c = k == 0 ? 1.0f : std::cos(a), s = k == 0 ? 0.0f : std::sin(a);
    const float u = static_cast<float>(j) / SEGMENTS;
    inner[j] = b.vertex(INNER * c, INNER * s, 0, u, 0.0f);
    outer[j] = b.vertex(OUTER * c, OUTER * s, 0, u, 1.0f);
  }
  // Facing up (the inside point below the band).
  for (int j = 0; j < SEGMENTS; ++j) b.quad(inner[j], outer[j], outer[j + 1], inner[j + 1], "disturb_band", 0, 0, 500);
  model(ctx, "effect\\disturb", "ring", b, {{"disturb_band", "disturb1"}});
}

// The nuke bomb's ball: a small glowing sphere, white-hot in the middle of its texture.
void bombBall(GenContext& ctx) {
  put(ctx, "txt\\kvbomb.3df", rgb565Texture(32, [](int x, int y, int* r, int* g, int* b) {
        const double n = wrappedNoise(x / 4.0, y / 4.0, 8, 65);
        const double k = 0.6 + 0.4 * n;
        *r = clampByte(255 * k), *g = clampByte(220 * k * k), *b = clampByte(150 * k * k * k);
      }));
  std::vector<std::pair<float, float>> profile;
  constexpr int ROWS = 6;
  constexpr float RADIUS = 24.0f;
  for (int i = 0; i <= ROWS; ++i) {
    const float polar = PI * static_cast<float>(i) / ROWS;
    profile.push_back({i == 0 || i == ROWS ? 0.0f : RADIUS * std::sin(polar), -RADIUS * (1.0f + std::cos(polar))});
  }
  MeshBuilder b("ball");
  lathe(b, profile, 10, 1.0f, "bomb_glow");
  model(ctx, "effect\\qlka", "ball", b, {{"bomb_glow", "kvbomb"}});
}

// The two explosion models: lumpy balls of fire. The game reads the first at five times and the second
// at one and a half times its file size, so both come to about 100 and 60 units across.
void explosions(GenContext& ctx) {
  put(ctx, "txt\\kvxplode.3df", rgb565Texture(32, [](int x, int y, int* r, int* g, int* b) {
        const double n = wrappedNoise(x / 4.0, y / 4.0, 8, 71);
        const double k = 0.55 + 0.45 * n;
        *r = clampByte(255 * k), *g = clampByte(170 * k * k), *b = clampByte(60 * k * k * k);
      }));
  const struct {
    const char* base;
    float radius;
  } balls[] = {{"effect\\xplode", 10.0f}, {"effect\\xplode3", 20.0f}};
  for (const auto& ball : balls) {
    std::vector<std::pair<float, float>> profile;
    constexpr int ROWS = 6;
    for (int i = 0; i <= ROWS; ++i) {
      const float polar = PI * static_cast<float>(i) / ROWS;
      profile.push_back({i == 0 || i == ROWS ? 0.0f : ball.radius * std::sin(polar), -ball.radius * (1.0f + std::cos(polar))});
    }
    MeshBuilder b("fire");
    lathe(b, profile, 10, 1.0f, "explosion_fire",
          [](float a, int row) { return 1.0f + 0.2f * std::sin(3.0f * a + 1.7f * static_cast<float>(row)); });
    model(ctx, ball.base, "fire", b, {{"explosion_fire", "kvxplode"}});
  }
}

void writeAreaEffects(GenContext& ctx) {
  explosions(ctx);
  nitrogenGrenade(ctx);
  oilCan(ctx);
  frostCloud(ctx);
  disturbRing(ctx);
  bombBall(ctx);
}
}  // namespace

GEN_STEP(area_effects, 52, writeAreaEffects);
