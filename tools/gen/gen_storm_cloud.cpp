// The nuke-cloud model of the effects, the nuke's blast ring that the storm's smoke clouds are drawn with
// too: a puffed, flattened ring of smoke with its material list, its one-frame animation and a cloudy texture.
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
constexpr int SEGMENTS = 20, TUBE = 8;
// A cell is 200 across; negative z is up. The game reads the model at a tenth of its file size: the file's
// ring reaches MAJOR + TUBE_RADIUS = 1000 units out, 100 as read.
constexpr float MAJOR = 680.0f, TUBE_RADIUS = 320.0f, HEIGHT = 400.0f;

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

  // A puffed ring of smoke lying flat, its lowest point on the pivot: the nuke's blast ring (100 units out
  // at size 1 as read, so a ring at nuke_end_scale reaches the blast's range) and the storm's smoke cloud.
  MeshBuilder cloud("cloud");
  const float centreZ = -0.5f * HEIGHT;
  int ring[SEGMENTS + 1][TUBE + 1];
  for (int j = 0; j <= SEGMENTS; ++j) {
    const float a = 2 * PI * static_cast<float>(j % SEGMENTS) / SEGMENTS;
    for (int i = 0; i <= TUBE; ++i) {
      const float t = 2 * PI * static_cast<float>(i % TUBE) / TUBE;
      const float puff = 1.0f + 0.18f * std::sin(5.0f * a + 2.0f * t) * std::sin(3.0f * a);
      const float r = MAJOR + TUBE_RADIUS * puff * std::cos(t);
      ring[j][i] = cloud.vertex(r * std::cos(a), r * std::sin(a), centreZ - 0.5f * HEIGHT * puff * std::sin(t),
                                static_cast<float>(j) / SEGMENTS, static_cast<float>(i) / TUBE);
    }
  }
  for (int j = 0; j < SEGMENTS; ++j) {
    const float a = 2 * PI * (static_cast<float>(j) + 0.5f) / SEGMENTS;
    for (int i = 0; i < TUBE; ++i)
      cloud.quad(ring[j][i], ring[j + 1][i], ring[j + 1][i + 1], ring[j][i + 1], "nuke_smoke", MAJOR * std::cos(a),
                 MAJOR * std::sin(a), centreZ);
  }
  writeStillModel(ctx, "effect\\nuke", "cloud", cloud.section(), materials);
}
}  // namespace

GEN_STEP(storm_cloud, 51, writeStormCloud);
