// Robot drawing in the software build: each visual state in a golden frame, the light spots and effect
// bitmaps on the ground, and the rules of the drawing (hidden teleport phase, screen rectangle, spots).
#include "tests/engine3d/engine_fixture.h"
#include "tests/logic/effect_scenes.h"
#include "tests/logic/robot_states_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/soul_dust.h"
#include "battlefield/taran.h"
#include "battlefield/weather.h"
#include "core/adjust.h"
#include "core/lang.h"
#include "core/cosmetic_rand.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/texture_slots.h"
#include "render/soft/soft_internal.h"
#include "core/startup.h"
#include "core/tables.h"
#include "logic/area_common.h"
#include "logic/effect_draw.h"
#include "logic/effect_models.h"
#include "logic/base_services.h"
#include "logic/bitmap.h"
#include "logic/disturber.h"
#include "ai/levels/ai_alien.h"
#include "logic/alien_weapons.h"
#include "logic/beam_graphics.h"
#include "logic/flying_mine.h"
#include "logic/frost.h"
#include "logic/magnet.h"
#include "logic/nitrogen.h"
#include "logic/nuke.h"
#include "logic/oil.h"
#include "logic/weapons2.h"
#include "logic/effects.h"
#include "logic/explosions.h"
#include "logic/logic_loop.h"
#include "logic/logic_rand.h"
#include "logic/rockets.h"
#include "logic/spots.h"
#include "logic/transport.h"
#include "logic/trails.h"
#include "render/render.h"
#include "robots/free_object.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "render/render.h"
#include "ui/overlay_marks.h"
#include "tests/support/mark_scales.h"
#include "tests/support/golden.h"
#include "tools/battle/battle_frames.h"
#include "tools/levelview/levelview.h"
#include "ui/gameplay.h"
#include "ui/view.h"
#include "tests/support/test_paths.h"

using namespace enginetest;

namespace {
// A triangle handed to the renderer with the engine state it was drawn in.
struct SeenTriangle {
  Vertex v[3];
  uint32_t state, constant;
  int32_t texture;  // the renderer's current texture
};

class RobotFrames : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    useGameAdjustables();
    std::error_code ec;
    std::filesystem::copy((std::string(KV_BUILD_DIR) + "/DATA/maps"), "maps", std::filesystem::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(mountBuildDataPack());
    effectscenes::setUpEffectWorld(viewer_);
  }
  void TearDown() override {
    effectscenes::tearDownEffectWorld();
    restoreAdjustables();
    clearMainBases();
    shutdownPackFiles();
    mountNoPacks();
    EngineTest::TearDown();
  }
  // A robot of the player standing on a cell, long past its fade-in.
  Robot* place(int player, int x, int y, int head, int legs) {
    Robot* r = placeRobot(player, x, y, head, legs, -1);
    if (r) markRobotLongBuilt(r);
    return r;
  }
  // A cube robot (legs 15) with head 10 on cell (12, 12), long past its fade-in, and the rolling cube's
  // model loaded with the marks; null (the failure noted) when either is missing.
  Robot* placeCubeWithItsModel() {
    {
      SampleMarkScales scales;
      loadMarkModels();
    }
    EXPECT_NE(gCubeModel, nullptr) << log();
    Robot* r = gCubeModel ? place(0, 12, 12, 10, 15) : nullptr;
    EXPECT_NE(r, nullptr);
    return r;
  }
  // A buzzer robot on cell (12, 12) and its beam towards cell (16, 12), in the object list; null when the
  // robot could not be placed.
  BuzzerBeam* buzzerBeamAcross(Robot** shooter = nullptr) {
    Robot* r = place(0, 12, 12, 11, 0);
    if (shooter) *shooter = r;
    if (!r) return nullptr;
    const float target[4] = {effectscenes::cellCentre(16), effectscenes::cellCentre(12), 0.0f, 0.0f};
    auto* beam = new BuzzerBeam(r, target);
    addFreeObject(beam);
    return beam;
  }
  static ViewParams cameraAt(float cellX, float cellY, float height) {
    return robotstates::cameraAt(cellX, cellY, height);
  }
  void expectGolden(const std::string& name, const LevelViewFrame& frame) {
    const GoldenCheck g = checkGoldenPicture(std::string(KV_SOURCE_DIR) + "/tests/logic/golden/" + name + ".png",
                                             std::string(KV_BUILD_DIR) + "/logic_failures", name, frame.width,
                                             frame.height, frame.rgb());
    if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
    if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
  }
  // The triangles that a drawing in the world pass hands over, in world space, with their states.
  std::vector<SeenTriangle> trianglesOf(const ViewParams& camera, const std::function<void()>& draw);
  // The frame with only the free objects drawn in the world passes, and the same frame without them.
  void drawFreeObjectsOnAndOff(const ViewParams& camera, LevelViewFrame* with, LevelViewFrame* without) {
    bool drawObjects = true;
    viewer_.SetWorldPasses({}, [&drawObjects] {
      if (!drawObjects) return;
      gRenderState = (gRenderState & ~0x30000u) | 0x20000u;
      for (FreeObject* o = gFreeObjects; o; o = o->next) o->Draw();
      gRenderState &= ~0x3FF00u;
      gConstantColor = 0xFFFFFFFFu;
    });
    viewer_.Draw(camera, with);
    drawObjects = false;
    viewer_.Draw(camera, without);
    viewer_.SetWorldPasses({}, {});
  }
  LevelView viewer_;
};

TEST_F(RobotFrames, EachVisualState) {
  const robotstates::StoppedClock clock;
  const robotstates::State* missing = robotstates::placeRobotStates();
  ASSERT_EQ(missing, nullptr) << missing->x << "," << missing->y;
  LevelViewFrame frame;
  viewer_.Draw(robotstates::wholeCamera(), &frame);
  EXPECT_EQ(gFatalCount, 0) << log();
  int visible = 0;
  for (Robot* r = gRobots; r; r = r->next) visible += r->draw.visible;
  EXPECT_EQ(visible, 12);
  expectGolden("robot-states", frame);
  // The overlays up close: the first two rows from nearer.
  LevelViewFrame near;
  viewer_.Draw(robotstates::nearCamera(), &near);
  expectGolden("robot-states-near", near);
}

// The logic frame prepares every robot for drawing, whether or not a picture follows: placement in the
// current view and the seat height, for a robot marked dead (still in the list) as for the others.
TEST_F(RobotFrames, TheLogicFramePreparesEveryRobotDrawnOrNot) {
  Robot* inView = place(0, 16, 7, 0, 0);
  Robot* elsewhere = place(1, 40, 40, 1, 1);
  Robot* leaving = place(0, 17, 7, 0, 0);
  ASSERT_TRUE(inView && elsewhere && leaving);
  leaving->to_be_removed = 1;
  // The views are set up without any robot pass, so only the logic's preparation can fill the state.
  viewer_.SetWorldPasses({}, [] {});
  struct Case {
    float cellX, cellY;
    Robot* seen;
    Robot* unseen;
  } const cases[] = {{16.0f, 7.0f, inView, elsewhere}, {40.0f, 40.0f, elsewhere, inView}};
  const int savedResult = gGameResult;
  gGameResult = 1;  // the robots keep still: only the preparation runs
  // The head sits on the legs' pivot raised by both parts' PivotZ.
  const float savedPivots[2] = {gHeadDefs[0]->PivotZ, gHeadDefs[1]->PivotZ};
  gHeadDefs[0]->PivotZ = 7.0f;
  gHeadDefs[1]->PivotZ = 11.0f;
  for (const Case& c : cases) {
    LevelViewFrame frame;
    viewer_.Draw(cameraAt(c.cellX, c.cellY, 2400.0f), &frame);
    for (Robot* r : {inView, elsewhere, leaving}) {
      r->draw.visible = 1;
      r->draw.headHeight = 12345.0f;
    }
    updateRobots();
    EXPECT_EQ(c.seen->draw.visible, 1) << c.cellX;
    EXPECT_EQ(c.unseen->draw.visible, 0) << c.cellX;
    EXPECT_EQ(leaving->draw.visible, c.seen == inView ? 1 : 0) << c.cellX;  // it stands next to inView
    EXPECT_FLOAT_EQ(c.seen->draw.headHeight,
                    c.seen->pos[2] - c.seen->legs->definition->PivotZ - c.seen->head->definition->PivotZ);
  }
  gHeadDefs[0]->PivotZ = savedPivots[0];
  gHeadDefs[1]->PivotZ = savedPivots[1];
  gGameResult = savedResult;
  EXPECT_EQ(gFatalCount, 0) << log();
}

// Every head but the whole-body turner, and the alien walker's legs, cast a top-view shadow into a slot
// of their own, taken from the top once: the catalogue read again renders into the same slots.
TEST_F(RobotFrames, PartsCastTheirShadowsIntoSlotsOfTheirOwn) {
  const float savedScale = shadow_scale, savedAlien = alien_shadow_scale;
  shadow_scale = 0.005f;
  alien_shadow_scale = 0.0017f;
  const int32_t top = gTopTextureSlot;
  InitPartDefinitions();
  const std::string text = log();
  std::vector<int> slots;
  auto check = [&](const PartDefinition* d, bool casts) {
    ASSERT_NE(d, nullptr);
    if (!casts) {
      EXPECT_EQ(d->shadowTexture, -1) << d->sectionName;
      return;
    }
    ASSERT_GE(d->shadowTexture, 0) << d->sectionName;
    EXPECT_EQ(std::count(slots.begin(), slots.end(), d->shadowTexture), 0) << d->sectionName;
    slots.push_back(d->shadowTexture);
    EXPECT_NE(text.find("shadowTextureNo = " + std::to_string(d->shadowTexture) + "\n"), std::string::npos);
    // A 32 by 32 grey picture, bright where the model darkens the ground (its middle), dark at the rim.
    const TextureSlot& t = gTextureSlots[d->shadowTexture];
    EXPECT_EQ(t.width, 32u) << d->sectionName;
    EXPECT_EQ(t.format, TEXFMT_INTENSITY_8) << d->sectionName;
    // The renderer keeps its copy of the picture; the cast's own buffer is gone.
    EXPECT_EQ(t.data, nullptr) << d->sectionName;
    ASSERT_EQ(gTextureLoaded[d->shadowTexture], 1) << d->sectionName;
    const uint8_t* texels = gTextureDescriptors[d->shadowTexture].texels;
    int lit = 0;
    for (int i = 0; i < 32 * 32; ++i) lit += texels[i] > 0x40 ? 1 : 0;
    EXPECT_GT(lit, 8) << d->sectionName;
    EXPECT_EQ(texels[0], 0) << d->sectionName;
  };
  for (int i = 0; i < gHeadDefCount; ++i) check(gHeadDefs[i], gHeadDefs[i]->Desc != 116);
  for (int i = 0; i < gLegsDefCount; ++i) check(gLegsDefs[i], gLegsDefs[i]->Desc == 216);
  EXPECT_EQ(gTopTextureSlot, top - static_cast<int32_t>(slots.size()));
  // Read again: the same slots, none taken.
  const std::vector<int> first = slots;
  slots.clear();
  InitPartDefinitions();
  for (int i = 0; i < gHeadDefCount; ++i)
    if (gHeadDefs[i]->Desc != 116) slots.push_back(gHeadDefs[i]->shadowTexture);
  for (int i = 0; i < gLegsDefCount; ++i)
    if (gLegsDefs[i]->Desc == 216) slots.push_back(gLegsDefs[i]->shadowTexture);
  EXPECT_EQ(slots, first);
  EXPECT_EQ(gTopTextureSlot, top - static_cast<int32_t>(first.size()));
  shadow_scale = savedScale;
  alien_shadow_scale = savedAlien;
}

// Slot 0 is the last the counter hands out: a part that finds none left casts no shadow (nothing is
// rendered before the texture table), and the log names it. The whole-body turner's head casts none in
// play, so it holds no slot of its own to fall back on.
TEST_F(RobotFrames, APartPastTheLastTextureSlotCastsNoShadow) {
  PartDefinition* head = nullptr;
  for (int i = 0; i < gHeadDefCount; ++i)
    if (gHeadDefs[i]->Desc == 116) head = gHeadDefs[i];
  ASSERT_NE(head, nullptr);
  ASSERT_EQ(head->shadowTexture, -1);
  const int32_t top = gTopTextureSlot;
  gTopTextureSlot = -1;
  head->TakeShadowSlot();
  EXPECT_EQ(head->shadowTexture, -1);
  EXPECT_EQ(gTopTextureSlot, -1);
  const std::string text = log();
  EXPECT_NE(text.find(std::string("Part ") + head->sectionName + ": no texture slot left for its shadow\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(gFatalCount, 0) << text;
  gTopTextureSlot = top;
}

// What the robot pass hands to the renderer, in world space.
std::vector<Vertex> gSeenVertices;
void collectTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  gSeenVertices.push_back(a);
  gSeenVertices.push_back(b);
  gSeenVertices.push_back(c);
}

TEST_F(RobotFrames, BarrelsPointAlongTheHeading) {
  // The barrels reach farther from the robot's centre than any other part: the farthest drawn point
  // must lie ahead, where the shots leave.
  viewer_.SetWorldPasses({}, [] {
    gTriangleObserver = collectTriangle;
    drawAllRobots();
    gTriangleObserver = nullptr;
  });
  struct Case {
    int head, heading;
  };
  const Case cases[] = {{0, 0}, {0, 64}, {0, 96}, {8, 200}, {8, 128}};
  int cell = 6;
  for (const Case& c : cases) {
    Robot* r = place(0, cell, 15, c.head, 0);
    ASSERT_NE(r, nullptr);
    r->heading = static_cast<uint8_t>(c.heading);
    gSeenVertices.clear();
    LevelViewFrame frame;
    viewer_.Draw(cameraAt(static_cast<float>(cell), 13.0f, 1500.0f), &frame);
    ASSERT_FALSE(gSeenVertices.empty()) << "head " << c.head;
    const Vertex* tip = &gSeenVertices[0];
    float best = -1.0f;
    for (const Vertex& v : gSeenVertices) {
      const float dx = v.x - r->pos[0], dy = v.y - r->pos[1], d2 = dx * dx + dy * dy;
      if (d2 > best) best = d2, tip = &v;
    }
    const int angle = static_cast<int>(std::lround(std::atan2(tip->y - r->pos[1], tip->x - r->pos[0]) * 128.0 / M_PI)) & 255;
    const int off = std::abs(((angle - c.heading + 128) & 255) - 128);
    EXPECT_LE(off, 8) << "head " << c.head << " heading " << c.heading << ": the farthest point lies at " << angle;
    r->to_be_removed = 1;
    cell += 2;
  }
}

TEST_F(RobotFrames, HiddenTeleportPhaseKeepsTheScreenRectangle) {
  Robot* r = place(0, 8, 15, 0, 0);
  ASSERT_NE(r, nullptr);
  LevelViewFrame frame;
  const ViewParams camera = cameraAt(8.0f, 13.0f, 1500.0f);
  viewer_.Draw(camera, &frame);
  ASSERT_TRUE(r->draw.visible);
  const int32_t before[4] = {r->draw.rect[0], r->draw.rect[1], r->draw.rect[2], r->draw.rect[3]};
  EXPECT_LT(before[0], before[2]);
  const LevelViewFrame shown = frame;
  // Phase 20 (or -20): not drawn this frame, yet still picked where it stands.
  r->teleport_phase = -20;
  viewer_.Draw(camera, &frame);
  EXPECT_TRUE(r->draw.visible);
  EXPECT_EQ(r->draw.rect[0], before[0]);
  EXPECT_EQ(r->draw.rect[3], before[3]);
  EXPECT_NE(frame.pixels, shown.pixels);
  const int centre[2] = {(before[0] + before[2]) / 2, (before[1] + before[3]) / 2};
  EXPECT_TRUE(r->ScreenHitTest(centre, centre));
  // A point on the rectangle's edge is outside.
  const int edge[2] = {before[0], centre[1]};
  EXPECT_FALSE(r->ScreenHitTest(edge, edge));
  // A drag rectangle over it picks it.
  const int from[2] = {before[0] - 5, before[1] - 5}, to[2] = {centre[0], centre[1]};
  EXPECT_TRUE(r->ScreenHitTest(from, to));
}

TEST_F(RobotFrames, ExplosionBitmapPlaysItsFramesThenGoes) {
  ASSERT_NE(gEffectBitmaps[7], nullptr);
  const int frames = gEffectBitmaps[7]->frameCount;
  const float at[3] = {8 * 200.0f + 100.0f, 15 * 200.0f + 100.0f, -60.0f};
  const int objects = freeObjectCount();
  spawnExplosionBitmap(at, 2);
  ASSERT_EQ(freeObjectCount(), objects + 1);
  // Two frames of delay, then three logic frames per bitmap frame; removed in the frame it runs out.
  int alive = 0;
  while (freeObjectCount() > objects && alive < 1000) {
    updateFreeObjects();
    deleteFreeObjects();
    ++alive;
  }
  EXPECT_EQ(alive, 2 + 3 * frames);
}

TEST_F(RobotFrames, EffectsAndLightSpotsOnTheGround) {
  // A row of explosions at different ages and three coloured light spots on the ground.
  const ViewParams camera = cameraAt(8.0f, 13.0f, 1500.0f);
  for (int i = 0; i < 4; ++i) {
    const float at[3] = {(6 + i * 2) * 200.0f + 100.0f, 14 * 200.0f + 100.0f, -80.0f};
    spawnExplosionBitmap(at, 0);
    for (int k = 0; k < 3 * 4 * i + 1; ++k) gFreeObjects->UpdatePos();
    const float spark[3] = {(6 + i * 2) * 200.0f + 100.0f, 17 * 200.0f + 100.0f, -60.0f};
    spawnBitmapEffect(spark, i == 3 ? 26 : 2 + 3 * i, 0);
  }
  viewer_.SetWorldPasses(
      [] {
        const uint32_t red = 0xFF2814u, green = 0x28FF3Cu, blue = 0x3C78FFu;
        drawLightSpot(6 * 200.0f + 100.0f, 16 * 200.0f, red);
        drawLightSpot(8 * 200.0f + 150.0f, 16 * 200.0f + 50.0f, green);
        drawLightSpot(11 * 200.0f, 16 * 200.0f + 100.0f, blue);
      },
      [] {
        gRenderState = (gRenderState & ~0x30000u) | 0x20000u;
        for (FreeObject* o = gFreeObjects; o; o = o->next) o->Draw();
        gRenderState &= ~0x3FF00u;
      });
  LevelViewFrame frame;
  viewer_.Draw(camera, &frame);
  EXPECT_EQ(gFatalCount, 0) << log();
  expectGolden("effects-and-spots", frame);
}
TEST_F(RobotFrames, SixtyFourRobotBattleFromTheGameCamera) {
  int cx = 0, cy = 0;
  ASSERT_EQ(kv_battle::placeArmies(64, &cx, &cy), 64);
  gLogicRunning = true;
  gGameResult = 0;
  // Long enough for the first rockets to fly and the first hits to flash.
  for (int i = 0; i < 40; ++i) logicFrame();
  EXPECT_GT(freeObjectCount(), 0);
  kv_battle::installBattlePasses(viewer_);
  // The game's camera (its turn, tilt and height above the local base), over the middle of the fight.
  ViewParams camera = viewer_.InitialView(0);
  camera.x = static_cast<float>(cx * 200);
  camera.y = static_cast<float>(cy * 200 + 100);
  LevelViewFrame frame;
  viewer_.Draw(camera, &frame);
  EXPECT_EQ(gFatalCount, 0) << log();
  int visible = 0;
  for (Robot* r = gRobots; r; r = r->next) visible += r->draw.visible;
  EXPECT_GT(visible, 32);
  expectGolden("battle-64", frame);
}
}  // namespace

namespace {
using namespace effectscenes;

// Pixels that the drawn objects lit by at least 30 (sum of the channels), and the rows they span.
int addedPixels(const LevelViewFrame& without, const LevelViewFrame& with, int* top, int* bottom) {
  const std::vector<uint8_t> a = without.rgb(), b = with.rgb();
  int pixels = 0;
  *top = with.height;
  *bottom = -1;
  for (int y = 0; y < with.height; ++y)
    for (int x = 0; x < with.width; ++x) {
      const size_t i = 3 * (static_cast<size_t>(y) * with.width + x);
      if (b[i] + b[i + 1] + b[i + 2] - a[i] - a[i + 1] - a[i + 2] < 30) continue;
      ++pixels;
      *top = std::min(*top, y);
      *bottom = std::max(*bottom, y);
    }
  return pixels;
}

// The shots drawn with their effect models from a camera close by: each model is loaded from the
// generated data and lights a patch of the frame round the shot (a tornado a tall one).
TEST_F(RobotFrames, ShotModelsDrawWhereTheirShotsFly) {
  struct Case {
    const char* name;
    EffectModel model;
    FreeObject* (*make)();
    int updates;
    int minPixels;
  };
  static const float start[4] = {cellCentre(12), cellCentre(12), -60.0f, 0.0f};  // world z: up is negative
  static const float target[4] = {cellCentre(16), cellCentre(12), 0.0f, 0.0f};
  const Case cases[] = {
      {"comet", EffectModel::Comet,
       [] { return static_cast<FreeObject*>(new Eraser(nullptr, 0, start, 0, target, 0)); }, 2, 150},
      {"tornado", EffectModel::Tornado,
       [] { return static_cast<FreeObject*>(new Tornado(nullptr, 0, start, 0, target)); }, 40, 600},
      {"bullet", EffectModel::Bullet,
       [] { return static_cast<FreeObject*>(new Infector(0, start, target, 0)); }, 2, 40},
      {"rocket", EffectModel::Rocket,
       [] { return static_cast<FreeObject*>(new GuidedRocket(nullptr, 0, start, 0, target, 0)); }, 2, 60},
      {"alien bolt", EffectModel::Shot,
       [] { return static_cast<FreeObject*>(new AlienLaser(nullptr, 0, start, 0, target)); }, 2, 40},
  };
  const ViewParams camera = cameraAt(12.5f, 10.0f, 700.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(effectModel(c.model), nullptr) << log();
    FreeObject* o = c.make();
    addFreeObject(o);
    for (int i = 0; i < c.updates; ++i) o->UpdatePos();
    LevelViewFrame with, without;
    drawFreeObjectsOnAndOff(camera, &with, &without);
    int top = 0, bottom = 0;
    const int pixels = addedPixels(without, with, &top, &bottom);
    EXPECT_GE(pixels, c.minPixels);
    if (c.model == EffectModel::Tornado) {
      EXPECT_GE(bottom - top, 60) << "a whirl stands tall";
    }
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
  }
}

// A pipe between two points in one place is drawn stretched to nothing: it leaves no mark. A laser beam
// counts its two triangles in the frame's statistics.
TEST_F(RobotFrames, APipeOfNoLengthLeavesNoMarkAndABeamCountsItsTriangles) {
  ASSERT_NE(effectModel(EffectModel::Pipe), nullptr) << log();
  const float p[3] = {cellCentre(12), cellCentre(12), 0.0f};
  bool drawPipeToo = true;
  int32_t beamTriangles = -1;
  viewer_.SetWorldPasses({}, [&] {
    if (!drawPipeToo) return;
    drawPipe(p, p, -50.0f);
    const float a[3] = {cellCentre(10), cellCentre(12), -50.0f}, b[3] = {cellCentre(14), cellCentre(13), -50.0f};
    const int32_t before = gTrianglesPerFrame;
    drawLaserBeam(a, b);
    beamTriangles = gTrianglesPerFrame - before;
  });
  LevelViewFrame with, without;
  viewer_.Draw(cameraAt(12.0f, 12.0f, 1200.0f), &with);
  drawPipeToo = false;
  viewer_.SetWorldPasses({}, [&] {
    const float a[3] = {cellCentre(10), cellCentre(12), -50.0f}, b[3] = {cellCentre(14), cellCentre(13), -50.0f};
    drawLaserBeam(a, b);
  });
  viewer_.Draw(cameraAt(12.0f, 12.0f, 1200.0f), &without);
  viewer_.SetWorldPasses({}, {});
  int top = 0, bottom = 0;
  EXPECT_EQ(addedPixels(without, with, &top, &bottom), 0);
  EXPECT_EQ(beamTriangles, 2);
}

// A force field of the alien level draws its pipe three times between its ends, stretched to their
// distance, one pipe at each of the three heights.
TEST_F(RobotFrames, AForceFieldDrawsThreePipesBetweenItsEnds) {
  ASSERT_NE(effectModel(EffectModel::Pipe), nullptr) << log();
  auto* field = new AlienForceField(cellCentre(10), cellCentre(12), cellCentre(15), cellCentre(12), 10, 12, 15, 12);
  addFreeObject(field);
  viewer_.SetWorldPasses({}, [field] {
    gTriangleObserver = collectTriangle;
    field->Draw();
    gTriangleObserver = nullptr;
  });
  gSeenVertices.clear();
  LevelViewFrame frame;
  viewer_.Draw(cameraAt(12.5f, 12.5f, 1200.0f), &frame);
  viewer_.SetWorldPasses({}, {});
  ASSERT_GE(gSeenVertices.size(), 3u * 3u * 16u);
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  int atLevel[3] = {0, 0, 0};
  const float levels[3] = {alien_ff1_level, alien_ff2_level, alien_ff3_level};
  for (const Vertex& v : gSeenVertices) {
    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
    minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    for (int k = 0; k < 3; ++k)
      if (std::fabs(v.z - levels[k]) <= 15.0f) ++atLevel[k];
  }
  EXPECT_NEAR(minX, cellCentre(10), 10.0f);
  EXPECT_NEAR(maxX, cellCentre(15), 10.0f);
  EXPECT_LE(maxY - minY, 20.0f) << "a pipe is thin across";
  for (int k = 0; k < 3; ++k) EXPECT_GE(atLevel[k], 3 * 16) << "pipe " << k << " at " << levels[k];
  // Turned the other way round, the pipe runs from the other end.
  const float p1[3] = {cellCentre(15), cellCentre(12), 0.0f}, p2[3] = {cellCentre(15), cellCentre(9), 0.0f};
  viewer_.SetWorldPasses({}, [&p1, &p2] {
    gTriangleObserver = collectTriangle;
    drawPipe(p1, p2, -50.0f);
    gTriangleObserver = nullptr;
  });
  gSeenVertices.clear();
  viewer_.Draw(cameraAt(15.0f, 10.5f, 1200.0f), &frame);
  viewer_.SetWorldPasses({}, {});
  ASSERT_FALSE(gSeenVertices.empty());
  minY = 1e9f, maxY = -1e9f, minX = 1e9f, maxX = -1e9f;
  for (const Vertex& v : gSeenVertices) {
    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
    minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
  }
  EXPECT_NEAR(maxY, cellCentre(12), 10.0f);
  EXPECT_NEAR(minY, cellCentre(9), 10.0f);
  EXPECT_LE(maxX - minX, 20.0f);
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

// The alien level's switches each show their own glow: the four arrows of a cross point at its middle
// switch, which shows the middle's glow; both crosses alike.
TEST_F(RobotFrames, AlienSwitchesShowTheArrowThatPointsAtTheirMiddle) {
  const EffectModel expected[5] = {EffectModel::AlienDown, EffectModel::AlienRight, EffectModel::AlienMiddle,
                                   EffectModel::AlienLeft, EffectModel::AlienUp};
  for (int n = 0; n < ALIEN_SWITCHES; ++n) {
    SCOPED_TRACE(n);
    Animat* model = effectModel(expected[n % 5]);
    ASSERT_NE(model, nullptr) << log();
    EXPECT_EQ(alienSwitchModel(n), model);
    // The arrow's tip lies on the side of the middle switch.
    const int mid = n < 5 ? 2 : 7;
    const int dx = kAlienSwitchCells[mid][0] - kAlienSwitchCells[n][0];
    const int dy = kAlienSwitchCells[mid][1] - kAlienSwitchCells[n][1];
    if (dx == 0 && dy == 0) continue;
    float far = -1e9f;
    for (int i = 0; i < model->mesh->vertexCount; ++i) {
      const Point3D& p = model->restPositions[i];
      far = std::max(far, p.x * static_cast<float>(dx) + p.y * static_cast<float>(dy));
    }
    EXPECT_GT(far, 60.0f) << "the arrow reaches out towards the middle";
  }
}

// The effect textures take the snow and rain slots in their row, after the disturber's and before the
// shield's; the weather then draws with those and takes no slots of its own.
TEST_F(RobotFrames, TheEffectTexturesHoldTheSnowAndRainForTheWeather) {
  EXPECT_EQ(snowTextureNo, disturbTextureNo[0] - 1);
  EXPECT_EQ(rainTextureNo, snowTextureNo - 1);
  EXPECT_EQ(shieldTextureNo, rainTextureNo - 1);
  EXPECT_GT(effectTextureWidth(snowTextureNo), 0.0f);
  const int32_t top = gTopTextureSlot, snow = snowTextureNo, rain = rainTextureNo;
  loadWeatherTextures();
  EXPECT_EQ(gTopTextureSlot, top);
  EXPECT_EQ(snowTextureNo, snow);
  EXPECT_EQ(rainTextureNo, rain);
}

// The alien walker carries its gun at the weapon's offset from the robot: lifted well above the robot,
// the gun's faces are drawn up there; other legs carry none.
TEST_F(RobotFrames, TheAlienWalkerCarriesItsGunOnItsBack) {
  ASSERT_NE(effectModel(EffectModel::AlienWeapon), nullptr) << log();
  viewer_.SetWorldPasses({}, [] {
    gTriangleObserver = collectTriangle;
    drawAllRobots();
    gTriangleObserver = nullptr;
  });
  // The fixture's tear-down gives the settings back.
  ASSERT_TRUE(setOrShowAdjustable("alien_weapon_level", "-300.0"));
  ASSERT_TRUE(setOrShowAdjustable("alien_weapon_disp", "0.0"));
  const struct {
    int legs;
    bool gun;
  } cases[] = {{16, true}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legs);
    Robot* r = place(0, 12, 12, 0, c.legs);
    ASSERT_NE(r, nullptr);
    markRobotLongBuilt(r);  // no fade-in, which draws the legs and head alone
    gSeenVertices.clear();
    LevelViewFrame frame;
    viewer_.Draw(cameraAt(12.0f, 12.0f, 1500.0f), &frame);
    ASSERT_FALSE(gSeenVertices.empty());
    int high = 0;
    for (const Vertex& v : gSeenVertices)
      if (v.z < r->pos[2] - 200.0f && std::hypot(v.x - r->pos[0], v.y - r->pos[1]) < 80.0f) ++high;
    if (c.gun) EXPECT_GE(high, 3 * 8);
    else EXPECT_EQ(high, 0);
    r->to_be_removed = 1;
    removeDeadRobots();
  }
}

// A tornado 40 steps into its flight from cell (12, 12) toward cell (16, 12), among the free objects.
Tornado* whirlInFlight() {
  static const float start[4] = {cellCentre(12), cellCentre(12), -60.0f, 0.0f};
  static const float target[4] = {cellCentre(16), cellCentre(12), 0.0f, 0.0f};
  auto* whirl = new Tornado(nullptr, 0, start, 0, target);
  addFreeObject(whirl);
  for (int i = 0; i < 40; ++i) whirl->UpdatePos();
  return whirl;
}

// The whirl stands on its pivot offset (30, -20), turned with its spin: drawn with the pivot, its faces
// lie about 36 world units from where they lie drawn without it.
TEST_F(RobotFrames, TheWhirlStandsOffItsPointByThePivot) {
  Animat* model = effectModel(EffectModel::Tornado);
  ASSERT_NE(model, nullptr);
  Tornado* whirl = whirlInFlight();
  viewer_.SetWorldPasses({}, [whirl] {
    gTriangleObserver = collectTriangle;
    whirl->Draw();
    gTriangleObserver = nullptr;
  });
  auto middle = [&](float* x, float* y) {
    gSeenVertices.clear();
    LevelViewFrame frame;
    viewer_.Draw(cameraAt(12.5f, 10.0f, 700.0f), &frame);
    ASSERT_GE(gSeenVertices.size(), 3u * 20u);
    double mx = 0.0, my = 0.0;
    for (const Vertex& v : gSeenVertices) mx += v.x, my += v.y;
    *x = static_cast<float>(mx / static_cast<double>(gSeenVertices.size()));
    *y = static_cast<float>(my / static_cast<double>(gSeenVertices.size()));
  };
  float px = 0.0f, py = 0.0f, cx = 0.0f, cy = 0.0f;
  middle(&px, &py);
  const float pivotX = model->pivotX, pivotY = model->pivotY;
  model->pivotX = model->pivotY = 0.0f;
  middle(&cx, &cy);
  model->pivotX = pivotX;
  model->pivotY = pivotY;
  viewer_.SetWorldPasses({}, {});
  // About the pivot's 36 units: the view's clipping of the faces moves the middle somewhat.
  const float shift = std::hypot(px - cx, py - cy);
  EXPECT_GT(shift, 20.0f);
  EXPECT_LT(shift, 50.0f);
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

// The whirl model is placed as the rockets' models are, 25 above the tornado's world height (z grows
// downwards): the top height its draw leaves is the one a draw there gives.
TEST_F(RobotFrames, TheWhirlIsDrawnTwentyFiveAboveTheTornado) {
  Animat* model = effectModel(EffectModel::Tornado);
  ASSERT_NE(model, nullptr);
  Tornado* whirl = whirlInFlight();
  whirl->scale = 1.0f;
  model->topHeight = 12345.0f;
  uint32_t drawnFrame = 0;
  const std::vector<SeenTriangle> seen = trianglesOf(cameraAt(12.5f, 10.0f, 700.0f), [whirl, &drawnFrame] {
    drawnFrame = gFrameCounter;
    whirl->Draw();
  });
  ASSERT_FALSE(seen.empty());
  const float worldZ = -25.0f - whirl->pos[2];
  EXPECT_FLOAT_EQ(model->topHeight, model->TopHeightAt(worldZ, 0, static_cast<int>(drawnFrame)));
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

// Below its full size the whirl is drawn scaled on all three axes; at full size or more it is drawn as the
// model stands: a scale of 0.5 halves its extent in every direction, one of 2.0 leaves it as at 1.0.
TEST_F(RobotFrames, TheWhirlShrinksOnEveryAxisOnlyBelowFullSize) {
  ASSERT_NE(effectModel(EffectModel::Tornado), nullptr);
  Tornado* whirl = whirlInFlight();
  const float savedScale = whirl->scale;
  auto extents = [&](float scale, float out[3]) {
    whirl->scale = scale;
    const std::vector<SeenTriangle> seen = trianglesOf(cameraAt(12.5f, 10.0f, 1400.0f), [whirl] { whirl->Draw(); });
    ASSERT_FALSE(seen.empty());
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const SeenTriangle& t : seen)
      for (const Vertex& v : t.v) {
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
      }
    for (int k = 0; k < 3; ++k) out[k] = hi[k] - lo[k];
  };
  float full[3], half[3], twice[3];
  extents(1.0f, full);
  extents(0.5f, half);
  extents(2.0f, twice);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    ASSERT_GT(full[k], 1.0f);
    EXPECT_NEAR(half[k] / full[k], 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(twice[k], full[k]);
  }
  whirl->scale = savedScale;
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

// The whirl's grey is held within 0..255: a value out of range never spills into the other channels or
// the alpha, nor wraps round to a dark tint.
TEST_F(RobotFrames, TheWhirlsGreyIsHeldWithinAByte) {
  ASSERT_NE(effectModel(EffectModel::Tornado), nullptr);
  Tornado* whirl = whirlInFlight();
  const int32_t saved = tornado_intensity;
  const struct {
    int intensity;
    uint32_t constant;
  } cases[] = {{100, 0xFF646464u}, {300, 0xFFFFFFFFu}, {-20, 0xFF000000u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intensity);
    tornado_intensity = c.intensity;
    const std::vector<SeenTriangle> seen = trianglesOf(cameraAt(12.5f, 10.0f, 700.0f), [whirl] { whirl->Draw(); });
    ASSERT_FALSE(seen.empty());
    for (const SeenTriangle& t : seen) EXPECT_EQ(t.constant, c.constant) << std::hex << t.constant;
  }
  tornado_intensity = saved;
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

// A robot's explosion throws its own head and legs parts apart: their faces reach the renderer round
// the robot (flares alone would hand over no model face), and they light the frame.
TEST_F(RobotFrames, ExplodingRobotThrowsItsPartModels) {
  Robot* r = place(0, 12, 12, 0, 3);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->legs->definition->model, nullptr);
  const float cx = r->pos[0], cy = r->pos[1];
  // The scattered parts show the faces that the robot's last clipped draw found facing the camera.
  LevelViewFrame before;
  viewer_.Draw(cameraAt(12.0f, 10.0f, 700.0f), &before);
  auto* blast = new RobotExplosion(r);
  addFreeObject(blast);
  r->to_be_removed = 1;
  for (int i = 0; i < 6; ++i) blast->UpdatePos();
  gSeenVertices.clear();
  viewer_.SetWorldPasses({}, [blast] {
    gTriangleObserver = collectTriangle;
    blast->Draw();
    gTriangleObserver = nullptr;
  });
  LevelViewFrame frame;
  viewer_.Draw(cameraAt(12.0f, 10.0f, 700.0f), &frame);
  viewer_.SetWorldPasses({}, {});
  EXPECT_GE(gSeenVertices.size(), 3u * 20u);
  for (const Vertex& v : gSeenVertices) EXPECT_LT(std::hypot(v.x - cx, v.y - cy), 800.0f);
  LevelViewFrame with, without;
  drawFreeObjectsOnAndOff(cameraAt(12.0f, 10.0f, 700.0f), &with, &without);
  int top = 0, bottom = 0;
  EXPECT_GE(addedPixels(without, with, &top, &bottom), 200);
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

// The flying parts leave the constant colour as the last part set it (white with that part's alpha), not
// as the drawing found it; with no trail drawn after them it is what the next drawing finds.
TEST_F(RobotFrames, ExplodingPartsLeaveTheLastPartsAlphaInTheConstant) {
  Robot* r = place(0, 12, 12, 0, 3);
  ASSERT_NE(r, nullptr);
  RobotExplosion blast(r);
  ASSERT_GT(blast.partCount, 1);
  for (int i = 0; i < blast.partCount; ++i) blast.alphas[i] = static_cast<uint8_t>(200 - i);
  const uint8_t last = blast.alphas[blast.partCount - 1];
  const int32_t savedThreshold = alpha_threshold;
  alpha_threshold = 255;  // no trail is drawn after the parts
  uint32_t after = 0;
  viewer_.SetWorldPasses({}, [&] {
    gConstantColor = 0x12345678u;
    blast.Draw();
    after = gConstantColor;
  });
  LevelViewFrame frame;
  viewer_.Draw(cameraAt(12.0f, 10.0f, 700.0f), &frame);
  viewer_.SetWorldPasses({}, {});
  alpha_threshold = savedThreshold;
  EXPECT_EQ(after, 0x00FFFFFFu | static_cast<uint32_t>(last) << 24) << std::hex << after;
}

// The parts fly off from the robot's pose when it died: each starts at its place in the legs' and the
// head's current animation frame, not in the first frame of the first animation.
TEST_F(RobotFrames, ExplodingPartsStartFromTheRobotsPoseWhenItDied) {
  Robot* r = place(0, 12, 12, 0, 3);
  ASSERT_NE(r, nullptr);
  Animat* legs = r->legs->definition->model;
  ASSERT_NE(legs, nullptr);
  ASSERT_GT(legs->frameCount[0], 2);
  // The sample walks turn their parts about fixed places: frame 2 moves every part of this one aside.
  const int pose = 2;
  std::vector<AnimatPartFrame> saved(legs->partFrames[0] + pose * legs->partCount,
                                     legs->partFrames[0] + (pose + 1) * legs->partCount);
  for (int part = 0; part < legs->partCount; ++part) {
    float* t = legs->partFrames[0][pose * legs->partCount + part].t;
    t[0] += 17.0f + static_cast<float>(part);
    t[1] -= 9.0f;
  }
  r->legs->animation = 0;
  r->legs->frame = pose + legs->frameCount[0];  // past the count: wraps, as drawn
  RobotExplosion blast(r);
  ASSERT_GE(blast.partCount, legs->partCount);
  for (int part = 0; part < legs->partCount; ++part) {
    const float* t = legs->PartFrame(0, pose, part).t;
    EXPECT_EQ(blast.offsets[part][0], t[0]) << part;
    EXPECT_EQ(blast.offsets[part][1], t[1]) << part;
    EXPECT_EQ(blast.offsets[part][2], std::min(t[2], exp_minz)) << part;
  }
  std::copy(saved.begin(), saved.end(), legs->partFrames[0] + pose * legs->partCount);
}

// A cube's legs fold and unfold at animation 0, frame 29 - stop counter, for every counter below 30 (an
// open cube at 0 included), and walk by their own frame once folded (30): the parts fly from that pose.
TEST_F(RobotFrames, ExplodingCubePartsStartFromTheFoldPoseItWasDrawnIn) {
  Robot* r = place(0, 12, 12, 10, 15);
  ASSERT_NE(r, nullptr);
  Animat* legs = r->legs->definition->model;
  ASSERT_NE(legs, nullptr);
  const int walkFrame = 5;
  struct Case {
    int counter;
    int expectedFrame;
  };
  for (const Case c : {Case{0, 29}, Case{12, 17}, Case{29, 0}, Case{30, walkFrame}}) {
    r->stop_counter = static_cast<uint8_t>(c.counter);
    r->legs->animation = 0;
    r->legs->frame = walkFrame;
    int f = 0;
    ASSERT_TRUE(legs->FrameOf(0, c.expectedFrame, &f));
    // Every part of the expected frame moved aside, so that no other frame gives the same places.
    std::vector<AnimatPartFrame> saved(legs->partFrames[0] + f * legs->partCount,
                                       legs->partFrames[0] + (f + 1) * legs->partCount);
    for (int part = 0; part < legs->partCount; ++part) legs->partFrames[0][f * legs->partCount + part].t[0] += 1000.0f;
    RobotExplosion blast(r);
    ASSERT_GE(blast.partCount, legs->partCount);
    for (int part = 0; part < legs->partCount; ++part)
      EXPECT_EQ(blast.offsets[part][0], legs->PartFrame(0, f, part).t[0]) << "counter " << c.counter << " part " << part;
    std::copy(saved.begin(), saved.end(), legs->partFrames[0] + f * legs->partCount);
  }
}

// The gun fire is an animated texture: frame f shows the texture f slots below the first, cycling.
TEST_F(RobotFrames, GunFireCyclesThroughItsFrameTextures) {
  Bitmap* fire = gEffectBitmaps[25];
  ASSERT_NE(fire, nullptr);
  ASSERT_EQ(fire->frameCount, 8);
  const int first = fire->textureSlot;
  const ViewParams camera = cameraAt(12.0f, 10.0f, 700.0f);
  std::vector<int> slots;
  bool sizedDrawn = true;
  int sizedSlot = 0;
  viewer_.SetWorldPasses({}, [&] {
    for (int f : {0, 1, 7, 8, 11, -1}) {
      gCurrentTexture = -1;
      EXPECT_TRUE(fire->Draw(cellCentre(12), cellCentre(12), -60.0f, 60.0f, f, false)) << f;
      slots.push_back(gCurrentTexture);
    }
    // It has no sized drawing: the call draws nothing and answers false.
    gCurrentTexture = -1;
    sizedDrawn = fire->DrawSized(cellCentre(12), cellCentre(12), -60.0f, 60.0f, 40.0f, 0, false);
    sizedSlot = gCurrentTexture;
  });
  LevelViewFrame frame;
  viewer_.Draw(camera, &frame);
  viewer_.SetWorldPasses({}, {});
  const std::vector<int> expected = {first, first - 1, first - 7, first, first - 3, first - 7};
  EXPECT_EQ(slots, expected);
  EXPECT_FALSE(sizedDrawn);
  EXPECT_EQ(sizedSlot, -1);
}

class EffectFrames : public RobotFrames, public ::testing::WithParamInterface<EffectScene> {};

TEST_P(EffectFrames, InFlightAndAtImpact) {
  playEffectScene(viewer_, GetParam(), [&](const std::string& name, const ViewParams& camera) {
    EXPECT_EQ(gFatalCount, 0) << log();
    LevelViewFrame picture;
    viewer_.Draw(camera, &picture);
    EXPECT_EQ(gFatalCount, 0) << log();
    expectGolden(name, picture);
  });
}

// The brightest rise of one pixel (sum of the three channels) near a screen point (a little farther up and
// down, where a bending beam may pass).
int brightestRise(const LevelViewFrame& without, const LevelViewFrame& with, float sx, float sy) {
  const std::vector<uint8_t> a = without.rgb(), b = with.rgb();
  int best = 0;
  for (int y = static_cast<int>(sy) - 24; y <= static_cast<int>(sy) + 24; ++y)
    for (int x = static_cast<int>(sx) - 6; x <= static_cast<int>(sx) + 6; ++x) {
      if (x < 0 || y < 0 || x >= with.width || y >= with.height) continue;
      const size_t i = (static_cast<size_t>(y) * with.width + x) * 3;
      const int rise = (b[i] + b[i + 1] + b[i + 2]) - (a[i] + a[i + 1] + a[i + 2]);
      if (rise > best) best = rise;
    }
  return best;
}

TEST_F(RobotFrames, BeamsLightTheirWayAcross) {
  // Each beam, drawn half way between its two robots, must add light there: a beam drawn with a
  // texture that never loaded (or sampled at its dark edge) adds none.
  struct Beam {
    const char* name;
    void (*fire)(Robot* shooter, Robot* target);
    int head;
    float midHeight;  // world z of the beam half way
  };
  const Beam beams[] = {
      {"long laser", [](Robot* s, Robot* t) { fireLaser(s, t->pos, true); }, HEAD_LASER, -98.0f},
      {"buzzer", [](Robot* s, Robot* t) { fireBuzzer(s, t->pos); }, HEAD_BUZZER, -90.0f},
      {"force field", [](Robot* s, Robot* t) { activateForceField(s, t); }, HEAD_FIELD, -60.0f},
  };
  gLogicRunning = true;
  gGameResult = 0;
  int row = 9;
  for (const Beam& b : beams) {
    SCOPED_TRACE(b.name);
    Robot* shooter = standing(0, 10, row, b.head);
    Robot* target = standing(b.head == HEAD_FIELD ? 0 : 1, 13, row, b.head == HEAD_FIELD ? HEAD_FIELD : 0);
    ASSERT_TRUE(shooter && target);
    shooter->UpdateShotHeights();
    b.fire(shooter, target);
    for (int f = 0; f < 12; ++f) logicFrame();
    ASSERT_GT(freeObjectCount(), 0);
    const ViewParams camera = cameraAt(11.5f, static_cast<float>(row) - 3.0f, 1800.0f);
    LevelViewFrame with, without;
    gBeamsDrawn = 0;
    drawFreeObjectsOnAndOff(camera, &with, &without);
    EXPECT_GT(gBeamsDrawn, 0);
    Vertex mid{};
    mid.x = 0.5f * (shooter->pos[0] + target->pos[0]);
    mid.y = 0.5f * (shooter->pos[1] + target->pos[1]);
    mid.z = b.midHeight;
    projectVertex(mid);
    EXPECT_GE(brightestRise(without, with, mid.sx, mid.sy), 60) << "at " << mid.sx << "," << mid.sy;
    // The robots go first, through the frame's removal passes: a force-field head ends its links as its
    // robot goes, and only then may the remaining objects be deleted.
    shooter->to_be_removed = target->to_be_removed = 1;
    postUpdateWorld();
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    row += 3;
  }
}

// What the free objects change in a frame: pixels changed by at least 30 (sum of the channels, lighter or
// darker: a dark can adds no light) and the rise of each channel over them.
struct AddedLight {
  int pixels = 0;
  long rise[3] = {0, 0, 0};
};
AddedLight addedLight(const LevelViewFrame& without, const LevelViewFrame& with) {
  const std::vector<uint8_t> a = without.rgb(), b = with.rgb();
  AddedLight out;
  for (size_t i = 0; i + 2 < b.size(); i += 3) {
    int d[3];
    for (int c = 0; c < 3; ++c) d[c] = b[i + c] - a[i + c];
    if (std::abs(d[0]) + std::abs(d[1]) + std::abs(d[2]) < 30) continue;
    ++out.pixels;
    for (int c = 0; c < 3; ++c) out.rise[c] += d[c];
  }
  return out;
}

TEST_F(RobotFrames, ThrownShotsAndWavesShowTheirSizeAndColour) {
  // The level's obstacle shadows darken the ground here; lit evenly, the colours measured are the model's.
  calcGroundLights();
  // From the game's camera height: a grenade, an oil can and a flying mine in the air are each at least
  // a robot head across, the grenade's cloud wide, and a base's blast wave orange, not white.
  struct Case {
    const char* name;
    FreeObject* (*make)();
    int updates;
    int minPixels;
    bool orange;
  };
  static const float air[3] = {cellCentre(12), cellCentre(12), -150.0f}, ground[3] = {cellCentre(12), cellCentre(12), 0.0f};
  const Case cases[] = {
      {"grenade", [] { return static_cast<FreeObject*>(new NitrogenGrenade(0, air, ground, false)); }, 0, 60, false},
      {"oil can", [] { return static_cast<FreeObject*>(new OilCanister(0, air, ground, false)); }, 0, 60, false},
      {"cloud", [] { return static_cast<FreeObject*>(new NitrogenCloud(ground)); }, 20, 1500, false},
      {"blast wave", [] { return static_cast<FreeObject*>(new MegaDisturber(0, ground, -10.0f, 2.0f)); }, 2, 200, true},
  };
  ViewParams camera = viewer_.InitialView(0);
  camera.x = cellCentre(12);
  camera.y = cellCentre(12) - 600.0f;
  camera.z = -2600.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeObject* o = c.make();
    addFreeObject(o);
    for (int i = 0; i < c.updates; ++i) o->UpdatePos();
    LevelViewFrame with, without;
    drawFreeObjectsOnAndOff(camera, &with, &without);
    const AddedLight l = addedLight(without, with);
    EXPECT_GE(l.pixels, c.minPixels);
    if (c.orange) {
      EXPECT_GT(l.rise[0], 2 * l.rise[2]) << "red against blue (green " << l.rise[1] << ")";
      EXPECT_GT(l.rise[1], l.rise[2]) << "green against blue";
    }
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
  }
}

INSTANTIATE_TEST_SUITE_P(Weapons, EffectFrames, ::testing::ValuesIn(kEffectScenes), effectSceneName);
}  // namespace

TEST_F(RobotFrames, ASpeedBoostedRobotDrawsItsGhostsBehindIt) {
  ASSERT_GT(robot_blur_len, 1);
  ASSERT_GT(robot_blur_delay, 0);
  viewer_.SetWorldPasses({}, [] {
    gTriangleObserver = collectTriangle;
    drawAllRobots();
    gSeenVertices.clear();  // only what the overlays draw
    drawAllRobotEffects();
    gTriangleObserver = nullptr;
  });
  struct Case {
    uint8_t boosted;
    bool ghostsDrawn;
  };
  const Case cases[] = {{1, true}, {0, false}};
  for (const Case& c : cases) {
    Robot* r = place(0, 10, 15, 0, 0);
    ASSERT_NE(r, nullptr);
    // Ghosts 400 units west of the robot, in the slots the drawing visits first; the others are empty.
    r->speed_boosted = c.boosted;
    r->blur_index = 0;
    for (int i = 1; i <= robot_blur_len; ++i) {
      BlurGhost& g = r->blur_ring[(i * robot_blur_delay) % BLUR_RING_SIZE];
      g.x = r->pos[0] - 400.0f;
      g.y = r->pos[1];
      g.z = r->pos[2];
      g.heading = g.headHeading = r->heading;
    }
    gSeenVertices.clear();
    LevelViewFrame frame;
    viewer_.Draw(cameraAt(9.0f, 13.0f, 1500.0f), &frame);
    int nearGhost = 0;
    for (const Vertex& v : gSeenVertices) nearGhost += std::fabs(v.x - (r->pos[0] - 400.0f)) < 150.0f;
    EXPECT_EQ(nearGhost > 0, c.ghostsDrawn) << "boosted " << int(c.boosted) << ": " << nearGhost << " vertices";
    r->to_be_removed = 1;
    removeDeadRobots();
  }
}

// A soul's constant is opaque grey and this build's additive pass reads only the alpha: the soul adds its
// texture whole, so its picture does not change with the brightness.
TEST_F(RobotFrames, ASoulLooksTheSameAtEveryBrightness) {
  placeMainBase(0, 9, 9, 1000, 0);
  Robot* r = place(0, 12, 12, 0, 0);
  ASSERT_NE(r, nullptr);
  r->price = 100;
  createSoul(r);
  r->to_be_removed = 1;
  removeDeadRobots();
  ASSERT_TRUE(setOrShowAdjustable("soul_alpha_amplitude", "0"));
  const ViewParams camera = cameraAt(12.0f, 12.0f, 2000.0f);
  LevelViewFrame dim, withoutDim, bright, withoutBright;
  ASSERT_TRUE(setOrShowAdjustable("soul_alpha", "20"));
  drawFreeObjectsOnAndOff(camera, &dim, &withoutDim);
  ASSERT_TRUE(setOrShowAdjustable("soul_alpha", "230"));
  drawFreeObjectsOnAndOff(camera, &bright, &withoutBright);
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_NE(dim.rgb(), withoutDim.rgb()) << "the soul is not drawn";
  EXPECT_TRUE(dim.rgb() == bright.rgb()) << "the soul's picture follows its brightness";
}

namespace {
std::vector<SeenTriangle> gSeenTriangles;
void collectTriangleAndState(const Vertex& a, const Vertex& b, const Vertex& c) {
  gSeenTriangles.push_back(SeenTriangle{{a, b, c}, gRenderState, gConstantColor, gCurrentTexture});
}

bool samePoint(const Vertex& a, const Vertex& b) {
  return std::fabs(a.x - b.x) < 0.05f && std::fabs(a.y - b.y) < 0.05f && std::fabs(a.z - b.z) < 0.05f;
}
// Whether a triangle is one of the reference's (all three corners among its corners).
bool amongReference(const SeenTriangle& t, const std::vector<SeenTriangle>& reference) {
  for (const SeenTriangle& r : reference) {
    int same = 0;
    for (int i = 0; i < 3; ++i) same += samePoint(t.v[i], r.v[i]);
    if (same == 3) return true;
  }
  return false;
}
}  // namespace

// The triangles that a drawing in the world pass hands over, in world space, with their states.
std::vector<SeenTriangle> RobotFrames::trianglesOf(const ViewParams& camera, const std::function<void()>& draw) {
  viewer_.SetWorldPasses({}, [&draw] {
    gTriangleObserver = collectTriangleAndState;
    draw();
    gTriangleObserver = nullptr;
  });
  gSeenTriangles.clear();
  LevelViewFrame frame;
  viewer_.Draw(camera, &frame);
  viewer_.SetWorldPasses({}, {});
  return gSeenTriangles;
}

// A frozen robot is drawn in the ice texture in the frozen grey, whatever texture was current before; a
// robot with the debug sight mark is drawn in black at alpha 96.
TEST_F(RobotFrames, AFrozenRobotWearsTheIceAndASightMarkedOneIsBlack) {
  Robot* r = place(0, 12, 12, 0, 3);
  ASSERT_NE(r, nullptr);
  markRobotLongBuilt(r);
  const int ice = realIceTextureNo;
  ASSERT_GT(ice, 0) << "the ice texture is loaded with the effect textures";
  const ViewParams camera = cameraAt(12.0f, 12.0f, 900.0f);
  auto draw = [r] {
    selectTexture(0);  // a texture some other drawing left current
    r->PrepareDraw();
    r->Draw();
  };
  r->frozen_timer = 50;
  const std::vector<SeenTriangle> frozen = trianglesOf(camera, draw);
  ASSERT_FALSE(frozen.empty());
  const uint32_t grey = 0xFF000000u | static_cast<uint32_t>(std::clamp(frozen_robot_intensity, 0, 255)) * 0x010101u;
  for (const SeenTriangle& t : frozen) {
    EXPECT_EQ(t.texture, ice);
    EXPECT_EQ(t.constant, grey) << std::hex << t.constant;
  }
  r->frozen_timer = 0;
  r->draw.sightMark = 1;
  const std::vector<SeenTriangle> marked = trianglesOf(camera, draw);
  ASSERT_FALSE(marked.empty());
  for (const SeenTriangle& t : marked) EXPECT_EQ(t.constant, 0x60000000u) << std::hex << t.constant;
  r->draw.sightMark = 0;
}

// A frozen robot's head is drawn at the frame it stopped at (its update does not advance it while
// frozen), not put back to frame 0.
TEST_F(RobotFrames, AFrozenHeadKeepsTheFrameItStoppedAt) {
  Robot* r = place(0, 12, 12, 0, 3);
  ASSERT_NE(r, nullptr);
  markRobotLongBuilt(r);
  Animat* head = r->head->model;
  ASSERT_NE(head, nullptr);
  const ViewParams camera = cameraAt(12.0f, 12.0f, 900.0f);
  r->frozen_timer = 50;
  r->PrepareDraw();
  const float x = r->pos[0], y = r->pos[1], z = r->draw.headHeight;
  const int turn = ((r->heading - 128) + r->head->head_turn) & 255;
  const int anim = r->head->animation;
  auto headAt = [&](int frame) {
    return trianglesOf(camera, [&] { head->DrawNoTexture(x, y, z, turn, anim, frame, r->draw.light, -1); });
  };
  // A frame whose head stands otherwise than at frame 0.
  int frame = -1;
  const std::vector<SeenTriangle> first = headAt(0);
  for (int f = 1; f < head->frameCount[anim] && frame < 0; ++f) {
    const std::vector<SeenTriangle> at = headAt(f);
    for (const SeenTriangle& t : at)
      if (!amongReference(t, first)) frame = f;
  }
  ASSERT_GT(frame, 0) << "the head's animation moves it";
  r->head->frame = frame;
  const std::vector<SeenTriangle> frozen = trianglesOf(camera, [r] {
    r->PrepareDraw();
    r->Draw();
  });
  const std::vector<SeenTriangle> expected = headAt(frame);
  int found = 0;
  for (const SeenTriangle& t : expected) found += amongReference(t, frozen);
  EXPECT_EQ(found, static_cast<int>(expected.size()));
  r->frozen_timer = 0;
}

// An infected robot sparkles with infected_no sparks, however many that is. Each sparkle takes its two
// angles from the cosmetic generator, the one the runtime's own effects use.
TEST_F(RobotFrames, AnInfectedRobotShowsEverySparkleItIsAskedFor) {
  Robot* r = place(0, 12, 12, 0, 3);
  ASSERT_NE(r, nullptr);
  r->infected = 3;
  infected_radius = 60.0f;
  infected_alpha = 255;
  infected_size = 20.0f;
  const ViewParams camera = cameraAt(12.0f, 12.0f, 900.0f);
  const uint32_t savedCosmetic = cosmeticRandState();
  auto sparkles = [&](int count) {
    infected_no = count;
    uint32_t after = 0;
    viewer_.SetWorldPasses({}, [r, &after] {
      r->PrepareDraw();
      seedCosmeticRand(1);
      r->DrawEffects();
      after = cosmeticRandState();
    });
    LevelViewFrame frame;
    viewer_.Draw(camera, &frame);
    viewer_.SetWorldPasses({}, {});
    seedCosmeticRand(1);
    for (int i = 0; i < 2 * count; ++i) cosmeticRand();
    EXPECT_EQ(after, cosmeticRandState()) << count << " sparkles, two draws each";
    return frame.rgb();
  };
  const auto none = sparkles(0), some = sparkles(64), many = sparkles(200);
  EXPECT_NE(none, some);
  EXPECT_NE(some, many) << "the sparkles past the 64th are drawn";
  r->infected = 0;
  seedCosmeticRand(savedCosmetic);
}

// The teleport shimmer turns a whole number of steps a frame, (scale x (45 - phase / 2)) / 256 rounded
// towards zero, on a byte that wraps: with the game's scale of 128 that is 22 steps a frame near the
// phase's ends and 2 steps back late in the second half.
TEST_F(RobotFrames, TheTeleportShimmerTurnsWholeStepsOnAWrappingByte) {
  Robot* r = place(0, 12, 12, 0, 3);
  ASSERT_NE(r, nullptr);
  const ViewParams camera = cameraAt(12.0f, 12.0f, 900.0f);
  const struct {
    int phase, draws, angle;
  } cases[] = {{1, 1, 22}, {1, 12, 8}, {-100, 3, 250}, {100, 1, 254}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.phase) + " drawn " + std::to_string(c.draws) + " times");
    r->draw.teleportSpin = 0;
    r->teleport_phase = static_cast<int8_t>(c.phase);
    trianglesOf(camera, [&] {
      for (int i = 0; i < c.draws; ++i) {
        r->PrepareDraw();
        r->draw.visible = 1;
        r->DrawEffects();
      }
    });
    EXPECT_EQ(static_cast<int>(r->draw.teleportSpin) & 255, c.angle);
  }
  r->teleport_phase = 0;
}

// A robot still materialising fades in at its own alpha even while its teleport phase blends it, and
// every robot drawn leaves the robot's colour at none.
TEST_F(RobotFrames, AMaterialisingRobotFadesInWhileTeleportingAndLeavesNoColour) {
  Robot* r = place(0, 12, 12, 0, 3);
  ASSERT_NE(r, nullptr);
  const ViewParams camera = cameraAt(12.0f, 12.0f, 900.0f);
  r->teleport_phase = 40;  // blended at alpha (40 x 8) & 255 = 64
  int32_t after[3] = {-1, -1, -1};
  const std::vector<SeenTriangle> drawn = trianglesOf(camera, [&] {
    r->PrepareDraw();
    platSetClock([] { return 50000u; });
    r->creation_tick = 50000u - 12 * 8;  // 96 ms old: step 12, alpha 96
    for (int32_t& c : gAnimatAmbient) c = 9;
    r->Draw();
    std::memcpy(after, gAnimatAmbient, sizeof after);
    for (int32_t& c : gAnimatAmbient) c = 0;
  });
  ASSERT_FALSE(drawn.empty());
  platSetClock(nullptr);
  for (const SeenTriangle& t : drawn) EXPECT_EQ(t.constant >> 24, 96u) << std::hex << t.constant;
  for (const int32_t c : after) EXPECT_EQ(c, 0);
  r->teleport_phase = 0;
}

// In the software build legs fold and unfold as their own model at animation 0, frame 29 - stop counter
// (the cube model is the hardware builds' picture); the cube robot's head shrinks with the fold and
// stands whole once the cube is open (counter 0); folded (30) the legs' own animation and frame are drawn
// and no head.
TEST_F(RobotFrames, TheCubeFoldsAsItsOwnLegsModelAndStandsOpenWithItsWholeHead) {
  Robot* r = placeCubeWithItsModel();
  ASSERT_NE(r, nullptr);
  const ViewParams camera = cameraAt(12.0f, 12.0f, 900.0f);
  const float x = r->pos[0], y = r->pos[1], z = r->pos[2];
  const int heading = (r->heading - 128) & 255;
  Animat* head = r->head->model;
  ASSERT_NE(head, nullptr);
  EXPECT_FALSE(robotFoldsAsCubeModel());
  const struct {
    int counter;
    bool fold, head;
  } cases[] = {{0, true, true}, {12, true, true}, {29, true, true}, {30, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counter);
    r->stop_counter = static_cast<uint8_t>(c.counter);
    const std::vector<SeenTriangle> seen = trianglesOf(camera, [r] {
      r->PrepareDraw();
      r->Draw();
    });
    const size_t drawn = seen.size();
    ASSERT_GT(drawn, 0u);
    const uint8_t* light = r->draw.light;
    if (c.fold) {
      // Not the cube model: none of its triangles at that frame is drawn.
      const std::vector<SeenTriangle> cube =
          trianglesOf(camera, [&] { gCubeModel->Draw(x, y, z, heading, 0, 29 - c.counter, light, -1); });
      ASSERT_FALSE(cube.empty());
      int shown = 0;
      for (const SeenTriangle& t : cube) shown += amongReference(t, seen);
      EXPECT_EQ(shown, 0);
    }
    const size_t legs = trianglesOf(camera, [&] {
                          if (c.fold) r->legs->model->Draw(x, y, z, heading, 0, 29 - c.counter, light, -1);
                          else r->legs->model->Draw(x, y, z, heading, r->legs->animation, r->legs->frame, light, -1);
                        }).size();
    const float k = 1.0f - static_cast<float>(c.counter) * (1.0f / 30.0f);
    const int turn = (heading + r->head->head_turn) & 255;
    const size_t heads = !c.head ? 0u : trianglesOf(camera, [&] {
                                          if (k < 1.0f) head->DrawScaled(x, y, z, turn, r->head->animation, r->head->frame, light, k, k, k, -1);
                                          else head->Draw(x, y, z, turn, r->head->animation, r->head->frame, light, -1);
                                        }).size();
    EXPECT_GT(legs, 0u);
    if (c.head) {
      EXPECT_GT(heads, 0u);
    }
    EXPECT_EQ(drawn, legs + heads);
  }
}

// While the cube folds, its placement for the frame takes the fold's frame (29 - counter) in the legs' own
// animation: legs whose animation the model lacks are not placed, whatever the counter.
TEST_F(RobotFrames, TheFoldingCubeIsPlacedInItsLegsOwnAnimation) {
  constexpr int CUBE = 15;
  Robot* r = place(0, 12, 12, 10, CUBE);
  ASSERT_NE(r, nullptr);
  Animat* legs = r->legs->model;
  ASSERT_NE(legs, nullptr);
  int missing = -1;
  int reduced = 0;
  for (int a = ANIMAT_SLOTS - 1; a > 0 && missing < 0; --a)
    if (!legs->FrameOf(a, 0, &reduced)) missing = a;
  ASSERT_GT(missing, 0) << "the cube's legs model has every animation";
  ASSERT_TRUE(legs->FrameOf(0, 0, &reduced));
  const ViewParams camera = cameraAt(12.0f, 12.0f, 900.0f);
  const struct {
    int counter, animation;
    bool placed;
  } cases[] = {{12, 0, true}, {12, missing, false}, {1, missing, false}, {0, missing, false}, {30, missing, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "counter " << c.counter << ", animation " << c.animation);
    r->stop_counter = static_cast<uint8_t>(c.counter);
    r->legs->animation = static_cast<uint8_t>(c.animation);
    int placed = -1;
    trianglesOf(camera, [&] {
      r->PrepareDraw();
      placed = r->draw.legsPlaced;
    });
    EXPECT_EQ(placed != 0, c.placed);
  }
  r->legs->animation = 0;
  r->stop_counter = 30;
}

// The chain gun's fire is two quads crossing on the barrel's line, each turned about it by its jitter
// angle: with the angles 0 and 64 one lies flat and one stands upright, chain_gun_width across.
TEST_F(RobotFrames, TheChainGunFireIsTwoQuadsTurnedByTheJitterAngles) {
  Robot* r = place(0, 12, 12, 0, 0);
  ASSERT_NE(r, nullptr);
  markRobotLongBuilt(r);
  r->heading = 0;
  r->head->head_turn = 0;
  r->chaingun_firing = 1;
  r->firing_frames = 4;  // full size whatever the flicker's draw
  r->chaingun_jitter[0] = 0;
  r->chaingun_jitter[1] = 64;
  ASSERT_TRUE(setOrShowAdjustable("chain_gun_disapear_time", "1"));
  ASSERT_TRUE(setOrShowAdjustable("shooting_frames_no", "12"));
  ASSERT_TRUE(setOrShowAdjustable("chain_gun_width", "12.0"));
  ASSERT_TRUE(setOrShowAdjustable("chain_gun_level", "-10.0"));
  const int savedFrame = gFrameCounter;
  gFrameCounter = 1;  // an odd period: the fire shows
  Bitmap* fire = gEffectBitmaps[25];
  ASSERT_NE(fire, nullptr);
  const std::vector<SeenTriangle> seen = trianglesOf(cameraAt(12.0f, 12.0f, 900.0f), [r] {
    r->PrepareDraw();
    r->DrawEffects();
  });
  gFrameCounter = savedFrame;
  const float w = 6.0f;  // half the width
  const float fz = r->draw.headHeight - 10.0f;
  int flat = 0, upright = 0, triangles = 0;
  for (const SeenTriangle& t : seen) {
    if (t.texture > fire->textureSlot || t.texture <= fire->textureSlot - fire->frameCount) continue;
    ++triangles;
    for (const Vertex& v : t.v) {
      // Along +x (heading 0) from the muzzle; across: y for the flat quad, z for the upright one.
      if (std::fabs(v.z - fz) < 0.01f && std::fabs(std::fabs(v.y - r->pos[1]) - w) < 0.01f) ++flat;
      if (std::fabs(v.y - r->pos[1]) < 0.01f && std::fabs(std::fabs(v.z - fz) - w) < 0.01f) ++upright;
    }
  }
  EXPECT_EQ(triangles, 4);
  EXPECT_EQ(flat, 6);
  EXPECT_EQ(upright, 6);
}

// The alien walker's eyes sit alien_eyes_disp along the head's drawing angle, heading + head turn - 128.
TEST_F(RobotFrames, TheAlienEyesSitAlongTheHeadsDrawingAngle) {
  ASSERT_NE(effectModel(EffectModel::Eyes), nullptr) << log();
  Robot* r = place(0, 12, 12, 0, 16);
  ASSERT_NE(r, nullptr);
  markRobotLongBuilt(r);
  ASSERT_TRUE(setOrShowAdjustable("alien_eyes_disp", "150.0"));
  const int savedFrame = gFrameCounter;
  gFrameCounter = 8;  // the eyes at their brightest
  for (const int turn : {0, 64}) {
    SCOPED_TRACE(turn);
    r->heading = 0;
    r->head->head_turn = static_cast<uint8_t>(turn);
    const std::vector<SeenTriangle> seen = trianglesOf(cameraAt(12.0f, 12.0f, 1200.0f), [r] {
      r->PrepareDraw();
      r->DrawEffects();
    });
    float sx = 0.0f, sy = 0.0f;
    int n = 0;
    for (const SeenTriangle& t : seen)
      if ((t.constant & 0xFF000000u) == 0xFF000000u && (t.constant & 0x00FFFFFFu) != 0x00FFFFFFu)
        for (const Vertex& v : t.v) sx += v.x, sy += v.y, ++n;
    ASSERT_GT(n, 0);
    const int dir = (turn - 128) & 255;
    EXPECT_NEAR(sx / n, r->pos[0] + 150.0f * gCosTable[dir], 60.0f);
    EXPECT_NEAR(sy / n, r->pos[1] + 150.0f * gSinTable[dir], 60.0f);
  }
  gFrameCounter = savedFrame;
}

// The alien rocket draws the rocket model at world z − 25, scaled by alien_rocket_scale and turned to its
// heading + spin; when the model's placement is off screen the rocket draws nothing, not even the glow
// that would lie in view.
TEST_F(RobotFrames, TheAlienRocketDrawsItsScaledModelAtItsSpin) {
  Animat* model = effectModel(EffectModel::Rocket);
  ASSERT_NE(model, nullptr) << log();
  ASSERT_TRUE(setOrShowAdjustable("alien_rocket_scale", "2.5"));
  ASSERT_TRUE(setOrShowAdjustable("alien_rocket_glow_displacement", "0"));
  static const float start[4] = {cellCentre(12), cellCentre(12), -60.0f, 0.0f};
  static const float target[4] = {cellCentre(16), cellCentre(12), 0.0f, 0.0f};
  auto* rocket = new AlienRocket(nullptr, 0, start, 0, target, 0);
  addFreeObject(rocket);
  for (int i = 0; i < 2; ++i) rocket->UpdatePos();
  rocket->spin = 40;
  const ViewParams camera = cameraAt(12.5f, 10.0f, 700.0f);
  const float s = alien_rocket_scale;
  auto reference = [&](float dz, float scale, int angle) {
    return trianglesOf(camera, [&] {
      model->DrawScaledEffect(rocket->pos[0], rocket->pos[1], -rocket->pos[2] - dz, (angle + 128) & 255, 0, 0,
                              nullptr, scale, scale, scale, -1);
    });
  };
  const std::vector<SeenTriangle> drawn = trianglesOf(camera, [rocket] { rocket->Draw(); });
  auto shown = [&](const std::vector<SeenTriangle>& ref) {
    int found = 0;
    for (const SeenTriangle& t : ref) found += amongReference(t, drawn);
    return found;
  };
  const std::vector<SeenTriangle> expected = reference(25.0f, s, rocket->heading + rocket->spin);
  ASSERT_GT(expected.size(), 4u);
  EXPECT_EQ(shown(expected), static_cast<int>(expected.size())) << "the model at z - 25, scaled, turned by spin";
  // The model as it would stand with any one of the three rules broken is not what was drawn.
  EXPECT_EQ(shown(reference(0.0f, s, rocket->heading + rocket->spin)), 0) << "not at the stored height";
  EXPECT_EQ(shown(reference(25.0f, 1.0f, rocket->heading + rocket->spin)), 0) << "not unscaled";
  EXPECT_EQ(shown(reference(25.0f, s, rocket->heading)), 0) << "not without the spin";

  // Out of view, with the glow moved back to where the rocket was seen: nothing is drawn.
  const float seenX = rocket->pos[0];
  rocket->pos[0] -= 8000.0f;
  rocket->spin = 0;
  ASSERT_TRUE(setOrShowAdjustable("alien_rocket_glow_displacement", "8000"));
  int placed = -1, sprites = -1;
  bool glowInView = false;
  const std::vector<SeenTriangle> hidden = trianglesOf(camera, [&] {
    placed = model->SetPlacementScaled(rocket->pos[0], rocket->pos[1], -rocket->pos[2] - 25.0f,
                                       (rocket->heading + 128) & 255, 0, 0, s, s, s);
    glowInView = drawEffectSprite(rocket->glowKind, seenX, rocket->pos[1], -rocket->pos[2], 60.0f, 0, 0xFFFFFFFFu);
    gEffectSpritesDrawn = 0;
    rocket->Draw();
    sprites = gEffectSpritesDrawn;
  });
  ASSERT_EQ(placed, 0) << "the test's rocket must stand off screen";
  ASSERT_TRUE(glowInView) << "the test's glow point must lie in view";
  EXPECT_EQ(sprites, 0);
  size_t glowTriangles = 0;
  for (const SeenTriangle& t : hidden) glowTriangles += std::fabs(t.v[0].x - seenX) < 400.0f;
  EXPECT_EQ(hidden.size(), glowTriangles) << "only the test's own glow reaches the frame";
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

// The eraser's comet is a model lit in the grey of eraser_intensity, with eraser_alpha as its constant's
// alpha: opaque (written over the frame, not added to it) at full alpha, blended below it.
TEST_F(RobotFrames, TheEraserCometIsDrawnLitInItsGrey) {
  Animat* comet = effectModel(EffectModel::Comet);
  ASSERT_NE(comet, nullptr) << log();
  static const float start[4] = {cellCentre(12), cellCentre(12), -60.0f, 0.0f};
  static const float target[4] = {cellCentre(16), cellCentre(12), 0.0f, 0.0f};
  const ViewParams camera = cameraAt(12.5f, 10.0f, 700.0f);
  struct Case {
    int intensity, alpha;
  };
  float meanRed[3] = {0.0f, 0.0f, 0.0f};
  int k = 0;
  // An intensity past 255 is held at white rather than taken by its low byte.
  for (const Case c : {Case{250, 255}, Case{100, 128}, Case{300, 255}}) {
    SCOPED_TRACE(c.alpha);
    ASSERT_TRUE(setOrShowAdjustable("eraser_intensity", std::to_string(c.intensity).c_str()));
    ASSERT_TRUE(setOrShowAdjustable("eraser_alpha", std::to_string(c.alpha).c_str()));
    auto* shot = new Eraser(nullptr, 0, start, 0, target, 0);
    addFreeObject(shot);
    for (int i = 0; i < 2; ++i) shot->UpdatePos();
    ASSERT_LT(shot->deleteCountdown, 0);
    const uint8_t light[18] = {};
    const std::vector<SeenTriangle> reference = trianglesOf(camera, [&] {
      comet->Draw(shot->pos[0], shot->pos[1], -shot->pos[2], (shot->heading + 64) & 255, 0, 0, light, -1);
    });
    ASSERT_GT(reference.size(), 4u);
    const std::vector<SeenTriangle> drawn = trianglesOf(camera, [shot] { shot->Draw(); });
    int body = 0;
    double red = 0.0;
    for (const SeenTriangle& t : drawn) {
      if (!amongReference(t, reference)) continue;
      ++body;
      EXPECT_EQ(t.state & RS_ADDITIVE, 0u) << "not added as a glow";
      EXPECT_EQ((t.state & RS_TRANSLUCENT) != 0, c.alpha < 255);
      EXPECT_EQ(t.constant,
                static_cast<uint32_t>(c.alpha) << 24 | static_cast<uint32_t>(std::min(c.intensity, 255)) * 0x010101u);
      for (const Vertex& v : t.v) red += v.r;
    }
    EXPECT_EQ(body, static_cast<int>(reference.size())) << "the whole comet";
    meanRed[k++] = body > 0 ? static_cast<float>(red / (3.0 * body)) : 0.0f;
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
  }
  EXPECT_GT(meanRed[0], meanRed[1]) << "the comet is lit by its grey";
}

// The buzzer's strip is drawn in the grey of buzzer_intensity held within 0..255: 300 gives white, not
// the grey of its low byte.
TEST_F(RobotFrames, TheBuzzerStripsGreyIsHeldWithinAByte) {
  BuzzerBeam* beam = buzzerBeamAcross();
  ASSERT_NE(beam, nullptr);
  const ViewParams camera = cameraAt(14.0f, 10.0f, 900.0f);
  for (const int intensity : {100, 300}) {
    SCOPED_TRACE(intensity);
    ASSERT_TRUE(setOrShowAdjustable("buzzer_intensity", std::to_string(intensity).c_str()));
    const std::vector<SeenTriangle> drawn = trianglesOf(camera, [beam] { beam->Draw(); });
    ASSERT_FALSE(drawn.empty()) << "the strip is in view";
    for (const SeenTriangle& t : drawn)
      EXPECT_EQ(t.constant & 0x00FFFFFFu, static_cast<uint32_t>(std::min(intensity, 255)) * 0x010101u);
  }
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

// The buzzer's inner points jitter up by k x buzzer_level_amplitude (world z grows downwards): with a
// jitter value above 0 the strip rises well above both its ends, and never sinks below them.
TEST_F(RobotFrames, TheBuzzerStripJittersUpward) {
  Robot* r = nullptr;
  BuzzerBeam* beam = buzzerBeamAcross(&r);
  ASSERT_NE(beam, nullptr);
  // A seed whose first jitter value r = (rand mod 16) - 8 is above 0.
  uint32_t seed = 1;
  int jitter = 0;
  for (; seed < 100; ++seed) {
    seedCosmeticRand(seed);
    jitter = cosmeticRand() % 16 - 8;
    if (jitter > 0) break;
  }
  ASSERT_GT(jitter, 0);
  const float k = static_cast<float>(jitter) * 0.05f * 0.125f;  // buzzer_amplitude 1
  ASSERT_TRUE(setOrShowAdjustable("buzzer_amplitude", "1"));
  ASSERT_TRUE(setOrShowAdjustable("buzzer_level_amplitude", std::to_string(300.0f / k).c_str()));
  const std::vector<SeenTriangle> drawn = trianglesOf(cameraAt(14.0f, 9.0f, 1500.0f), [beam, seed] {
    seedCosmeticRand(seed);
    beam->Draw();
  });
  ASSERT_FALSE(drawn.empty()) << "the strip is in view";
  // The ends: the head (buzzer_level off it, 10 in the sample data) and 60 above the target, give or take
  // the target's 30-unit wobble.
  const float ends[2] = {r->head_height, -60.0f};
  float top = 1e9f, bottom = -1e9f;
  for (const SeenTriangle& t : drawn)
    for (const Vertex& v : t.v) top = std::min(top, v.z), bottom = std::max(bottom, v.z);
  EXPECT_LT(top, std::min(ends[0], ends[1]) - 150.0f) << "the middle rises";
  EXPECT_LT(bottom, std::max(ends[0], ends[1]) + 100.0f) << "nothing sinks below the ends";
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

// A trail drawn at given sizes takes size s0 x f^i by each entry's place i in the ring, the entries a
// fading trail no longer draws counted: with fadeAge 2 the first sprite drawn is s0 x f^2. The first entry
// drawn still has its midpoint sprite towards the ring's entry before it, which is not drawn.
TEST_F(RobotFrames, AScaledTrailSizesItsSpritesByTheirPlaceInTheRing) {
  const float start[3] = {cellCentre(12), cellCentre(12), -60.0f};
  FireTrail trail(4, start);
  for (int i = 0; i < 4; ++i) {
    trail.points[i][0] = cellCentre(12) + 60.0f * static_cast<float>(i);
    trail.points[i][1] = cellCentre(12);
    trail.points[i][2] = -60.0f;
  }
  trail.head = 0;
  trail.fadeAge = 2;
  const ViewParams camera = cameraAt(12.5f, 10.0f, 700.0f);
  auto frameOf = [&](const std::function<void()>& draw) {
    viewer_.SetWorldPasses({}, [&draw] {
      gConstantColor = 0xFFFFFFFFu;
      draw();
    });
    LevelViewFrame frame;
    viewer_.Draw(camera, &frame);
    viewer_.SetWorldPasses({}, {});
    return frame.rgb();
  };
  const float mid[3] = {0.5f * (trail.points[2][0] + trail.points[3][0]), cellCentre(12), -60.0f};
  const float midBefore[3] = {0.5f * (trail.points[1][0] + trail.points[2][0]), cellCentre(12), -60.0f};
  // The sprites one by one, the first entry's two at the given size.
  auto sprites = [&](float firstSize) {
    return frameOf([&] {
      const int kind = trail.spriteKind;
      const float* p2 = trail.points[2];
      const float* p3 = trail.points[3];
      EXPECT_TRUE(drawEffectSprite(kind, midBefore[0], midBefore[1], midBefore[2], firstSize, 4, 0xFFFFFFFFu));
      EXPECT_TRUE(drawEffectSprite(kind, p2[0], p2[1], p2[2], firstSize, 5, 0xFFFFFFFFu));
      drawEffectSprite(kind, mid[0], mid[1], mid[2], 5.0f, 6, 0xFFFFFFFFu);
      drawEffectSprite(kind, p3[0], p3[1], p3[2], 5.0f, 7, 0xFFFFFFFFu);
    });
  };
  const auto drawn = frameOf([&] { trail.DrawScaled(40.0f, 0.5f); });
  EXPECT_NE(drawn, frameOf([] {})) << "the trail is in view";
  EXPECT_EQ(drawn, sprites(10.0f));
  // Sized from s0 at the first entry drawn, the first sprite would be four times as large.
  EXPECT_NE(drawn, sprites(40.0f));
}

namespace {
std::vector<uint32_t> gTrailSpriteColours;
void collectTrailSprite(const SpriteQuad&, int, uint32_t colour) { gTrailSpriteColours.push_back(colour); }
}  // namespace

// A fire trail draws, for every entry it shows, a sprite at the entry and one at the midpoint towards the
// ring's entry before it, drawn or not: of a ring of 8 with n entries faded, 15 - 2n + 1 sprites (15 with
// none faded). The colour stays set to the last entry's after the trail.
TEST_F(RobotFrames, AFadingFireTrailKeepsTheMidpointTowardsItsFadedEntries) {
  const float start[3] = {cellCentre(12), cellCentre(12), -60.0f};
  FireTrail trail(8, start);
  for (int i = 0; i < 8; ++i) {
    trail.points[i][0] = cellCentre(12) + 40.0f * static_cast<float>(i) - 160.0f;
    trail.points[i][1] = cellCentre(12);
    trail.points[i][2] = -60.0f;
  }
  trail.head = 0;
  const ViewParams camera = cameraAt(12.0f, 10.0f, 700.0f);
  const float savedSize = fire_trail_size;
  fire_trail_size = 400.0f;  // the last entries' sprites stay large enough to reach the screen
  const struct {
    int fadeAge;
    size_t sprites;
  } cases[] = {{0, 15}, {1, 14}, {2, 12}, {3, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fadeAge);
    trail.fadeAge = c.fadeAge;
    gTrailSpriteColours.clear();
    uint32_t left = 0;
    viewer_.SetWorldPasses({}, [&] {
      gConstantColor = 0x80FFFFFFu;
      gSpriteObserver = collectTrailSprite;
      trail.Draw();
      gSpriteObserver = nullptr;
      left = gConstantColor;
      gRenderState &= ~0x3FF00u;
    });
    LevelViewFrame frame;
    viewer_.Draw(camera, &frame);
    viewer_.SetWorldPasses({}, {});
    ASSERT_EQ(gTrailSpriteColours.size(), c.sprites);
    EXPECT_EQ(left, gTrailSpriteColours.back()) << std::hex << left;
  }
  fire_trail_size = savedSize;
}

// The alien bolt is its shot model drawn lit, as a robot's model is (each vertex shaded by the lights),
// added over the frame in the bolt's grey: the triangles are those of the lit model draw, and every
// corner carries a shade (an unlit effect draw leaves the vertices' colours as they were).
TEST_F(RobotFrames, TheAlienBoltIsItsShotModelDrawnLitInItsGrey) {
  Animat* shot = effectModel(EffectModel::Shot);
  ASSERT_NE(shot, nullptr) << log();
  ASSERT_NE(shot->mesh, nullptr);
  const float start[4] = {cellCentre(12), cellCentre(12), -60.0f, 0.0f};
  const float target[4] = {cellCentre(16), cellCentre(12), 0.0f, 0.0f};
  auto* bolt = new AlienLaser(nullptr, 0, start, 0, target);
  addFreeObject(bolt);
  for (int i = 0; i < 2; ++i) bolt->UpdatePos();
  const ViewParams camera = cameraAt(12.5f, 10.0f, 700.0f);
  const float x = bolt->pos[0], y = bolt->pos[1], z = -bolt->pos[2];
  const int angle = (bolt->heading + 128) & 255;
  constexpr float UNSHADED = -7.0f;
  auto unshade = [shot] {
    for (int i = 0; i < shot->mesh->vertexCount; ++i) {
      Vertex& v = shot->mesh->vertices[i];
      v.r = v.g = v.b = UNSHADED;
    }
  };
  const std::vector<SeenTriangle> drawn = trianglesOf(camera, [&] {
    unshade();
    bolt->Draw();
  });
  const std::vector<SeenTriangle> lit = trianglesOf(camera, [&] {
    unshade();
    shot->Draw(x, y, z, angle, 0, 0, nullptr, -1);
  });
  ASSERT_FALSE(drawn.empty());
  ASSERT_EQ(drawn.size(), lit.size());
  const int grey = bolt->Brightness() * alien_laser_alpha / 256;
  const uint32_t constant = 0xFF000000u | static_cast<uint32_t>(std::clamp(grey, 0, 255)) * 0x010101u;
  for (size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_EQ(drawn[i].state & (RS_TRANSLUCENT | RS_ADDITIVE), RS_TRANSLUCENT | RS_ADDITIVE);
    EXPECT_EQ(drawn[i].constant, constant) << std::hex << drawn[i].constant;
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(samePoint(drawn[i].v[k], lit[i].v[k])) << i;
      EXPECT_NE(drawn[i].v[k].r, UNSHADED) << i;
      EXPECT_FLOAT_EQ(drawn[i].v[k].r, lit[i].v[k].r) << i;
      EXPECT_FLOAT_EQ(drawn[i].v[k].g, lit[i].v[k].g) << i;
      EXPECT_FLOAT_EQ(drawn[i].v[k].b, lit[i].v[k].b) << i;
    }
  }
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

// What a weapon's drawing leaves for the drawing after it: a bolt puts the state word back as it found
// it (the free-object pass's additive kind included) and leaves its grey set; the long laser's smoke and
// the whirl leave their grey with translucency and the additive kind set.
TEST_F(RobotFrames, WeaponDrawingsLeaveTheirGreyAndBlend) {
  ASSERT_NE(effectModel(EffectModel::Shot), nullptr) << log();
  ASSERT_NE(effectModel(EffectModel::Tornado), nullptr) << log();
  const float start[4] = {cellCentre(12), cellCentre(12), -60.0f, 0.0f};
  const float target[4] = {cellCentre(16), cellCentre(12), 0.0f, 0.0f};
  Robot* gunner = place(0, 12, 12, 0, 3);
  ASSERT_NE(gunner, nullptr);
  auto* bolt = new Laser(nullptr, 0, start, 0, target);
  auto* alienBolt = new AlienLaser(nullptr, 0, start, 0, target);
  auto* beam = new LongLaser(gunner, target, 1);
  beam->length = 1.0f;
  beam->smokeDelay = 0;
  beam->smokeAlpha = 90;
  Tornado* whirl = whirlInFlight();
  for (FreeObject* o : {static_cast<FreeObject*>(bolt), static_cast<FreeObject*>(alienBolt),
                        static_cast<FreeObject*>(beam)})
    addFreeObject(o);
  for (int i = 0; i < 2; ++i) {
    bolt->UpdatePos();
    alienBolt->UpdatePos();
  }
  const int32_t savedIntensity = tornado_intensity;
  const float savedDecay = laser_decay_start, savedFinal = laser_final_alpha;
  tornado_intensity = 120;
  // The bolt at the end of its way, faded to a grey that is not white.
  laser_decay_start = 0.5f;
  laser_final_alpha = 100.0f;
  bolt->travelled = bolt->flightDistance;
  const uint32_t before = RS_TEXTURED | RS_ADDITIVE;
  auto grey = [](int g) { return 0xFF000000u | static_cast<uint32_t>(std::clamp(g, 0, 255)) * 0x010101u; };
  const struct {
    const char* name;
    FreeObject* object;
    uint32_t state, colour;
  } cases[] = {
      {"bolt", bolt, before, grey(100)},
      {"alien bolt", alienBolt, before, grey(alienBolt->Brightness() * alien_laser_alpha / 256)},
      {"long laser smoke", beam, before | RS_TRANSLUCENT, grey(90)},
      {"whirl", whirl, before | RS_TRANSLUCENT, grey(120)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t state = 0, colour = 0;
    viewer_.SetWorldPasses({}, [&] {
      gRenderState = (gRenderState & ~0x3FF00u) | before;
      gConstantColor = 0x12345678u;
      c.object->Draw();
      state = gRenderState & 0x3FF00u;
      colour = gConstantColor;
      gRenderState &= ~0x3FF00u;
      gConstantColor = 0xFFFFFFFFu;
    });
    LevelViewFrame frame;
    viewer_.Draw(cameraAt(12.5f, 10.0f, 700.0f), &frame);
    viewer_.SetWorldPasses({}, {});
    EXPECT_EQ(state, c.state & 0x3FF00u) << std::hex << state;
    EXPECT_EQ(colour, c.colour) << std::hex << colour;
  }
  tornado_intensity = savedIntensity;
  laser_decay_start = savedDecay;
  laser_final_alpha = savedFinal;
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

namespace {
// The rasterizer's mode byte as each triangle reached the renderer.
std::vector<uint8_t> gModeBytesSeen;
void collectModeByte(const Vertex&, const Vertex&, const Vertex&) { gModeBytesSeen.push_back(gAlphaIntensity); }
}  // namespace

// The effects set the rasterizer's mode byte themselves, whatever an earlier drawing left: 1 for the smoke
// ribbon (whose corners carry its fading in their alpha; left set after it) and the exploding robot's parts
// (cleared after them), 0 for the trails' sprites, beams, bands, the slick and the weapons' models.
TEST_F(RobotFrames, EffectsSetTheRasterizersModeByte) {
  static const float air[3] = {cellCentre(12), cellCentre(12), -150.0f};
  static const float ground[3] = {cellCentre(12), cellCentre(12), 0.0f};
  static const float start[4] = {cellCentre(11), cellCentre(12), -60.0f, 0.0f};
  static const float target[4] = {cellCentre(14), cellCentre(12), 0.0f, 0.0f};
  Robot* doomed = place(0, 12, 12, 0, 3);
  ASSERT_NE(doomed, nullptr);
  struct Case {
    const char* name;
    std::function<FreeObject*()> make;
    int updates;
    std::function<void(FreeObject*)> draw;
    uint8_t during, after;
    bool faces;
  };
  auto drawIt = [](FreeObject* o) { o->Draw(); };
  auto trail = [](Trail* t) {
    for (int i = 0; i < 6; ++i) {
      const float p[3] = {cellCentre(11) + 60.0f * static_cast<float>(i), cellCentre(12), -80.0f};
      t->AddPoint(p);
    }
    return static_cast<FreeObject*>(t);
  };
  const Case cases[] = {
      // First: the explosion's parts show the faces of the robot's last drawing, before any other drawing.
      {"robot explosion",
       [&] {
         // The parts show the faces the robot's last drawing found facing the camera.
         LevelViewFrame last;
         viewer_.Draw(cameraAt(12.0f, 10.0f, 700.0f), &last);
         doomed->to_be_removed = 1;
         return static_cast<FreeObject*>(new RobotExplosion(doomed));
       },
       6, drawIt, 1, 0, true},
      {"smoke ribbon", [&] { return trail(new SmokeTrail(8, air, 50.0f, 0, 0.8f)); }, 0, drawIt, 1, 1, false},
      {"fire trail", [&] { return trail(new FireTrail(8, air)); }, 0, drawIt, 0, 0, false},
      {"infector trail", [&] { return trail(new InfectorTrail(8, air)); }, 0, drawIt, 0, 0, false},
      {"explosion trail", [&] { return trail(new ExplosionTrail(8, air)); }, 0, drawIt, 0, 0, false},
      {"nitrogen grenade", [] { return static_cast<FreeObject*>(new NitrogenGrenade(0, air, ground, false)); }, 0,
       drawIt, 0, 0, true},
      {"oil slick", [] { return static_cast<FreeObject*>(new OilSplash(0, ground, false)); }, 0,
       [](FreeObject* o) {
         const int32_t frame = gFrameCounter;
         gFrameCounter += 5;
         o->DrawGround();
         gFrameCounter = frame;
       },
       0, 0, true},
      {"nuke ring", [] { return static_cast<FreeObject*>(new NukeBlast(0, ground, false, 1.0f)); }, 4, drawIt, 0, 0,
       true},
      {"bomb", [] { return static_cast<FreeObject*>(new NukeBomb(0, air, 0)); }, 0, drawIt, 0, 0, true},
      {"blast wave", [] { return static_cast<FreeObject*>(new MegaDisturber(0, ground, -10.0f, 2.0f)); }, 1, drawIt,
       0, 0, true},
      {"infector", [] { return static_cast<FreeObject*>(new Infector(0, start, target, 0)); }, 2, drawIt, 0, 0, true},
      {"laser beam", [] { return static_cast<FreeObject*>(nullptr); }, 0,
       [](FreeObject*) {
         const float a[3] = {cellCentre(10), cellCentre(12), -50.0f}, b[3] = {cellCentre(14), cellCentre(13), -50.0f};
         drawLaserBeam(a, b);
       },
       0, 0, false},
      {"force field", [] { return static_cast<FreeObject*>(nullptr); }, 0,
       [](FreeObject*) {
         const float a[3] = {cellCentre(10), cellCentre(12), -50.0f}, b[3] = {cellCentre(14), cellCentre(12), -50.0f};
         drawForceFieldBeam(a, b, 255);
       },
       0, 0, true},
  };
  const uint8_t savedByte = gAlphaIntensity;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeObject* o = c.make();
    if (o) {
      addFreeObject(o);
      for (int i = 0; i < c.updates; ++i) o->UpdatePos();
    }
    // An earlier drawing left the other value.
    const uint8_t before = c.during ? 0 : 7;
    uint8_t after = 99;
    gModeBytesSeen.clear();
    viewer_.SetWorldPasses({}, [&] {
      gAlphaIntensity = before;
      gTriangleObserver = collectModeByte;
      c.draw(o);
      gTriangleObserver = nullptr;
      after = gAlphaIntensity;
    });
    LevelViewFrame frame;
    // The explosion from close by, where its parts face the camera; the rest from higher up.
    const bool close = std::string(c.name) == "robot explosion";
    viewer_.Draw(close ? cameraAt(12.0f, 10.0f, 700.0f) : cameraAt(12.0f, 12.0f, 1200.0f), &frame);
    viewer_.SetWorldPasses({}, {});
    EXPECT_EQ(after, c.after);
    for (uint8_t seen : gModeBytesSeen) EXPECT_EQ(seen, c.during);
    // Models, bands and the slick go through the clipper, where the byte is seen; ribbons, sprites and the
    // beam go to the triangle routine straight.
    if (c.faces) {
      EXPECT_FALSE(gModeBytesSeen.empty()) << "faces drawn";
    }
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
  }
  gAlphaIntensity = savedByte;
}

// A shielded robot's three rings are the shield template's quads in the shield texture, white and added
// to the frame: each ring one flat square of half-width (1 - |s|) x 40 + 80 about the robot, at its own
// height between the robot's feet and its head's top.
TEST_F(RobotFrames, TheShieldRingsAreTheShieldTemplatesQuads) {
  Robot* r = place(0, 12, 12, 0, 3);
  ASSERT_NE(r, nullptr);
  ASSERT_GT(shieldTextureNo, 0) << "the effect textures";
  r->shield = 50;
  float pivotTop = 0.0f;
  int frame = 0;  // the display frame the view draws
  const std::vector<SeenTriangle> seen = trianglesOf(cameraAt(12.0f, 12.0f, 900.0f), [&] {
    r->PrepareDraw();
    pivotTop = r->draw.pivotTop;
    frame = gFrameCounter;
    r->DrawEffects();
  });
  r->shield = 0;
  const float x = r->pos[0], y = r->pos[1], zLow = r->pos[2];
  float half[3], height[3];
  for (int i = 0; i < 3; ++i) {
    const float s = gSinTable[(frame * 2 + 48 * i) & 255];
    half[i] = (1.0f - std::fabs(s)) * 40.0f + 80.0f;
    height[i] = pivotTop - (pivotTop - zLow) * 0.5f + s * (pivotTop - zLow) * 0.5f;
  }
  std::vector<int> perRing(3, 0);
  int rings = 0;
  for (const SeenTriangle& t : seen) {
    if (t.texture != shieldTextureNo) continue;
    ++rings;
    EXPECT_EQ(t.state & (RS_TRANSLUCENT | RS_ADDITIVE), static_cast<uint32_t>(RS_TRANSLUCENT | RS_ADDITIVE));
    EXPECT_EQ(t.constant, 0xFFFFFFFFu);
    int ring = -1;
    for (int i = 0; i < 3; ++i)
      if (std::fabs(t.v[0].z - height[i]) < 0.01f) ring = i;
    ASSERT_GE(ring, 0) << "a ring's height: " << t.v[0].z;
    ++perRing[ring];
    for (const Vertex& v : t.v) {
      EXPECT_NEAR(std::fabs(v.x - x), half[ring], 0.01f);
      EXPECT_NEAR(std::fabs(v.y - y), half[ring], 0.01f);
      EXPECT_NEAR(v.z, height[ring], 0.01f);
    }
  }
  EXPECT_EQ(rings, 6) << "three quads of two triangles";
  EXPECT_EQ(perRing, (std::vector<int>{2, 2, 2}));
}

// Every ghost of a speed-boosted robot carries the head on the legs' pivot, raised by both parts' PivotZ,
// the cube robot's as well as any other.
TEST_F(RobotFrames, EveryBlurGhostCarriesItsHead) {
  constexpr int CUBE = 15;
  const struct {
    int legs, cellX;
  } cases[] = {{3, 10}, {CUBE, 14}};
  ASSERT_TRUE(setOrShowAdjustable("robot_blur_len", "1"));
  ASSERT_TRUE(setOrShowAdjustable("robot_blur_delay", "1"));
  ASSERT_TRUE(setOrShowAdjustable("robot_blur_alpha", "255"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legs);
    Robot* r = place(0, c.cellX, 12, 10, c.legs);
    ASSERT_NE(r, nullptr);
    r->speed_boosted = 1;
    BlurGhost& g = r->blur_ring[(r->blur_index + 1) % 32];
    g = BlurGhost{};
    g.x = r->pos[0] + 150.0f, g.y = r->pos[1], g.z = r->pos[2];
    g.headAnimation = r->head->animation, g.headFrame = r->head->frame;
    g.legsAnimation = r->legs->animation, g.legsFrame = r->legs->frame;
    g.heading = g.headHeading = 32;
    const ViewParams camera = cameraAt(static_cast<float>(c.cellX), 12.0f, 900.0f);
    const std::vector<SeenTriangle> seen = trianglesOf(camera, [r] {
      r->PrepareDraw();
      r->draw.visible = 1;
      r->DrawEffects();
    });
    r->speed_boosted = 0;
    const float seat = g.z - r->legs->definition->PivotZ - r->head->definition->PivotZ;
    const std::vector<SeenTriangle> head = trianglesOf(camera, [&] {
      r->head->model->DrawEffect(g.x, g.y, seat, (g.headHeading - 128) & 255, g.headAnimation, g.headFrame, nullptr,
                                 -1);
    });
    ASSERT_FALSE(head.empty());
    int shown = 0;
    for (const SeenTriangle& t : head) shown += amongReference(t, seen);
    EXPECT_EQ(shown, static_cast<int>(head.size()));
  }
}

// While a cube robot materialises its legs are drawn at their own animation and frame, also while its
// stop counter folds them (only the normal drawing shows the fold's frames). The sample legs keep one pose
// in every frame, so the legs here wear the rolling cube's model, whose frames rock it.
TEST_F(RobotFrames, AMaterialisingCubeShowsItsLegsOwnAnimationAndFrame) {
  Robot* r = placeCubeWithItsModel();
  ASSERT_NE(r, nullptr);
  Animat* const legsModel = r->legs->model;
  r->legs->model = gCubeModel;
  r->stop_counter = 12;  // folding: the fold's frame would be 17 of animation 0
  const ViewParams camera = cameraAt(12.0f, 12.0f, 900.0f);
  const float x = r->pos[0], y = r->pos[1], z = r->pos[2];
  const int heading = (r->heading - 128) & 255;
  const uint8_t* light = r->draw.light;
  auto pose = [&](int frame) {
    return trianglesOf(camera, [&] { gCubeModel->DrawEffect(x, y, z, heading, 0, frame, light, -1); });
  };
  // A frame of the legs' own in which they stand otherwise than at the fold's frame.
  const std::vector<SeenTriangle> fold = pose(17);
  int ownFrame = -1;
  for (int f = 0; f < gCubeModel->frameCount[0] && ownFrame < 0; ++f) {
    const std::vector<SeenTriangle> at = pose(f);
    int apart = 0;
    for (const SeenTriangle& t : at) apart += !amongReference(t, fold);
    if (!at.empty() && apart > 0) ownFrame = f;
  }
  ASSERT_GE(ownFrame, 0) << "the rolling cube's frames rock it";
  r->legs->animation = 0;
  r->legs->frame = ownFrame;
  platSetClock([] { return 50000u; });
  r->creation_tick = 50000u - 12 * 8;  // step 12: the textured pass alone, at alpha 96
  const std::vector<SeenTriangle> drawn = trianglesOf(camera, [r] {
    r->PrepareDraw();
    r->Draw();
  });
  platSetClock(nullptr);
  const std::vector<SeenTriangle> own = pose(ownFrame);
  int shown = 0;
  for (const SeenTriangle& t : own) shown += amongReference(t, drawn);
  EXPECT_EQ(shown, static_cast<int>(own.size()));
  EXPECT_EQ(drawn.size(), own.size()) << "the cube's head is not drawn while it materialises";
  r->legs->model = legsModel;
  r->stop_counter = 30;
  r->legs->frame = 0;
}

// A robot leaves the animated textures' clock where its drawing set it: the display frame / 4 after
// walking legs 203, 0 after any other; what is drawn after the robots runs on that clock.
TEST_F(RobotFrames, ARobotLeavesTheAnimatedTexturesClockAsItSetIt) {
  constexpr int TRACKS = 3;  // legs 203
  Robot* r = place(0, 12, 12, 0, TRACKS);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->legs->definition->Desc, 203);
  const ViewParams camera = cameraAt(12.0f, 12.0f, 900.0f);
  const int32_t savedFrame = gFrameCounter;
  const uint32_t savedClock = gAnimatTextureFrame;
  const struct {
    uint8_t walking;
    uint32_t clock;
  } cases[] = {{1, 10}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.walking));
    r->legs->segment_walking = c.walking;
    uint32_t after = 0xFFFFu;
    trianglesOf(camera, [&] {
      gFrameCounter = 41;
      gAnimatTextureFrame = 7;  // what the drawing before the robots left
      r->PrepareDraw();
      ASSERT_TRUE(r->draw.visible);
      r->Draw();
      after = gAnimatTextureFrame;
    });
    EXPECT_EQ(after, c.clock);
  }
  r->legs->segment_walking = 0;
  gFrameCounter = savedFrame;
  gAnimatTextureFrame = savedClock;
}

// The danger glow's two sprites are full red with the pulse's green and no blue, in every frame of the pulse.
namespace {
std::vector<uint32_t> gSpriteColours;
void collectSpriteColour(const SpriteQuad&, int, uint32_t colour) { gSpriteColours.push_back(colour); }
}  // namespace

TEST_F(RobotFrames, TheDangerGlowIsRedWithThePulsesGreen) {
  ASSERT_NE(gEffectBitmaps[8], nullptr);
  ASSERT_NE(gEffectBitmaps[10], nullptr);
  const ViewParams camera = cameraAt(12.0f, 12.0f, 900.0f);
  const int32_t savedFrame = gFrameCounter;
  for (int frame : {0, 4, 8, 24}) {
    SCOPED_TRACE(frame);
    int green = -1;
    gSpriteColours.clear();
    trianglesOf(camera, [&] {
      gFrameCounter = frame;
      green = dangerGlowPulse().green;
      gSpriteObserver = collectSpriteColour;
      drawGlow(cellCentre(12), cellCentre(12), -80.0f);
      gSpriteObserver = nullptr;
    });
    ASSERT_EQ(gSpriteColours.size(), 2u);
    const uint32_t colour = 0x00FF0000u | static_cast<uint32_t>(green) << 8;
    for (uint32_t c : gSpriteColours) EXPECT_EQ(c & 0x00FFFFFFu, colour) << std::hex << c;
  }
  gFrameCounter = savedFrame;
}
