// Robot drawing in the software build: each visual state in a golden frame, the light spots and effect
// bitmaps on the ground, and the rules of the drawing (hidden teleport phase, screen rectangle, spots).
#include "tests/engine3d/engine_fixture.h"

#include <filesystem>
#include <string>

#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "core/lang.h"
#include "core/cosmetic_rand.h"
#include "engine3d/camera.h"
#include "core/startup.h"
#include "logic/base_services.h"
#include "logic/bitmap.h"
#include "logic/effects.h"
#include "logic/logic_loop.h"
#include "logic/logic_rand.h"
#include "logic/spots.h"
#include "logic/transport.h"
#include "render/render.h"
#include "robots/free_object.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "tests/support/golden.h"
#include "tools/battle/battle_frames.h"
#include "tools/levelview/levelview.h"
#include "ui/view.h"

using namespace enginetest;

namespace {
class RobotFrames : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    useGameAdjustables();
    std::error_code ec;
    std::filesystem::copy(KV_BUILD_DIR "/DATA/maps", "maps", std::filesystem::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(mountBuildDataPack());
    LoadLevelInfo();
    int side = 0, index = 0;
    ASSERT_TRUE(findCampaignLevel("lev_01", &side, &index));
    abortGame();
    gdata = GameData{};
    gdata.side = side;
    gdata.level = index;
    gNetworkGame = 0;
    InitPlayers();
    createLocalTransport();
    gLoadPartModels = true;
    InitPartDefinitions();
    LevelViewSettings settings;
    settings.level = "lev_01";
    std::string error;
    ASSERT_TRUE(viewer_.Load(settings, &error)) << error;
    InitEffectBitmaps();
    kv_battle::installBattlePasses(viewer_);
    // Only the robots a test places.
    for (Robot* r = gRobots; r; r = r->next) r->to_be_removed = 1;
    gLogicFrame = 200;
    // The game's field of view and every frame from the same generators, whatever ran before in the process.
    gFovScaleX = 1.0f;
    gFovScaleY = 0.8f;
    updateHalfFov();
    gLogicRandState = 0;
    seedCosmeticRand(1);
    seedRobotDrawing(1);
  }
  void TearDown() override {
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    abortGame();
    freeEffectBitmaps();
    freePartDefinitions();
    restoreAdjustables();
    clearMainBases();
    shutdownPackFiles();
    mountNoPacks();
    EngineTest::TearDown();
  }
  // A robot of the player standing on a cell, long past its fade-in.
  Robot* place(int player, int x, int y, int head, int legs) {
    Robot* r = placeRobot(player, x, y, head, legs, -1);
    if (r) r->draw.firstFrame = 1;
    return r;
  }
  // Looking down at a cell from the south-west, close enough for a robot to fill a tenth of the frame.
  static ViewParams cameraAt(float cellX, float cellY, float height) {
    ViewParams c{};
    c.rotation = 0;
    c.tilt = -50;
    c.x = cellX * 200.0f + 100.0f;
    c.y = cellY * 200.0f + 100.0f;
    c.z = -height;
    return c;
  }
  void expectGolden(const std::string& name, const LevelViewFrame& frame) {
    const GoldenCheck g = checkGoldenPicture(std::string(KV_SOURCE_DIR) + "/tests/logic/golden/" + name + ".png",
                                             std::string(KV_BUILD_DIR) + "/logic_failures", name, frame.width,
                                             frame.height, frame.rgb());
    if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
    if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
  }
  LevelView viewer_;
};

TEST_F(RobotFrames, EachVisualState) {
  // Three rows of four: plain, shielded, frozen, infected; walking, stopping, mine glow, boostered;
  // chain gun firing and hit, teleporting in, materialising, nuke shaking.
  struct State {
    int x, y, head, legs;
    void (*set)(Robot*);
  };
  const State states[] = {
      {13, 5, 0, 0, [](Robot*) {}},
      {15, 5, 1, 1, [](Robot* r) { r->shield = 100; }},
      {17, 5, 2, 3, [](Robot* r) { r->frozen_timer = 50; }},
      {19, 5, 8, 4, [](Robot* r) { r->infected = 1; }},
      {13, 7, 9, 8, [](Robot* r) { r->legs->frame = 12; r->legs->segment_walking = 1; }},
      {15, 7, 10, 11, [](Robot* r) { r->stop_counter = 12; }},
      {17, 7, 3, 1, [](Robot* r) { r->mine_timer = 40; }},
      {19, 7, 5, 0, [](Robot* r) { r->boostered = 1; }},
      {13, 9, 0, 1, [](Robot* r) { r->chaingun_firing = 1; r->firing_frames = 2; r->chaingun_hit = 1; r->chaingun_hit_frames = 3; }},
      {15, 9, 6, 3, [](Robot* r) { r->teleport_phase = 48; }},
      {17, 9, 12, 8, [](Robot* r) { r->draw.firstFrame = static_cast<int32_t>(gLogicFrame) - 8; }},
      {19, 9, 7, 4, [](Robot* r) { r->nuke_countdown = 20; }},
  };
  for (const State& s : states) {
    Robot* r = place(0, s.x, s.y, s.head, s.legs);
    ASSERT_NE(r, nullptr) << s.x << "," << s.y;
    r->heading = 64;
    s.set(r);
  }
  LevelViewFrame frame;
  viewer_.Draw(cameraAt(16.0f, 7.0f, 2400.0f), &frame);
  EXPECT_EQ(gFatalCount, 0) << log();
  int visible = 0;
  for (Robot* r = gRobots; r; r = r->next) visible += r->draw.visible;
  EXPECT_EQ(visible, 12);
  expectGolden("robot-states", frame);
  // The overlays up close: the first two rows from nearer.
  LevelViewFrame near;
  viewer_.Draw(cameraAt(16.0f, 5.0f, 1100.0f), &near);
  expectGolden("robot-states-near", near);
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
  EXPECT_TRUE(robotScreenHitTest(r, centre, centre));
  // A point on the rectangle's edge is outside.
  const int edge[2] = {before[0], centre[1]};
  EXPECT_FALSE(robotScreenHitTest(r, edge, edge));
  // A drag rectangle over it picks it.
  const int from[2] = {before[0] - 5, before[1] - 5}, to[2] = {centre[0], centre[1]};
  EXPECT_TRUE(robotScreenHitTest(r, from, to));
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
        const uint8_t red[3] = {255, 40, 20}, green[3] = {40, 255, 60}, blue[3] = {60, 120, 255};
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
