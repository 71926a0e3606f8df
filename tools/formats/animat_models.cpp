// Animated models and menu scenes of our own design: bases, base tops, taran, a walking robot, menu scenes.
#include "tools/formats/animat_models.h"

#include <array>
#include <map>
#include "tools/formats/font_builder.h"
#include "tools/formats/level_effect_models.h"

#include <cmath>
#include <cstdio>

#include "tools/formats/mesh_shapes.h"
#include "tools/formats/texture_3df.h"

namespace kv_formats {
namespace {
constexpr float PI = 3.14159265f;

MsaRecord pose(int index, int axis, float angle, float tx, float ty, float tz) {
  MsaRecord r;
  r.nameIndex = index;
  msaRotation(axis, angle, r.m);
  r.t[0] = tx, r.t[1] = ty, r.t[2] = tz;
  return r;
}

// A diamond (two pyramids on a square) around (0, 0, -h/2) in world style (z down), h high.
MeshSectionDesc diamond(const std::string& name, float w, float h, float lift, const std::string& material) {
  MeshBuilder b(name);
  const float mid = -lift - h / 2;
  int top = b.vertex(0, 0, -lift - h, 0.5f, 0);
  int bottom = b.vertex(0, 0, -lift, 0.5f, 1);
  int ring[4] = {b.vertex(-w, 0, mid, 0, 0.5f), b.vertex(0, -w, mid, 0.33f, 0.5f), b.vertex(w, 0, mid, 0.66f, 0.5f),
                 b.vertex(0, w, mid, 1, 0.5f)};
  for (int i = 0; i < 4; ++i) {
    b.triangle(top, ring[i], ring[(i + 1) % 4], material, 0, 0, mid);
    b.triangle(bottom, ring[i], ring[(i + 1) % 4], material, 0, 0, mid);
  }
  return b.section();
}

MeshSectionDesc box(const std::string& name, float x0, float y0, float z0, float x1, float y1, float z1,
                    const std::string& material) {
  MeshBuilder b(name);
  b.box(x0, y0, z0, x1, y1, z1, material);
  return b.section();
}

AnimatModelDesc baseRing(const char* colour, const char* texture) {
  AnimatModelDesc d;
  d.base = std::string("effect\\base\\baza_") + colour;
  d.materialList = d.base + ".txt";
  d.animationBase = d.base;
  const std::string mat = std::string("base_") + colour;
  d.materials = {{mat, texture}, {"base_metal", "kvmetal"}};
  // A low plinth and a ring of four pillars that turns slowly.
  addAnimatPart(d.mesh, box("plinth", -160, -160, -40, 160, 160, 0, "base_metal"), 0, 0, 0);
  MeshBuilder ring("ring");
  for (int i = 0; i < 4; ++i) {
    float a = PI * 0.5f * static_cast<float>(i);
    float cx = 110 * std::cos(a), cy = 110 * std::sin(a);
    ring.box(cx - 25, cy - 25, -160, cx + 25, cy + 25, -40, mat);
  }
  addAnimatPart(d.mesh, ring.section(), 0, 0, 40);
  MsaDesc anim;
  anim.names = {"plinth", "ring"};
  for (int f = 0; f < 32; ++f)
    anim.frames.push_back({pose(0, 2, 0, 0, 0, 0), pose(1, 2, 2 * PI * f / 32.0f, 0, 0, 40)});
  d.animations.push_back(anim);
  d.mesh.materials = d.materials;
  return d;
}

// The white rings that a renderer tints per life, one band of the four pillars each: the first life's
// ring (r) stands on the plinth at the foot, the second (y) above it, the third (g) on top, so a base's
// pillars are as tall as its lives and each band shows its life's tint.
AnimatModelDesc whiteBaseRing(const char* colour, int band) {
  AnimatModelDesc d;
  d.base = std::string("effect\\base\\w\\baza_") + colour;
  d.materialList = d.base + ".txt";
  d.animationBase = d.base;
  d.materials = {{"base_white", "kvbase_w"}, {"base_pale", "kvbase_wp"}};
  MeshBuilder plinth("plinth");
  if (band == 0) plinth.box(-160, -160, -40, 160, 160, 0, "base_pale");
  else plinth.box(-20, -20, -2, 20, 20, 0, "base_pale");  // a stub hidden in the first ring's plinth
  addAnimatPart(d.mesh, plinth.section(), 0, 0, 0);
  MeshBuilder ring("ring");
  const float top = -40.0f - 40.0f * static_cast<float>(band + 1), bottom = -40.0f - 40.0f * static_cast<float>(band);
  for (int i = 0; i < 4; ++i) {
    float a = PI * 0.5f * static_cast<float>(i);
    float cx = 110 * std::cos(a), cy = 110 * std::sin(a);
    ring.box(cx - 25, cy - 25, top, cx + 25, cy + 25, bottom, "base_white");
  }
  addAnimatPart(d.mesh, ring.section(), 0, 0, 40);
  MsaDesc anim;
  anim.names = {"plinth", "ring"};
  for (int f = 0; f < 32; ++f)
    anim.frames.push_back({pose(0, 2, 0, 0, 0, 0), pose(1, 2, 2 * PI * f / 32.0f, 0, 0, 40)});
  d.animations.push_back(anim);
  d.mesh.materials = d.materials;
  return d;
}
}  // namespace

void addAnimatPart(MeshFileDesc& mesh, MeshSectionDesc part, float px, float py, float pz) {
  part.kind = MeshSectionKind::Mesh;
  // The model loader keeps z as written where plain meshes negate it; the mirror turns the builder's
  // outward normals inward, which is what the model's back-face tests expect.
  mesh.sections.push_back(std::move(part));
  MeshSectionDesc m;
  m.kind = MeshSectionKind::Matrix;
  m.numbers = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  mesh.sections.push_back(m);
  MeshSectionDesc t;
  t.kind = MeshSectionKind::Translation;
  t.numbers = {px, py, pz};
  mesh.sections.push_back(t);
}

AnimatModelDesc walkerModel() {
  AnimatModelDesc d;
  d.base = "robots\\kvwalker";
  d.materialList = d.base + ".txt";
  d.animationBase = d.base;
  d.materials = {{"walker_hull", "kvwalker"}, {"walker_joint", "kvmetal"}};
  // Legs: two feet and a hip bar (pivot at the hip, 60 above the ground); torso: a hull with a gun.
  MeshBuilder legs("legs");
  legs.box(-50, -45, -60, -20, 45, 0, "walker_joint");
  legs.box(20, -45, -60, 50, 45, 0, "walker_joint");
  legs.box(-55, -15, -80, 55, 15, -60, "walker_joint");
  addAnimatPart(d.mesh, legs.section(), 0, 0, 70);
  MeshBuilder torso("torso");
  torso.box(-60, -50, -150, 60, 50, -80, "walker_hull");
  torso.box(-10, 50, -130, 10, 130, -110, "walker_joint");
  addAnimatPart(d.mesh, torso.section(), 0, 0, 80);
  d.mesh.materials = d.materials;
  MsaDesc walk;
  walk.names = {"torso", "legs"};
  for (int f = 0; f < 16; ++f) {
    const float phase = 2 * PI * f / 16.0f;
    walk.frames.push_back({pose(0, 2, 0.15f * std::sin(phase), 0, 0, 80 + 6 * std::fabs(std::sin(phase))),
                           pose(1, 0, 0.3f * std::sin(phase), 0, 0, 70)});
  }
  d.animations.push_back(walk);
  MsaDesc turn;
  turn.names = {"legs", "torso", "antenna"};  // a name no part carries is skipped by the loader
  for (int f = 0; f < 8; ++f) {
    const float a = 2 * PI * f / 8.0f;
    turn.frames.push_back({pose(0, 2, 0, 0, 0, 70), pose(1, 2, a, 0, 0, 80), pose(2, 2, 0, 0, 0, 0)});
  }
  d.animations.push_back(turn);
  return d;
}

std::vector<AnimatModelDesc> sampleAnimatModels() {
  std::vector<AnimatModelDesc> out;
  out.push_back(baseRing("g", "kvbase_g"));
  out.push_back(baseRing("y", "kvbase_y"));
  out.push_back(baseRing("r", "kvbase_r"));
  out.push_back(whiteBaseRing("g", 2));
  out.push_back(whiteBaseRing("y", 1));
  out.push_back(whiteBaseRing("r", 0));
  const char* topTextures[4] = {"kvromb1", "kvromb2", "kvromb3", "kvromb4"};
  for (int i = 0; i < 4; ++i) {
    AnimatModelDesc d;
    char base[64];
    std::snprintf(base, sizeof(base), "effect\\romb\\romb-%d", i + 1);
    d.base = base;
    d.materialList = d.base + ".txt";
    d.animationBase = "effect\\romb\\romb";
    char mat[32];
    std::snprintf(mat, sizeof(mat), "romb_%d", i + 1);
    d.materials = {{mat, topTextures[i]}};
    addAnimatPart(d.mesh, diamond("romb", 60, 120, 0, mat), 0, 0, 60);
    d.mesh.materials = d.materials;
    // Every top shares one animation: a spin with a gentle bob.
    MsaDesc spin;
    spin.names = {"romb"};
    for (int f = 0; f < 32; ++f) {
      const float a = 2 * PI * f / 32.0f;
      spin.frames.push_back({pose(0, 2, a, 0, 0, 70 + 10 * std::sin(a))});
    }
    d.animations.push_back(spin);
    out.push_back(d);
  }
  out.push_back(taranModel());
  out.push_back(walkerModel());
  return out;
}

namespace {
// Scene objects are built in scene space (x right, y down, z away from the camera). The builder takes
// world style (z negated on writing), so z is passed negated. swap: faces turned for scenes read
// without reversed winding.
struct SceneBuilder {
  MeshBuilder b;
  explicit SceneBuilder(const std::string& name) : b(name) {}
  int v(float x, float y, float z, float u, float vv) { return b.vertex(x, y, -z, u, vv); }
  void box(float x0, float y0, float z0, float x1, float y1, float z1, const std::string& m) {
    b.box(x0, y0, -z1, x1, y1, -z0, m);
  }
  MeshSectionDesc section(bool swap) const {
    MeshSectionDesc s = b.section();
    if (swap)
      for (auto& f : s.faces) std::swap(f.a, f.b);
    return s;
  }
};

MsaDesc swing(const std::vector<std::string>& names, int frames, float amplitude) {
  MsaDesc a;
  a.names = names;
  for (int f = 0; f < frames; ++f) {
    std::vector<MsaRecord> recs;
    for (size_t i = 0; i < names.size(); ++i)
      recs.push_back(pose(static_cast<int>(i), 1, amplitude * std::sin(2 * PI * f / frames), 0, 0, 0));
    a.frames.push_back(recs);
  }
  return a;
}

std::string lightFile(const std::vector<std::vector<float>>& lights) {
  std::string s = "LightNo=" + std::to_string(lights.size()) + "\n";
  for (const auto& l : lights) {
    char line[200];
    std::snprintf(line, sizeof(line), "x=%.1f y=%.1f z=%.1f range=%.1f r=%.2f g=%.2f b=%.2f\n", l[0], l[1], l[2], l[3],
                  l[4], l[5], l[6]);
    s += line;
  }
  return s;
}
}  // namespace

std::vector<MenuSceneDesc> menuScenes() {
  std::vector<MenuSceneDesc> out;
  for (int h = 0; h < 2; ++h) {
    MenuSceneDesc d;
    d.name = h ? "trumnah" : "trumna";
    const std::string mat = h ? "entry_lit" : "entry_wood";
    d.materials = {{mat, h ? "kvwoodh" : "kvwood"}};
    SceneBuilder s(d.name);
    const float grow = h ? 1.08f : 1.0f;
    s.box(-230 * grow, -45 * grow, -30, 230 * grow, 45 * grow, 30, mat);
    d.mesh.sections.push_back(s.section(true));
    d.mesh.materials = d.materials;
    d.animation = swing({d.name}, 48, 0.22f);
    if (!h)
      d.lights = lightFile({{-500, -400, -900, 2500, 1.0f, 0.85f, 0.6f}, {600, 300, -700, 2000, 0.4f, 0.5f, 0.9f}});
    out.push_back(d);
  }
  {
    MenuSceneDesc d;
    d.name = "napis";
    d.materials = {{"inscription", "kvfont"}};
    // The inscription quad, just before the entry's face: p0 p1 along the text, p0 - p3 up the line.
    SceneBuilder s("napis");
    int p0 = s.v(-200, 30, -32, 0, 0), p1 = s.v(200, 30, -32, 1, 0), p2 = s.v(200, -30, -32, 1, 1),
        p3 = s.v(-200, -30, -32, 0, 1);
    // Written facing the camera as any outward face; the reversed reading turns it the scene's way.
    s.b.quad(p0, p1, p2, p3, "inscription", 0, 0, -(-32 + 100));
    d.mesh.sections.push_back(s.section(false));
    d.mesh.materials = d.materials;
    d.animation = swing({"napis"}, 48, 0.22f);
    out.push_back(d);
  }
  {
    MenuSceneDesc d;
    d.name = "a";
    d.materials = {{"logo_gem", "kvlogo"}, {"logo_stand", "kvplank"}};
    SceneBuilder stand("stand");
    stand.box(-160, 100, -60, 160, 180, 60, "logo_stand");
    d.mesh.sections.push_back(stand.section(false));
    MeshSectionDesc gem = diamond("gem", 110, 220, 0, "logo_gem");
    // diamond() stands on z = 0 in world style: a proper turn puts its axis along y, above the stand.
    for (auto& v : gem.vertices) {
      float y = v.z, z = v.y;
      v.y = -y + 90;
      v.z = z;
    }
    d.mesh.sections.push_back(gem);
    d.mesh.materials = d.materials;
    d.animation.names = {"stand", "gem"};
    for (int f = 0; f < 64; ++f)
      d.animation.frames.push_back({pose(0, 1, 0, 0, 0, 0), pose(1, 1, 2 * PI * f / 64.0f, 0, 0, 0)});
    d.lights = lightFile({{-600, -500, -800, 2600, 0.9f, 0.9f, 1.0f}, {400, 200, -600, 1800, 1.0f, 0.5f, 0.2f},
                          {0, -900, 300, 1500, 0.3f, 0.3f, 0.6f}});
    out.push_back(d);
  }
  {
    MenuSceneDesc d;
    d.name = "b";
    d.materials = {{"logo_pillar", "kvlogo"}, {"logo_fire", "kvfire"}, {"logo_plate", "kvplankb"}};
    SceneBuilder pillar("pillar");
    pillar.box(-60, -80, -60, 60, 10, 60, "logo_pillar");
    // The name plate under the pillar, where the first sign has its stand; it sways with the pillar.
    pillar.box(-160, 10, -60, 160, 90, 60, "logo_plate");
    d.mesh.sections.push_back(pillar.section(false));
    // The fire: a flat sheet above the pillar, the last object (drawn translucent).
    SceneBuilder fire("fire");
    int a = fire.v(-110, -90, -61, 0, 0), b = fire.v(110, -90, -61, 1, 0), c = fire.v(110, -300, -61, 1, 1),
        e = fire.v(-110, -300, -61, 0, 1);
    fire.b.quad(a, b, c, e, "logo_fire", 0, -200, -(-61 + 100));
    d.mesh.sections.push_back(fire.section(false));
    d.mesh.materials = d.materials;
    d.animation.names = {"pillar", "fire"};
    for (int f = 0; f < 64; ++f)
      d.animation.frames.push_back({pose(0, 1, 0.3f * std::sin(2 * PI * f / 64.0f), 0, 0, 0), pose(1, 1, 0, 0, 0, 0)});
    d.lights = lightFile({{-400, -500, -900, 2600, 1.0f, 0.8f, 0.5f}, {600, 0, -500, 1600, 0.5f, 0.6f, 1.0f}});
    out.push_back(d);
  }
  return out;
}

namespace {
uint16_t rgb565(int r, int g, int b) {
  auto c = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  return static_cast<uint16_t>(((c(r) >> 3) << 11) | ((c(g) >> 2) << 5) | (c(b) >> 3));
}
int grain(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<int>((h ^ (h >> 16)) & 31) - 16;
}
// Panels with seams in a base colour; kind 1 wood grain, 2 glow, 3 glyph blocks.
std::vector<uint8_t> texture(int r, int g, int b, int kind, int seed) {
  const int n = 64;
  std::vector<uint16_t> t(n * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      int v = grain(x, y, seed) / 2;
      int k = 100;
      if (kind == 0) k = ((x % 32) < 2 || (y % 32) < 2) ? 55 : 100;
      if (kind == 1) k = 80 + static_cast<int>(20 * std::sin((y + 3 * std::sin(x * 0.2)) * 0.6));
      if (kind == 2) {
        float dx = (x - 32) / 32.0f, dy = (y - 40) / 40.0f;
        k = static_cast<int>(130 * std::fmax(0.0f, 1.0f - (dx * dx + dy * dy))) + 10;
      }
      if (kind == 3) k = (((x / 8) + (y / 8)) % 2 && (x % 8) > 1 && (y % 8) > 1) ? 110 : 20;
      t[static_cast<size_t>(y) * n + x] = rgb565(r * k / 100 + v, g * k / 100 + v, b * k / 100 + v);
    }
  Texture3df tex;
  tex.formatWord = "rgb565";
  tex.largeSize = 64;
  tex.smallSize = 8;
  tex.texels = mipChain565(t, 64, 64, 4);
  return write3df(tex);
}
// A side sign's name plate: a plank of wood, four times as wide as high, with the campaign's name
// painted on it in pale letters of a 5 by 7 grid of our own.
std::vector<uint8_t> plankTexture(const std::string& word) {
  static const std::map<char, std::array<const char*, 7>> glyphs = {
      {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
      {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
      {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
      {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
      {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
      {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
      {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
      {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
  };
  // Letter cells half again as high as wide: the letters fill most of the plank's height and ten still fit.
  const int w = 128, h = 32, cell = 2, cellH = 3;
  const int textW = static_cast<int>(word.size()) * 6 * cell - cell, left = (w - textW) / 2, top = (h - 7 * cellH) / 2;
  std::vector<uint16_t> t(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int k = 80 + static_cast<int>(20 * std::sin((y + 3 * std::sin(x * 0.2)) * 0.6));
      if (y < 2 || y >= h - 2 || x < 2 || x >= w - 2) k = 50;  // the plank's edge
      // The stand's faces take their texture with v upwards: the rows of the letters run from the bottom.
      const int gx = x - left, gy = (h - 1 - y) - top;
      bool letter = false;
      if (gx >= 0 && gy >= 0 && gx < textW && gy < 7 * cellH && (gx / cell) % 6 < 5) {
        const auto g = glyphs.find(word[static_cast<size_t>(gx / cell / 6)]);
        letter = g != glyphs.end() && g->second[static_cast<size_t>(gy / cellH)][(gx / cell) % 6] == '#';
      }
      const int v = grain(x, y, 16) / 2;
      // The signs are small and lit from the side: dark letters on the wood could not be read there.
      t[static_cast<size_t>(y) * w + x] = letter ? rgb565(245 + v / 2, 225 + v / 2, 170 + v / 2)
                                                 : rgb565(160 * k / 100 + v, 110 * k / 100 + v, 65 * k / 100 + v);
    }
  Texture3df tex;
  tex.formatWord = "rgb565";
  tex.largeSize = w;
  tex.smallSize = 8;
  tex.aspectWidth = w / h;
  tex.aspectHeight = 1;
  tex.texels = mipChain565(t, w, h, 5);
  return write3df(tex);
}
// The inscriptions' texture is the big font's sheet; glyph blocks stand in when DejaVu is missing.
std::vector<uint8_t> fontTexture() {
  std::vector<uint8_t> sheet = menuFontTexture();
  return sheet.empty() ? texture(255, 255, 255, 3, 12) : sheet;
}
}  // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> animatTextures() {
  return {
      {"txt\\kvbase_g.3df", texture(70, 200, 80, 0, 1)},  {"txt\\kvbase_y.3df", texture(230, 200, 60, 0, 2)},
      {"txt\\kvbase_r.3df", texture(220, 60, 50, 0, 3)},  {"txt\\kvromb1.3df", texture(230, 70, 60, 0, 4)},
      {"txt\\kvromb2.3df", texture(70, 110, 230, 0, 5)},  {"txt\\kvromb3.3df", texture(80, 210, 90, 0, 6)},
      {"txt\\kvromb4.3df", texture(230, 210, 70, 0, 7)},  {"txt\\kvtaran.3df", texture(150, 120, 90, 0, 8)},
      {"txt\\kvwalker.3df", texture(90, 140, 190, 0, 9)}, {"txt\\kvwood.3df", texture(150, 100, 60, 1, 10)},
      {"txt\\kvwoodh.3df", texture(220, 170, 100, 1, 11)}, {"txt\\kvfont.3df", fontTexture()},
      {"txt\\kvlogo.3df", texture(120, 170, 230, 0, 13)}, {"txt\\kvfire.3df", texture(255, 150, 40, 2, 14)},
      {"txt\\kvmetal.3df", texture(110, 115, 125, 0, 15)}, {"txt\\kvplank.3df", plankTexture("FIREPOWER")},
      {"txt\\kvplankb.3df", plankTexture("BRAINPOWER")},
      {"txt\\kvbase_w.3df", texture(245, 245, 245, 0, 16)}, {"txt\\kvbase_wp.3df", texture(175, 175, 180, 0, 17)},
  };
}

}  // namespace kv_formats
