// The battlefield's small effect models: the jet-pack flame, the cell marker, the booster pick-ups lying
// on the map, the shop's booster tokens and the rolling cube, each with its material list, its animation
// and its textures.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/formats/animat_models.h"
#include "tools/formats/mesh_shapes.h"
#include "tools/formats/mesh_writer.h"
#include "tools/formats/msa_writer.h"
#include "tools/formats/texture_3df.h"
#include "tools/gen/gen.h"
#include "tools/gen/value_noise.h"

using namespace kv_formats;

namespace {
constexpr float PI = 3.14159265f;

// A texture lit from its middle outwards (glows) or shaded along v (flames), in one colour.
std::vector<uint8_t> glowTexture(int r, int g, int b, bool radial) {
  return write3df(rgb565Texture(32, [=](int x, int y, int* pr, int* pg, int* pb) {
    const float dx = (static_cast<float>(x) - 15.5f) / 16.0f, dy = (static_cast<float>(y) - 15.5f) / 16.0f;
    float k = radial ? 1.0f - 0.6f * std::sqrt(dx * dx + dy * dy) : 1.0f - 0.7f * static_cast<float>(y) / 31.0f;
    if (k < 0.2f) k = 0.2f;
    // Hot cores whiten.
    const float white = k > 0.85f ? (k - 0.85f) * 4.0f : 0.0f;
    *pr = static_cast<int>(static_cast<float>(r) * k + 255.0f * white);
    *pg = static_cast<int>(static_cast<float>(g) * k + 255.0f * white);
    *pb = static_cast<int>(static_cast<float>(b) * k + 255.0f * white);
  }));
}

// A cone with its base ring at z0 and its tip at z1 (world z, negative up), seen from every side.
void cone(MeshBuilder& m, float radius, float z0, float z1, int segments, const std::string& material) {
  const int tip = m.vertex(0, 0, z1, 0.5f, 1.0f);
  const int centre = m.vertex(0, 0, z0, 0.5f, 0.0f);
  std::vector<int> ring;
  for (int i = 0; i <= segments; ++i) {
    const float a = 2 * PI * static_cast<float>(i) / static_cast<float>(segments);
    ring.push_back(m.vertex(radius * std::cos(a), radius * std::sin(a), z0, static_cast<float>(i) / segments, 0.0f));
  }
  const float mid = 0.5f * (z0 + z1);
  for (int i = 0; i < segments; ++i) {
    m.triangle(tip, ring[i], ring[i + 1], material, 0, 0, mid);
    m.triangle(centre, ring[i], ring[i + 1], material, 0, 0, mid);
  }
}

// A double pyramid (a gem) of half width w between heights zTop and zBottom.
void gem(MeshBuilder& m, float w, float zTop, float zBottom, int sides, const std::string& material) {
  const float mid = 0.5f * (zTop + zBottom);
  const int top = m.vertex(0, 0, zTop, 0.5f, 0.0f), bottom = m.vertex(0, 0, zBottom, 0.5f, 1.0f);
  std::vector<int> ring;
  for (int i = 0; i <= sides; ++i) {
    const float a = 2 * PI * static_cast<float>(i) / static_cast<float>(sides);
    ring.push_back(m.vertex(w * std::cos(a), w * std::sin(a), mid, static_cast<float>(i) / sides, 0.5f));
  }
  for (int i = 0; i < sides; ++i) {
    m.triangle(top, ring[i], ring[i + 1], material, 0, 0, mid);
    m.triangle(bottom, ring[i], ring[i + 1], material, 0, 0, mid);
  }
}

// A flat ring (a thin band of quads) of radii r0..r1 at height z.
void flatRing(MeshBuilder& m, float r0, float r1, float z, float thickness, int segments, const std::string& mat) {
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * PI * static_cast<float>(i) / segments, a1 = 2 * PI * static_cast<float>(i + 1) / segments;
    const float am = 0.5f * (a0 + a1);
    const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    const int a = m.vertex(r0 * c0, r0 * s0, z, 0, 0), b = m.vertex(r1 * c0, r1 * s0, z, 1, 0);
    const int c = m.vertex(r1 * c1, r1 * s1, z, 1, 1), d = m.vertex(r0 * c1, r0 * s1, z, 0, 1);
    const int e = m.vertex(r0 * c0, r0 * s0, z - thickness, 0, 0), f = m.vertex(r1 * c0, r1 * s0, z - thickness, 1, 0);
    const int g = m.vertex(r1 * c1, r1 * s1, z - thickness, 1, 1), h = m.vertex(r0 * c1, r0 * s1, z - thickness, 0, 1);
    const float rm = 0.5f * (r0 + r1);
    const float ix = rm * std::cos(am), iy = rm * std::sin(am), iz = z - 0.5f * thickness;
    m.quad(a, b, c, d, mat, ix, iy, iz);
    m.quad(e, f, g, h, mat, ix, iy, iz);
    m.quad(b, c, g, f, mat, ix, iy, iz);
    m.quad(a, d, h, e, mat, ix, iy, iz);
  }
}

MsaRecord turned(float angle, float scale, float tz) {
  MsaRecord r;
  msaRotation(2, angle, r.m);
  for (int k = 0; k < 9; ++k) r.m[k] *= scale;
  r.t[2] = tz;
  return r;
}

// One part that turns once round over `frames` frames, bobbing by `bob` (file z is up).
MsaDesc spin(const std::string& part, int frames, float bob) {
  MsaDesc d;
  d.names = {part};
  for (int f = 0; f < frames; ++f) {
    const float a = 2 * PI * static_cast<float>(f) / static_cast<float>(frames);
    d.frames.push_back({turned(a, 1.0f, bob * std::sin(a))});
  }
  return d;
}

bool writeModel(GenContext& ctx, const std::string& base, const std::string& vueBase, const MaterialRows& materials,
                const MeshSectionDesc& part, const MsaDesc& animation, bool withMaterials) {
  MeshFileDesc mesh;
  addAnimatPart(mesh, part, 0, 0, 0);
  mesh.materials = materials;
  std::string error;
  const std::string text = writeTextMesh(mesh, &error);
  if (text.empty()) {
    ctx.fail("mesh " + base + ".msh: " + error);
    return false;
  }
  ctx.writeData(base + ".msh", text);
  if (withMaterials) ctx.writeData(base + ".txt", writeMaterialList(materials, "effect model materials"));
  const std::vector<uint8_t> msa = writeMsa(animation, &error);
  if (msa.empty()) {
    ctx.fail("animation " + vueBase + ".msa: " + error);
    return false;
  }
  ctx.writeData(vueBase + ".msa", msa);
  return true;
}

struct Token {
  const char* name;  // effect\<name>
  int r, g, b;
  int shape;  // 0 gem, 1 arrow, 2 ring, 3 cross, 4 box, 5 dome
};

// The shop's booster tokens and the map's pick-ups share a few shapes, told apart by colour.
MeshSectionDesc tokenShape(const std::string& name, int shape, const std::string& mat, float size) {
  MeshBuilder m(name);
  const float s = size;
  switch (shape) {
    case 1:  // an arrow head pointing along x, standing up
      m.box(-0.9f * s, -0.25f * s, -1.4f * s, 0.1f * s, 0.25f * s, -0.9f * s, mat);
      gem(m, 0.6f * s, -1.6f * s, -0.7f * s, 3, mat);
      break;
    case 2:
      flatRing(m, 0.6f * s, 1.0f * s, -0.9f * s, 0.3f * s, 12, mat);
      gem(m, 0.35f * s, -1.5f * s, -0.5f * s, 4, mat);
      break;
    case 3:
      m.box(-1.0f * s, -0.2f * s, -1.3f * s, 1.0f * s, 0.2f * s, -0.9f * s, mat);
      m.box(-0.2f * s, -1.0f * s, -1.3f * s, 0.2f * s, 1.0f * s, -0.9f * s, mat);
      break;
    case 4: m.box(-0.55f * s, -0.55f * s, -1.6f * s, 0.55f * s, 0.55f * s, -0.5f * s, mat); break;
    case 5:
      gem(m, 0.9f * s, -1.4f * s, -0.9f * s, 8, mat);
      flatRing(m, 0.9f * s, 1.1f * s, -0.9f * s, 0.15f * s, 12, mat);
      break;
    default: gem(m, 0.6f * s, -1.8f * s, -0.4f * s, 4, mat); break;
  }
  return m.section();
}

float smoothNoise(float x, float y) {
  return static_cast<float>(gen_noise::smoothNoise(static_cast<double>(x), static_cast<double>(y)));
}

// Frame f of the dust puff (of 16): a lumpy cloud rising from the sheet's lower edge (v = 1), swelling
// and thinning out. Black is clear: the sheets are added over the ground.
std::vector<uint8_t> dustFrame(int f) {
  const float age = static_cast<float>(f) / 15.0f;
  return write3df(rgb565Texture(64, [=](int x, int y, int* r, int* g, int* b) {
    const float u = (static_cast<float>(x) + 0.5f) / 64.0f, v = (static_cast<float>(y) + 0.5f) / 64.0f;
    // The puff's centre climbs and its radius grows with age.
    const float cy = 0.8f - 0.35f * age, radius = 0.25f + 0.25f * age;
    const float dx = (u - 0.5f) / radius, dy = (v - cy) / (0.8f * radius);
    const float d = std::sqrt(dx * dx + dy * dy);
    const float n = 0.6f * smoothNoise(8.0f * u + 3.0f * age, 8.0f * v - 5.0f * age) +
                    0.4f * smoothNoise(16.0f * u, 16.0f * v + 7.0f * age);
    float density = (1.0f - d) * (0.6f + 0.8f * n) * (1.0f - 0.85f * age);
    if (density < 0.0f) density = 0.0f;
    if (density > 1.0f) density = 1.0f;
    *r = static_cast<int>(230.0f * density);
    *g = static_cast<int>(205.0f * density);
    *b = static_cast<int>(160.0f * density);
  }));
}

void writeLevelEffects(GenContext& ctx) {
  for (int f = 0; f < 16; ++f) {
    char path[32];
    std::snprintf(path, sizeof path, "txt\\dust%02d.3df", f);
    const std::vector<uint8_t> bytes = dustFrame(f);
    if (bytes.empty()) {
      ctx.fail(std::string("texture ") + path);
      return;
    }
    ctx.writeData(path, bytes);
  }
  struct Tex {
    const char* path;
    int r, g, b;
    bool radial;
  };
  const Tex textures[] = {{"txt\\kvflame.3df", 255, 150, 40, false}, {"txt\\kvbstspd.3df", 90, 200, 255, true},
                          {"txt\\kvbstgrn.3df", 80, 230, 90, true},  {"txt\\kvbstred.3df", 240, 70, 50, true},
                          {"txt\\kvbstyel.3df", 250, 210, 60, true}, {"txt\\kvbstvio.3df", 190, 90, 240, true},
                          {"txt\\kvcube.3df", 150, 150, 160, true}};
  for (const Tex& t : textures) {
    const std::vector<uint8_t> bytes = glowTexture(t.r, t.g, t.b, t.radial);
    if (bytes.empty()) {
      ctx.fail(std::string("texture ") + t.path);
      return;
    }
    ctx.writeData(t.path, bytes);
  }

  // The jet flame: a hot cone hanging under the pack, flickering in length over 6 frames.
  {
    MeshBuilder flame("flame");
    cone(flame, 26.0f, 0.0f, 110.0f, 8, "jet_flame");
    cone(flame, 14.0f, 0.0f, 150.0f, 6, "jet_flame");
    MsaDesc flicker;
    flicker.names = {"flame"};
    const float lengths[6] = {1.0f, 0.8f, 1.1f, 0.9f, 1.2f, 0.85f};
    for (int f = 0; f < 6; ++f) {
      MsaRecord r;
      msaRotation(2, PI * static_cast<float>(f) / 3.0f, r.m);
      r.m[8] = lengths[f];  // file z is up: the flame's length
      flicker.frames.push_back({r});
    }
    if (!writeModel(ctx, "effect\\jetflame", "effect\\jetflame", {{"jet_flame", "kvflame"}}, flame.section(),
                    flicker, true))
      return;
  }
  // The cell marker: a small pointed stake; it has no material list, the draws colour it. The game reads it
  // at a twentieth of its file size.
  {
    MeshBuilder stake("metal");
    gem(stake, 600.0f, -1400.0f, 0.0f, 4, "");
    if (!writeModel(ctx, "effect\\metal", "effect\\metal", {}, stake.section(),
                    spin("metal", 1, 0.0f), false))
      return;
  }
  // Pick-ups lying on the map: a gem turning over a ring, one colour per kind; the speed pick-up is an arrow.
  const Token pickups[] = {{"boost_1", 90, 200, 255, 0},
                           {"boost_2", 80, 230, 90, 0},
                           {"boost_3", 240, 70, 50, 0},
                           {"boost_4", 250, 210, 60, 2},
                           {"aliensp", 90, 200, 255, 1}};
  const char* pickupTextures[] = {"kvbstspd", "kvbstgrn", "kvbstred", "kvbstyel", "kvbstspd"};
  for (int i = 0; i < 5; ++i) {
    const std::string mat = std::string("pickup_") + pickups[i].name;
    if (!writeModel(ctx, std::string("effect\\") + pickups[i].name, std::string("effect\\") + pickups[i].name,
                    {{mat, pickupTextures[i]}}, tokenShape(pickups[i].name, pickups[i].shape, mat, 50.0f),
                    spin(pickups[i].name, 32, 12.0f), true))
      return;
  }
  // The shop's nine booster tokens, in the order of the shop's slots.
  const Token shop[] = {{"speed", 0, 0, 0, 1},    {"turnspd", 0, 0, 0, 2},  {"firepwr", 0, 0, 0, 0},
                        {"range", 0, 0, 0, 3},    {"b-ffreq", 0, 0, 0, 4},  {"b-shield", 0, 0, 0, 5},
                        {"b-cloak", 0, 0, 0, 5},  {"b-maxwep", 0, 0, 0, 3}, {"b-maxdef", 0, 0, 0, 4}};
  const char* shopTextures[] = {"kvbstspd", "kvbstyel", "kvbstred", "kvbstgrn", "kvbstred",
                                "kvbstspd", "kvbstvio", "kvbstred", "kvbstgrn"};
  for (int i = 0; i < 9; ++i) {
    const std::string mat = std::string("shop_") + shop[i].name;
    if (!writeModel(ctx, std::string("effect\\") + shop[i].name, std::string("effect\\") + shop[i].name,
                    {{mat, shopTextures[i]}}, tokenShape(shop[i].name, shop[i].shape, mat, 60.0f),
                    spin(shop[i].name, 32, 0.0f), true))
      return;
  }
  // The rolling cube's legs: a closed block that rocks once over its 30-frame roll (frame 29 at rest).
  {
    MeshBuilder block("cube");
    block.box(-80, -80, -160, 80, 80, 0, "cube_shell");
    MsaDesc roll;
    roll.names = {"cube"};
    for (int f = 0; f < 30; ++f) {
      MsaRecord r;
      msaRotation(0, 0.12f * std::sin(PI * static_cast<float>(f) / 29.0f), r.m);
      roll.frames.push_back({r});
    }
    if (!writeModel(ctx, "robots\\cube", "robots\\cube_ex", {{"cube_shell", "kvcube"}}, block.section(), roll, true))
      return;
  }
}
}  // namespace

GEN_STEP(level_effects, 52, writeLevelEffects);
