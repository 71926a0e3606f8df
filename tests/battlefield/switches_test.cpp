// Switch lights: the trigger glow over a press, hold and release, level switches driven by their owner,
// their sounds, and the glow model drawn into a software frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "logic/effect_models.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/level_io.h"
#include "battlefield/obstacles.h"
#include "battlefield/triggers.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/engine.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/texture_slots.h"
#include "platform/window.h"
#include "render/render.h"
#include "render/soft/soft_internal.h"
#include "tests/engine3d/engine_fixture.h"
#include "ui/gameplay.h"
#include "ui/view.h"
#include "tests/support/mark_scales.h"

using namespace enginetest;

namespace {
class Plate : public Obstacle {
 public:
  void OnTrigger(int) override {}
};

struct Played {
  int sample;
  float x, y, z;
};
std::vector<Played> gPlayed;
void recordSound(int sample, const float p[3]) { gPlayed.push_back({sample, p[0], p[1], p[2]}); }

// Colour channels of a phase worked out from the true sine: red = blue = 144 s, green = 255 s.
void expectColourOfPhase(int phase, int light, uint32_t spot) {
  const double s = std::max(0.0, std::sin(phase * 2.0 * M_PI / 256.0));
  EXPECT_NEAR(gDynamicLights[light].r, 144.0 * s, 0.01) << phase;
  EXPECT_NEAR(gDynamicLights[light].b, 144.0 * s, 0.01) << phase;
  EXPECT_NEAR(gDynamicLights[light].g, 255.0 * s, 0.01) << phase;
  EXPECT_NEAR(static_cast<double>((spot >> 16) & 255), 144.0 * s, 0.51) << phase;
  EXPECT_NEAR(static_cast<double>((spot >> 8) & 255), 255.0 * s, 0.51) << phase;
  EXPECT_EQ(spot & 255, (spot >> 16) & 255) << phase;
  EXPECT_EQ(spot >> 24, 0u) << phase;
}

bool slotFree(int light) { return gDynamicLights[light].range2 <= 10.0f; }

// What a logic frame does to the active-object list: every member updates, then the deletion pass.
void logicFrame() {
  updateFreeObjects();
  deleteFreeObjects();
}

class Switches : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // No level's trigger hook answers these presses (a level another test started left its record).
    savedRecord_ = gdata;
    gdata = GameData{};
    resetDynamicLightsForTests();
    clearTriggers();
    clearSwitchObjects();
    switch_glow_update_speed = 8;
    switch_glow_range = 300.0f;
    switch_glow_level = -60.0f;
    gPlayed.clear();
    gSwitchSoundObserver = recordSound;
  }
  void TearDown() override {
    gSwitchSoundObserver = nullptr;
    clearSwitchObjects();
    clearTriggers();
    switch_glow_update_speed = 0;
    switch_glow_range = 0.0f;
    switch_glow_level = 0.0f;
    resetDynamicLightsForTests();
    gdata = savedRecord_;
    EngineTest::TearDown();
  }
  Plate plate;
  GameData savedRecord_{};
};

TEST_F(Switches, GlowTakesAGreenLightAtTheCellCentreAndFreesIt) {
  int light;
  {
    SwitchGlow g(3, 7, 0);
    light = g.light;
    ASSERT_GE(light, 0);
    EXPECT_FLOAT_EQ(g.x, 700.0f);
    EXPECT_FLOAT_EQ(g.y, 1500.0f);
    const DynamicLight& l = gDynamicLights[light];
    EXPECT_FLOAT_EQ(l.x, 700.0f);
    EXPECT_FLOAT_EQ(l.y, 1500.0f);
    EXPECT_FLOAT_EQ(l.z, -60.0f);
    EXPECT_FLOAT_EQ(l.range2, 90000.0f);
    EXPECT_FLOAT_EQ(l.inner2, 0.5625f * 90000.0f);
    EXPECT_FALSE(slotFree(light));
    // A second glow takes a light of its own.
    SwitchGlow other(4, 7, 0);
    EXPECT_NE(other.light, light);
  }
  EXPECT_TRUE(slotFree(light));
}

TEST_F(Switches, WithoutAReachNoLightIsTakenSoAnotherOwnersLightSurvives) {
  const float saved = switch_glow_range;
  switch_glow_range = 0.0f;  // the value without adjust.ini
  const int other = allocLight();
  gDynamicLights[other].range2 = 5.0f;  // an owner whose light is as small: its slot looks free
  {
    SwitchGlow g(3, 7, 0);
    EXPECT_EQ(g.light, -1);
    g.UpdatePos();
    LevelSwitch s(5, 5, 0);
    EXPECT_EQ(s.light, -1);
    s.phase = 64;
    s.UpdatePos();
  }
  EXPECT_EQ(gDynamicLights[other].range2, 5.0f) << "a switch freed a slot it never had";
  switch_glow_range = saved;
}

TEST_F(Switches, MomentaryPlateHoldsItsGlowAtFullThenFadesOnce) {
  addTriggerObject(5, 5, &plate, 0);
  fireTrigger(5, 5, 0);
  ASSERT_EQ(switchGlows().size(), 1u);
  SwitchGlow* g = switchGlows()[0];
  const int light = g->light;
  // Rising at 8 a frame to the sine's peak, where the held plate keeps it.
  for (int frame = 1; frame <= 30; ++frame) {
    logicFrame();
    ASSERT_EQ(switchGlows().size(), 1u);
    const int expected = frame < 8 ? 8 * frame : 64;
    EXPECT_EQ(g->phase, expected);
    expectColourOfPhase(expected, light, g->spotColour);
  }
  EXPECT_EQ(g->spotColour, 0x90FF90u);  // (144, 255, 144) at full
  fireTrigger(5, 5, 1);
  // Released: 72, 80 ... 120, then 128 and the glow goes with its light.
  for (int frame = 1; frame < 8; ++frame) {
    logicFrame();
    ASSERT_EQ(switchGlows().size(), 1u) << frame;
    EXPECT_EQ(g->phase, 64 + 8 * frame);
    expectColourOfPhase(64 + 8 * frame, light, g->spotColour);
    EXPECT_LE(g->deleteCountdown, 0);
  }
  logicFrame();
  EXPECT_TRUE(switchGlows().empty());
  EXPECT_TRUE(slotFree(light));
}

TEST_F(Switches, LatchingPlateGlowRisesAndFadesOnceAndEndsAt128) {
  addTriggerObject(9, 2, &plate, 1);
  fireTrigger(9, 2, 0);
  ASSERT_EQ(switchGlows().size(), 1u);
  // Taken off the list to watch its last update: the deletion pass would delete it at once.
  std::unique_ptr<SwitchGlow> g(switchGlows()[0]);
  unlinkFreeObject(g.get());
  std::vector<int> phases;
  while (g->deleteCountdown <= 0 && phases.size() < 40) {
    g->UpdatePos();
    phases.push_back(g->phase);
  }
  const std::vector<int> expected = {8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120, 128};
  EXPECT_EQ(phases, expected);
  EXPECT_EQ(g->deleteCountdown, 1);  // goes at the next deletion pass
  EXPECT_EQ(g->spotColour, 0u);  // dark again at 128
  // Releasing a latch changes nothing.
  fireTrigger(9, 2, 1);
  EXPECT_EQ(triggerAt(9, 2)->state, 128);
  const int light = g->light;
  g.reset();
  EXPECT_TRUE(slotFree(light));
}

TEST_F(Switches, AFastSpeedStopsAtTheCapAndAGlowWithoutTriggerRunsFree) {
  switch_glow_update_speed = 50;
  addTriggerObject(1, 1, &plate, 0);
  fireTrigger(1, 1, 0);
  logicFrame();
  ASSERT_EQ(switchGlows().size(), 1u);
  EXPECT_EQ(switchGlows()[0]->phase, 50);
  logicFrame();
  ASSERT_EQ(switchGlows().size(), 1u);
  EXPECT_EQ(switchGlows()[0]->phase, 64);  // held: capped, not 100
  // The trigger goes (the editor removed it): nothing caps the glow any more.
  removeTrigger(1, 1);
  logicFrame();
  ASSERT_EQ(switchGlows().size(), 1u);
  EXPECT_EQ(switchGlows()[0]->phase, 114);
  logicFrame();
  EXPECT_TRUE(switchGlows().empty());
}

TEST_F(Switches, LevelSwitchColoursFollowThePhaseItsOwnerSets) {
  LevelSwitch* s = addLevelSwitch(std::make_unique<LevelSwitch>(6, 2, 0));
  ASSERT_NE(s, nullptr);
  ASSERT_GE(s->light, 0);
  EXPECT_FLOAT_EQ(s->x, 1300.0f);
  EXPECT_FLOAT_EQ(s->y, 500.0f);
  EXPECT_FLOAT_EQ(gDynamicLights[s->light].z, -60.0f);
  EXPECT_FLOAT_EQ(gDynamicLights[s->light].range2, 90000.0f);
  for (int phase : {0, 16, 32, 64, 100, 128}) {
    s->phase = phase;
    for (int i = 0; i < 3; ++i) logicFrame();
    EXPECT_EQ(s->phase, phase);  // never advanced by its update
    expectColourOfPhase(phase, s->light, s->spotColour);
  }
  // A phase past the fade reads as dark, not as a wrapped colour.
  s->phase = 192;
  s->UpdatePos();
  EXPECT_EQ(s->spotColour, 0u);
  EXPECT_EQ(gDynamicLights[s->light].g, 0.0f);
  const int light = s->light;
  removeLevelSwitch(s);
  EXPECT_TRUE(levelSwitches().empty());
  // It goes, with its light, at the next deletion pass.
  EXPECT_FALSE(slotFree(light));
  deleteFreeObjects();
  EXPECT_TRUE(slotFree(light));
}

TEST_F(Switches, SecondFormIsMovedAndLitAtTheCellsLevelHeight) {
  map_size_x = map_size_y = 16;
  clearBattlefieldCells();
  GroundMap[4][3].level = 2;  // a lowered cell: 150 below the ground
  LevelSwitch s(3, 4, nullptr, 30.0f, -20.0f);
  EXPECT_FLOAT_EQ(s.x, 730.0f);
  EXPECT_FLOAT_EQ(s.y, 880.0f);
  EXPECT_EQ(s.angle, 0);
  ASSERT_GE(s.light, 0);
  EXPECT_FLOAT_EQ(gDynamicLights[s.light].x, 730.0f);
  EXPECT_FLOAT_EQ(gDynamicLights[s.light].y, 880.0f);
  EXPECT_FLOAT_EQ(gDynamicLights[s.light].z, 150.0f - 60.0f);
  clearBattlefieldCells();
  map_size_x = map_size_y = 0;
}

TEST_F(Switches, SwitchSoundsAreSamples110And111AtTheLight) {
  map_size_x = map_size_y = 16;
  clearBattlefieldCells();
  GroundMap[2][5].level = 1;
  LevelSwitch first(5, 2, 0);
  LevelSwitch second(5, 2, nullptr, 10.0f, 0.0f);
  first.PlaySwitchSound(1);
  first.PlaySwitchSound(0);
  second.PlaySwitchSound(7);  // any non-zero is "on"
  ASSERT_EQ(gPlayed.size(), 3u);
  EXPECT_EQ(gPlayed[0].sample, 110);
  EXPECT_EQ(gPlayed[1].sample, 111);
  EXPECT_EQ(gPlayed[2].sample, 110);
  EXPECT_FLOAT_EQ(gPlayed[0].x, 1100.0f);
  EXPECT_FLOAT_EQ(gPlayed[0].y, 500.0f);
  EXPECT_FLOAT_EQ(gPlayed[0].z, -60.0f);
  EXPECT_FLOAT_EQ(gPlayed[2].x, 1110.0f);
  EXPECT_FLOAT_EQ(gPlayed[2].z, 75.0f - 60.0f);
  // Without a light slot the sound comes from where the light would stand, the cell's height included.
  gPlayed.clear();
  switch_glow_range = 0.0f;
  {
    LevelSwitch dark(5, 2, nullptr, 10.0f, 0.0f);
    ASSERT_EQ(dark.light, -1);
    dark.PlaySwitchSound(1);
  }
  switch_glow_range = 300.0f;
  ASSERT_EQ(gPlayed.size(), 1u);
  EXPECT_FLOAT_EQ(gPlayed[0].x, 1110.0f);
  EXPECT_FLOAT_EQ(gPlayed[0].z, 75.0f - 60.0f);
  // A trigger plays the same samples at its cell's corner, 100 above the ground.
  gPlayed.clear();
  addTriggerObject(4, 6, &plate, 0);
  fireTrigger(4, 6, 0);
  fireTrigger(4, 6, 1);
  ASSERT_EQ(gPlayed.size(), 2u);
  EXPECT_EQ(gPlayed[0].sample, 110);
  EXPECT_EQ(gPlayed[1].sample, 111);
  EXPECT_FLOAT_EQ(gPlayed[1].x, 800.0f);
  EXPECT_FLOAT_EQ(gPlayed[1].y, 1200.0f);
  EXPECT_FLOAT_EQ(gPlayed[1].z, -100.0f);
  clearBattlefieldCells();
  map_size_x = map_size_y = 0;
}

TEST_F(Switches, ALevelLoadEndsTheLastLevelsSwitchLights) {
  addTriggerObject(2, 2, &plate, 0);
  fireTrigger(2, 2, 0);
  LevelSwitch* s = addLevelSwitch(std::make_unique<LevelSwitch>(3, 3, 0));
  ASSERT_EQ(switchGlows().size(), 1u);
  const int lights[2] = {switchGlows()[0]->light, s->light};
  char path[] = "maps\\none\\none";
  loadLevel(path);  // nothing of it exists: the missing level .ini is reported, the load goes on
  EXPECT_TRUE(switchGlows().empty());
  EXPECT_TRUE(levelSwitches().empty());
  EXPECT_TRUE(slotFree(lights[0]));
  EXPECT_TRUE(slotFree(lights[1]));
}

// The generated glow model, loaded by the effect start-up and drawn into the software frame.
class SwitchDrawing : public Switches {
 protected:
  void SetUp() override {
    Switches::SetUp();
    setMissingTextureStandInForTests(nullptr);
    ASSERT_TRUE(mountBuildDataPack());
    initShadingTables();
    platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    savedGamma_ = gGamma;
    gGamma = 1.0f;
    initGammaTable();
    gRenderState = RS_TEXTURED;
    gConstantColor = 0xffffffff;
    openDisplay();
    resetTextureSlotsForTests();
    resetAnimatsForTests();
    {
      SampleMarkScales scales;
      LoadLogicGfx();
    }
    // The glow model as the start-up's effect models make it, at the sample data's scale.
    savedScale_ = switch_load_scale;
    switch_load_scale = 1.0f;
    loadEffectModel(EffectModel::SwitchGlow);
    useSwitchGlowModel(effectModel(EffectModel::SwitchGlow));
    useFullViewClipping();
    wuc_zbuffer_multiplicator = 12.0f;
  }
  void TearDown() override {
    switch_load_scale = savedScale_;
    gSwitchGlowModel = gDefaultSwitchModel = nullptr;
    resetAnimatsForTests();
    closeDisplay();
    resetTextureSlotsForTests();
    shutdownPackFiles();
    mountNoPacks();
    gRenderState = 0;
    gGamma = savedGamma_;
    initGammaTable();
    Switches::TearDown();
  }
  // Looks down on a cell centre from 1500 away.
  static void lookAt(float x, float y) {
    view = ViewParams{0, 0, x, y, -1500.0f};
    setupCamera();
  }
  // The frame's pixels after drawing the glow into a cleared frame, and the triangles it took.
  template <typename Fn>
  std::vector<uint16_t> frameOf(Fn draw, int* triangles) {
    clearFrame();
    clearDepth();
    const int before = gTrianglesPerFrame;
    draw();
    flushSpans();
    *triangles = gTrianglesPerFrame - before;
    return std::vector<uint16_t>(gFrameBuffer, gFrameBuffer + 640 * 480);
  }
  static int litPixels(const std::vector<uint16_t>& frame) {
    int n = 0;
    for (uint16_t p : frame) n += p != 0;
    return n;
  }
  float savedGamma_ = 1.0f, savedScale_ = 0.0f;
};

TEST_F(SwitchDrawing, TheStartUpLoadsTheGlowModel) {
  ASSERT_NE(gSwitchGlowModel, nullptr) << log();
  EXPECT_EQ(gDefaultSwitchModel, gSwitchGlowModel);
  EXPECT_GT(gSwitchGlowModel->frameCount[0], 0);
  EXPECT_EQ(gFatalCount, 0);
}

TEST_F(SwitchDrawing, DarkGlowDrawsNothingAndAFullOneLightsTheFrame) {
  ASSERT_NE(gSwitchGlowModel, nullptr) << log();
  SwitchGlow g(10, 10, 0);
  lookAt(g.x, g.y);
  int triangles = 0;
  const uint32_t before = RS_TEXTURED;
  gRenderState = before;
  g.phase = 0;
  std::vector<uint16_t> dark = frameOf([&] { g.Draw(); }, &triangles);
  EXPECT_EQ(triangles, 0);
  EXPECT_EQ(litPixels(dark), 0);
  EXPECT_EQ(gRenderState, before);  // nothing drawn, nothing set
  g.phase = 64;
  std::vector<uint16_t> full = frameOf([&] { g.Draw(); }, &triangles);
  EXPECT_GT(triangles, 0);
  const int lit = litPixels(full);
  EXPECT_GT(lit, 100);
  // The glow's translucent blend of kind 2 and its grey stay set for whatever the object pass draws next.
  EXPECT_EQ(gRenderState, (before & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE);
  EXPECT_EQ(gConstantColor, 0xFFFFFFFFu);
  gRenderState = before;
  // The brightness follows the phase: at phase 128 (faded) nothing is drawn again.
  g.phase = 128;
  frameOf([&] { g.Draw(); }, &triangles);
  EXPECT_EQ(triangles, 0);
}

// The glow is drawn turned by its own angle plus switch_angle, modulo a whole turn.
TEST_F(SwitchDrawing, TheGlowTurnsByItsAngleAndSwitchAngle) {
  ASSERT_NE(gSwitchGlowModel, nullptr) << log();
  const int32_t saved = switch_angle;
  int triangles = 0;
  auto frameAt = [&](int angle, int extra) {
    SwitchGlow g(10, 10, angle);
    g.phase = 64;
    switch_angle = extra;
    lookAt(g.x, g.y);
    return frameOf([&] { g.Draw(); }, &triangles);
  };
  const std::vector<uint16_t> straight = frameAt(0, 0), turned = frameAt(7, 0);
  ASSERT_NE(straight, turned);  // the ring is not the same a few steps round
  const struct {
    int angle, extra;
  } sevens[] = {{0, 7}, {3, 4}, {250, 13}};
  for (const auto& c : sevens) {
    SCOPED_TRACE(testing::Message() << c.angle << "+" << c.extra);
    EXPECT_EQ(frameAt(c.angle, c.extra), turned);
  }
  switch_angle = saved;
}

TEST_F(SwitchDrawing, KeptGlowsAndSwitchesAreDrawnTogether) {
  ASSERT_NE(gSwitchGlowModel, nullptr) << log();
  addTriggerObject(10, 10, &plate, 0);
  lookAt(2100.0f, 2100.0f);
  int triangles = 0;
  frameOf([] { drawSwitchObjects(); }, &triangles);
  EXPECT_EQ(triangles, 0);  // nothing kept yet
  fireTrigger(10, 10, 0);
  for (int i = 0; i < 8; ++i) {
    updateFreeObjects();
    deleteFreeObjects();
  }
  int glowOnly = 0;
  frameOf([] { drawSwitchObjects(); }, &glowOnly);
  EXPECT_GT(glowOnly, 0);
  LevelSwitch* s = addLevelSwitch(std::make_unique<LevelSwitch>(10, 10, 0));
  EXPECT_EQ(s->model, gSwitchGlowModel);
  frameOf([] { drawSwitchObjects(); }, &triangles);
  EXPECT_EQ(triangles, glowOnly);  // the switch is dark at phase 0
  s->phase = 64;
  frameOf([] { drawSwitchObjects(); }, &triangles);
  EXPECT_EQ(triangles, 2 * glowOnly);
  // A switch with its own model draws that model.
  LevelSwitch* own = addLevelSwitch(std::make_unique<LevelSwitch>(10, 10, gSwitchGlowModel, 40.0f, 0.0f));
  EXPECT_EQ(own->model, gSwitchGlowModel);
  own->phase = 64;
  frameOf([] { drawSwitchObjects(); }, &triangles);
  EXPECT_EQ(triangles, 3 * glowOnly);
  EXPECT_EQ(gFatalCount, 0) << log();
}
}  // namespace

namespace {
// Glows and level switches are members of the active-object list: counted with the other world objects,
// gone at the deletion pass after they finish or their owner removes them, and with the rest of the
// list when a game is aborted.
TEST_F(Switches, GlowsAndLevelSwitchesLiveOnTheActiveObjectList) {
  // What earlier tests left on the list would end during the frames below and upset the counts.
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
  const int before = freeObjectCount();
  addTriggerObject(4, 4, &plate, 1);
  fireTrigger(4, 4, 0);
  LevelSwitch* a = addLevelSwitch(std::make_unique<LevelSwitch>(2, 2, 0));
  LevelSwitch* b = addLevelSwitch(std::make_unique<LevelSwitch>(3, 2, 0));
  EXPECT_EQ(freeObjectCount(), before + 3);
  ASSERT_EQ(levelSwitches().size(), 2u);
  EXPECT_EQ(levelSwitches()[0], a);  // oldest first
  EXPECT_EQ(levelSwitches()[1], b);
  EXPECT_NE(findFreeObject(a->id), nullptr);
  removeLevelSwitch(a);
  EXPECT_EQ(levelSwitches().size(), 1u) << "a removed switch is no longer offered";
  EXPECT_EQ(freeObjectCount(), before + 3) << "it stays on the list until the deletion pass";
  logicFrame();
  EXPECT_EQ(freeObjectCount(), before + 2);
  // The latching plate's glow finishes after 16 frames and goes at that frame's deletion pass.
  for (int i = 0; i < 15; ++i) logicFrame();
  EXPECT_EQ(switchGlows().size(), 0u);
  EXPECT_EQ(freeObjectCount(), before + 1);
  fireTrigger(4, 4, 0);
  EXPECT_EQ(switchGlows().size(), 1u);
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
  EXPECT_TRUE(switchGlows().empty());
  EXPECT_TRUE(levelSwitches().empty());
  EXPECT_EQ(freeObjectCount(), 0);
}
}  // namespace
