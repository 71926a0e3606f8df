// Animated models of the battlefield's level objects: the taran.
#include "tools/formats/level_effect_models.h"

#include <cmath>

#include "tools/formats/mesh_shapes.h"

namespace kv_formats {
namespace {
constexpr float PI = 3.14159265f;
constexpr float CY = 300.0f;  // the model's centre along y (see the header)

// An iron point along x from the beam's end at x0 to its tip at x1, square in section (half side h, at
// (y, zc), world z negative up).
void point(MeshBuilder& m, float x0, float x1, float y, float h, float zc, const std::string& mat) {
  const int tip = m.vertex(x1, y, zc, 0.5f, 1.0f);
  const int c[4] = {m.vertex(x0, y - h, zc - h, 0, 0), m.vertex(x0, y + h, zc - h, 1, 0),
                    m.vertex(x0, y + h, zc + h, 1, 1), m.vertex(x0, y - h, zc + h, 0, 1)};
  const float ix = 0.5f * (x0 + x1);
  for (int i = 0; i < 4; ++i) m.triangle(tip, c[i], c[(i + 1) % 4], mat, ix, y, zc);
  m.quad(c[0], c[1], c[2], c[3], mat, ix, y, zc);
}

// A wheel: a short cylinder lying across, along y, centred at (x, y, z) with radius r and width w.
void wheel(MeshBuilder& m, float x, float y, float z, float r, float w, const std::string& mat) {
  constexpr int SEG = 8;
  int ring[2][SEG];
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < SEG; ++i) {
      const float a = 2 * PI * static_cast<float>(i) / SEG;
      ring[s][i] = m.vertex(x + r * std::cos(a), y + (s ? w : -w) * 0.5f, z + r * std::sin(a),
                            static_cast<float>(i) / SEG, static_cast<float>(s));
    }
  for (int i = 0; i < SEG; ++i) {
    const int j = (i + 1) % SEG;
    m.quad(ring[0][i], ring[0][j], ring[1][j], ring[1][i], mat, x, y, z);
    if (i > 0 && j > 0 && i + 1 < SEG) {
      m.triangle(ring[0][0], ring[0][i], ring[0][j], mat, x, y + w, z);
      m.triangle(ring[1][0], ring[1][i], ring[1][j], mat, x, y - w, z);
    }
  }
}

MsaRecord pose(int index, float tx, float ty, float tz) {
  MsaRecord r;
  r.nameIndex = index;
  r.t[0] = tx, r.t[1] = ty, r.t[2] = tz;
  return r;
}
}  // namespace

AnimatModelDesc taranModel() {
  AnimatModelDesc taran;
  taran.base = "effect\\taran";
  taran.materialList = "effect\\taran.txt";
  taran.animationBase = taran.base;
  taran.materials = {{"taran_body", "kvtaran"}, {"taran_ram", "kvmetal"}};
  // The carriage: a deck on four wheels with a stepped housing over the beam; it runs along x.
  MeshBuilder body("body");
  body.box(-190, CY - 95, -75, 190, CY + 95, -45, "taran_body");
  body.box(-150, CY - 70, -150, 150, CY + 70, -75, "taran_body");
  body.box(-120, CY - 40, -185, 120, CY + 40, -150, "taran_body");
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f}) wheel(body, sx * 130.0f, CY + sy * 95.0f, -40.0f, 40.0f, 24.0f, "taran_ram");
  addAnimatPart(taran.mesh, body.section(), 0, 0, 0);
  // The ram: an iron-shod beam through the housing, pointed at both ends, so it leads whichever way it runs.
  MeshBuilder ram("ram");
  ram.box(-260, CY - 28, -140, 260, CY + 28, -90, "taran_ram");
  point(ram, 260, 360, CY, 40.0f, -115.0f, "taran_ram");
  point(ram, -260, -360, CY, 40.0f, -115.0f, "taran_ram");
  addAnimatPart(taran.mesh, ram.section(), 0, 0, 0);
  taran.mesh.materials = taran.materials;
  MsaDesc thrust;
  thrust.names = {"body", "ram"};
  for (int f = 0; f < 16; ++f)
    thrust.frames.push_back({pose(0, 0, 0, 0), pose(1, 40.0f * std::sin(2 * PI * f / 16.0f), 0, 0)});
  taran.animations.push_back(thrust);
  return taran;
}

}  // namespace kv_formats
