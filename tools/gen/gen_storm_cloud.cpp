// The nuke-cloud model of the effects that the storm's smoke clouds are drawn with: a puffed, flattened
// ball of smoke with its material list, its one-frame animation and a cloudy grey texture.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/formats/mesh_shapes.h"
#include "tools/formats/texture_3df.h"
#include "tools/gen/gen.h"
#include "tools/gen/still_model.h"
#include "tools/gen/value_noise.h"

using namespace kv_formats;

namespace {
constexpr float PI = 3.14159265f;
constexpr int RINGS = 6, SEGMENTS = 12;
constexpr float RADIUS = 160.0f, HEIGHT = 110.0f;  // a cell is 200 across; negative z is up

using gen_noise::smoothNoise;

std::vector<uint8_t> smokeTexture() {
  constexpr int size = 64;
  return write3df(rgb565Texture(size, [](int x, int y, int* r, int* g, int* b) {
    const double u = 8.0 * x / size, v = 8.0 * y / size;
    const double n = 0.65 * smoothNoise(u, v) + 0.35 * smoothNoise(2 * u, 2 * v);
    const int grey = static_cast<int>(90 + 150 * n);
    *r = grey, *g = grey, *b = grey;
  }));
}

void writeStormCloud(GenContext& ctx) {
  const std::vector<uint8_t> texture = smokeTexture();
  if (texture.empty()) {
    ctx.fail("texture txt\\kvsmoke.3df");
    return;
  }
  ctx.writeData("txt\\kvsmoke.3df", texture);
  const MaterialRows materials = {{"nuke_smoke", "kvsmoke"}};
  ctx.writeData("effect\\nuke.txt", writeMaterialList(materials, "smoke cloud materials"));

  // A ball flattened to HEIGHT, its lowest point on the pivot, its surface bulging in puffs.
  MeshBuilder cloud("cloud");
  const float centreZ = -0.5f * HEIGHT;
  // One vertex at each pole, rings between them; the caps are fans of triangles.
  const int top = cloud.vertex(0, 0, centreZ - 0.5f * HEIGHT, 0.5f, 0.0f);
  const int bottom = cloud.vertex(0, 0, centreZ + 0.5f * HEIGHT, 0.5f, 1.0f);
  int ring[RINGS][SEGMENTS + 1];
  for (int i = 1; i < RINGS; ++i) {
    const float polar = PI * static_cast<float>(i) / RINGS;
    for (int j = 0; j <= SEGMENTS; ++j) {
      const float a = 2 * PI * static_cast<float>(j) / SEGMENTS;
      const float puff = 1.0f + 0.12f * std::sin(3.0f * a + 2.0f * polar) * std::sin(polar);
      const float r = RADIUS * std::sin(polar) * puff;
      ring[i][j] = cloud.vertex(r * std::cos(a), r * std::sin(a), centreZ - 0.5f * HEIGHT * std::cos(polar),
                                2.0f * static_cast<float>(j) / SEGMENTS, static_cast<float>(i) / RINGS);
    }
  }
  for (int j = 0; j < SEGMENTS; ++j) {
    cloud.triangle(top, ring[1][j], ring[1][j + 1], "nuke_smoke", 0, 0, centreZ);
    cloud.triangle(bottom, ring[RINGS - 1][j + 1], ring[RINGS - 1][j], "nuke_smoke", 0, 0, centreZ);
    for (int i = 1; i < RINGS - 1; ++i)
      cloud.quad(ring[i][j], ring[i + 1][j], ring[i + 1][j + 1], ring[i][j + 1], "nuke_smoke", 0, 0, centreZ);
  }
  writeStillModel(ctx, "effect\\nuke", "cloud", cloud.section(), materials);
}
}  // namespace

GEN_STEP(storm_cloud, 51, writeStormCloud);
