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

MsaRecord pose(int index, float ty, float tz) {
  MsaRecord r;
  r.nameIndex = index;
  msaRotation(2, 0.0f, r.m);
  r.t[1] = ty;
  r.t[2] = tz;
  return r;
}

// The renderers turn a model so that its -y axis points along the robot's heading (and shots leave
// that way). The parts below are laid out facing +x; this turns them a quarter round, +x onto -y.
MeshSectionDesc facingForward(MeshSectionDesc s) {
  auto turn = [](float& x, float& y) {
    const float ox = x;
    x = y;
    y = -ox;
  };
  for (MeshVertexDesc& v : s.vertices) {
    turn(v.x, v.y);
    turn(v.nx, v.ny);
  }
  for (MeshFaceDesc& f : s.faces) turn(f.nx, f.ny);
  return s;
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
  // Each head kind a silhouette of its own from four features: an antenna, a dome, side pods and a rear fin.
  if (n & 1) b.box(-w + 4, -w + 4, -h - 45, -w + 12, -w + 12, -h, "part_metal");
  if (n & 2) b.box(-w * 0.5f, -w * 0.5f, -h - 18, w * 0.5f, w * 0.5f, -h, "part_hull");
  if (n & 4) {
    b.box(-w * 0.6f, w, -h + 4, w * 0.6f, w + 16, -h + 24, "part_metal");
    b.box(-w * 0.6f, -w - 16, -h + 4, w * 0.6f, -w, -h + 24, "part_metal");
  }
  if (n & 8) b.box(-w - 24, -4, -h - 14, -w, 4, -h + 12, "part_metal");
  if (n == 16) b.box(-w * 0.3f, -w - 8, -h - 30, w * 0.3f, w + 8, -h - 22, "part_metal");
  addAnimatPart(d.mesh, facingForward(b.section()), 0, 0, 0);
  d.mesh.materials = d.materials;
  // The shot: the turret kicks back against its barrels and settles; the rest of the frames stand still.
  MsaDesc shot;
  shot.names = {"head"};
  for (int f = 0; f < FRAMES; ++f) {
    const float kick = f == 0 ? 0.0f : 14.0f * std::fmax(0.0f, 1.0f - static_cast<float>(f - 1) / 10.0f);
    shot.frames.push_back({pose(0, kick, 0)});
  }
  d.animations.push_back(shot);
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
    if (n == 3) {
      // Tracks: two long belts either side of a narrow body.
      b.box(-l, -60, -35, l, -35, 0, "part_metal");
      b.box(-l, 35, -35, l, 60, 0, "part_metal");
      b.box(-l + 15, -35, -55, l - 15, 35, -20, "part_hull");
    } else if (n == 4) {
      // Four wheels at the corners of a flat chassis.
      for (float x : {-l + 18, l - 18})
        for (float y : {-55.0f, 40.0f}) b.box(x - 16, y, -32, x + 16, y + 15, 0, "part_metal");
      b.box(-l, -40, -45, l, 40, -22, "part_hull");
    } else if (n == 13) {
      // A hovercraft's wide skirt.
      b.box(-l - 15, -65, -25, l + 15, 65, -8, "part_metal");
      b.box(-l + 10, -40, -55, l - 10, 40, -25, "part_hull");
    } else if (n == 14) {
      // Antigrav: a body floating over a small disc.
      b.box(-20, -20, -20, 20, 20, -8, "part_metal");
      b.box(-l, -50, -70, l, 50, -40, "part_hull");
    } else if (n == 15) {
      b.box(-55, -55, -110, 55, 55, 0, "part_hull");
    } else {
      // The jet car: a long wedge with two exhausts behind.
      b.box(-l, -50, -40, l, 50, 0, "part_metal");
      b.box(-l + 10, -40, -60, l - 10, 40, -40, "part_hull");
      b.box(-l - 25, -35, -35, -l, -15, -15, "part_metal");
      b.box(-l - 25, 15, -35, -l, 35, -15, "part_metal");
    }
  } else {
    const int pairs = 1 + n % 3;
    // Splayed feet for every other kind, so kinds of one pair count still differ.
    const float spread = (n & 4) ? 25.0f : 0.0f;
    for (int i = 0; i < pairs; ++i) {
      const float x = (static_cast<float>(i) - static_cast<float>(pairs - 1) / 2.0f) * 45.0f;
      b.box(x - 12, -50 - spread, -60, x + 12, -30 - spread, 0, "part_metal");
      b.box(x - 12, 30 + spread, -60, x + 12, 50 + spread, 0, "part_metal");
    }
    if (n & 8) b.box(-30.0f * static_cast<float>(pairs) - 20, -10, -95, -30.0f * static_cast<float>(pairs), 10, -60, "part_metal");
    b.box(-30.0f * static_cast<float>(pairs), -35, -80, 30.0f * static_cast<float>(pairs), 35, -60, "part_hull");
  }
  addAnimatPart(d.mesh, facingForward(b.section()), 0, 0, 0);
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
