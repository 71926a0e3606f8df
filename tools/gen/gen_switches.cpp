// The switch glow model: a flat ring of light that a pressed trigger plate shows, with its material
// list, its one-frame animation and its texture.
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
  const MaterialRows materials = {{"switch_glow", "kvswglow"}};
  ctx.writeData("effect\\swglow.txt", writeMaterialList(materials, "switch glow materials"));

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
  writeStillModel(ctx, "effect\\swglow", "glow", ring.section(), materials);
}
}  // namespace

GEN_STEP(switches, 50, writeSwitchGlow);
