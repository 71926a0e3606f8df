// The part models: heads are a turret with one to three barrels of their own length; legs are two,
// four or six feet under a hip block, or a low hull for tracked, wheeled and hovering kinds.
#include "tools/formats/part_models.h"

#include <cmath>

#include "tools/formats/mesh_shapes.h"
#include "tools/formats/part_catalogue.h"

namespace kv_formats {
namespace {
constexpr float PI = 3.14159265f;
constexpr int FRAMES = 32;

MsaRecord pose(int index, float angle, float tz) {
  MsaRecord r;
  r.nameIndex = index;
  msaRotation(2, angle, r.m);
  r.t[2] = tz;
  return r;
}

AnimatModelDesc headModel(const std::string& file, int n) {
  AnimatModelDesc d;
  d.base = "robots\\" + file;
  d.materialList = d.base + ".txt";
  d.animationBase = d.base;
  d.materials = {{"part_hull", "kvwalker"}, {"part_metal", "kvmetal"}};
  MeshBuilder b("head");
  const float w = 35.0f + 5.0f * static_cast<float>(n % 4);
  const float h = 30.0f + 6.0f * static_cast<float>(n % 3);
  b.box(-w, -w, -h, w, w, 0, "part_hull");
  const int barrels = 1 + n % 3;
  const float length = 50.0f + 12.0f * static_cast<float>(n % 5);
  for (int i = 0; i < barrels; ++i) {
    const float y = (static_cast<float>(i) - static_cast<float>(barrels - 1) / 2.0f) * 18.0f;
    b.box(w, y - 6, -h + 8, w + length, y + 6, -h + 20, "part_metal");
  }
  addAnimatPart(d.mesh, b.section(), 0, 0, 0);
  d.mesh.materials = d.materials;
  MsaDesc turn;
  turn.names = {"head"};
  for (int f = 0; f < FRAMES; ++f) turn.frames.push_back({pose(0, 2 * PI * static_cast<float>(f) / FRAMES, 0)});
  d.animations.push_back(turn);
  return d;
}

AnimatModelDesc legsModel(const std::string& file, int n) {
  AnimatModelDesc d;
  d.base = "robots\\" + file;
  d.materialList = d.base + ".txt";
  d.animationBase = d.base;
  d.materials = {{"part_hull", "kvwalker"}, {"part_metal", "kvmetal"}};
  MeshBuilder b("legs");
  // Legs kinds 3, 4, 12, 13, 14 and 15 roll or float: a low hull; the others walk on feet.
  const bool hull = n == 3 || n == 4 || n == 12 || n == 13 || n == 14 || n == 15;
  if (hull) {
    const float l = 60.0f + 6.0f * static_cast<float>(n % 4);
    b.box(-l, -50, -40, l, 50, 0, "part_metal");
    b.box(-l + 10, -40, -60, l - 10, 40, -40, "part_hull");
  } else {
    const int pairs = 1 + n % 3;
    for (int i = 0; i < pairs; ++i) {
      const float x = (static_cast<float>(i) - static_cast<float>(pairs - 1) / 2.0f) * 45.0f;
      b.box(x - 12, -50, -60, x + 12, -30, 0, "part_metal");
      b.box(x - 12, 30, -60, x + 12, 50, 0, "part_metal");
    }
    b.box(-30.0f * static_cast<float>(pairs), -35, -80, 30.0f * static_cast<float>(pairs), 35, -60, "part_hull");
  }
  addAnimatPart(d.mesh, b.section(), 0, 0, 0);
  d.mesh.materials = d.materials;
  MsaDesc stride;
  stride.names = {"legs"};
  for (int f = 0; f < FRAMES; ++f) {
    const float phase = 2 * PI * static_cast<float>(f) / FRAMES;
    stride.frames.push_back({pose(0, 0.0f, (hull ? 2.0f : 6.0f) * std::fabs(std::sin(phase)))});
  }
  d.animations.push_back(stride);
  return d;
}
}  // namespace

std::vector<AnimatModelDesc> samplePartModels() {
  std::vector<AnimatModelDesc> out;
  const std::vector<std::string> heads = sampleHeadFiles(), legs = sampleLegsFiles();
  for (size_t i = 0; i < heads.size(); ++i) out.push_back(headModel(heads[i], static_cast<int>(i)));
  for (size_t i = 0; i < legs.size(); ++i) out.push_back(legsModel(legs[i], static_cast<int>(i)));
  return out;
}
}  // namespace kv_formats
