// Textures of the sample meshes' material lists: grass, rock, stone and metal, for the start level's
// background ("txt\") and for the obstacle elements ("elemtxt\").
#include <cmath>
#include <cstdint>

#include "tools/formats/texture_3df.h"
#include "tools/gen/gen.h"

using namespace kv_formats;

namespace {
uint16_t rgb565(int r, int g, int b) {
  auto c = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  return static_cast<uint16_t>(((c(r) >> 3) << 11) | ((c(g) >> 2) << 5) | (c(b) >> 3));
}

// A small deterministic value noise: the same bytes on every machine.
int noise(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<int>((h ^ (h >> 16)) & 63) - 32;
}

std::vector<uint16_t> pattern(const std::string& kind) {
  const int n = 64;
  std::vector<uint16_t> t(n * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      int v = noise(x, y, 7) / 2 + noise(x / 4, y / 4, 11);
      uint16_t p;
      if (kind == "grass") p = rgb565(60 + v, 120 + v, 45 + v / 2);
      else if (kind == "rock") p = rgb565(110 + v, 105 + v, 95 + v);
      else if (kind == "stone") {
        // Courses of blocks with darker joints.
        bool joint = (y % 16) < 2 || ((x + ((y / 16) % 2) * 16) % 32) < 2;
        p = joint ? rgb565(60, 58, 55) : rgb565(150 + v, 140 + v, 125 + v);
      } else {
        // Metal plates with rivets.
        bool rivet = (x % 32 == 4 || x % 32 == 27) && (y % 32 == 4 || y % 32 == 27);
        p = rivet ? rgb565(210, 210, 215) : rgb565(95 + v / 3, 100 + v / 3, 110 + v / 3);
      }
      t[static_cast<size_t>(y) * n + x] = p;
    }
  return t;
}

void writeMeshTextures(GenContext& ctx) {
  for (const char* dir : {"txt\\", "elemtxt\\"})
    for (const char* kind : {"grass", "rock", "stone", "metal"}) {
      Texture3df t;
      t.formatWord = "rgb565";
      t.largeSize = 64;
      t.smallSize = 8;
      t.texels = mipChain565(pattern(kind), 64, 64, 4);
      std::vector<uint8_t> bytes = write3df(t);
      if (bytes.empty()) {
        ctx.fail(std::string("texture kv") + kind);
        return;
      }
      ctx.writeData(std::string(dir) + "kv" + kind + ".3df", bytes);
    }
}
}  // namespace

GEN_STEP(mesh_textures, 45, writeMeshTextures);
