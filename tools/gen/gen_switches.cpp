// The switch glow model: a flat ring of light that a pressed trigger plate shows, with its material
// list, its one-frame animation and its texture; and the alien level's five switch glows: four arrows
// that point at the middle of their cross, and a diamond ring for the middle.
#include <cmath>
#include <string>

#include "tools/formats/mesh_shapes.h"
#include "tools/formats/texture_3df.h"
#include "tools/gen/gen.h"
#include "tools/gen/still_model.h"

using namespace kv_formats;

namespace {
constexpr float PI = 3.14159265f;
constexpr int SEGMENTS = 12;
constexpr float INNER = 45.0f, OUTER = 95.0f;  // a cell is 200 across

// Pale green light brightest across the middle of the ring's width (v runs from the inner edge out).
std::vector<uint8_t> glowTexture() {
  constexpr int size = 32;
  return write3df(rgb565Texture(size, [](int, int y, int* r, int* g, int* b) {
    const double v = (y + 0.5) / size;
    const double k = std::pow(std::sin(3.14159265 * v), 1.5);
    *r = static_cast<int>(150 * k), *g = static_cast<int>(255 * k), *b = static_cast<int>(170 * k);
  }));
}

void writeSwitchGlow(GenContext& ctx) {
  const std::vector<uint8_t> texture = glowTexture();
  if (texture.empty()) {
    ctx.fail("texture txt\\kvswglow.3df");
    return;
  }
  ctx.writeData("txt\\kvswglow.3df", texture);
  // The alien level's switch glows have no material list of their own: they are read right after this
  // one, which lists their material too.
  const MaterialRows materials = {{"switch_glow", "kvswglow"}, {"alien_switch", "kvalsw"}};
  ctx.writeData("effect\\sw-glow.txt", writeMaterialList(materials, "switch glow materials"));

  // One part lying on the ground plane around the pivot.
  MeshBuilder ring("glow");
  int inner[SEGMENTS + 1], outer[SEGMENTS + 1];
  for (int i = 0; i <= SEGMENTS; ++i) {
    const float a = 2 * PI * static_cast<float>(i) / SEGMENTS;
    const float u = static_cast<float>(i) / SEGMENTS;
    inner[i] = ring.vertex(INNER * std::cos(a), INNER * std::sin(a), 0, u, 0);
    outer[i] = ring.vertex(OUTER * std::cos(a), OUTER * std::sin(a), 0, u, 1);
  }
  for (int i = 0; i < SEGMENTS; ++i)
    ring.quad(inner[i], outer[i], outer[i + 1], inner[i + 1], "switch_glow", 0, 0, 10);
  writeStillModel(ctx, "effect\\sw-glow", "glow", ring.section(), {{"switch_glow", "kvswglow"}});
}

// A flat arrow on the ground pointing along (dx, dy): a shaft and a head, faces up.
void arrow(MeshBuilder& m, float dx, float dy, const std::string& material) {
  auto at = [&](float t, float s, float u, float v) { return m.vertex(t * dx - s * dy, t * dy + s * dx, 0, u, v); };
  // Vertices made one statement each, so their order in the file does not hang on argument order.
  const int s0 = at(-70, -18, 0, 0), s1 = at(10, -18, 0, 1), s2 = at(10, 18, 1, 1), s3 = at(-70, 18, 1, 0);
  m.quad(s0, s1, s2, s3, material, 0, 0, 10);
  const int h0 = at(10, -45, 0, 0.5f), h1 = at(75, 0, 0.5f, 1), h2 = at(10, 45, 1, 0.5f);
  m.triangle(h0, h1, h2, material, 0, 0, 10);
}

void writeAlienSwitches(GenContext& ctx) {
  const std::vector<uint8_t> texture = write3df(rgb565Texture(32, [](int x, int y, int* r, int* g, int* b) {
    const double u = (x + 0.5) / 32, v = (y + 0.5) / 32;
    const double k = 0.35 + 0.65 * std::pow(std::sin(PI * u) * std::sin(PI * v), 0.7);
    *r = static_cast<int>(210 * k), *g = static_cast<int>(90 * k), *b = static_cast<int>(255 * k);
  }));
  if (texture.empty()) {
    ctx.fail("texture txt\\kvalsw.3df");
    return;
  }
  ctx.writeData("txt\\kvalsw.3df", texture);
  const MaterialRows materials = {{"alien_switch", "kvalsw"}};
  // Up and down are -y and +y on the map, left and right -x and +x.
  const struct {
    const char* name;
    float dx, dy;
  } arrows[] = {{"u", 0, -1}, {"d", 0, 1}, {"l", -1, 0}, {"r", 1, 0}};
  for (const auto& a : arrows) {
    MeshBuilder m("arrow");
    arrow(m, a.dx, a.dy, "alien_switch");
    const std::string base = std::string("effect\\alien-") + a.name;
    writeStillModel(ctx, base, "arrow", m.section(), materials);
  }
  MeshBuilder middle("diamond");
  int inner[5], outer[5];
  for (int i = 0; i <= 4; ++i) {
    const float a = 0.5f * PI * static_cast<float>(i);
    inner[i] = middle.vertex(35 * std::cos(a), 35 * std::sin(a), 0, static_cast<float>(i) / 4, 0);
    outer[i] = middle.vertex(80 * std::cos(a), 80 * std::sin(a), 0, static_cast<float>(i) / 4, 1);
  }
  for (int i = 0; i < 4; ++i) middle.quad(inner[i], outer[i], outer[i + 1], inner[i + 1], "alien_switch", 0, 0, 10);
  writeStillModel(ctx, "effect\\alien-m", "diamond", middle.section(), materials);
}

void writeSwitches(GenContext& ctx) {
  writeSwitchGlow(ctx);
  writeAlienSwitches(ctx);
}
}  // namespace

GEN_STEP(switches, 50, writeSwitches);
