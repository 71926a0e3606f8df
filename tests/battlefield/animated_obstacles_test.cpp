// Gates: the generated test level's scripted timeline of presses, holds and closes with the grid and
// checksum after each step; every generated level's gates and plates; the kind and spot-type rules.
#include <algorithm>
#include <cstring>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <set>
#include <vector>

#include "ai/computer_player.h"
#include "battlefield/animated_obstacles.h"
#include "battlefield/triggers.h"
#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "battlefield/height_grids.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "core/memory.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/mesh_object.h"
#include "engine3d/level_lights.h"
#include "engine3d/mesh_draw.h"
#include "battlefield/main_bases.h"
#include "battlefield/level_data.h"
#include "battlefield/level_io.h"
#include "tools/formats/level_set.h"
#include "robots/base_services.h"
#include "robots/free_object.h"
#include "engine3d/texture_slots.h"
#include "tests/battlefield/mesh_cells.h"
#include "tests/battlefield/catalogue_fixture.h"
#include "tests/engine3d/engine_fixture.h"
#include "tests/support/test_paths.h"
#include "ui/selection.h"
#include "ui/view.h"

using namespace enginetest;

namespace {
const std::string kLevel = std::string(KV_BUILD_DIR) + "/DATA/maps/lev_01/lev_01";
// The gate of lev_01 stands at (9, 4) turned 0: its leaf moves in the cell two columns on.
constexpr int GATE_X = 11, GATE_Y = 4;

std::vector<std::pair<Robot*, float>> gCrushed;
void recordCrush(Robot* r, float damage) { gCrushed.push_back({r, damage}); }

// Shared by the gate tests: the generated data mounted, its catalogue loaded, closing gates recorded
// instead of dealing damage, and the grid words of the cell of the gate in use.
class GateFixture : public bftest::GeneratedCatalogueTest {
 protected:
  void SetUp() override {
    GeneratedCatalogueTest::SetUp();
    // Robots another suite's map left on the robot map would stand under the closing gates.
    std::memset(RobotMap, 0, sizeof(RobotMap));
    gCrushed.clear();
    savedCrush = gGateCrushRobot;
    gGateCrushRobot = recordCrush;
  }
  void TearDown() override {
    if (gate) RobotMap[0][gateY][gateX] = nullptr;
    gGateCrushRobot = savedCrush;
    GeneratedCatalogueTest::TearDown();
  }
  // Makes o the gate that the helpers below look at.
  void useGate(AnimatedObstacle* o) {
    gate = o;
    ASSERT_TRUE(gate->GateCell(&gateX, &gateY));
  }
  static void tick(int n) {
    for (int i = 0; i < n; ++i) updateObstacles();
  }
  uint32_t gateFlags() const { return Battlefield[0][gateY][gateX].flags; }
  float gateHeight(int r, int c) const { return gHeightTop[(gateY * 4 + r) * HEIGHT_GRID_SIZE + gateX * 4 + c]; }
  // The checksum after the gate cell's layer-0 flags change from 'before' to 'after' (no other word moves).
  static BattlefieldChecksum withGateFlags(BattlefieldChecksum base, uint32_t before, uint32_t after) {
    return {base.xorWord ^ before ^ after, base.sumWord - before + after};
  }
  AnimatedObstacle* gate = nullptr;
  int gateX = 0, gateY = 0;
  void (*savedCrush)(Robot*, float) = nullptr;
};

class Gates : public GateFixture {
 protected:
  void SetUp() override {
    GateFixture::SetUp();
    if (HasFatalFailure()) return;
    loadBattlefield(kLevel.c_str());
    loadObstacles((kLevel + ".map").c_str());
    markObstacles();
    AnimatedObstacle* found = nullptr;
    for (int slot = 0; slot < MAX_OBSTACLES; ++slot)
      if (gObstacles[slot] && gObstacles[slot]->IsAnimated()) found = static_cast<AnimatedObstacle*>(gObstacles[slot]);
    ASSERT_NE(found, nullptr);
    useGate(found);
    ASSERT_EQ(gateX, GATE_X);
    ASSERT_EQ(gateY, GATE_Y);
  }
};

TEST_F(Gates, TheLevelsGateIsBuiltFromTheCatalogue) {
  const AnimatedObstacleDef* d = gate->Def();
  EXPECT_STREQ(d->name, "gateani");
  // The element name stays as the catalogue line writes it.
  EXPECT_STREQ(d->element, "kvgateani");
  EXPECT_EQ(d->kind, ANIM_KIND_GATE);
  EXPECT_EQ(d->active, 1);
  EXPECT_EQ(d->frame1, 0);
  EXPECT_EQ(d->frame2, 30);
  ASSERT_NE(gate->model, nullptr);
  EXPECT_EQ(gate->model->frameCount[0], 60);
  ASSERT_NE(gate->companion, nullptr);
  EXPECT_EQ(gate->SizeX(), 0);
  EXPECT_EQ(gate->SizeY(), 0);
  // Only the companion's 3 x 1 anchor counts in the footprint; the opening stays free in the mask.
  EXPECT_EQ(gObstacleFootprint[4][9], 1);
  EXPECT_EQ(gObstacleFootprint[4][11], 1);
  EXPECT_EQ(gObstacleFootprint[4][12], 0);
  EXPECT_EQ(Battlefield[0][4][9].flags, GATE_CLOSED_FLAGS);
  EXPECT_EQ(gateFlags(), 0u);
  EXPECT_EQ(gate->state, GATE_AT_1);
  EXPECT_EQ(gate->modelX, 9 * 200 + 100.0f);
  // The model's normals are zeroed when the definition loads it: every face passes the back-face tests,
  // so the gate is drawn from both sides.
  const Animat* m = gate->model;
  for (int j = 0; j < m->mesh->faceCount; ++j) {
    const Face& f = m->mesh->faces[j];
    EXPECT_TRUE(f.nx == 0.0f && f.ny == 0.0f && f.nz == 0.0f) << j;
    EXPECT_TRUE(m->restFaceNormals[j].x == 0.0f && m->restFaceNormals[j].y == 0.0f && m->restFaceNormals[j].z == 0.0f)
        << j;
  }
  for (int u = 0; u < m->uniqueNormalCount; ++u)
    EXPECT_TRUE(m->uniqueNormals[u].x == 0.0f && m->uniqueNormals[u].y == 0.0f && m->uniqueNormals[u].z == 0.0f) << u;
  EXPECT_EQ(gFatalCount, 0) << log();
}

// The mouse finds a gate by its model's own faces, placed where and as the model is drawn; the level
// editor picks it so (to give it a trigger). A model wholly outside the view is never hit.
TEST_F(Gates, TheMousePicksAGateByItsModel) {
  const ViewParams savedView = view;
  const int32_t savedViewport[4] = {gViewX, gViewY, gViewWidth, gViewHeight};
  gViewX = 0, gViewY = 0, gViewWidth = 640, gViewHeight = 480;
  const AnimatedObstacleDef* d = gate->Def();
  const int q = (gate->angle / 64) & 3;
  const float mx = gate->modelX + d->dispX[q], my = gate->modelY + d->dispY[q], mz = gate->modelZ + d->modelLevel;
  view = ViewParams{128, -40, mx, my, -1800.0f};
  setupCamera();
  std::vector<AnimatPlacedFace> faces;
  ASSERT_TRUE(gate->model->PlacedFaces(mx, my, mz, (gate->angle + d->angle) & 255, 0, gate->animFrame, 1.0f, &faces));
  ASSERT_FALSE(faces.empty());
  // A face of the model alone: the ray to its centre meets no companion mesh before it.
  int picked = 0;
  for (const AnimatPlacedFace& f : faces) {
    Vertex c{};
    c.x = (f.a[0] + f.b[0] + f.c[0]) / 3.0f;
    c.y = (f.a[1] + f.b[1] + f.c[1]) / 3.0f;
    c.z = (f.a[2] + f.b[2] + f.c[2]) / 3.0f;
    const float toCentre = std::sqrt((c.x - gCamEye[0]) * (c.x - gCamEye[0]) + (c.y - gCamEye[1]) * (c.y - gCamEye[1]) +
                                     (c.z - gCamEye[2]) * (c.z - gCamEye[2]));
    projectVertex(c);
    const int sx = static_cast<int>(std::lround(c.sx)), sy = static_cast<int>(std::lround(c.sy));
    if (sx < 0 || sx >= 640 || sy < 0 || sy >= 480) continue;
    float ray[3];
    mouseRayDirection(sx, sy, ray);
    const float len = std::sqrt(ray[0] * ray[0] + ray[1] * ray[1] + ray[2] * ray[2]);
    const float companion = gate->companion->HitDistance(ray[0], ray[1], ray[2]);
    const float own = gate->HitDistance(ray[0], ray[1], ray[2]);
    // The pixel's ray passes within a few units of the centre: it meets the face there or a face before it.
    if (own <= 0.0f || (companion > 0.0f && companion <= own)) continue;
    EXPECT_LE(own * len, toCentre + 20.0f);
    Obstacle* hit = nullptr;
    ASSERT_TRUE(pickNearestObject(gObstacleList, sx, sy, &hit)) << sx << "," << sy;
    EXPECT_EQ(hit, gate) << sx << "," << sy;
    ++picked;
  }
  EXPECT_GT(picked, 0) << "no face of the model was picked ahead of the companion";
  // From a camera that looks at a point far away the model is wholly outside the view: a ray from its eye
  // that meets a face of the model (one that lies flat enough to be met from above) picks nothing.
  view = ViewParams{128, -40, mx + 30000.0f, my + 30000.0f, -1800.0f};
  setupCamera();
  ASSERT_EQ(gate->model->SetPlacement(mx, my, mz, (gate->angle + d->angle + 64) & 255, 0, gate->animFrame), 0);
  const AnimatPlacedFace* flattest = &faces[0];
  auto flatness = [](const AnimatPlacedFace& f) {
    return std::fabs((f.b[0] - f.a[0]) * (f.c[1] - f.a[1]) - (f.b[1] - f.a[1]) * (f.c[0] - f.a[0]));
  };
  for (const AnimatPlacedFace& f : faces)
    if (flatness(f) > flatness(*flattest)) flattest = &f;
  const AnimatPlacedFace& f = *flattest;
  const float ray[3] = {(f.a[0] + f.b[0] + f.c[0]) / 3.0f - gCamEye[0], (f.a[1] + f.b[1] + f.c[1]) / 3.0f - gCamEye[1],
                        (f.a[2] + f.b[2] + f.c[2]) / 3.0f - gCamEye[2]};
  EXPECT_NEAR(rayFaceDistance(f.n, f.a, f.b, f.c, ray, 1e7f), 1.0f, 1e-3f);
  EXPECT_EQ(gate->HitDistance(ray[0], ray[1], ray[2]), -1.0f);
  view = savedView;
  gViewX = savedViewport[0], gViewY = savedViewport[1], gViewWidth = savedViewport[2], gViewHeight = savedViewport[3];
  setupCamera();
}

TEST_F(Gates, ScriptedTimelineOpensHoldsAndClosesTheGate) {
  const BattlefieldChecksum open = battlefieldChecksum();
  RobotMap[0][GATE_Y][GATE_X] = nullptr;
  // Frame 0: a robot presses the trigger. The cell was open already: no word changes.
  gate->OnTrigger(0);
  EXPECT_EQ(gate->targetState, GATE_AT_2);
  EXPECT_EQ(battlefieldChecksum(), open);
  // One tick starts the leaf moving, thirty more bring it to the open stop (frame 30).
  tick(1);
  EXPECT_EQ(gate->state, GATE_RUNNING_TO_2);
  tick(30);
  EXPECT_EQ(gate->state, GATE_AT_2);
  EXPECT_EQ(gate->animFrame, 30);
  // The robot steps off: the gate stays open for 100 frames.
  gate->OnTrigger(1);
  EXPECT_EQ(gate->holdCountdown, GATE_HOLD_FRAMES);
  tick(99);
  EXPECT_EQ(gate->state, GATE_AT_2);
  EXPECT_EQ(battlefieldChecksum(), open);
  // The hundredth frame closes it: the cell takes the four closed flags and the samples drop to -200.
  tick(1);
  EXPECT_EQ(gateFlags(), GATE_CLOSED_FLAGS);
  EXPECT_EQ(gateHeight(0, 0), -200.0f);
  EXPECT_EQ(gateHeight(3, 3), -200.0f);
  EXPECT_EQ(battlefieldChecksum(), withGateFlags(open, 0, GATE_CLOSED_FLAGS));
  EXPECT_EQ(gate->state, GATE_RUNNING_TO_1);
  // Thirty frames run the leaf back round to frame 0 (31 .. 59, 0).
  tick(29);
  EXPECT_EQ(gate->state, GATE_RUNNING_TO_1);
  tick(1);
  EXPECT_EQ(gate->state, GATE_AT_1);
  EXPECT_EQ(gate->animFrame, 0);
  // Pressed again: the cell opens and the checksum is the open one again.
  gate->OnTrigger(0);
  EXPECT_EQ(gateFlags(), 0u);
  EXPECT_EQ(gateHeight(2, 1), 0.0f);
  EXPECT_EQ(battlefieldChecksum(), open);
  EXPECT_TRUE(gCrushed.empty());
}

TEST_F(Gates, ASecondRobotOnTheTriggerWhenTheHoldEndsKeepsItOpen) {
  gate->OnTrigger(0);
  gate->OnTrigger(1);  // first robot leaves: hold
  tick(50);
  gate->OnTrigger(0);  // second robot steps on during the hold
  tick(50);            // the hold ends while it stands there
  EXPECT_EQ(gate->targetState, GATE_AT_2);
  EXPECT_EQ(gateFlags(), 0u);
  tick(200);
  EXPECT_EQ(gate->targetState, GATE_AT_2);
  gate->OnTrigger(1);  // it leaves: 100 more frames
  tick(99);
  EXPECT_EQ(gateFlags(), 0u);
  tick(1);
  EXPECT_EQ(gateFlags(), GATE_CLOSED_FLAGS);
}

TEST_F(Gates, ARobotThatLeavesDuringTheHoldDoesNotProlongIt) {
  gate->OnTrigger(0);
  gate->OnTrigger(1);
  tick(30);
  gate->OnTrigger(0);
  tick(10);
  gate->OnTrigger(1);
  tick(60);
  EXPECT_EQ(gateFlags(), GATE_CLOSED_FLAGS);
}

TEST_F(Gates, ClosingOnARobotInTheGateCellDealsItTenThousand) {
  Robot* robot = reinterpret_cast<Robot*>(&gCrushed);  // only compared, never used
  gate->OnTrigger(0);
  gate->OnTrigger(1);
  RobotMap[0][GATE_Y][GATE_X] = robot;
  tick(100);
  ASSERT_EQ(gCrushed.size(), 1u);
  EXPECT_EQ(gCrushed[0].first, robot);
  EXPECT_EQ(gCrushed[0].second, 10000.0f);
}

TEST_F(Gates, AFrozenGateIsLeftAlone) {
  gate->OnTrigger(0);
  gate->state = GATE_FROZEN;
  tick(40);
  EXPECT_EQ(gate->animFrame, 0);
  EXPECT_EQ(gate->state, GATE_FROZEN);
}

// One tick of the kinds that do not stop at key frames: a switched one runs unless paused; one that is
// not active takes its companion's frame after the companion's own tick.
TEST_F(Gates, TicksOfTheSwitchedAndTheInactiveKinds) {
  AnimatedObstacleDef* d = gate->Def();
  const uint8_t kind = d->kind, active = d->active;
  const struct {
    uint8_t kind, active;
    int paused;
    int32_t frame;  // animFrame after one tick from 5, the companion at 40
  } cases[] = {{ANIM_KIND_SWITCHED, 1, 0, 6}, {ANIM_KIND_SWITCHED, 1, 1, 5}, {ANIM_KIND_SWITCHED, 0, 1, 5},
               {ANIM_KIND_OTHER, 0, 0, 41},   {ANIM_KIND_OTHER, 0, 1, 41},   {ANIM_KIND_GATE, 0, 0, 41}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " active " << int(c.active) << " paused " << c.paused);
    d->kind = c.kind, d->active = c.active;
    gate->paused = c.paused;
    gate->animFrame = 5;
    gate->companion->frame = 40;
    gate->Tick();
    EXPECT_EQ(gate->animFrame, c.frame);
  }
  d->kind = kind, d->active = active;
  gate->paused = 0;
}

// The model's light: the static sums from the level lights at (model + displacement, lightLevel), shared
// by all six directions when the definition is ambient; the dynamic lights at (model + displacement,
// modelZ) along their direction scaled by the multiplier. Groups: +x, -x, +y, -y, +z, -z (up is -z).
TEST_F(Gates, ModelLightFromTheDisplacedPoint) {
  AnimatedObstacleDef* d = gate->Def();
  const float dispX = d->dispX[0], lightLevel = d->lightLevel, lightMult = d->lightMult;
  const uint8_t ambient = d->ambient;
  d->dispX[0] = 300.0f, d->lightLevel = -100.0f, d->lightMult = 1.0f;
  obstacle_ambient = 0.0f;
  animated_obstacle_static_light_mult = 1.0f;
  const float px = gate->modelX + 300.0f, py = gate->modelY;
  // A red level light 100 straight above the lit point: inside 0.3 of its reach, so 255; along its
  // direction, with the dynamic lights' fast root, a hair below that.
  gLevelLightCount = 1;
  gLevelLights[0] = LightSource{px, py, -200.0f, 1.0f, 0.0f, 0.0f, 1000.0f * 1000.0f, 1.0f, 0, 0};
  const float up = 255.0f * (100.0f * fastInvSqrt(100.0f * 100.0f));
  const struct {
    uint8_t ambient;
    float groups[6];  // red of each direction
  } cases[] = {{0, {0, 0, 0, 0, 0, up}}, {1, {255, 255, 255, 255, 255, 255}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.ambient));
    d->ambient = c.ambient;
    gate->CalcLighting();
    for (int g = 0; g < 6; ++g) EXPECT_FLOAT_EQ(gate->staticLight[g * 3], c.groups[g]) << g;
  }
  gLevelLightCount = 0;
  // A dynamic light 100 above the lit point at the model's height, full strength, half the multiplier.
  for (float& v : gate->staticLight) v = 0.0f;
  resetDynamicLightsForTests();
  DynamicLight& l = gDynamicLights[1];
  l.x = px, l.y = py, l.z = gate->modelZ - 100.0f;
  l.r = 200, l.g = 100, l.b = 0;
  l.range2 = 1000.0f * 1000.0f, l.inner2 = 500.0f * 500.0f;
  buildActiveLightList();
  animated_obstacle_dynamic_light_mult = 0.5f;
  uint8_t out[18];
  gate->ModelLight(out);
  EXPECT_NEAR(out[15], 100, 1);  // -z red: 200 x 0.5
  EXPECT_NEAR(out[16], 50, 1);   // -z green
  for (int k = 0; k < 15; ++k) EXPECT_EQ(out[k], 0) << k;
  resetDynamicLightsForTests();
  d->dispX[0] = dispX, d->lightLevel = lightLevel, d->lightMult = lightMult, d->ambient = ambient;
}

// A level light that is not ambient is split over the six directions exactly as a dynamic light of the
// same colour at the same place (multiplier 1); one at the lit point itself adds nothing and no NaN.
TEST_F(Gates, StaticDirectionalSplitMatchesTheDynamicLights) {
  AnimatedObstacleDef* d = gate->Def();
  const float lightLevel = d->lightLevel, lightMult = d->lightMult;
  const uint8_t ambient = d->ambient;
  const float savedAmbient = obstacle_ambient, savedStatic = animated_obstacle_static_light_mult;
  d->lightLevel = -100.0f, d->lightMult = 1.0f, d->ambient = 0;
  obstacle_ambient = 0.0f;
  animated_obstacle_static_light_mult = 1.0f;
  const int q = (gate->angle / 64) & 3;
  const float p[3] = {gate->modelX + d->dispX[q], gate->modelY + d->dispY[q], d->lightLevel};
  const float offsets[][3] = {{37.0f, -113.0f, -59.0f}, {-71.3f, 5.9f, 23.0f}, {3.0f, 7.0f, -11.0f}, {0, 0, 0}};
  for (const auto& o : offsets) {
    SCOPED_TRACE(testing::Message() << o[0] << "," << o[1] << "," << o[2]);
    // Well inside 0.3 of the reach: full 255 for both kinds.
    gLevelLightCount = 1;
    gLevelLights[0] = LightSource{p[0] + o[0], p[1] + o[1], p[2] + o[2], 1.0f, 0.5f, 0.25f, 1000.0f * 1000.0f, 1.0f, 0, 0};
    gate->CalcLighting();
    resetDynamicLightsForTests();
    DynamicLight& l = gDynamicLights[1];
    l.x = p[0] + o[0], l.y = p[1] + o[1], l.z = p[2] + o[2];
    l.r = 255.0f, l.g = 127.5f, l.b = 63.75f;
    l.range2 = 1000.0f * 1000.0f, l.inner2 = 500.0f * 500.0f;
    buildActiveLightList();
    float dynamic[18] = {};
    addActiveLightsToAnimat(p, 1.0f, dynamic);
    for (int k = 0; k < 18; ++k) {
      EXPECT_FALSE(std::isnan(gate->staticLight[k])) << k;
      EXPECT_EQ(gate->staticLight[k], dynamic[k]) << k;
    }
  }
  gLevelLightCount = 0;
  resetDynamicLightsForTests();
  d->lightLevel = lightLevel, d->lightMult = lightMult, d->ambient = ambient;
  obstacle_ambient = savedAmbient, animated_obstacle_static_light_mult = savedStatic;
}

// Spot lamps on the gate's model: four lights circling a quarter turn apart, their base angle stepping
// every second display frame, once round in twice the model's frame count; a pulsing light whose colour
// follows the sine of the frame.
TEST_F(Gates, SpotLightsCircleAndPulseWithTheDisplayFrame) {
  resetDynamicLightsForTests();
  const int savedFrame = gFrameCounter;
  spot4_radius = 300.0f, spot4_range = 400.0f, spot4_level = -50.0f, spot4_full = 0.5f;
  spotlight_range = 500.0f;  // the lights hold their slots from the start
  AnimatedObstacleDef* d = gate->Def();
  const float dispX = d->dispX[0], dispY = d->dispY[0];
  d->dispX[0] = 50.0f, d->dispY[0] = -30.0f;  // the centre: (1000, 2000) displaced
  SpotObstacle four(1);
  four.def = gate->def, four.model = gate->model;
  four.modelX = 950.0f, four.modelY = 2030.0f;
  const int q = gate->model->frameCount[0] / 4;  // a quarter turn of the frame offset
  ASSERT_EQ(4 * q, gate->model->frameCount[0]);
  const struct {
    int frameDisp, display;
    float dx, dy;  // the first light from the centre
  } circling[] = {{0, 0, 300, 0},      {0, 2 * q, 0, 300}, {0, 2 * q + 1, 0, 300},
                  {0, 4 * q, -300, 0}, {q, 0, 0, 300},     {q, 4 * q, 0, -300}};
  for (const auto& c : circling) {
    SCOPED_TRACE(testing::Message() << c.frameDisp << " " << c.display);
    spot4_frame_disp = c.frameDisp;
    gFrameCounter = c.display;
    four.AddLights();
    for (int k = 0; k < 4; ++k) {
      // Each next light a quarter turn on: (x, y) -> (-y, x).
      float dx = c.dx, dy = c.dy;
      for (int t = 0; t < k; ++t) {
        const float x = dx;
        dx = -dy, dy = x;
      }
      const DynamicLight& l = gDynamicLights[four.lights[k + 1]];
      EXPECT_NEAR(l.x, 1000.0f + dx, 0.01f) << k;
      EXPECT_NEAR(l.y, 2000.0f + dy, 0.01f) << k;
      EXPECT_EQ(l.z, -50.0f);
      EXPECT_EQ(l.range2, 160000.0f);
      EXPECT_EQ(l.inner2, 40000.0f);
    }
  }
  spot3_flash_color[0] = 255, spot3_flash_color[1] = 128, spot3_flash_color[2] = 0;
  SpotObstacle pulse(2);
  pulse.def = gate->def, pulse.model = gate->model;
  // Flash colour x round(amplitude sin(2 (frame & 63)) + start) / 256 per channel; a pulse past 256 or below
  // 0 holds the channel at 255 or 0 instead of wrapping round in its byte (326 would show as 70, -99 as 157).
  const struct {
    float amplitude, start;
    int display;
    float r, g;
  } pulses[] = {{100, 128, 0, 127, 64},  {100, 128, 32, 227, 114}, {100, 128, 96, 227, 114},
                {100, 128, 16, 198, 99}, {100, 128, 63, 132, 66},  {200, 128, 32, 255, 164},
                {200, 128, 0, 127, 64},  {50, -100, 0, 0, 0},      {-300, 100, 32, 0, 0}};
  for (const auto& c : pulses) {
    SCOPED_TRACE(testing::Message() << c.amplitude << " " << c.start << " " << c.display);
    spot3_amplitude = c.amplitude, spot3_start_val = c.start;
    gFrameCounter = c.display;
    pulse.AddLights();
    const DynamicLight& l = gDynamicLights[pulse.lights[0]];
    EXPECT_EQ(l.r, c.r);
    EXPECT_EQ(l.g, c.g);
    EXPECT_EQ(l.b, 0.0f);
  }
  spot3_amplitude = spot3_start_val = 0.0f;
  gFrameCounter = savedFrame;
  spot4_frame_disp = 0;
  d->dispX[0] = dispX, d->dispY[0] = dispY;
}

// A plain spot (type 0) puts its light spot and main light at the model's lowest vertex, a pulsing one
// (type 2) at the model's centre, each turned by the obstacle's own heading (its turn x 64): the
// definition's angle turns the drawn model, not these points.
TEST_F(Gates, PlainAndPulsingSpotsTurnByTheObstaclesHeading) {
  resetDynamicLightsForTests();
  const int savedFrame = gFrameCounter, savedFrameDisp = spot_frame_disp;
  const float savedRange = spotlight_range, savedLevel = spotlight_level;
  spotlight_range = 500.0f, spotlight_level = -70.0f, spot_frame_disp = 0;
  gFrameCounter = 6;  // model frame 3
  AnimatedObstacleDef* d = gate->Def();
  const uint8_t savedAngle = d->angle;
  const float savedCentre[2] = {d->centre[0], d->centre[1]};
  float savedDisp[2][4];
  for (int q = 0; q < 4; ++q) savedDisp[0][q] = d->dispX[q], savedDisp[1][q] = d->dispY[q];
  const float dispX[4] = {10, 20, 30, 40}, dispY[4] = {-5, -6, -7, -8};
  for (int q = 0; q < 4; ++q) d->dispX[q] = dispX[q], d->dispY[q] = dispY[q];
  d->centre[0] = 100.0f, d->centre[1] = 40.0f;
  SpotObstacle plain(0), pulse(2);
  for (SpotObstacle* s : {&plain, &pulse}) {
    s->def = gate->def, s->model = gate->model;
    s->modelX = 1000.0f, s->modelY = 2000.0f;
    s->Prepare();
  }
  ASSERT_GT(gate->model->frameCount[0], 3);
  ASSERT_EQ(d->editScale, 1.0f);
  const Point3D low = gate->model->PlacedVertex(plain.lowVertex, 0, 3);
  ASSERT_GT(std::fabs(low.x) + std::fabs(low.y), 1.0f) << "the lowest vertex lies off the model's axis";
  const struct {
    int angle, defAngle;
  } cases[] = {{0, 0}, {0, 64}, {64, 0}, {64, 128}, {128, 64}, {192, 0}, {192, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "obstacle " << c.angle << ", definition " << c.defAngle);
    d->angle = static_cast<uint8_t>(c.defAngle);
    plain.angle = pulse.angle = c.angle;
    plain.AddLights();
    pulse.AddLights();
    const int q = c.angle / 64;
    const struct {
      const SpotObstacle* spot;
      float x, y;  // the point before the turn
    } spots[] = {{&plain, low.x, low.y}, {&pulse, 100.0f, 40.0f}};
    for (const auto& s : spots) {
      // Quarter turns: (x, y) -> (-y, x).
      float x = s.x, y = s.y;
      for (int t = 0; t < q; ++t) {
        const float was = x;
        x = -y, y = was;
      }
      const float wx = 1000.0f + dispX[q] + x, wy = 2000.0f + dispY[q] + y;
      EXPECT_NEAR(s.spot->spotX, wx, 0.05f) << s.spot->spotType;
      EXPECT_NEAR(s.spot->spotY, wy, 0.05f) << s.spot->spotType;
      const DynamicLight& l = gDynamicLights[s.spot->lights[0]];
      EXPECT_NEAR(l.x, wx, 0.05f) << s.spot->spotType;
      EXPECT_NEAR(l.y, wy, 0.05f) << s.spot->spotType;
      EXPECT_EQ(l.z, -70.0f);
    }
  }
  d->angle = savedAngle;
  d->centre[0] = savedCentre[0], d->centre[1] = savedCentre[1];
  for (int q = 0; q < 4; ++q) d->dispX[q] = savedDisp[0][q], d->dispY[q] = savedDisp[1][q];
  spotlight_range = savedRange, spotlight_level = savedLevel, spot_frame_disp = savedFrameDisp;
  gFrameCounter = savedFrame;
  resetDynamicLightsForTests();
}

// A plain spot's main light keeps the colour it was taken with: a later change of spot_flash_color (the
// console) does not recolour a placed lamp's light.
TEST_F(Gates, APlainSpotsLightKeepsTheColourItWasTakenWith) {
  resetDynamicLightsForTests();
  const float savedRange = spotlight_range;
  uint8_t saved[3];
  for (int i = 0; i < 3; ++i) saved[i] = spot_flash_color[i];
  spotlight_range = 500.0f;
  spot_flash_color[0] = 200, spot_flash_color[1] = 100, spot_flash_color[2] = 50;
  SpotObstacle plain(0);
  plain.def = gate->def, plain.model = gate->model;
  plain.modelX = 1000.0f, plain.modelY = 2000.0f;
  plain.Prepare();
  ASSERT_GT(plain.lights[0], 0);
  spot_flash_color[0] = 10, spot_flash_color[1] = 20, spot_flash_color[2] = 30;
  plain.AddLights();
  const DynamicLight& l = gDynamicLights[plain.lights[0]];
  EXPECT_EQ(l.r, 200.0f);
  EXPECT_EQ(l.g, 100.0f);
  EXPECT_EQ(l.b, 50.0f);
  EXPECT_NEAR(l.x, plain.spotX, 0.01f);  // and the step did run
  for (int i = 0; i < 3; ++i) spot_flash_color[i] = saved[i];
  spotlight_range = savedRange;
  resetDynamicLightsForTests();
}

// Linking an obstacle to a trigger sets a switched (kind 2) animated obstacle running; other kinds keep
// their state.
TEST_F(Gates, LinkingASwitchedObstacleSetsItRunning) {
  AnimatedObstacleDef* d = gate->Def();
  const uint8_t kind = d->kind;
  const struct {
    uint8_t kind;
    int32_t state;
  } cases[] = {{ANIM_KIND_SWITCHED, 2}, {ANIM_KIND_GATE, GATE_AT_1}, {ANIM_KIND_SPOT, GATE_AT_1},
               {ANIM_KIND_OTHER, GATE_AT_1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.kind));
    clearTriggers();
    d->kind = c.kind;
    gate->state = GATE_AT_1;
    addTriggerObject(6, 6, gate, 0);
    EXPECT_EQ(gate->state, c.state);
  }
  d->kind = kind;
  gate->state = GATE_AT_1;
  clearTriggers();
}

std::vector<std::pair<int, std::array<float, 3>>> gHeard;
void hear(int sample, const float* p) { gHeard.push_back({sample, {p[0], p[1], p[2]}}); }

// A gate that starts to move plays sample 103 at its own cell's centre, 100 above the ground.
TEST_F(Gates, AMovingGateSoundsFromItsCell) {
  gHeard.clear();
  gAnimatedSoundObserver = hear;
  gate->OnTrigger(0);
  tick(1);  // starts opening
  tick(16);
  gate->OnTrigger(1);
  tick(100);  // the hold ends: starts closing
  gAnimatedSoundObserver = nullptr;
  ASSERT_EQ(gHeard.size(), 2u);
  for (const auto& h : gHeard) {
    EXPECT_EQ(h.first, 103);
    EXPECT_EQ(h.second[0], 9 * 200 + 100.0f);
    EXPECT_EQ(h.second[1], 4 * 200 + 100.0f);
    EXPECT_EQ(h.second[2], -100.0f);
  }
}

// The sound cycle: with t = frame + soundStartFrame, the sound plays whenever t enters a new multiple
// of soundFrameCnt, unless the grouping silenced the obstacle.
TEST_F(Gates, TheSoundCyclePlaysOnEachNewMultiple) {
  AnimatedObstacleDef* d = gate->Def();
  const int32_t sound = d->sound, start = d->soundStartFrame, count = d->soundFrameCnt;
  d->sound = 45, d->soundStartFrame = 3, d->soundFrameCnt = 10;
  Obstacle* const companion = gate->companion;
  gate->companion = nullptr;  // the sound alone: no meshes drawn
  hide_animated_obstacle_parts = 1;
  gAnimatedSoundObserver = hear;
  for (int off : {0, 1}) {
    SCOPED_TRACE(off);
    gHeard.clear();
    gate->soundOff = static_cast<uint8_t>(off);
    gate->lastSoundFrame = 0;
    std::string frames;
    for (int f = 0; f <= 30; ++f) {
      gate->animFrame = f;
      const size_t before = gHeard.size();
      gate->DrawOpaque(0);
      if (gHeard.size() > before) frames += std::to_string(f) + " ";
    }
    EXPECT_EQ(frames, off ? "" : "7 17 27 ");
    for (const auto& h : gHeard) EXPECT_EQ(h.first, 45);
  }
  gAnimatedSoundObserver = nullptr;
  hide_animated_obstacle_parts = 0;
  gate->companion = companion;
  gate->soundOff = 0;
  d->sound = sound, d->soundStartFrame = start, d->soundFrameCnt = count;
}

// The gate's companion counts are given back with the gate, so the editor may place there again.
TEST_F(Gates, RemovingTheObstaclesReturnsTheFootprint) {
  ObstacleDef* const frame = gate->Def()->companion;
  ASSERT_NE(frame, nullptr);
  const int x = gate->cellX, y = gate->cellY;
  EXPECT_EQ(canPlaceObstacle(frame, x, y, 0), 0);
  deleteAllObstacles();
  for (int row = 0; row < 20; ++row)
    for (int col = 0; col < 24; ++col) EXPECT_EQ(gObstacleFootprint[row][col], 0) << col << "," << row;
  EXPECT_EQ(canPlaceObstacle(frame, x, y, 0), 1);
}

// The timeline on the generated level: a gate opens and closes after its hold, a base loses a
// life and recharges; the checksum after each step follows from the words that step changes.
TEST_F(Gates, GateAndBaseTimeline) {
  clearMainBases();
  // The base rules below are this test's own; the values before come back at its end.
  const auto savedEnergy = initial_base_energy;
  const auto savedDamage = base_damage;
  const auto savedRadius = main_base_radius;
  const auto savedTimeout = recharger_timeout;
  const auto savedSpeed = recharge_speed;
  initial_base_energy = 1000;
  base_damage = 100;
  main_base_radius = 300.0f;
  recharger_timeout = 150;
  recharge_speed = 2;
  human_player_nr = 1;
  gdata.side = 0, gdata.level = 13;
  const BattlefieldChecksum level = battlefieldChecksum();
  // A base of player 0 on free grass at (18, 12): five empty layer-0 cells take 0x800003.
  placeMainBase(0, 18, 12, 1000, 0);
  markObstacles();
  const BattlefieldChecksum withBase{level.xorWord ^ 0x800003u, level.sumWord + 5u * 0x800003u};
  EXPECT_EQ(battlefieldChecksum(), withBase);
  gate->OnTrigger(0);
  gate->OnTrigger(1);
  tick(31);
  EXPECT_EQ(gate->state, GATE_AT_2);
  EXPECT_EQ(battlefieldChecksum(), withBase);
  tick(69);  // the hold ends
  EXPECT_EQ(battlefieldChecksum(), withGateFlags(withBase, 0, GATE_CLOSED_FLAGS));
  // The base loses a life: no cell changes.
  for (int k = 0; k < 11; ++k) mainBaseDamage(gMainBases[0].position, -1, 100);
  EXPECT_EQ(gMainBases[0].lives, 2);
  EXPECT_EQ(gMainBases[0].energy, 1000);
  mainBaseDamage(gMainBases[0].position, -1, 100);
  for (int f = 0; f < 151; ++f) updateMainBases(), updateObstacles();
  EXPECT_EQ(gMainBases[0].energy, 902);
  EXPECT_EQ(gate->state, GATE_AT_1);
  EXPECT_EQ(battlefieldChecksum(), withGateFlags(withBase, 0, GATE_CLOSED_FLAGS));
  // What the lost life set off (blast waves holding light slots) goes with the test: a later test's
  // deletion pass would otherwise free slots that new owners had been handed meanwhile.
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
  clearMainBases();
  gdata = GameData{};
  human_player_nr = 0;
  initial_base_energy = savedEnergy;
  base_damage = savedDamage;
  main_base_radius = savedRadius;
  recharger_timeout = savedTimeout;
  recharge_speed = savedSpeed;
}

// The whole road of a switch: a robot steps on a trigger cell, the trigger passes it to the gate it
// names, the gate opens, holds and closes, and the battlefield checksum follows the gate cell.
TEST_F(Gates, ATriggerCellOpensTheGateAndItClosesAfterItsHold) {
  clearTriggers();
  const BattlefieldChecksum level = battlefieldChecksum();
  addTriggerObject(6, 6, gate, 0);
  ASSERT_NE(triggerAt(6, 6), nullptr);
  fireTrigger(6, 6, 0);  // stepped on
  fireTrigger(6, 6, 1);  // left again
  tick(31);
  EXPECT_EQ(gate->state, GATE_AT_2);
  EXPECT_EQ(battlefieldChecksum(), level);
  tick(69);  // the hold ends and the leaf runs back down
  EXPECT_EQ(battlefieldChecksum(), withGateFlags(level, 0, GATE_CLOSED_FLAGS));
  tick(30);
  EXPECT_EQ(gate->state, GATE_AT_1);
  // Firing a cell without a trigger moves nothing.
  fireTrigger(7, 6, 0);
  tick(20);
  EXPECT_EQ(gate->state, GATE_AT_1);
  clearTriggers();
}

// Every generated level as the game loads it: each plate linked to a gate opens it, and once left the
// gate closes after its hold, with the gate cell's flags, heights and the checksum following.
class LevelGates : public GateFixture {
 protected:
  void SetUp() override {
    GateFixture::SetUp();
    initial_base_energy = kv_formats::kGeneratedBaseEnergy;
    battle_field_max_light = 255.0f;
  }
  void TearDown() override {
    // The bases a level places would be marked into the next test's grid.
    clearMainBases();
    GateFixture::TearDown();
  }
  void load(const std::string& name) {
    char path[260];
    std::snprintf(path, sizeof(path), "%s/DATA/maps/%s/%s", KV_BUILD_DIR, name.c_str(), name.c_str());
    loadLevel(path);
    loadLevelData(path);
    // As the level start does once the bases are in place.
    markObstacles();
  }
  // The levels the lists name (both sides' campaigns and the arenas) and the menu's backdrop.
  static std::vector<std::string> generatedLevels() {
    std::vector<std::string> names;
    const std::string levels = readBuildFile("maps/levels.txt"), mp = readBuildFile("mpmaps.dat");
    EXPECT_TRUE(parseLevelList(levels.data(), levels.size()));
    for (int side = 0; side < 2; ++side)
      for (int i = 0; i < gCampaignLevelCount[side]; ++i) {
        std::string path;
        // Places whose level is not built yet hold no level.
        if (campaignLevelPath(side, i, &path)) names.push_back(gCampaignLevels[side][static_cast<size_t>(i)].name);
      }
    parseMpMaps(mp.data(), mp.size());
    for (int i = 0; i < gMpMapCount; ++i) names.push_back(gMpMaps[static_cast<size_t>(i)].name);
    names.push_back("menumap");
    return names;
  }
  static std::string readBuildFile(const std::string& name) {
    std::ifstream in(std::string(KV_BUILD_DIR) + "/DATA/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  struct Link {
    int x, y;
    const Trigger* trigger;
    AnimatedObstacle* gate;
  };
  static std::vector<Link> gateLinks() {
    std::vector<Link> links;
    for (int y = 0; y < TRIGGER_MAP_SIZE; ++y)
      for (int x = 0; x < TRIGGER_MAP_SIZE; ++x)
        if (const Trigger* t = triggerAt(x, y))
          for (int i = 0; i < t->count; ++i)
            if (animatedObstacleKind(t->obstacles[i]) == ANIM_KIND_GATE)
              links.push_back({x, y, t, static_cast<AnimatedObstacle*>(t->obstacles[i])});
    return links;
  }
  // Where the gate stands as loaded: its frame blocks the two cells the mask marks, its opening is the
  // third cell of the frame's meshes and is passable, inside the map, and no other obstacle shares them.
  void checkPlacement(const Link& l) {
    ASSERT_NE(l.gate->companion, nullptr);
    const CellRect frame = meshCells(*l.gate->companion);
    EXPECT_EQ(frame.cells(), 3);
    EXPECT_TRUE(frame.contains(gateX, gateY)) << gateX << "," << gateY;
    for (int y = frame.y0; y <= frame.y1; ++y)
      for (int x = frame.x0; x <= frame.x1; ++x) {
        SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
        EXPECT_TRUE(x > 0 && y > 0 && x < map_size_x - 1 && y < map_size_y - 1);
        const uint32_t f = Battlefield[0][y][x].flags;
        if (x == gateX && y == gateY) {
          EXPECT_EQ(f & (GATE_CLOSED_FLAGS | CELL_WATER_DEPTH | CELL_MAIN_BASE | CELL_ACID), 0u);
        } else {
          EXPECT_EQ(f & CELL_BLOCKED, CELL_BLOCKED);
          EXPECT_EQ(f & CELL_MAIN_BASE, 0u);
        }
      }
    int x0, y0, x1, y1;
    l.gate->companion->AnchorRect(&x0, &y0, &x1, &y1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) EXPECT_EQ(gObstacleFootprint[y][x], 1) << x << "," << y;
  }
  // One press and release of the plate at (l.x, l.y), from a gate at rest at its closed stop.
  void pressAndLeave(const Link& l) {
    const AnimatedObstacleDef* d = l.gate->Def();
    ASSERT_EQ(l.trigger->type, 0) << "a latching plate would never let the gate close";
    const uint32_t before = gateFlags(), open = before & ~GATE_CLOSED_FLAGS, closed = open | GATE_CLOSED_FLAGS;
    const BattlefieldChecksum start = withGateFlags(battlefieldChecksum(), before, 0);
    ASSERT_EQ(l.gate->state, GATE_AT_1);
    fireTrigger(l.x, l.y, 0);
    EXPECT_EQ(l.gate->targetState, GATE_AT_2);
    EXPECT_EQ(gateFlags(), open);
    EXPECT_EQ(gateHeight(1, 2), 0.0f);
    EXPECT_EQ(battlefieldChecksum(), withGateFlags(start, 0, open));
    // The plate opens the gates it names and no other.
    for (Obstacle* o = gObstacleList; o; o = o->next) {
      if (animatedObstacleKind(o) != ANIM_KIND_GATE || o == l.gate) continue;
      bool named = false;
      for (int i = 0; i < l.trigger->count; ++i) named = named || l.trigger->obstacles[i] == o;
      if (!named) {
        EXPECT_EQ(static_cast<AnimatedObstacle*>(o)->targetState, GATE_AT_1);
      }
    }
    tick(1 + d->frame2 - d->frame1);
    EXPECT_EQ(l.gate->state, GATE_AT_2);
    EXPECT_EQ(l.gate->animFrame, d->frame2);
    fireTrigger(l.x, l.y, 1);
    tick(GATE_HOLD_FRAMES - 1);
    EXPECT_EQ(l.gate->state, GATE_AT_2);
    EXPECT_EQ(gateFlags(), open);
    tick(1);
    EXPECT_EQ(gateFlags(), closed);
    EXPECT_EQ(gateHeight(0, 0), GATE_CLOSED_HEIGHT);
    EXPECT_EQ(gateHeight(3, 3), GATE_CLOSED_HEIGHT);
    EXPECT_EQ(battlefieldChecksum(), withGateFlags(start, 0, closed));
    // The leaf runs on round to the closed stop.
    const int frames = l.gate->model->frameCount[0];
    tick((frames - d->frame2 + d->frame1) % frames);
    EXPECT_EQ(l.gate->state, GATE_AT_1);
    EXPECT_EQ(l.gate->animFrame, d->frame1);
  }
};

TEST_F(LevelGates, EveryGeneratedLevelHasAPlateThatOpensAGateWhichClosesAgain) {
  const std::vector<std::string> names = generatedLevels();
  ASSERT_GE(names.size(), 6u);
  // A campaign level whose script has a trigger hook takes its plates over: they work no gate there.
  std::vector<std::string> scripted;
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < gCampaignLevelCount[side] && i < AI_LEVEL_SLOTS; ++i)
      if (LevelTriggerTable[side][i]) scripted.push_back(gCampaignLevels[side][static_cast<size_t>(i)].name);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    if (std::find(scripted.begin(), scripted.end(), name) != scripted.end()) continue;
    load(name);
    const std::vector<Link> links = gateLinks();
    ASSERT_FALSE(links.empty()) << "no plate works a gate";
    std::vector<const AnimatedObstacle*> placed;
    for (const Link& l : links) {
      SCOPED_TRACE(testing::Message() << "plate " << l.x << "," << l.y);
      useGate(l.gate);
      // The plate lies on the map, off the gate and its frame, on a cell a robot can stand on.
      EXPECT_EQ(Battlefield[0][l.y][l.x].flags & (CELL_BLOCKED | CELL_WATER_DEPTH), 0u);
      // Each gate's place is checked as it stood at load, before any of its plates moved it.
      if (std::find(placed.begin(), placed.end(), l.gate) == placed.end()) {
        placed.push_back(l.gate);
        checkPlacement(l);
      }
      pressAndLeave(l);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_TRUE(gCrushed.empty());
  EXPECT_EQ(gFatalCount, 0) << log();
}

// A gate's frame meshes take part in the level's shared-vertex merge like any placed part: after a load
// each of their vertices stands for a common entry at its own place and carries that entry's light,
// not the light of whatever entry 0 happens to be.
TEST_F(LevelGates, GateFrameVerticesCarryTheirOwnLightAfterALoad) {
  load("lev_01");
  int gates = 0, vertices = 0, elsewhere = 0, otherLight = 0;
  std::string first;
  for (Obstacle* o = gObstacleList; o; o = o->next) {
    if (animatedObstacleKind(o) != ANIM_KIND_GATE) continue;
    const Obstacle* frame = static_cast<AnimatedObstacle*>(o)->companion;
    ASSERT_NE(frame, nullptr);
    ++gates;
    for (int k = 0; k < frame->def->partCount; ++k) {
      const MeshObject& m = *frame->parts[k];
      ASSERT_NE(m.commonIndices, nullptr);
      for (int i = 0; i < m.vertexCount; ++i, ++vertices) {
        const Vertex& v = m.vertices[i];
        const int e = m.commonIndices[i];
        ASSERT_GE(e, 0);
        ASSERT_LT(e, gCommonVertexCount);
        const CommonVertex& c = gCommonVertices[e];
        if (std::fabs(c.x - v.x) >= 5.0f || std::fabs(c.y - v.y) >= 5.0f || std::fabs(c.z - v.z) >= 5.0f) {
          if (first.empty())
            first = "part " + std::to_string(k) + " vertex " + std::to_string(i) + " stands for entry " +
                    std::to_string(e) + " at " + std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.z);
          ++elsewhere;
        }
        if (v.cr != c.r || v.cg != c.g || v.cb != c.b || v.dir != c.dir) ++otherLight;
      }
    }
  }
  EXPECT_GT(gates, 0);
  EXPECT_GT(vertices, 0);
  EXPECT_EQ(elsewhere, 0) << "of " << vertices << "; first: " << first;
  EXPECT_EQ(otherLight, 0) << "of " << vertices;
  EXPECT_TRUE(logHas("Preprocessing vertices")) << log();
}

class AnimatedDefinitions : public bftest::GeneratedCatalogueTest {};

// The companion definition of an animated one comes from the game allocator: its bytes count while it
// lives and are given back with the animated definition.
TEST_F(AnimatedDefinitions, TheCompanionDefinitionCountsInTheAllocator) {
  removeAnimatedObstacleDefs();
  removeObstacleDefs();
  struct Cost {
    int32_t made, left;
  };
  // The allocator's count after making, and after removing every definition again.
  const auto measure = [](const std::function<void()>& make) -> Cost {
    const int32_t before = memoryCurrent();
    make();
    const int32_t made = memoryCurrent() - before;
    removeAnimatedObstacleDefs();
    removeObstacleDefs();
    return {made, memoryCurrent() - before};
  };
  const auto gate = [](const char* companion) {
    char path[] = "elements\\kvgateani";
    ASSERT_NE(createAnimatedObstacleDef(path, "gateani", 0, 0, companion), nullptr);
  };
  measure([&] { gate("kvgatefr"); });  // what the first load keeps (the materials) is kept from here on
  const Cost withFrame = measure([&] { gate("kvgatefr"); });
  const Cost alone = measure([&] { gate(nullptr); });
  const Cost frame = measure([] {
    char element[] = "kvgatefr";
    ASSERT_NE(ObstacleDef::Create(element, 0, 0), nullptr);
  });
  EXPECT_GT(frame.made, 0) << "the frame's meshes and mask";
  EXPECT_EQ(withFrame.made, alone.made + frame.made + static_cast<int32_t>(sizeof(ObstacleDef)));
  EXPECT_EQ(withFrame.left, alone.left + frame.left);
  EXPECT_EQ(withFrame.left, 0);
}

TEST(SpotLights, FourCirclingLightsAreTakenAndFreed) {
  resetDynamicLightsForTests();
  spotlight_range = 500.0f;
  int taken = 0;
  {
    SpotObstacle spot(spotTypeOfName("spot2"));
    for (int k = 1; k <= 4; ++k) {
      ASSERT_GT(spot.lights[k], 0);
      EXPECT_EQ(gDynamicLights[spot.lights[k]].range2, 250000.0f);
      EXPECT_EQ(gDynamicLights[spot.lights[k]].inner2, 250000.0f * 0.75f * 0.75f);
    }
    EXPECT_EQ(spot.lights[0], -1);
    taken = spot.lights[1];
  }
  EXPECT_LE(gDynamicLights[taken].range2, 10.0f);  // free again
  SpotObstacle plain(0);
  EXPECT_GT(plain.lights[0], 0);
  EXPECT_EQ(plain.lights[1], -1);
  resetDynamicLightsForTests();
}

// A spot whose lamps reach 3 units or less still holds a slot of its own for each lamp: the slots are
// never handed out again while the spot lives, and such a dim lamp lights nothing.
TEST(SpotLights, ShortReachLightsHoldTheirOwnSlots) {
  const float savedRange = spotlight_range;
  const float ranges[] = {0.0f, 1.0f, 3.0f, 3.1f};
  for (float range : ranges) {
    SCOPED_TRACE(range);
    resetDynamicLightsForTests();
    spotlight_range = range;
    std::set<int> held;
    {
      SpotObstacle four(spotTypeOfName("spot2"));
      SpotObstacle one(0);
      for (int k = 1; k <= 4; ++k) {
        ASSERT_GT(four.lights[k], 0);
        held.insert(four.lights[k]);
      }
      ASSERT_GT(one.lights[0], 0);
      held.insert(one.lights[0]);
      EXPECT_EQ(held.size(), 5u);
      const int next = allocLight();
      EXPECT_GT(next, 0);
      EXPECT_EQ(held.count(next), 0u) << next;
      buildActiveLightList();
      for (int i = 0; i < gAllActiveLightCount; ++i)
        EXPECT_EQ(held.count(static_cast<int>(gAllActiveLights[i] - gDynamicLights)), 0u);
    }
    for (int slot : held) EXPECT_LE(gDynamicLights[slot].range2, 10.0f) << slot;  // free again
  }
  spotlight_range = savedRange;
  resetDynamicLightsForTests();
}

TEST(AnimatedKinds, FromThePathAndTheName) {
  struct Case {
    const char* path;
    uint8_t kind;
  } cases[] = {{"ELEMENTS\\SPOTLAMP", ANIM_KIND_SPOT}, {"ELEMENTS\\FAN19ANI", ANIM_KIND_SWITCHED},
               {"ELEMENTS\\KVGATEANI", ANIM_KIND_GATE}, {"ELEMENTS\\SPOTGATEANI", ANIM_KIND_SPOT},
               {"ELEMENTS\\FAN", ANIM_KIND_OTHER}};
  for (const Case& c : cases) EXPECT_EQ(animatedKindOfPath(c.path), c.kind) << c.path;
  struct Spot {
    const char* name;
    int type;
  } spots[] = {{"spot", 0}, {"spot24", 1}, {"spot3", 2}, {"spot4", 3}, {"spot43", 2}};
  for (const Spot& s : spots) EXPECT_EQ(spotTypeOfName(s.name), s.type) << s.name;
}

TEST(AnimatedKinds, AGateCellOffTheGridIsRefused) {
  AnimatedObstacle a;
  int x = -1, y = -1;
  a.cellX = 126, a.rotation = 0;
  EXPECT_FALSE(a.GateCell(&x, &y));
  a.cellX = 1, a.cellY = 5, a.rotation = 2;
  EXPECT_FALSE(a.GateCell(&x, &y));
  a.rotation = 3;
  EXPECT_TRUE(a.GateCell(&x, &y));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 3);
}
}  // namespace

namespace {
struct SoundDef : ObstacleDef {
  SoundDef() { sound = 45; }
};

// Two like obstacles share a sound when their 3D distance is at most static_sound_identity_dist; with a
// negative distance no two are that near, so each keeps its own.
TEST(ObstacleSounds, TheGroupingDistanceIsInclusiveAndThreeDimensional) {
  SoundDef def;
  ASSERT_LT(gObstacleDefCount, MAX_OBSTACLE_DEFS);
  const int entry = gObstacleDefCount;
  gObstacleDefs[gObstacleDefCount++] = &def;
  Obstacle* const savedList = gObstacleList;
  const float savedDist = static_sound_identity_dist;
  const struct {
    float dist, dx, dy, dz;
    bool shared;
  } cases[] = {{500, 500, 0, 0, true},   {500, 501, 0, 0, false}, {500, 300, 400, 0, true},
               {500, 300, 401, 0, false}, {500, 0, 0, 500, true},  {500, 0, 300, 401, false},
               {0, 0, 0, 0, true},        {-500, 300, 0, 0, false}, {-500, 0, 0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dist << ": " << c.dx << "," << c.dy << "," << c.dz);
    static_sound_identity_dist = c.dist;
    Obstacle o[2];
    for (int k = 0; k < 2; ++k) {
      o[k].def = &def;
      o[k].soundPos[0] = 1000.0f + k * c.dx, o[k].soundPos[1] = 1000.0f + k * c.dy;
      o[k].soundPos[2] = -100.0f + k * c.dz;
    }
    o[0].next = &o[1];
    gObstacleList = &o[0];
    optimizeObstacleSounds();
    EXPECT_EQ(o[0].soundOff, 0);
    EXPECT_EQ(o[1].soundOff, c.shared ? 1 : 0);
    for (Obstacle& x : o) x.def = nullptr, x.next = nullptr;
  }
  static_sound_identity_dist = savedDist;
  gObstacleList = savedList;
  gObstacleDefs[entry] = nullptr;
  gObstacleDefCount = entry;
}

TEST(ObstacleSounds, NearLikeObstaclesShareOneSoundFromTheirCentre) {
  SoundDef def;
  ASSERT_LT(gObstacleDefCount, MAX_OBSTACLE_DEFS);
  const int entry = gObstacleDefCount;
  gObstacleDefs[gObstacleDefCount++] = &def;
  Obstacle o[3];
  const float xs[3] = {1000.0f, 1300.0f, 3000.0f};
  Obstacle* const savedList = gObstacleList;
  gObstacleList = &o[0];
  for (int k = 0; k < 3; ++k) {
    o[k].def = &def;
    o[k].soundOff = 1;
    o[k].soundPos[0] = xs[k], o[k].soundPos[1] = 500.0f, o[k].soundPos[2] = -100.0f;
    o[k].next = k < 2 ? &o[k + 1] : nullptr;
  }
  const float savedDist = static_sound_identity_dist;
  static_sound_identity_dist = 500.0f;
  optimizeObstacleSounds();
  static_sound_identity_dist = savedDist;
  // The first two, 300 apart, form one group heard from their midpoint; the third is alone.
  EXPECT_EQ(o[0].soundOff, 0);
  EXPECT_EQ(o[0].soundPos[0], 1150.0f);
  EXPECT_EQ(o[1].soundOff, 1);
  EXPECT_EQ(o[2].soundOff, 0);
  EXPECT_EQ(o[2].soundPos[0], 3000.0f);
  for (Obstacle& x : o) x.def = nullptr, x.next = nullptr;
  gObstacleList = savedList;
  gObstacleDefs[entry] = nullptr;
  gObstacleDefCount = entry;
}
}  // namespace
