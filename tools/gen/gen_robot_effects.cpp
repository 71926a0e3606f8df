// Effect models of the robots' overlays and of the shots (teleport shimmer, chain-gun fire, alien eyes,
// rocket, comet, tornado, infector bullet, the force field's pipe, the alien bolt, the alien walker's gun) with their material lists, animations and textures, and the
// gun fire's animated texture: numbered frame textures and the ini with each frame's rectangle.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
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

// A surface of revolution: rings of (axial t, radius r) round an axis; place(t, r, angle) gives the
// world point (z grows downward). A ring of radius 0 closes the surface with a fan.
struct Ring {
  float t, r;
};
using Placer = std::function<void(float t, float r, float angle, float* x, float* y, float* z)>;

void lathe(MeshBuilder& mesh, const std::vector<Ring>& rings, int segments, const Placer& place,
           const std::string& material, float twist = 0.0f) {
  std::vector<std::vector<int>> index(rings.size());
  for (size_t i = 0; i < rings.size(); ++i) {
    if (rings[i].r == 0.0f) {
      // A tip: one vertex that every face of its fan shares.
      float x, y, z;
      place(rings[i].t, 0.0f, 0.0f, &x, &y, &z);
      index[i].assign(segments + 1, mesh.vertex(x, y, z, 0.5f, static_cast<float>(i) / static_cast<float>(rings.size() - 1)));
      continue;
    }
    for (int j = 0; j <= segments; ++j) {
      const float a = 2 * PI * static_cast<float>(j) / static_cast<float>(segments) + twist * static_cast<float>(i);
      float x, y, z;
      place(rings[i].t, rings[i].r, a, &x, &y, &z);
      index[i].push_back(mesh.vertex(x, y, z, 2.0f * static_cast<float>(j) / static_cast<float>(segments),
                                     static_cast<float>(i) / static_cast<float>(rings.size() - 1)));
    }
  }
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    // Faces turn away from the axis point half way between the two rings.
    float ix, iy, iz;
    place(0.5f * (rings[i].t + rings[i + 1].t), 0.0f, 0.0f, &ix, &iy, &iz);
    for (int j = 0; j < segments; ++j) {
      const int a = index[i][j], b = index[i][j + 1], c = index[i + 1][j + 1], d = index[i + 1][j];
      if (rings[i].r == 0.0f) mesh.triangle(a, c, d, material, ix, iy, iz);
      else if (rings[i + 1].r == 0.0f) mesh.triangle(a, b, c, material, ix, iy, iz);
      else mesh.quad(a, b, c, d, material, ix, iy, iz);
    }
  }
}

bool writeTexture(GenContext& ctx, const std::string& name, int size, const TexelShader& shade) {
  const std::vector<uint8_t> bytes = write3df(rgb565Texture(size, shade));
  if (bytes.empty()) {
    ctx.fail("texture txt\\" + name + ".3df");
    return false;
  }
  ctx.writeData("txt\\" + name + ".3df", bytes);
  return true;
}

int clampByte(double v) { return static_cast<int>(std::clamp(v, 0.0, 255.0)); }

// A model of one part: its material list (BASE.txt) and mesh, and an animation of `frames` frames that
// turn it once round the vertical axis (one still frame when frames is 1).
void writeEffectModel(GenContext& ctx, const std::string& base, const std::string& part, const MeshSectionDesc& mesh,
                      const MaterialRows& materials, int frames) {
  ctx.writeData(base + ".txt", writeMaterialList(materials, "effect model materials"));
  writeStillModel(ctx, base, part, mesh, materials);
  if (frames <= 1) return;
  MsaDesc spin;
  spin.names = {part};
  for (int f = 0; f < frames; ++f) {
    MsaRecord r;
    msaRotation(2, 2 * PI * static_cast<float>(f) / static_cast<float>(frames), r.m);
    spin.frames.push_back({r});
  }
  std::string error;
  const std::vector<uint8_t> msa = writeMsa(spin, &error);
  if (msa.empty()) ctx.fail("animation " + base + ".msa: " + error);
  else ctx.writeData(base + ".msa", msa);
}

// Shapes along the flight direction: "forward" is -y for the models drawn at heading + 128 and -x for
// the comet, drawn at heading + 64 (the renderer turns a model by its angle + 64).
Placer alongMinusY(float lift) {
  return [lift](float t, float r, float a, float* x, float* y, float* z) {
    *x = r * std::cos(a);
    *y = -t;
    *z = lift + r * std::sin(a);
  };
}
Placer alongMinusX(float lift) {
  return [lift](float t, float r, float a, float* x, float* y, float* z) {
    *x = -t;
    *y = r * std::cos(a);
    *z = lift + r * std::sin(a);
  };
}
Placer roundZ() {
  return [](float t, float r, float a, float* x, float* y, float* z) {
    *x = r * std::cos(a);
    *y = r * std::sin(a);
    *z = t;
  };
}

void writeRocket(GenContext& ctx) {
  // Grey body, a red nose and a dark band at the tail (v runs from the tail to the nose).
  if (!writeTexture(ctx, "kvrocket", 32, [](int x, int y, int* r, int* g, int* b) {
        const double v = y / 31.0, stripe = (x / 4) % 2 ? 1.0 : 0.9;
        if (v > 0.8) *r = 220, *g = 40, *b = 30;
        else if (v < 0.15) *r = 60, *g = 60, *b = 70;
        else *r = clampByte(190 * stripe), *g = clampByte(195 * stripe), *b = clampByte(205 * stripe);
      }))
    return;
  const MaterialRows materials = {{"fx_rocket", "kvrocket"}};
  MeshBuilder m("rocket");
  lathe(m, {{-30, 0}, {-30, 7}, {18, 7}, {28, 5}, {36, 0}}, 8, alongMinusY(0), "fx_rocket");
  // Four fins at the tail.
  for (int k = 0; k < 4; ++k) {
    const float a = PI * 0.25f + PI * 0.5f * static_cast<float>(k), c = std::cos(a), s = std::sin(a);
    // Each side of a fin has vertices of its own, so each keeps its own normal.
    for (int side = -1; side <= 1; side += 2) {
      const int p0 = m.vertex(7 * c, 30, 7 * s, 0, 0), p1 = m.vertex(7 * c, 12, 7 * s, 0, 0.3f);
      const int p2 = m.vertex(18 * c, 34, 18 * s, 0.2f, 0);
      m.triangle(p0, p1, p2, "fx_rocket", -s * 40.0f * side, 20, c * 40.0f * side);
    }
  }
  writeEffectModel(ctx, "effect\\rocket", "rocket", m.section(), materials, 1);
}

void writeComet(GenContext& ctx) {
  // A white-hot head fading into blue streaks down the tail.
  if (!writeTexture(ctx, "kvcomet", 32, [](int x, int y, int* r, int* g, int* b) {
        const double v = y / 31.0, streak = 0.75 + 0.25 * std::sin(x * 0.8 + y * 0.3);
        *r = clampByte((255 - 200 * v) * streak);
        *g = clampByte((255 - 120 * v) * streak);
        *b = clampByte(255 * streak);
      }))
    return;
  const MaterialRows materials = {{"fx_comet", "kvcomet"}};
  MeshBuilder m("comet");
  lathe(m, {{18, 0}, {13, 12}, {0, 17}, {-14, 13}, {-40, 8}, {-85, 0}}, 10, alongMinusX(0), "fx_comet");
  writeEffectModel(ctx, "effect\\kometa05", "comet", m.section(), materials, 1);
}

void writeTornado(GenContext& ctx) {
  // Diagonal grey-brown dust streaks that the spin carries round.
  if (!writeTexture(ctx, "kvwhirl", 64, [](int x, int y, int* r, int* g, int* b) {
        const double band = 0.5 + 0.5 * std::sin((x * 2 + y) * 2 * PI / 32.0);
        const double n = 0.6 + 0.4 * band * band;
        *r = clampByte(200 * n), *g = clampByte(185 * n), *b = clampByte(160 * n);
      }))
    return;
  const MaterialRows materials = {{"fx_whirl", "kvwhirl"}};
  MeshBuilder m("whirl");
  lathe(m, {{0, 14}, {-50, 28}, {-110, 48}, {-170, 72}, {-230, 98}, {-270, 115}}, 12, roundZ(), "fx_whirl", 0.35f);
  writeEffectModel(ctx, "effect\\tornado", "whirl", m.section(), materials, 16);
}

void writeBullet(GenContext& ctx) {
  if (!writeTexture(ctx, "kvbullet", 16, [](int x, int y, int* r, int* g, int* b) {
        const int k = ((x / 4 + y / 4) % 2) ? 255 : 200;
        *r = k, *g = k, *b = k;
      }))
    return;
  const MaterialRows materials = {{"fx_bullet", "kvbullet"}};
  MeshBuilder m("bullet");
  lathe(m, {{-14, 0}, {-9, 7}, {0, 9}, {9, 7}, {16, 0}}, 8, alongMinusY(0), "fx_bullet");
  writeEffectModel(ctx, "effect\\bullet", "bullet", m.section(), materials, 1);
}

void writeTeleport(GenContext& ctx) {
  // Bright vertical bands of light, fading towards the top.
  if (!writeTexture(ctx, "kvtelep", 64, [](int x, int y, int* r, int* g, int* b) {
        const double band = std::pow(0.5 + 0.5 * std::cos(x * 2 * PI / 16.0), 3.0);
        const double fade = 1.0 - y / 63.0 * 0.8;
        *r = clampByte(120 * band * fade), *g = clampByte(220 * band * fade), *b = clampByte(255 * band * fade);
      }))
    return;
  const MaterialRows materials = {{"fx_telep", "kvtelep"}};
  MeshBuilder m("shimmer");
  lathe(m, {{0, 72}, {-50, 66}, {-100, 58}}, 16, roundZ(), "fx_telep");
  writeEffectModel(ctx, "effect\\teleport", "shimmer", m.section(), materials, 1);
}

void writeChainGunFire(GenContext& ctx) {
  // The boostered chain gun's flame: a four-bladed star of fire pointing forward.
  if (!writeTexture(ctx, "kvgunfl", 32, [](int, int y, int* r, int* g, int* b) {
        const double v = y / 31.0;
        *r = 255, *g = clampByte(230 - 140 * v), *b = clampByte(120 - 110 * v);
      }))
    return;
  const MaterialRows materials = {{"fx_gunflame", "kvgunfl"}};
  MeshBuilder m("flame");
  lathe(m, {{0, 0}, {6, 9}, {22, 12}, {45, 0}}, 4, alongMinusY(0), "fx_gunflame");
  writeEffectModel(ctx, "effect\\chaingun", "flame", m.section(), materials, 1);
}

void writeEyes(GenContext& ctx) {
  if (!writeTexture(ctx, "kveyes", 8, [](int, int, int* r, int* g, int* b) { *r = 255, *g = 255, *b = 255; })) return;
  const MaterialRows materials = {{"fx_eyes", "kveyes"}};
  MeshBuilder m("eyes");
  for (int s = -1; s <= 1; s += 2) {
    const float cx = 9.0f * static_cast<float>(s);
    lathe(m, {{-5, 0}, {-3, 4}, {0, 5}, {3, 4}, {5, 0}}, 6,
          [cx](float t, float r, float a, float* x, float* y, float* z) {
            *x = cx + r * std::cos(a);
            *y = -t;
            *z = r * std::sin(a);
          },
          "fx_eyes");
  }
  writeEffectModel(ctx, "robots\\eyes", "eyes", m.section(), materials, 1);
}

// The alien force field's pipe: an open tube 100 units long along +y, the way a heading turns towards
// the pipe's far end (the pipe's length setting assumes that length), glowing in rings that the
// additive drawing tints with the pulse.
void writePipe(GenContext& ctx) {
  if (!writeTexture(ctx, "kvpipe", 32, [](int, int y, int* r, int* g, int* b) {
        const double ring = 0.55 + 0.45 * std::pow(0.5 + 0.5 * std::cos(y * 2 * PI / 8.0), 2.0);
        *r = clampByte(150 * ring), *g = clampByte(255 * ring), *b = clampByte(200 * ring);
      }))
    return;
  const MaterialRows materials = {{"fx_pipe", "kvpipe"}};
  MeshBuilder m("pipe");
  lathe(m, {{0, 6}, {-25, 6}, {-50, 6}, {-75, 6}, {-100, 6}}, 8, alongMinusY(0), "fx_pipe");
  writeEffectModel(ctx, "effect\\pipe", "pipe", m.section(), materials, 1);
}

// The alien walker's bolt: a slim red spindle, hot white along its middle, pointed at both ends.
void writeShot(GenContext& ctx) {
  if (!writeTexture(ctx, "kvshot", 16, [](int x, int, int* r, int* g, int* b) {
        const double core = std::pow(0.5 + 0.5 * std::cos((x - 7.5) * PI / 8.0), 4.0);
        *r = 255, *g = clampByte(40 + 200 * core), *b = clampByte(30 + 200 * core);
      }))
    return;
  const MaterialRows materials = {{"fx_shot", "kvshot"}};
  MeshBuilder m("shot");
  lathe(m, {{-30, 0}, {-18, 3}, {0, 4}, {18, 3}, {30, 0}}, 6, alongMinusY(0), "fx_shot");
  writeEffectModel(ctx, "effect\\shot", "shot", m.section(), materials, 1);
}

// The alien walker's gun: a dark body across its back with two barrels pointing forward (-y, the
// robots' forward as they are drawn).
void writeAlienWeapon(GenContext& ctx) {
  if (!writeTexture(ctx, "kvbigt", 32, [](int x, int y, int* r, int* g, int* b) {
        const double grain = 0.8 + 0.2 * std::cos((x + 2 * y) * PI / 4.0);
        *r = clampByte(90 * grain), *g = clampByte(40 * grain), *b = clampByte(120 * grain);
      }))
    return;
  const MaterialRows materials = {{"fx_bigt", "kvbigt"}};
  MeshBuilder m("bigt");
  lathe(m, {{-20, 0}, {-20, 14}, {20, 14}, {20, 0}}, 8, alongMinusX(0), "fx_bigt");
  for (float side : {-10.0f, 10.0f})
    lathe(m, {{-5, 0}, {-5, 5}, {45, 4}, {45, 0}}, 6,
          [side](float t, float r, float a, float* x, float* y, float* z) {
            *x = side + r * std::cos(a);
            *y = -t;
            *z = -6.0f + r * std::sin(a);
          },
          "fx_bigt");
  writeEffectModel(ctx, "robots\\bigt", "gun", m.section(), materials, 1);
}

// The gun fire's frames: a cross of flame whose arms grow and shrink over eight frames, each frame a
// texture of its own; every frame shows the whole texture.
void writeGunFire(GenContext& ctx) {
  constexpr int FRAMES = 8, SIZE = 64;
  std::string ini = "; gun fire frames: the rectangle of each frame file, fractions of the texture\n[crossf]\n";
  for (int f = 0; f < FRAMES; ++f) {
    const double len = 0.55 + 0.4 * std::fabs(std::sin((f + 1) * PI / FRAMES));
    const double turn = 0.12 * std::sin(f * 1.7);
    const std::vector<uint8_t> bytes = write3df(rgb565Texture(SIZE, [&](int x, int y, int* r, int* g, int* b) {
      const double dx0 = (x + 0.5) / (SIZE / 2) - 1.0, dy0 = (y + 0.5) / (SIZE / 2) - 1.0;
      const double dx = dx0 * std::cos(turn) - dy0 * std::sin(turn), dy = dx0 * std::sin(turn) + dy0 * std::cos(turn);
      const double ax = std::fabs(dx), ay = std::fabs(dy);
      auto arm = [len](double along, double across) {
        return along < len ? std::max(0.0, 1.0 - across / (0.14 * (1.0 - along / len) + 0.02)) : 0.0;
      };
      const double core = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy) / 0.35);
      const double k = std::min(1.0, std::max({arm(ax, ay), arm(ay, ax), core * core}));
      *r = clampByte(255 * k), *g = clampByte(225 * k * k + 30 * k), *b = clampByte(110 * k * k * k);
    }));
    char name[32];
    std::snprintf(name, sizeof name, "crossf%d", f);
    if (bytes.empty()) {
      ctx.fail(std::string("texture effect\\gunfire\\") + name + ".3df");
      return;
    }
    // The keys name the frame file as the loader forms it: "effect\gunfire\crossf0.3df_left" ...
    const std::string file = std::string("effect\\gunfire\\") + name + ".3df";
    ctx.writeData(file, bytes);
    for (const char* side : {"_left=0\n", "_top=0\n", "_right=1\n", "_bottom=1\n"}) ini += file + side;
  }
  ctx.writeData("effect\\gunfire\\crossf.ini", ini);
}

void writeRobotEffects(GenContext& ctx) {
  writeRocket(ctx);
  writeComet(ctx);
  writeTornado(ctx);
  writeBullet(ctx);
  writeTeleport(ctx);
  writeChainGunFire(ctx);
  writeEyes(ctx);
  writePipe(ctx);
  writeShot(ctx);
  writeAlienWeapon(ctx);
  writeGunFire(ctx);
}
}  // namespace

GEN_STEP(robot_effects, 52, writeRobotEffects);
