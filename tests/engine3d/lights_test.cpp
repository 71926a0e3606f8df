// Dynamic lights, the six-direction terms, level light files, static lighting, shadows and seams.
#include "tests/engine3d/engine_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/level_lights.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/static_light.h"
#include "engine3d/materials.h"
#include "logic/texture_sprite.h"
#include "render/render.h"
#include "tools/formats/mesh_shapes.h"
#include "ui/view.h"

using namespace enginetest;
using namespace kv_formats;

namespace {
class LightsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    resetDynamicLightsForTests();
    // No common-vertex entries from an earlier test: a fresh mesh's vertices would take them as theirs.
    gCommonVertexCount = 0;
    write("mat.txt", "mat,tex\n");
    loadMaterials("mat.txt", 0);
  }
  void TearDown() override {
    resetDynamicLightsForTests();
    gLevelLightCount = 0;
    gCommonVertexCount = 0;
    EngineTest::TearDown();
  }
  // Two boxes 100 units a side, b 102 units along x from a, as clones with their seam corners merged.
  void mergedPair(MeshObject* list[2]) {
    auto a = shape(makeBox("a", 100, 100, 100, "mat"));
    auto b = shape(makeBox("b", 100, 100, 100, "mat"));
    ASSERT_TRUE(a && b);
    b->Translate(102, 0, 0);
    b->Update();
    list[0] = a->Clone();
    list[1] = b->Clone();
    ASSERT_TRUE(preprocessMeshVertices(list, 2));
  }
  std::unique_ptr<MeshObject> shape(const MeshSectionDesc& s) {
    MeshFileDesc desc;
    desc.sections.push_back(s);
    write("shape.msh", writeTextMesh(desc));
    return loadFirstMesh("shape.msh");
  }
};
}  // namespace

TEST_F(LightsTest, SlotsAndActiveLists) {
  EXPECT_EQ(allocLight(), 1);
  EXPECT_EQ(allocLight(), 1);  // still free until its owner raises range2
  gDynamicLights[1].range2 = 50.0f;  // held but dim
  EXPECT_EQ(allocLight(), 2);
  gDynamicLights[2] = DynamicLight{};
  gDynamicLights[2].range2 = 1e6f;
  gDynamicLights[2].r = 255, gDynamicLights[2].g = 255, gDynamicLights[2].b = 255;
  gDynamicLights[3].range2 = 1e6f;
  gDynamicLights[3].kind = 1;  // ground only
  gDynamicLights[4].range2 = -5.0f;  // negative counts as free
  buildActiveLightList();
  ASSERT_EQ(gActiveLightCount, 1);
  EXPECT_EQ(gActiveLights[0], &gDynamicLights[2]);
  EXPECT_EQ(gAllActiveLightCount, 2);
  EXPECT_FLOAT_EQ(gDynamicLights[2].luminance, 255.0f * 100 / 12750);
  EXPECT_EQ(allocLight(), 4);
  for (auto& l : gDynamicLights) l.range2 = 1000.0f;
  // A full table: no light, and the game goes on.
  EXPECT_EQ(allocLight(), -1);
  EXPECT_TRUE(logHas("MAX_LIGHTS - zbyt mala stala...: no light"));
}

// A slot's squared range is also its state: at most 10.0 free, above 100.0 listed, dim between.
TEST_F(LightsTest, SlotStatesAtTheirBoundaries) {
  const struct {
    float range2;
    bool free, listed;
  } cases[] = {{-5.0f, true, false},  {0.0f, true, false},    {10.0f, true, false}, {10.001f, false, false},
               {100.0f, false, false}, {100.01f, false, true}, {1e6f, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range2);
    for (auto& l : gDynamicLights) l = DynamicLight{};
    for (int i = 2; i < DYNAMIC_LIGHT_COUNT; ++i) gDynamicLights[i].range2 = 1e6f;
    gDynamicLights[1].range2 = c.range2;
    EXPECT_EQ(allocLight() == 1, c.free);
    buildActiveLightList();
    EXPECT_EQ(gAllActiveLightCount, DYNAMIC_LIGHT_COUNT - 2 + (c.listed ? 1 : 0));
    rearm();
  }
  for (auto& l : gDynamicLights) l = DynamicLight{};
}

TEST_F(LightsTest, SixDirectionTermsFallOffBetweenInnerAndOuterRange) {
  obstacla_dynamic_light_multiplicator = 1.0f;
  DynamicLight& l = gDynamicLights[1];
  l.r = 200, l.g = 100, l.b = 0;
  l.inner2 = 100.0f * 100.0f;
  l.range2 = 300.0f * 300.0f;
  struct Case {
    float x;
    int expectR;  // term +x
  } cases[] = {{100.0f, 200}, {50.0f, 200}, {300.0f, 0}, {200.0f, 125}};
  for (const Case& c : cases) {
    l.x = c.x, l.y = 0, l.z = 0;
    buildActiveLightList();
    buildDirectionalLight(0, 0, 0);
    // At 200: f = 1 - (40000 - 10000) / (90000 - 10000) = 0.625.
    EXPECT_NEAR(gDirectionalLight[0].r, c.expectR, 1) << c.x;
    EXPECT_EQ(gDirectionalLight[1].r, 0) << c.x;
    EXPECT_EQ(gDirectionalLight[4].r, 0) << c.x;
  }
  // A light on the other side feeds the -x term with a positive amount.
  l.x = -50;
  buildActiveLightList();
  buildDirectionalLight(0, 0, 0);
  EXPECT_NEAR(gDirectionalLight[1].r, 200, 1);
  EXPECT_NEAR(gDirectionalLight[1].g, 100, 1);
  EXPECT_EQ(gDirectionalLight[0].r, 0);
  // Vertex lighting saturates at 255.
  Vertex v{};
  v.cr = 100, v.cg = 250, v.dir = 1;
  lightVertex(v);
  EXPECT_EQ(v.r, 255.0f);
  EXPECT_EQ(v.g, 255.0f);
  EXPECT_EQ(v.b, 0.0f);
}

TEST_F(LightsTest, LevelLightFiles) {
  EXPECT_TRUE(loadLevelLights("missing.lts"));  // a missing file is tolerated
  EXPECT_EQ(gLevelLightCount, 0);
  write("zero.lts", "LightNo=0\n");
  EXPECT_TRUE(loadLevelLights("zero.lts"));
  EXPECT_EQ(gLevelLightCount, 0);
  write("many.lts", "LightNo=513\n");
  EXPECT_FALSE(loadLevelLights("many.lts"));
  EXPECT_TRUE(logHas("Too many lights"));
  rearm();
  write("bad.lts",
        "LightNo=2\n"
        "x=1.000000  y=2.000000  z=-3.000000  r=1.000000  g=0.500000  b=0.250000  intensity=1.000000  range=100.000000  shadow=1\n"
        "x=1.000000  y=2.000000  z=-3.000000  r=1.000000  g=0.500000  b=0.250000  intensity=1.000000  range=100.000000\n");
  EXPECT_FALSE(loadLevelLights("bad.lts"));
  EXPECT_TRUE(logHas("Error loading light file (1)"));
  EXPECT_EQ(gLevelLightCount, 0);
  rearm();
  write("nocount.lts", "Lights=2\n");
  EXPECT_FALSE(loadLevelLights("nocount.lts"));
  EXPECT_TRUE(logHas("Error loading light file (0)"));

  // Save and load again: the same values to six decimals, the ground reach recomputed.
  gLevelLightCount = 2;
  gLevelLights[0] = LightSource{100.125f, 200.5f, -300.25f, 1.0f, 0.5f, 0.25f, 250000.0f, 1.5f, 0, 1};
  gLevelLights[1] = LightSource{-5.0f, 0.0f, -10.0f, 0.1f, 0.2f, 0.3f, 1000.0f, 0.75f, 0, 0};
  ASSERT_TRUE(saveLevelLights("saved.lts"));
  EXPECT_NE(dir().read("saved.lts").find("x=100.125000  y=200.500000  z=-300.250000  r=1.000000"), std::string::npos);
  gLevelLightCount = 0;
  ASSERT_TRUE(loadLevelLights("saved.lts"));
  ASSERT_EQ(gLevelLightCount, 2);
  EXPECT_EQ(gLevelLights[0].x, 100.125f);
  EXPECT_EQ(gLevelLights[0].range, 250000.0f);
  EXPECT_EQ(gLevelLights[0].groundReach, 250000.0f - 300.25f * 300.25f);
  EXPECT_EQ(gLevelLights[0].shadow, 1);
  EXPECT_EQ(gLevelLights[1].intensity, 0.75f);

  // The shadow byte goes back to the file as it was read, whatever its value.
  write("shadow2.lts",
        "LightNo=1\n"
        "x=1.000000  y=2.000000  z=-3.000000  r=1.000000  g=0.500000  b=0.250000  intensity=1.000000  range=100.000000  shadow=2\n");
  ASSERT_TRUE(loadLevelLights("shadow2.lts"));
  EXPECT_EQ(gLevelLights[0].shadow, 2);
  ASSERT_TRUE(saveLevelLights("shadow2_saved.lts"));
  EXPECT_NE(dir().read("shadow2_saved.lts").find("shadow=2"), std::string::npos);

  // A file that cannot be written is reported to the caller; the program goes on and the old file stays.
  rearm();
  const int fatalBefore = gFatalCount;
  EXPECT_FALSE(saveLevelLights("no_such_dir/saved.lts"));
  EXPECT_TRUE(logHas("Can't open no_such_dir/saved.lts file"));
  EXPECT_EQ(gFatalCount, fatalBefore);
}

TEST_F(LightsTest, StaticLightingAndTheSunSide) {
  auto m = shape(makeBox("b", 100, 100, 100, "mat"));
  ASSERT_TRUE(m);
  obstacle_static_light_multiplicator = 1.0f;
  obstacle_ambient = 100.0f;
  obstacle_shadow_intensity = 0.3f;
  obstacle_max_dim = 0.6f;
  gLevelLightCount = 0;
  // The sun far out along +x: the +x side faces it, the -x side faces straight away.
  gSunPosition[0] = 1e7f, gSunPosition[1] = 0, gSunPosition[2] = -50;
  m->CalcLighting(1.0f);
  for (int i = 0; i < m->vertexCount; ++i) {
    const Vertex& v = m->vertices[i];
    if (v.dir == 0) {          // facing the sun: ambient only
      EXPECT_EQ(v.cr, 100) << i;
    }
    if (v.dir == 1) {           // away: 1 - 0.3
      EXPECT_EQ(v.cr, 70) << i;
    }
    if (v.dir == 2 || v.dir == 3) {  // edge-on (cos 0): clamped to max_dim
      EXPECT_EQ(v.cr, 60) << i;
    }
  }
  obstacle_shadow_intensity = 0.6f;  // 0.4 would fall below the 0.6 floor
  m->CalcLighting(1.0f);
  for (int i = 0; i < m->vertexCount; ++i)
    if (m->vertices[i].dir == 1) {
      EXPECT_EQ(m->vertices[i].cr, 60) << i;
    }
  // The sun standing on a vertex has no direction there: that vertex is not darkened.
  const Vertex& corner = m->vertices[0];
  gSunPosition[0] = corner.x, gSunPosition[1] = corner.y, gSunPosition[2] = corner.z;
  m->CalcLighting(1.0f);
  EXPECT_EQ(m->vertices[0].cr, 100);

  // A level light right above the top side: inside 0.3 of its reach it adds full 255 x colour.
  obstacle_shadow_intensity = 0.3f;
  gSunPosition[0] = 0, gSunPosition[2] = -1e7f;
  gLevelLightCount = 1;
  gLevelLights[0] = LightSource{0, 0, -110, 0.5f, 0.0f, 1.0f, 1000.0f * 1000.0f, 1.0f, 0, 0};
  obstacle_ambient = 0.0f;
  m->CalcLighting(1.0f);
  for (int i = 0; i < m->vertexCount; ++i) {
    const Vertex& v = m->vertices[i];
    if (v.dir != 5) continue;  // the top side faces -z, towards the light
    EXPECT_EQ(v.cr, 128) << i;  // 255 x 0.5, rounded
    EXPECT_EQ(v.cg, 0) << i;
    EXPECT_EQ(v.cb, 255) << i;
  }
  gSunPosition[0] = 8000, gSunPosition[1] = -32000, gSunPosition[2] = -20000;
}

// Normalising a mesh's normals scales each to unit length; a zero normal (a vertex of no face with an
// area) stays zero rather than turning into NaN.
TEST_F(LightsTest, NormalisedNormalsKeepAZeroNormalZero) {
  auto m = shape(makeBox("b", 100, 100, 100, "mat"));
  ASSERT_TRUE(m);
  m->normals[0] = Vector3D{0, 0, 0, 0};
  m->normals[1] = Vector3D{0, 3, -4, 0};
  normalizeMeshNormals(*m);
  EXPECT_EQ(m->normals[0].x, 0.0f);
  EXPECT_EQ(m->normals[0].y, 0.0f);
  EXPECT_EQ(m->normals[0].z, 0.0f);
  EXPECT_NEAR(m->normals[1].y, 0.6f, 1e-3f);
  EXPECT_NEAR(m->normals[1].z, -0.8f, 1e-3f);
}

TEST_F(LightsTest, ShadowsFromTheLight) {
  auto m = shape(makeBox("b", 200, 200, 200, "mat"));
  ASSERT_TRUE(m);
  // Without the buffer castShadow is fatal.
  castShadow(m.get(), 0, 0, -5000, 256, 256);
  EXPECT_TRUE(logHas("castShadow"));
  rearm();
  gShadowMapWidth = gShadowMapHeight = 128;
  gShadowBuffer = static_cast<uint8_t*>(allocMemory(65536, __FILE__, __LINE__));
  std::memset(gShadowBuffer, 0, 65536);
  m->Translate(12700, 12700, 0);
  // A light straight above casts the box's own footprint around texel 128.
  castShadow(m.get(), 12700, 12700, -100000, 256, 256);
  int set = 0;
  for (int i = 0; i < 65536; ++i) set += gShadowBuffer[i] != 0;
  EXPECT_GT(set, 0);
  EXPECT_NE(gShadowBuffer[128 * 256 + 128], 0);
  EXPECT_EQ(gShadowBuffer[10 * 256 + 10], 0);
  // A light below the top of the box: the higher vertices are behind it and cast nothing.
  std::memset(gShadowBuffer, 0, 65536);
  castShadow(m.get(), 12700, 12700, -100, 256, 256);
  for (int i = 0; i < m->vertexCount; ++i)
    if (m->vertices[i].z < -100) {
      EXPECT_EQ(m->vertices[i].sx, -100000.0f) << i;
    }
  freeMemory(gShadowBuffer);
  gShadowBuffer = nullptr;

  // The shade map: shadowed texels take shadow_level.
  shadow_level = 40;
  static MeshObject* caster;
  caster = m.get();
  gLevelLightingHooks.castObstacleShadows = [] { castShadow(caster, 12700, 12700, -100000, 256, 256); };
  initShadowBuffer();
  gLevelLightingHooks = LevelLightingHooks{};
  EXPECT_EQ(gShadeMap[128][128], 40);
  EXPECT_EQ(gShadeMap[10][10], 255);
  EXPECT_EQ(gShadowBuffer, nullptr);
  initShadowQuads();
  EXPECT_EQ(gShadowQuadVertices[2].tu, 252);
  EXPECT_EQ(gShadowQuadVertices[1].r, 255.0f);
  EXPECT_EQ(gShadowQuadFaces[1].c, 3);
  EXPECT_EQ(gShadowQuadFaces[0].flags, 0x40);
}

// Both quad templates of the engine, the shadow's and the light spot's: two faces (0, 1, 2) and (0, 2, 3)
// selected for drawing, each marked 1 in its spare byte, the corners' texels 4 to 252.
TEST_F(LightsTest, TheQuadTemplatesAreMarked) {
  TextureSprite* const savedSpot = bmpEffects[8];
  bmpEffects[8] = nullptr;
  // The shadow template's faces are laid down once; a reset selects them again and keeps what a drawer
  // left in the texture.
  for (Face& f : gShadowQuadFaces) {
    f.flags = 0;
    f.texture = 321;
  }
  std::memset(static_cast<void*>(gSpotQuadFaces), 0xEE, sizeof(gSpotQuadFaces));
  initShadowQuads();
  initLightEffects();
  bmpEffects[8] = savedSpot;
  for (const Face* faces : {gShadowQuadFaces, gSpotQuadFaces})
    for (int f = 0; f < 2; ++f) {
      SCOPED_TRACE(testing::Message() << (faces == gShadowQuadFaces ? "shadow" : "spot") << " face " << f);
      EXPECT_EQ(faces[f].a, 0);
      EXPECT_EQ(faces[f].b, f + 1);
      EXPECT_EQ(faces[f].c, f + 2);
      EXPECT_EQ(faces[f].flags, 0x40);
      EXPECT_EQ(faces[f].spare, 1);
    }
  for (const Face& f : gShadowQuadFaces) EXPECT_EQ(f.texture, 321);
  EXPECT_EQ(gSpotQuadFaces[0].texture, 0);  // no spot sprite: slot 0
  EXPECT_EQ(gSpotQuadVertices[2].tu, 252);
  EXPECT_EQ(gSpotQuadVertices[0].tv, 4);
}

// The shadow quad's corners take the slot's texel units: a slot scaled 256 (the hardware builds' square
// pictures) keeps the template's 4 and 252; a 32-texel software picture is laid once, edge to edge.
TEST_F(LightsTest, PlacedShadowQuadTakesTheSlotsTexelUnits) {
  const int slot = 77;
  float saved[4];
  std::memcpy(saved, gTextureScale[slot], sizeof saved);
  initShadowQuads();
  const float corners[4][2] = {{10, 20}, {30, 20}, {30, 40}, {10, 40}};
  const struct {
    float scale;
    int16_t lo, hi;
  } cases[] = {{256.0f, 4, 252}, {32.0f, 0, 32}, {64.0f, 1, 63}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    gTextureScale[slot][0] = gTextureScale[slot][1] = c.scale;
    gShadowQuadVertices[1].stamp = 9;
    placeShadowQuad(corners, -3.0f, slot);
    const int16_t expected[4][2] = {{c.lo, c.lo}, {c.hi, c.lo}, {c.hi, c.hi}, {c.lo, c.hi}};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(gShadowQuadVertices[k].tu, expected[k][0]) << k;
      EXPECT_EQ(gShadowQuadVertices[k].tv, expected[k][1]) << k;
      EXPECT_EQ(gShadowQuadVertices[k].x, corners[k][0]) << k;
      EXPECT_EQ(gShadowQuadVertices[k].z, -3.0f) << k;
      EXPECT_EQ(gShadowQuadVertices[k].stamp, 0u) << k;
    }
    EXPECT_EQ(gShadowQuadFaces[0].texture, slot);
    EXPECT_EQ(gShadowQuadFaces[1].texture, slot);
  }
  std::memcpy(gTextureScale[slot], saved, sizeof saved);
  initShadowQuads();
}

// A shadow face is filled as the span converter fills a mask: corners rounded from (u + 0.5, v + 0.5),
// right ends exclusive, the bottom row of a flat-bottomed triangle empty, a triangle in one row filled
// between its first two corners.
TEST_F(LightsTest, ShadowFacesFillTheSpansOfTheirRoundedCorners) {
  // Footprints x 1020..1320, y 2020..2220. Scale 254 on a 128-cell map is one texel per 100 units: u
  // 10.2..13.2 and v 20.2..22.2, so the corners land on columns 11 and 14 and rows 21 and 23.
  MeshBuilder flat("flat");
  const int a = flat.vertex(-150, -100, -100, 0, 0), b = flat.vertex(150, -100, -100, 1, 0);
  const int c = flat.vertex(150, 100, -100, 1, 1), d = flat.vertex(-150, 100, -100, 0, 1);
  flat.quad(a, b, c, d, "mat", 0, 0, 0);
  const std::string rows21and22 = "11,21 12,21 13,21 11,22 12,22 13,22 ";
  const struct {
    MeshSectionDesc mesh;
    std::string texels;
  } cases[] = {
      {flat.section(), rows21and22},
      // The box's side along the far edge stands edge-on to the light: a one-row triangle on row 23.
      {makeBox("b", 300, 200, 200, "mat"), rows21and22 + "11,23 12,23 13,23 "},
  };
  gShadowMapWidth = gShadowMapHeight = 128;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.mesh.name);
    auto m = shape(k.mesh);
    ASSERT_TRUE(m);
    m->Translate(1170, 2120, 0);
    gShadowBuffer = static_cast<uint8_t*>(allocMemory(65536, __FILE__, __LINE__));
    std::memset(gShadowBuffer, 0, 65536);
    castShadow(m.get(), 1170, 2120, -1e6f, 254, 254);  // straight above, far up: the footprint itself
    std::string set;
    for (int i = 0; i < 65536; ++i)
      if (gShadowBuffer[i]) set += std::to_string(i % 256) + "," + std::to_string(i / 256) + " ";
    EXPECT_EQ(set, k.texels);
    freeMemory(gShadowBuffer);
    gShadowBuffer = nullptr;
  }
}

// Seam vertices of neighbouring meshes within 5 units share one common vertex and one colour.
TEST_F(LightsTest, CommonVerticesMergeAcrossSeams) {
  for (float gap : {4.0f, 6.0f}) {
    SCOPED_TRACE(gap);
    auto a = shape(makeBox("a", 100, 100, 100, "mat"));
    auto b = shape(makeBox("b", 100, 100, 100, "mat"));
    ASSERT_TRUE(a && b);
    b->Translate(100 + gap, 0, 0);
    b->Update();
    MeshObject* ca = a->Clone();
    MeshObject* cb = b->Clone();
    MeshObject* list[2] = {ca, cb};
    ASSERT_TRUE(preprocessMeshVertices(list, 2));
    // The +x side of a touches the -x side of b: a vertex of b there has a common vertex in a.
    int shared = 0;
    for (int i = 0; i < cb->vertexCount; ++i) {
      Vertex* c = commonVertexOf(cb->vertices[i]);
      if (c && c >= ca->vertices && c < ca->vertices + ca->vertexCount) ++shared;
    }
    EXPECT_EQ(shared > 0, gap < 5.0f);
    // Coloured through the common table, both sides of the seam agree.
    obstacle_static_light_multiplicator = 1.0f;
    obstacle_ambient = 50.0f;
    gLevelLightCount = 0;
    ca->CalcLighting(1.0f);
    cb->CalcLighting(1.0f);
    // Fetching takes the direction along with the colour.
    for (int k = 0; k < gCommonVertexCount; ++k) gCommonVertices[k].dir = static_cast<uint8_t>(k % 6);
    ca->FetchCommonColours();
    cb->FetchCommonColours();
    for (int i = 0; i < cb->vertexCount; ++i) {
      const int k = cb->commonIndices[i];
      if (k >= 0 && k < gCommonVertexCount) {
        EXPECT_EQ(cb->vertices[i].dir, gCommonVertices[k].dir) << i;
      }
      Vertex* c = commonVertexOf(cb->vertices[i]);
      if (c) {
        EXPECT_EQ(cb->vertices[i].cr, c->cr);
      }
      EXPECT_EQ(cb->commonIndices[i], cb->vertices[i].commonIndex);
    }
    EXPECT_TRUE(logHas("preprocessVertices():   vNo=48"));
    for (MeshObject* m : list) {
      m->~MeshObject();
      freeMemory(m);
    }
  }
}

namespace {
int gDrawn = 0;
void countTriangle(const Vertex&, const Vertex&, const Vertex&) { ++gDrawn; }
}  // namespace

// Drawing passes: the dynamic-light switch, the pass selection and seams shared through common vertices.
TEST_F(LightsTest, DrawPassesLightAndShareSeams) {
  initLookupTables();
  view = ViewParams{0, 20, 400, 50, -1500};  // the eye lies to +x of both boxes
  setupCamera();
  gViewChanged = 1;
  clipping = 1;
  gTriangleObserver = countTriangle;
  MeshObject* list[2] = {nullptr, nullptr};
  mergedPair(list);
  ASSERT_TRUE(list[1]);
  MeshObject* ca = list[0];
  MeshObject* cb = list[1];
  for (MeshObject* m : list)
    for (int i = 0; i < m->vertexCount; ++i) m->vertices[i].cr = m->vertices[i].cg = m->vertices[i].cb = 90;

  // A light high above the pair: with obstacle lights on, vertices facing up gain its colour.
  DynamicLight& l = gDynamicLights[1];
  l = DynamicLight{};
  l.x = 0, l.y = 0, l.z = -1050, l.r = 100, l.g = 0, l.b = 0;
  l.range2 = 4000.0f * 4000.0f;
  l.inner2 = 2000.0f * 2000.0f;
  buildActiveLightList();
  obstacla_dynamic_light_multiplicator = 1.0f;
  obstacle_lights = 1;
  gDrawn = 0;
  ++gVertexStamp;
  cb->DrawPass(0x4000);  // opaque faces: not drawn in the blended pass
  EXPECT_EQ(gDrawn, 0);
  ca->DrawPass(0);
  cb->DrawPass(0);
  ASSERT_EQ(ca->outcode, 0x400);
  EXPECT_GT(gDrawn, 0);
  // Drawn last, b's centre lies nearly straight below the light: the -z term carries most of its red.
  EXPECT_NEAR(gDirectionalLight[5].r, 99, 1);
  EXPECT_NEAR(gDirectionalLight[1].r, 10, 1);
  EXPECT_EQ(gDirectionalLight[4].r, 0);
  EXPECT_EQ(gDirectionalLight[0].r, 0);
  // Coincident corners were merged (within a box too), so a vertex's direction is that of its common
  // entry; each drawn vertex carries its static colour plus the term of that direction.
  int lit = 0;
  for (int i = 0; i < cb->vertexCount; ++i) {
    const Vertex& v = cb->vertices[i];
    if (v.stamp != gVertexStamp) continue;
    const Vertex* c = commonVertexOf(v);
    // A vertex whose common vertex lies in a was lit with a's terms when a was drawn.
    if (c && !(c >= cb->vertices && c < cb->vertices + cb->vertexCount)) continue;
    const Vertex& src = c ? *c : v;
    EXPECT_EQ(v.r, static_cast<float>(std::min(255, src.cr + gDirectionalLight[src.dir].r))) << i;
    lit += v.r > 90.0f;
  }
  EXPECT_GT(lit, 0);
  // Seam vertices of a take screen position and colour from the common vertex in b or vice versa.
  int seams = 0;
  for (MeshObject* m : list)
    for (int i = 0; i < m->vertexCount; ++i) {
      const Vertex& v = m->vertices[i];
      const Vertex* c = commonVertexOf(v);
      if (!c || v.stamp != gVertexStamp) continue;
      EXPECT_EQ(v.sx, c->sx);
      EXPECT_EQ(v.sy, c->sy);
      EXPECT_EQ(v.r, c->r);
      ++seams;
    }
  EXPECT_GT(seams, 0);

  // With obstacle lights off no dynamic term is added.
  obstacle_lights = 0;
  ++gVertexStamp;
  ca->Draw();
  for (int i = 0; i < ca->vertexCount; ++i) {
    if (ca->vertices[i].stamp == gVertexStamp) {
      EXPECT_EQ(ca->vertices[i].r, static_cast<float>(ca->vertices[i].cr));
    }
  }
  gTriangleObserver = nullptr;
  for (MeshObject* m : list) {
    m->~MeshObject();
    freeMemory(m);
  }
}

// A seam corner shared by an opaque and a blended mesh is projected by the blended pass at the end of a
// frame; the next frame's opaque pass, with a turned camera and nothing drawn in between (no ground, no
// robots, no free objects), projects it again with the new camera instead of taking it as done.
TEST_F(LightsTest, TheNextFramesOpaquePassProjectsASeamCornerTheBlendedPassDrew) {
  const uint32_t savedStamp = gVertexStamp, savedPasses = gDrawPassCounter;
  initLookupTables();
  clipping = 1;
  obstacle_lights = 0;
  MeshObject* list[2] = {nullptr, nullptr};
  mergedPair(list);
  ASSERT_TRUE(list[1]);
  MeshObject* ca = list[0];
  MeshObject* cb = list[1];
  // b is the blended one: its faces name an animated texture.
  for (int j = 0; j < cb->faceCount; ++j) cb->faces[j].texture |= ANIMATED_TEXTURE_BIT;
  const ViewParams views[2] = {ViewParams{0, 20, 400, 50, -1500}, ViewParams{3, 24, 420, 40, -1400}};
  for (int frame = 0; frame < 2; ++frame) {
    view = views[frame];
    setupCamera();
    gViewChanged = 1;
    newTransformGeneration();
    for (MeshObject* m : list) m->DrawPass(0);
    ASSERT_EQ(ca->outcode, 0x400);
    if (frame == 1) {
      // Every corner of a drawn in this pass stands where this frame's camera puts it.
      int drawn = 0;
      for (int i = 0; i < ca->vertexCount; ++i) {
        const Vertex& v = ca->vertices[i];
        if (v.stamp != gVertexStamp) continue;
        Vertex fresh = v;
        projectVertex(fresh);
        EXPECT_EQ(v.sx, fresh.sx) << i;
        EXPECT_EQ(v.sy, fresh.sy) << i;
        ++drawn;
      }
      EXPECT_GT(drawn, 0);
      break;
    }
    stampPastBlend();
    for (MeshObject* m : list) m->DrawPass(0x4000);
    ASSERT_EQ(cb->outcode, 0x400);
  }
  for (MeshObject* m : list) {
    m->~MeshObject();
    freeMemory(m);
  }
  gVertexStamp = savedStamp;
  gDrawPassCounter = savedPasses;
}

// A mesh freed after the merge takes its seam vertices with it: the neighbour's vertices merged with
// them are drawn from their own positions and colours again, never from the freed block.
TEST_F(LightsTest, FreeingAMeshDropsTheSeamLinksIntoIt) {
  initLookupTables();
  view = ViewParams{0, 20, 400, 50, -1500};
  setupCamera();
  gViewChanged = 1;
  clipping = 1;
  auto a = shape(makeBox("a", 100, 100, 100, "mat"));
  auto b = shape(makeBox("b", 100, 100, 100, "mat"));
  ASSERT_TRUE(a && b);
  b->Translate(102, 0, 0);
  b->Update();
  MeshObject* ca = a->Clone();
  MeshObject* cb = b->Clone();
  MeshObject* list[2] = {ca, cb};
  ASSERT_TRUE(preprocessMeshVertices(list, 2));
  auto linksInto = [](const MeshObject& from, const Vertex* begin, const Vertex* end) {
    int n = 0;
    for (int i = 0; i < from.vertexCount; ++i) {
      const Vertex* c = commonVertexOf(from.vertices[i]);
      n += c && c >= begin && c < end;
    }
    return n;
  };
  const Vertex* freedBegin = ca->vertices;
  const Vertex* freedEnd = ca->vertices + ca->vertexCount;
  ASSERT_GT(linksInto(*cb, freedBegin, freedEnd), 0) << "the seam was not merged";
  const int ownLinks = linksInto(*cb, cb->vertices, cb->vertices + cb->vertexCount);
  ca->~MeshObject();
  freeMemory(ca);
  EXPECT_EQ(linksInto(*cb, freedBegin, freedEnd), 0);
  // Links within the mesh that stays are kept.
  EXPECT_EQ(linksInto(*cb, cb->vertices, cb->vertices + cb->vertexCount), ownLinks);
  for (int i = 0; i < cb->vertexCount; ++i) cb->vertices[i].cr = static_cast<uint8_t>(40 + i);
  obstacle_lights = 0;
  ++gVertexStamp;
  cb->DrawPass(0);
  ASSERT_EQ(cb->outcode, 0x400);
  int drawn = 0;
  for (int i = 0; i < cb->vertexCount; ++i) {
    Vertex& v = cb->vertices[i];
    if (v.stamp != gVertexStamp || commonVertexOf(v)) continue;
    Vertex own = v;
    projectVertex(own);
    EXPECT_EQ(v.sx, own.sx) << i;
    EXPECT_EQ(v.sy, own.sy) << i;
    EXPECT_EQ(v.r, static_cast<float>(v.cr)) << i;
    ++drawn;
  }
  EXPECT_GT(drawn, 0);
  cb->~MeshObject();
  freeMemory(cb);
}

// One mesh may meet at most 65536 meshes (itself included) in the vertex merge; the next one is fatal.
TEST_F(LightsTest, TheVertexMergeStopsPastItsCandidateTable) {
  std::vector<MeshObject> meshes(65537);
  std::vector<MeshObject*> list;
  for (MeshObject& m : meshes) list.push_back(&m);
  const int fatalBefore = gFatalCount;
  EXPECT_FALSE(preprocessMeshVertices(list.data(), static_cast<int>(list.size())));
  EXPECT_EQ(gFatalCount, fatalBefore + 1);
  EXPECT_TRUE(logHas("PREP_MAX_OBST - za malo"));
}

// The merge's table of candidate meshes (65536 pointers) is a block of the game's allocator, held from
// before the first mesh is merged until the merge's timing line, so the exit's memory figures count it.
TEST_F(LightsTest, TheVertexMergeTakesItsCandidateTableFromTheGameAllocator) {
  MeshObject* list[2] = {};
  mergedPair(list);  // the common-vertex table exists from here on
  for (MeshObject* m : list) m->Update();
  const int32_t before = memoryCurrent(), peakBefore = memoryPeak();
  setMemoryCountersForTests(before, before);
  const bool merged = preprocessMeshVertices(list, 2);
  const int32_t after = memoryCurrent(), peak = memoryPeak();
  setMemoryCountersForTests(after, std::max(peak, peakBefore));
  ASSERT_TRUE(merged);
  EXPECT_EQ(after, before);
  EXPECT_GE(peak - before, static_cast<int32_t>(65536 * sizeof(MeshObject*)));
  for (MeshObject* m : list) {
    m->~MeshObject();
    freeMemory(m);
  }
}

// Registration stops the program for a vertex whose common index lies outside the table, and says which
// way it lies outside: past the table's 32768 entries, or none given (the vertex was never merged).
TEST_F(LightsTest, RegisteringAVertexOutsideTheCommonTableIsFatal) {
  MeshObject* list[2] = {};
  mergedPair(list);
  struct Case {
    int32_t index;
    const char* text;
    const char* notText;
  };
  const Case cases[] = {{-1, "Scene vertex 3 has no common vertex", "Too many vertices in a scene"},
                        {0x8000, "Too many vertices in a scene", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Vertex& v = list[0]->vertices[3];
    const int32_t saved = v.commonIndex;
    v.commonIndex = c.index;
    const int fatalBefore = gFatalCount;
    list[0]->RegisterCommonVertices();
    v.commonIndex = saved;
    EXPECT_EQ(gFatalCount, fatalBefore + 1);
    EXPECT_TRUE(logHas(c.text)) << log();
    if (c.notText) {
      EXPECT_FALSE(logHas(c.notText)) << log();
    }
    rearm();
  }
  // Every vertex in the table: no stop.
  const int fatalBefore = gFatalCount;
  list[0]->RegisterCommonVertices();
  EXPECT_EQ(gFatalCount, fatalBefore);
  for (MeshObject* m : list) {
    m->~MeshObject();
    freeMemory(m);
  }
}

namespace {
struct SeenTriangle {
  uint32_t colour;
  int32_t texture;
};
std::vector<SeenTriangle> gSeenTriangles;
void seeTriangleState(const Vertex&, const Vertex&, const Vertex&) {
  gSeenTriangles.push_back({gConstantColor, gCurrentTexture});
}
}  // namespace

// A blended mesh is drawn with the constant colour blended_obstacle_intensity in each channel (by
// Draw: white), and its animated texture steps back one frame every second display frame.
TEST_F(LightsTest, BlendedMeshesTakeTheirIntensityAndTheAnimatedFrame) {
  initLookupTables();
  view = ViewParams{0, 20, 400, 50, -1500};
  setupCamera();
  clipping = 1;
  write("ani.txt", "ANIwater,water\n");
  write("water.ini", "[water]\n");
  loadMaterials("ani.txt", 0);
  const uint16_t id = static_cast<uint16_t>(gMaterialTable[gMaterialCount - 1].texture);
  ASSERT_TRUE(id & ANIMATED_TEXTURE_BIT);
  TextureSprite* sprite = bmpEffects[id & ~ANIMATED_TEXTURE_BIT];
  ASSERT_NE(sprite, nullptr);
  sprite->firstSlot = 500;
  sprite->frameCount = 4;
  auto m = shape(makeBox("a", 100, 100, 100, "mat"));
  ASSERT_TRUE(m);
  for (int j = 0; j < m->faceCount; ++j) m->faces[j].texture = id;
  blended_obstacle_intensity = 0x50;
  gTriangleObserver = seeTriangleState;
  const int savedFrame = gFrameCounter;
  const struct {
    int frame, slot;
  } cases[] = {{0, 500}, {1, 500}, {2, 499}, {3, 499}, {7, 497}, {8, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    gFrameCounter = c.frame;
    for (bool pass : {true, false}) {
      gSeenTriangles.clear();
      gViewChanged = 1;
      ++gVertexStamp;
      if (pass) m->DrawPass(0x4000);
      else m->Draw();
      ASSERT_FALSE(gSeenTriangles.empty());
      for (const SeenTriangle& t : gSeenTriangles) {
        EXPECT_EQ(t.colour, pass ? 0xFF505050u : 0xFFFFFFu);
        EXPECT_EQ(t.texture, c.slot);
      }
    }
  }
  gTriangleObserver = nullptr;
  gFrameCounter = savedFrame;
  blended_obstacle_intensity = 0;
}

// A mesh that crosses a side of the view is clipped in a pass unless either clipping switch is set.
TEST_F(LightsTest, PassesSkipCrossingMeshesUnderEitherClippingSwitch) {
  initLookupTables();
  view = ViewParams{0, 20, 400, 50, -1500};
  setupCamera();
  clipping = 1;
  auto m = shape(makeBox("wide", 20000, 100, 100, "mat"));  // far wider than the view
  ASSERT_TRUE(m);
  gTriangleObserver = countTriangle;
  const struct {
    int noClipping, noRealClipping;
    bool drawn;
  } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.noClipping << c.noRealClipping);
    obstacle_no_clipping = c.noClipping;
    obstacle_no_real_clipping = c.noRealClipping;
    gDrawn = 0;
    gViewChanged = 1;
    ++gVertexStamp;
    m->DrawPass(0);
    EXPECT_NE(m->outcode, 0x400);
    EXPECT_EQ(gDrawn > 0, c.drawn);
  }
  obstacle_no_clipping = obstacle_no_real_clipping = 0;
  gTriangleObserver = nullptr;
}
