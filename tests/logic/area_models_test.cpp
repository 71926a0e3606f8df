// The area weapons' effect models from the sample data: they load, the blast wave's radius comes from the
// disturb model, and each weapon's object draws its model where it stands (rings round their centre, the
// can and the grenade dark, the slick in the oil or glue texture) through the software renderer.
#include "tests/engine3d/engine_fixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/weather.h"
#include "core/startup.h"
#include "engine3d/animat.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/materials.h"
#include "engine3d/texture_slots.h"
#include "logic/effect_look.h"
#include "logic/texture_sprite.h"
#include "logic/area_common.h"
#include "logic/beam_graphics.h"
#include "logic/bitmap.h"
#include "logic/disturber.h"
#include "logic/effect_models.h"
#include "engine3d/texture_bank.h"
#include <cstring>
#include "logic/logic_loop.h"
#include "logic/nitrogen.h"
#include "logic/nuke.h"
#include "logic/oil.h"
#include "logic/transport.h"
#include "logic/weapons2.h"
#include "render/render.h"
#include "robots/free_object.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "tools/levelview/levelview.h"
#include "ui/view.h"
#include "tests/support/test_paths.h"

using namespace enginetest;

namespace {
float cellCentre(int c) { return c * 200.0f + 100.0f; }

// The triangles a drawing hands over, and the constant colour the last of them was drawn in.
uint32_t gLastTriangleColour = 0, gLastTriangleState = 0;
int gColourTriangles = 0;
void noteTriangleColour(const Vertex&, const Vertex&, const Vertex&) {
  ++gColourTriangles;
  gLastTriangleColour = gConstantColor;
  gLastTriangleState = gRenderState;
}

// What one drawing leaves behind: its triangles, then the constant colour, the state word and the texture
// current after it.
struct DrawnState {
  int triangles = -1;  // -1: the pass never ran
  uint32_t colour = 0, state = 0;
  int texture = -1;
};

class AreaModels : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    useGameAdjustables();
    std::error_code ec;
    std::filesystem::copy((std::string(KV_BUILD_DIR) + "/DATA/maps"), "maps", std::filesystem::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(mountBuildDataPack());
    LoadLevelInfo();
    abortGame();
    gNetworkGame = 0;
    InitPlayers();
    createLocalTransport();
    InitPartDefinitions();
    LevelViewSettings settings;
    settings.level = "lev_01";
    std::string error;
    ASSERT_TRUE(viewer_.Load(settings, &error)) << error;
    InitEffectTextures();
    for (Robot* r = gRobots; r; r = r->next) r->to_be_removed = 1;
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    resetDynamicLightsForTests();
    gFovScaleX = 1.0f;
    gFovScaleY = 0.8f;
    updateHalfFov();
  }
  void TearDown() override {
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    abortGame();
    freePartDefinitions();
    restoreAdjustables();
    clearMainBases();
    shutdownPackFiles();
    mountNoPacks();
    EngineTest::TearDown();
  }
  // The game camera's turn and tilt, at its height, looking at a point.
  ViewParams cameraOver(float x, float y) const {
    ViewParams c = viewer_.InitialView(0);
    c.x = x;
    c.y = y - 600.0f;
    c.z = -2600.0f;
    return c;
  }
  // One frame with the object drawn in the objects pass (or its ground pass), one without it.
  void drawOnAndOff(FreeObject* o, bool ground, const ViewParams& camera, LevelViewFrame* with,
                    LevelViewFrame* without) {
    bool on = true;
    auto pass = [&on, o, ground] {
      if (!on) return;
      if (ground) o->DrawGround();
      else o->Draw();
      gRenderState &= ~0x3FF00u;
      gConstantColor = 0xFFFFFFFFu;
    };
    if (ground) viewer_.SetWorldPasses({}, {}, pass);
    else viewer_.SetWorldPasses({}, pass);
    viewer_.Draw(camera, with);
    on = false;
    viewer_.Draw(camera, without);
    viewer_.SetWorldPasses({}, {});
  }
  // One frame with the drawing in the objects pass (or the ground pass), observed.
  DrawnState drawObserved(const ViewParams& camera, bool ground, const std::function<void()>& draw) {
    DrawnState d;
    auto pass = [&] {
      gColourTriangles = 0;
      gTriangleObserver = noteTriangleColour;
      draw();
      gTriangleObserver = nullptr;
      d.triangles = gColourTriangles;
      d.colour = gConstantColor;
      d.state = gRenderState;
      d.texture = gCurrentTexture;
      gRenderState &= ~0x3FF00u;
      gConstantColor = 0xFFFFFFFFu;
    };
    if (ground) viewer_.SetWorldPasses({}, {}, pass);
    else viewer_.SetWorldPasses({}, pass);
    LevelViewFrame frame;
    viewer_.Draw(camera, &frame);
    viewer_.SetWorldPasses({}, {});
    return d;
  }
  LevelView viewer_;
};

// The screen point of a world point under the camera the last frame was drawn from.
void screenOf(float x, float y, float z, float* sx, float* sy) {
  Vertex v{};
  v.x = x, v.y = y, v.z = z;
  projectVertex(v);
  *sx = v.sx, *sy = v.sy;
}

// Pixels changed by at least 24 (sum of the three channels) within a box round a screen point, and the
// sums of the channels over them before and after.
struct Change {
  int pixels = 0;
  long before[3] = {0, 0, 0}, after[3] = {0, 0, 0};
};
Change changeNear(const LevelViewFrame& without, const LevelViewFrame& with, float sx, float sy, int half) {
  const std::vector<uint8_t> a = without.rgb(), b = with.rgb();
  Change c;
  for (int y = static_cast<int>(sy) - half; y <= static_cast<int>(sy) + half; ++y)
    for (int x = static_cast<int>(sx) - half; x <= static_cast<int>(sx) + half; ++x) {
      if (x < 0 || y < 0 || x >= with.width || y >= with.height) continue;
      const size_t i = (static_cast<size_t>(y) * with.width + x) * 3;
      int d = 0;
      for (int k = 0; k < 3; ++k) d += std::abs(b[i + k] - a[i + k]);
      if (d < 24) continue;
      ++c.pixels;
      for (int k = 0; k < 3; ++k) c.before[k] += a[i + k], c.after[k] += b[i + k];
    }
  return c;
}

TEST_F(AreaModels, LoadFromTheSampleDataAndSetTheWaveRadius) {
  gDisturbModelRadius = 1.0f;
  ASSERT_TRUE(loadAreaEffectModels()) << log();
  for (int k = 0; k < AREA_MODEL_COUNT; ++k) EXPECT_NE(areaModel(static_cast<AreaModel>(k)), nullptr) << k;
  ASSERT_NE(nukeCloudModel(), nullptr);
  // The disturb model's largest x at size 1 (its file radius 1000 at the load scale of 0.1) is the
  // wave's radius, so the band the wave hurts in is where the ring is drawn.
  Animat* ring = areaModel(AREA_MODEL_DISTURB);
  EXPECT_FLOAT_EQ(gDisturbModelRadius, modelLargestX(ring));
  EXPECT_NEAR(gDisturbModelRadius, 100.0f, 0.01f);
  // Loading again keeps the models (the registry still holds them).
  const int count = gAnimatCount;
  ASSERT_TRUE(loadAreaEffectModels());
  EXPECT_EQ(gAnimatCount, count);
  EXPECT_EQ(areaModel(AREA_MODEL_DISTURB), ring);
  // Sizes at the game's camera: a grenade smaller than the can, both smaller than a cell; the cloud
  // covers the freeze radius at its largest scale; the nuke ring reaches the blast's range at its end.
  const float can = modelLargestX(areaModel(AREA_MODEL_GRENADE)), grenade = modelLargestX(areaModel(AREA_MODEL_GRANAT));
  EXPECT_GT(grenade, 8.0f);
  EXPECT_LT(grenade, can);
  EXPECT_LT(can, 50.0f);
  EXPECT_GE(modelLargestX(areaModel(AREA_MODEL_CLOUD)) * cloud_max_scale, static_cast<float>(grenade_range) - 1.0f);
  EXPECT_NEAR(modelLargestX(nukeCloudModel()) * nuke_end_scale, static_cast<float>(nuke_range), 0.1f * nuke_range);
}

// Models freed from the registry are not taken for loaded when later models fill the same entries
// (a freed model's block, and so its address, may be handed out again): the next load makes them anew.
TEST_F(AreaModels, AModelFreedIsNotMistakenForALaterOneInItsPlace) {
  ASSERT_TRUE(loadAreaEffectModels()) << log();
  ASSERT_NE(nukeCloudModel(), nullptr);
  // Freed as a reset of the registry frees them, the other models of the level staying.
  std::vector<Animat*> freed{nukeCloudModel()};
  for (int k = 0; k < AREA_MODEL_COUNT; ++k) freed.push_back(areaModel(static_cast<AreaModel>(k)));
  for (auto it = freed.rbegin(); it != freed.rend(); ++it) destroyAnimat(*it);
  // Other models, made in the same order from the same files at other sizes, in the entries (and
  // blocks) the freed ones held.
  std::vector<Animat*> others;
  for (const char* base : {"effect\\grenade", "effect\\disturb", "effect\\nuke", "effect\\granat", "effect\\cl",
                           "effect\\qlka"}) {
    Animat* a = createAnimat((std::string(base) + ".msh").c_str(), (std::string(base) + ".vue").c_str(), 0.045f);
    ASSERT_NE(a, nullptr) << base << log();
    others.push_back(a);
  }
  gLoadScale = 1.0f;
  for (int k = 0; k < AREA_MODEL_COUNT; ++k) EXPECT_EQ(areaModel(static_cast<AreaModel>(k)), nullptr) << k;
  EXPECT_EQ(nukeCloudModel(), nullptr);
  gDisturbModelRadius = 1.0f;
  ASSERT_TRUE(loadAreaEffectModels()) << log();
  EXPECT_NEAR(gDisturbModelRadius, 100.0f, 0.01f);
  for (int k = 0; k < AREA_MODEL_COUNT; ++k)
    for (const Animat* other : others) EXPECT_NE(areaModel(static_cast<AreaModel>(k)), other) << k;
}

TEST_F(AreaModels, WithoutTheDisturbModelTheWaveKeepsItsRadius) {
  // No data mounted: nothing loads and the waves keep the sample radius (with a logged line).
  shutdownPackFiles();
  mountNoPacks();
  resetAnimatsForTests();
  gDisturbModelRadius = 100.0f;
  const int fatal = gFatalCount;
  EXPECT_FALSE(loadAreaEffectModels());
  EXPECT_GT(gFatalCount, fatal);
  EXPECT_EQ(areaModel(AREA_MODEL_DISTURB), nullptr);
  EXPECT_EQ(gDisturbModelRadius, 100.0f);
  // Drawing without the models draws nothing and does not fail.
  const float ground[3] = {cellCentre(12), cellCentre(12), 0.0f};
  NitrogenCloud cloud(ground);
  MegaDisturber wave(0, ground, -10.0f, 2.0f);
  const int triangles = gTrianglesPerFrame;
  cloud.Draw();
  wave.Draw();
  EXPECT_EQ(gTrianglesPerFrame, triangles);
}

// Each weapon's object drawn alone from the game camera's tilt: the pixels it changes lie round where it
// stands; a ring leaves its middle alone; the grenade and the can are dark, the cloud and rings add light.
TEST_F(AreaModels, EachObjectDrawsItsModelWhereItStands) {
  // The level's obstacle shadows darken the ground here; lit evenly, the colours measured are the model's.
  calcGroundLights();
  ASSERT_TRUE(loadAreaEffectModels()) << log();
  gLogicRunning = true;
  struct Case {
    const char* name;
    FreeObject* (*make)();
    int updates;
    float height;    // world z of the drawn middle
    float radius;    // 0: a solid object round its middle; else a ring of about this radius
    int minPixels;   // at least this many changed near it
    int box;         // half the size of the box round its middle that holds what a solid object changes
    int dark;        // 1: the changed pixels are dark, -1: it adds light
  };
  static const float air[3] = {cellCentre(12), cellCentre(12), -150.0f};
  static const float ground[3] = {cellCentre(12), cellCentre(12), 0.0f};
  const Case cases[] = {
      {"nitrogen grenade", [] { return static_cast<FreeObject*>(new NitrogenGrenade(0, air, ground, false)); }, 0,
       -170.0f, 0.0f, 40, 40, 1},
      {"oil can", [] { return static_cast<FreeObject*>(new OilCanister(0, air, ground, false)); }, 0, -175.0f, 0.0f,
       60, 40, 1},
      {"freezing cloud", [] { return static_cast<FreeObject*>(new NitrogenCloud(ground)); }, 20, -50.0f, 0.0f, 1500,
       160, -1},
      {"bomb ball", [] { return static_cast<FreeObject*>(new NukeBomb(0, air, 0)); }, 0, -175.0f, 0.0f, 40, 40, -1},
      {"nuke ring", [] { return static_cast<FreeObject*>(new NukeBlast(0, ground, false, 1.0f)); }, 8, -40.0f, 1.0f,
       300, 0, -1},
      {"blast wave", [] { return static_cast<FreeObject*>(new MegaDisturber(0, ground, -10.0f, 2.0f)); }, 2, -10.0f,
       1.0f, 300, 0, -1},
  };
  const ViewParams camera = cameraOver(cellCentre(12), cellCentre(12));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeObject* o = c.make();
    addFreeObject(o);
    for (int i = 0; i < c.updates; ++i) o->UpdatePos();
    LevelViewFrame with, without;
    drawOnAndOff(o, false, camera, &with, &without);
    float sx, sy;
    screenOf(cellCentre(12), cellCentre(12), c.height, &sx, &sy);
    const Change all = changeNear(without, with, sx, sy, with.width);
    if (c.radius == 0.0f) {
      // Everything it changed lies round its middle.
      const Change near = changeNear(without, with, sx, sy, c.box);
      EXPECT_GE(near.pixels, c.minPixels);
      EXPECT_GE(near.pixels, all.pixels * 9 / 10) << "of " << all.pixels;
      EXPECT_LT(all.pixels, with.width * with.height / 3);
    } else {
      // A ring: light along its circle, the middle left as it was.
      EXPECT_GE(all.pixels, c.minPixels);
      EXPECT_EQ(changeNear(without, with, sx, sy, 6).pixels, 0);
    }
    const long before = all.before[0] + all.before[1] + all.before[2], after = all.after[0] + all.after[1] + all.after[2];
    if (c.dark > 0) {
      EXPECT_LT(after, 3L * 110 * all.pixels) << "a dark shape";
    } else {
      EXPECT_GT(after, before) << "added light";
    }
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    resetDynamicLightsForTests();
  }
}

// The disturber's rings take the plain (green) texture, or the red one when the ring reaches a base.
TEST_F(AreaModels, DisturberRingsTakeTheirTexture) {
  ASSERT_TRUE(loadAreaEffectModels()) << log();
  Robot* shooter = placeRobot(0, 12, 16, 0, 3, -1);
  ASSERT_NE(shooter, nullptr);
  const float point[3] = {cellCentre(12), cellCentre(12), 0.0f};
  const ViewParams camera = cameraOver(cellCentre(12), cellCentre(12));
  long rise[2][3] = {};
  for (int look = 0; look < 2; ++look) {
    SCOPED_TRACE(look);
    if (look == 1) placeMainBase(1, 13, 12, 1000, 0);
    auto* ring = new Disturber(shooter, point, false, 1.0f);
    EXPECT_EQ(ring->baseHit, look);
    addFreeObject(ring);
    for (int i = 0; i < 10; ++i) ring->UpdatePos();
    LevelViewFrame with, without;
    drawOnAndOff(ring, false, camera, &with, &without);
    const Change c = changeNear(without, with, with.width / 2.0f, with.height / 2.0f, with.width);
    EXPECT_GT(c.pixels, 200);
    for (int k = 0; k < 3; ++k) rise[look][k] = c.after[k] - c.before[k];
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
  }
  EXPECT_GT(rise[0][1], rise[0][0]) << "a plain ring is green";
  EXPECT_GT(rise[1][0], rise[1][1]) << "a ring over a base is red";
}

// The slick lies in the oil texture, a bluish sheen, or in the glue texture, yellow, when the can was boostered.
TEST_F(AreaModels, TheSlickLiesInTheOilOrGlueTexture) {
  // The level's obstacle shadows darken the ground here; lit evenly, the colours measured are the model's.
  calcGroundLights();
  const float ground[3] = {cellCentre(12), cellCentre(12), 0.0f};
  const ViewParams camera = cameraOver(cellCentre(12), cellCentre(12));
  Change seen[2];
  for (int glue = 0; glue < 2; ++glue) {
    SCOPED_TRACE(glue);
    auto* slick = new OilSplash(0, ground, glue != 0);
    addFreeObject(slick);
    slick->birthFrame = gFrameCounter - oil_max_frame;  // fully grown
    LevelViewFrame with, without;
    drawOnAndOff(slick, true, camera, &with, &without);
    float sx, sy;
    screenOf(ground[0], ground[1], 0.0f, &sx, &sy);
    seen[glue] = changeNear(without, with, sx, sy, 40);
    EXPECT_GT(seen[glue].pixels, 2000);
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
  }
  const Change& oil = seen[0];
  const Change& glue = seen[1];
  EXPECT_GT(oil.after[2], oil.after[0]) << "the oil's sheen is bluish";
  EXPECT_GT(oil.after[2], oil.after[1]) << "the oil's sheen is bluish";
  EXPECT_LT(oil.after[0] + oil.after[1], 3 * oil.after[2]) << "oil is not yellow";
  EXPECT_GT(glue.after[0] + glue.after[1], 3 * glue.after[2]) << "glue is yellow";
}

// The slick's centre stands at the ground height its burst had: ground that changes under it later (a
// level edit, ice) moves the rim, which follows the ground at every draw, but not the centre.
float gSlickCentre[2] = {0.0f, 0.0f}, gSlickCentreZ = 0.0f;
int gSlickCentreSeen = 0;
void noteSlickCentre(const Vertex& a, const Vertex& b, const Vertex& c) {
  for (const Vertex* v : {&a, &b, &c})
    if (v->x == gSlickCentre[0] && v->y == gSlickCentre[1]) {
      gSlickCentreZ = v->z;
      ++gSlickCentreSeen;
    }
}

TEST_F(AreaModels, TheSlickCentreKeepsTheGroundHeightOfItsBurst) {
  const float ground[3] = {cellCentre(12), cellCentre(12), 0.0f};
  const ViewParams camera = cameraOver(cellCentre(12), cellCentre(12));
  uint8_t saved[2][2];
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      saved[y][x] = GroundMap[12 + y][12 + x].level;
      GroundMap[12 + y][12 + x].level = 7;
    }
  auto* slick = new OilSplash(0, ground, false);
  addFreeObject(slick);
  const float burstHeight = GetGroundHeight(ground[0], ground[1]);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) GroundMap[12 + y][12 + x].level = 5;
  ASSERT_NE(GetGroundHeight(ground[0], ground[1]), burstHeight);
  gSlickCentre[0] = slick->centre[0];
  gSlickCentre[1] = slick->centre[1];
  gSlickCentreSeen = 0;
  viewer_.SetWorldPasses({}, {}, [&] {
    slick->birthFrame = gFrameCounter - oil_max_frame;  // fully grown
    gTriangleObserver = noteSlickCentre;
    slick->DrawGround();
    gTriangleObserver = nullptr;
    gRenderState &= ~0x3FF00u;
  });
  LevelViewFrame shot;
  viewer_.Draw(camera, &shot);
  viewer_.SetWorldPasses({}, {});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) GroundMap[12 + y][12 + x].level = saved[y][x];
  EXPECT_GT(gSlickCentreSeen, 0);
  EXPECT_EQ(gSlickCentreZ, burstHeight);
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}
}  // namespace

// The effect textures take their slots from the top, the effect models' materials theirs from the
// bottom: loading the textures before the models (the start-up's order) moves no slot of either.
TEST_F(AreaModels, EffectModelsAndEffectTexturesTakeSlotsFromOppositeEnds) {
  resetAnimatsForTests();
  const int32_t top = gTopTextureSlot, bottom = gNextMaterialTextureSlot;
  ASSERT_TRUE(loadNukeCloudModel()) << log();
  ASSERT_TRUE(loadAreaEffectModels()) << log();
  loadEffectModels();
  EXPECT_EQ(gTopTextureSlot, top) << "a model took a slot from the top";
  EXPECT_GT(gNextMaterialTextureSlot, bottom) << "the models loaded no texture";
  const int32_t afterModels = gNextMaterialTextureSlot;
  InitEffectTextures();
  EXPECT_EQ(gNextMaterialTextureSlot, afterModels) << "an effect texture took a slot from the bottom";
  // Counting down from where the top stood: eraser first, pulsar (the nineteenth) last; the software
  // build loads no click ring after it.
  EXPECT_EQ(eraserTextureNo, top);
  EXPECT_EQ(laserTextureNo, top - 2);
  EXPECT_EQ(pulsarTextureNo, top - 18);
  EXPECT_EQ(gTopTextureSlot, top - 19) << "a texture was loaded after pulsar";
}

namespace {
// The whole table of the effect models from the sample data, in its order: the explosions at five and one
// and a half times their file size, the nuke at a tenth, the switch glow and the alien level's glows
// (these with the glow's materials), the alien walker's models in texture bank 6; afterwards every bank
// again and the load scale the grenade's.
TEST_F(AreaModels, TheEffectModelTableLoadsInItsOrderAtItsScales) {
  resetAnimatsForTests();
  grenade_load_scale = 0.75f;
  ASSERT_TRUE(loadEffectModels()) << log();
  EXPECT_EQ(gFatalCount, 0) << log();
  for (int k = 0; k < static_cast<int>(EffectModel::Count); ++k)
    EXPECT_NE(effectModel(static_cast<EffectModel>(k)), nullptr) << k;
  // Loaded in the table's order: each model stands after the one before it in the registry.
  for (int k = 1; k < static_cast<int>(EffectModel::Count); ++k)
    EXPECT_GT(effectModel(static_cast<EffectModel>(k))->registryIndex,
              effectModel(static_cast<EffectModel>(k - 1))->registryIndex) << k;
  // The sample's explosions are lumpy balls of radius 10 and 20 in their files (the same lumps), read at
  // 5 and 1.5 times; the nuke's ring reaches 1000 units out in its file.
  const float big = modelLargestX(effectModel(EffectModel::Explosion));
  const float small = modelLargestX(effectModel(EffectModel::Explosion3));
  EXPECT_NEAR(big / small, 5.0f / (1.5f * 2.0f), 0.001f);
  EXPECT_GT(big, 5.0f * 8.0f);
  EXPECT_LT(big, 5.0f * 12.0f);
  EXPECT_NEAR(modelLargestX(nukeCloudModel()), 100.0f, 1.0f);
  EXPECT_EQ(gTextureBankMask, 0xFFFFFFFFu);
  EXPECT_EQ(gLoadScale, 0.75f);
  // The alien walker's textures belong to bank 6 only; the rocket's to every bank.
  auto bankOf = [](const char* texture) {
    for (int slot = 0; slot < 512; ++slot)
      if (std::strstr(gTextureBank[slot].name, texture)) return gTextureBank[slot].bankMask;
    return 0u;
  };
  EXPECT_EQ(bankOf("kvbigt"), 6u);
  EXPECT_EQ(bankOf("kvxplode"), 0xFFFFFFFFu);
  EXPECT_EQ(effectModel(EffectModel::AlienWeapon)->baseFrame, 0);
  EXPECT_EQ(effectModel(EffectModel::Rocket)->baseFrame, 0);
  EXPECT_EQ(effectModel(EffectModel::Bullet)->baseFrame, -1);
  grenade_load_scale = 1.0f;
}

// Each row's named handle holds the model its kind looks up, from the rocket to the shot; with the
// registry emptied no handle finds a model any more.
TEST_F(AreaModels, EachRowsNamedModelIsTheModelOfItsKind) {
  resetAnimatsForTests();
  grenade_load_scale = 0.75f;
  ASSERT_TRUE(loadEffectModels()) << log();
  const struct {
    const AnimatRef* named;
    EffectModel kind;
  } rows[] = {
      {&gModelRocket, EffectModel::Rocket},         {&gModelBullet, EffectModel::Bullet},
      {&gModelGrenade, EffectModel::Grenade},       {&gModelExplosion, EffectModel::Explosion},
      {&gModelExplosion3, EffectModel::Explosion3}, {&gModelTeleport, EffectModel::Teleport},
      {&gModelDisturb, EffectModel::Disturb},       {&gModelNuke, EffectModel::Nuke},
      {&gModelComet, EffectModel::Comet},           {&gModelSwitchGlow, EffectModel::SwitchGlow},
      {&gModelAlien[0], EffectModel::AlienUp},      {&gModelAlien[1], EffectModel::AlienDown},
      {&gModelAlien[2], EffectModel::AlienMiddle},  {&gModelAlien[3], EffectModel::AlienLeft},
      {&gModelAlien[4], EffectModel::AlienRight},   {&gModelTornado, EffectModel::Tornado},
      {&gModelChaingun, EffectModel::ChainGun},     {&gModelNitroGrenade, EffectModel::NitroGrenade},
      {&gModelPipe, EffectModel::Pipe},             {&gModelCloud, EffectModel::Cloud},
      {&gModelQlka, EffectModel::Qlka},             {&gModelAlienSpeed, EffectModel::AlienSpeed},
      {&gModelBigT, EffectModel::AlienWeapon},      {&gModelEyes, EffectModel::Eyes},
      {&gModelShot, EffectModel::Shot},
  };
  for (const auto& r : rows) {
    ASSERT_NE(effectModel(r.kind), nullptr) << static_cast<int>(r.kind);
    EXPECT_TRUE(r.named->Alive()) << static_cast<int>(r.kind);
    EXPECT_EQ(r.named->model, effectModel(r.kind)) << static_cast<int>(r.kind);
  }
  for (size_t i = 1; i < std::size(rows); ++i) EXPECT_NE(rows[i].named->model, rows[i - 1].named->model) << i;
  resetAnimatsForTests();
  for (const auto& r : rows) {
    EXPECT_FALSE(r.named->Alive()) << static_cast<int>(r.kind);
    EXPECT_EQ(effectModel(r.kind), nullptr) << static_cast<int>(r.kind);
  }
  grenade_load_scale = 1.0f;
}

// A load scale of 0 (a row missing from adjust.ini) ends the program with a message naming it, for every
// scale an adjustable gives; a missing model file ends it too.
TEST_F(AreaModels, AZeroScaleOrAMissingModelIsFatal) {
  const struct {
    float* scale;
    const char* name;
  } cases[] = {{&grenade_load_scale, "grenade_load_scale"}, {&switch_load_scale, "switch_load_scale"},
               {&spd_bst_load_scale, "spd_bst_load_scale"}, {&alien_laser_load_scale, "alien_laser_load_scale"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetAnimatsForTests();
    const float saved = *c.scale;
    *c.scale = 0.0f;
    rearm();
    const int fatal = gFatalCount, before = logCount(std::string("adjust.ini: ") + c.name + " is 0");
    EXPECT_FALSE(loadEffectModels());
    EXPECT_EQ(gFatalCount, fatal + 1);
    EXPECT_GT(logCount(std::string("adjust.ini: ") + c.name + " is 0"), before) << log();
    *c.scale = saved;
  }
  resetAnimatsForTests();
  shutdownPackFiles();
  mountNoPacks();
  rearm();
  const int fatal = gFatalCount;
  EXPECT_FALSE(loadEffectModels());
  EXPECT_GT(gFatalCount, fatal);
  EXPECT_NE(log().find("Unable to open"), std::string::npos) << log();
}
// After each of these draws the constant colour stays the one its last model was drawn in (the cloud's
// grey, a ring's colour at its alpha, the bomb's ball, a pipe's grey, the infector bodies' colour at alpha
// 0): only the blend bits of the state word are cleared. The slick keeps the blend kind its pass had and
// clears only the translucent code.
TEST_F(AreaModels, EachDrawLeavesItsColourAndClearsOnlyItsBits) {
  ASSERT_TRUE(loadAreaEffectModels()) << log();
  loadEffectModels();
  ASSERT_NE(effectModel(EffectModel::Pipe), nullptr) << log();
  ASSERT_NE(effectModel(EffectModel::Bullet), nullptr) << log();
  gLogicRunning = true;
  static const float air[3] = {cellCentre(12), cellCentre(12), -150.0f};
  static const float ground[3] = {cellCentre(12), cellCentre(12), 0.0f};
  struct Case {
    const char* name;
    FreeObject* (*make)();  // null: a drawing operation, not an object
    int updates;
    void (*draw)(FreeObject*);
  };
  const Case cases[] = {
      {"freezing cloud", [] { return static_cast<FreeObject*>(new NitrogenCloud(ground)); }, 20,
       [](FreeObject* o) { o->Draw(); }},
      {"nuke ring", [] { return static_cast<FreeObject*>(new NukeBlast(0, ground, false, 1.0f)); }, 8,
       [](FreeObject* o) { o->Draw(); }},
      {"bomb", [] { return static_cast<FreeObject*>(new NukeBomb(0, air, 0)); }, 0, [](FreeObject* o) { o->Draw(); }},
      {"blast wave", [] { return static_cast<FreeObject*>(new MegaDisturber(0, ground, -10.0f, 2.0f)); }, 2,
       [](FreeObject* o) { o->Draw(); }},
      {"pipe", nullptr, 0,
       [](FreeObject*) {
         const float to[3] = {cellCentre(14), cellCentre(12), 0.0f};
         drawPipe(ground, to, -100.0f);
       }},
      {"infector bodies", nullptr, 0,
       [](FreeObject*) {
         const float heads[1][3] = {{cellCentre(12), cellCentre(12), -100.0f}};
         const uint8_t colour[3] = {0x20, 0xC0, 0x40};
         drawInfectorBodyEngine(effectModel(EffectModel::Bullet), heads, 1, 0, colour);
       }},
  };
  const ViewParams camera = cameraOver(cellCentre(12), cellCentre(12));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeObject* o = c.make ? c.make() : nullptr;
    if (o) addFreeObject(o);
    for (int i = 0; i < c.updates; ++i) o->UpdatePos();
    const DrawnState d = drawObserved(camera, false, [&] {
      gConstantColor = 0xFFFFFFFFu;
      c.draw(o);
    });
    ASSERT_GT(d.triangles, 0);
    EXPECT_EQ(d.colour, gLastTriangleColour) << std::hex << d.colour;
    EXPECT_NE(d.colour, 0xFFFFFFFFu);
    EXPECT_EQ(d.state & 0x3FF00u, 0u) << std::hex << d.state;
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    resetDynamicLightsForTests();
  }
  // The slick in a pass that had the additive blend kind set: that stays, the translucent code goes.
  auto* slick = new OilSplash(0, ground, false);
  addFreeObject(slick);
  slick->birthFrame = gFrameCounter - oil_max_frame;  // fully grown
  const DrawnState d = drawObserved(camera, true, [&] {
    gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
    slick->DrawGround();
  });
  EXPECT_GT(d.triangles, 0);
  EXPECT_EQ(d.state & 0x3FF00u, static_cast<uint32_t>(RS_ADDITIVE)) << std::hex << d.state;
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

// The grenade's body is drawn translucent in whatever blend kind the pass had, which stays after it;
// only the translucent code is set and cleared.
TEST_F(AreaModels, TheGrenadeKeepsThePassBlendKind) {
  ASSERT_TRUE(loadAreaEffectModels()) << log();
  static const float air[3] = {cellCentre(12), cellCentre(12), -150.0f};
  static const float ground[3] = {cellCentre(12), cellCentre(12), 0.0f};
  const ViewParams camera = cameraOver(cellCentre(12), cellCentre(12));
  // Another translucency code the pass had is replaced for the draw and cleared with it.
  const struct {
    uint32_t before, kind;
  } cases[] = {{0u, 0u}, {0u, RS_ADDITIVE}, {0x200u, 0u}, {0x200u, RS_ADDITIVE}};
  for (const auto& [before, kind] : cases) {
    SCOPED_TRACE(kind | before);
    auto* grenade = new NitrogenGrenade(0, air, ground, false);
    addFreeObject(grenade);
    gLastTriangleState = 0;
    const DrawnState d = drawObserved(camera, false, [&] {
      gRenderState = (gRenderState & ~0x3FF00u) | kind | before;
      grenade->Draw();
    });
    ASSERT_GT(d.triangles, 0);
    EXPECT_EQ(gLastTriangleState & 0x3FF00u, RS_TRANSLUCENT | kind) << std::hex << gLastTriangleState;
    EXPECT_EQ(d.state & 0x3FF00u, kind) << std::hex << d.state;
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
  }
}

// The can is placed (and its answer kept) even in the frame it is marked for deletion, though not drawn;
// the slick is drawn from its first frame, at a radius of 0, with its texture selected.
TEST_F(AreaModels, TheDyingCanIsPlacedAndTheNewSlickDrawn) {
  ASSERT_TRUE(loadAreaEffectModels()) << log();
  static const float air[3] = {cellCentre(12), cellCentre(12), -150.0f};
  static const float ground[3] = {cellCentre(12), cellCentre(12), 0.0f};
  auto* can = new OilCanister(0, air, ground, false);
  addFreeObject(can);
  can->deleteCountdown = 1;
  auto* slick = new OilSplash(0, ground, false);
  addFreeObject(slick);
  const ViewParams camera = cameraOver(cellCentre(12), cellCentre(12));
  const DrawnState canDrawn = drawObserved(camera, false, [can] { can->Draw(); });
  const DrawnState slickDrawn = drawObserved(camera, true, [slick] {
    slick->birthFrame = gFrameCounter;  // its first drawn frame: a radius of 0
    gCurrentTexture = -1;
    slick->DrawGround();
  });
  EXPECT_NE(can->visible, 0) << "placed, in view";
  EXPECT_EQ(canDrawn.triangles, 0) << "but not drawn";
  ASSERT_NE(slickDrawn.triangles, -1) << "the ground pass ran";
  EXPECT_EQ(slickDrawn.texture, realOilTextureNo) << "the slick drew at a radius of 0";
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

// The freezing cloud, the oil canister and the slicks take an animated texture to its frame's slot (the
// display frame counter / 2, counted back from the animation's base slot); a plain number is the slot.
int gObservedTriangles = 0, gTrianglesOffSlot = 0, gObservedSlot = 0;
void countTriangleSlot(const Vertex&, const Vertex&, const Vertex&) {
  ++gObservedTriangles;
  if (gCurrentTexture != gObservedSlot) ++gTrianglesOffSlot;
}

TEST_F(AreaModels, TheCloudTheCanAndTheSlicksAnimateTheirTextures) {
  ASSERT_TRUE(loadAreaEffectModels()) << log();
  constexpr int SPRITE = 402;
  TextureSprite* const savedSprite = bmpEffects[SPRITE];
  int32_t savedPatches[3];
  for (int i = 0; i < 3; ++i) savedPatches[i] = realPatchTextures[i];
  TextureSprite sprite;  // loads nothing: its frames are set here
  sprite.frameCount = 3;
  sprite.firstSlot = 12;
  bmpEffects[SPRITE] = &sprite;
  const int animated = ANIMATED_TEXTURE_BIT | SPRITE;
  static const float air[3] = {cellCentre(12), cellCentre(12), -150.0f};
  static const float ground[3] = {cellCentre(12), cellCentre(12), 0.0f};
  const ViewParams camera = cameraOver(cellCentre(12), cellCentre(12));
  struct Case {
    const char* name;
    int32_t* texture;
    bool animates;    // the slot of the animation's frame, else the number as it stands
    bool triangles;   // its own triangles are drawn in the slot selected (the cloud's model is hidden)
    FreeObject* (*make)();
    bool ground;
  };
  const Case cases[] = {
      {"freezing cloud", &realIceTextureNo, true, false,
       [] { return static_cast<FreeObject*>(new NitrogenCloud(ground)); }, false},
      {"oil can", &realOilTextureNo, true, true,
       [] { return static_cast<FreeObject*>(new OilCanister(0, air, ground, false)); }, false},
      {"oil slick", &realOilTextureNo, true, true,
       [] { return static_cast<FreeObject*>(new OilSplash(0, ground, false)); }, true},
      {"glue slick", &realGlueTextureNo, true, true,
       [] { return static_cast<FreeObject*>(new OilSplash(0, ground, true)); }, true},
  };
  for (const Case& c : cases) {
    const int32_t plain = *c.texture;
    for (const int number : {animated, plain}) {
      *c.texture = number;
      for (const uint32_t frame : {100u, 102u, 105u}) {
        SCOPED_TRACE(std::string(c.name) + (number == animated ? " animated" : " plain") + " at frame " +
                     std::to_string(frame));
        const int expected =
            number == animated && c.animates ? sprite.firstSlot - static_cast<int>((frame / 2) % 3) : number;
        FreeObject* o = c.make();
        addFreeObject(o);
        int selected = -1;
        gObservedTriangles = gTrianglesOffSlot = 0;
        gObservedSlot = expected;
        auto pass = [&] {
          const uint32_t savedFrame = gFrameCounter;
          gFrameCounter = frame;
          if (c.ground) static_cast<OilSplash*>(o)->birthFrame = frame - oil_max_frame;  // fully grown
          gCurrentTexture = -1;
          const int32_t savedHide = gHideAnimats;
          if (!c.triangles) gHideAnimats = 1;
          if (c.triangles) gTriangleObserver = countTriangleSlot;
          if (c.ground) o->DrawGround();
          else o->Draw();
          gTriangleObserver = nullptr;
          gHideAnimats = savedHide;
          selected = gCurrentTexture;
          gFrameCounter = savedFrame;
          gRenderState &= ~0x3FF00u;
          gConstantColor = 0xFFFFFFFFu;
        };
        if (c.ground) viewer_.SetWorldPasses({}, {}, pass);
        else viewer_.SetWorldPasses({}, pass);
        LevelViewFrame shot;
        viewer_.Draw(camera, &shot);
        viewer_.SetWorldPasses({}, {});
        EXPECT_EQ(selected, expected);
        if (c.triangles) {
          EXPECT_GT(gObservedTriangles, 0);
          EXPECT_EQ(gTrianglesOffSlot, 0) << "of " << gObservedTriangles;
        }
        markAllFreeObjectsDeleted();
        deleteFreeObjects();
      }
    }
    *c.texture = plain;
  }
  bmpEffects[SPRITE] = savedSprite;
  for (int i = 0; i < 3; ++i) realPatchTextures[i] = savedPatches[i];
}
}  // namespace
