// The Direct3D-style build's own game frame on the recording device over a generated level: one scene
// per frame closed before the overlay's lock and the present; a frame while the program is switched away
// draws nothing and runs no logic; the render-state flush works after a battle frame.
#include "tests/support/level_data_fixture.h"
#include "tests/support/level_view_start.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/startup.h"
#include "engine3d/camera.h"
#include "frontend/credits.h"
#include "frontend/menu.h"
#include "logic/oil.h"
#include "logic/logic_loop.h"
#include "platform/d3d_device.h"
#include "platform/platform.h"
#include "render/d3d/dx_internal.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "tests/support/frame_probe.h"
#include "tests/support/interface_scene.h"
#include "tests/support/robot_in_view.h"
#include "tools/levelview/levelview.h"
#include "ui/gameplay.h"
#include "ui/logicgfx.h"
#include "ui/small_map.h"
#include "ui/view.h"
#include "battlefield/weather.h"
#include "render/d3d/weather_d3d.h"
#include "tests/support/blend_pass_stamps.h"

extern int32_t wireframe, hide_shadows;

namespace {
class D3dGameFrame : public GeneratedLevelTest {
 protected:
  void SetUp() override {
    GeneratedLevelTest::SetUp();
    dev_ = std::make_unique<PlatRecordingDevice>();
    dxUseDevice(dev_.get());
    kvtest::loadLevelAtStartView(viewer_, "lev_01");
    if (HasFatalFailure()) return;
    gAppActive = 1;
    resetFrameHistoryForTests();
    // Recording mode: every run of the logic is exactly one logic frame.
    gInputMode = 1;
    gLogicRunning = true;
    gPaused = false;
    dev_->calls.clear();
  }
  void TearDown() override {
    gInputMode = 0;
    gLogicRunning = false;
    gAppActive = 1;
    noFocus = false;
    wireframe = 0;
    calc_only = 0;
    gNestedScene = 0;
    if (device) closeDisplay();
    dxUseDevice(nullptr);
    GeneratedLevelTest::TearDown();
  }
  std::vector<int> at(PlatDeviceCall::Kind kind) const {
    std::vector<int> out;
    for (size_t i = 0; i < dev_->calls.size(); ++i)
      if (dev_->calls[i].kind == kind) out.push_back(static_cast<int>(i));
    return out;
  }
  int lastDraw() const {
    const std::vector<int> d = at(PlatDeviceCall::Draw);
    return d.empty() ? -1 : d.back();
  }
  std::unique_ptr<PlatRecordingDevice> dev_;
  LevelView viewer_;
};

TEST_F(D3dGameFrame, OneSceneClosedBeforeTheOverlayAndThePresent) {
  const uint32_t logic = gLogicFrame;
  displayFrame(false);
  const std::vector<int> begins = at(PlatDeviceCall::BeginScene), ends = at(PlatDeviceCall::EndScene);
  ASSERT_EQ(begins.size(), 1u);
  ASSERT_EQ(ends.size(), 1u);
  const std::vector<int> writes = at(PlatDeviceCall::WriteFrame), flips = at(PlatDeviceCall::Flip);
  ASSERT_FALSE(writes.empty()) << "the overlay goes through the 2D lock";
  ASSERT_EQ(flips.size(), 1u);
  EXPECT_LT(begins[0], ends[0]);
  EXPECT_GT(lastDraw(), begins[0]);
  EXPECT_LT(lastDraw(), ends[0]) << "every triangle inside the scene";
  EXPECT_LT(ends[0], writes.front()) << "the overlay after the scene";
  EXPECT_LT(writes.back(), flips[0]);
  EXPECT_EQ(gLogicFrame, logic + 1);
  // Several frames: never a scene left open.
  displayFrame(false);
  displayFrame(false);
  EXPECT_EQ(at(PlatDeviceCall::BeginScene).size(), 3u);
  EXPECT_EQ(at(PlatDeviceCall::EndScene).size(), 3u);
}

TEST_F(D3dGameFrame, SwitchedAwayTheFrameDrawsNothingAndTheGameStandsStill) {
  displayFrame(false);
  const uint32_t logic = gLogicFrame;
  gAppActive = 0;
  dev_->calls.clear();
  // The presents in the background wait half a second each: a clock that stands makes that instant here.
  platSetClock([] { return 0u; });
  for (int i = 0; i < 3; ++i) displayFrame(false);
  platSetClock(nullptr);
  EXPECT_TRUE(at(PlatDeviceCall::BeginScene).empty());
  EXPECT_EQ(lastDraw(), -1) << "no triangle while switched away";
  EXPECT_TRUE(at(PlatDeviceCall::WriteFrame).empty()) << "no overlay";
  EXPECT_EQ(gLogicFrame, logic) << "the logic waits for the program to come back";
  // Back in front: the next frame draws and the game goes on.
  gAppActive = 1;
  displayFrame(false);  // the present of the frames before restored the display
  displayFrame(false);
  EXPECT_FALSE(at(PlatDeviceCall::BeginScene).empty());
  EXPECT_GT(gLogicFrame, logic);
}

TEST_F(D3dGameFrame, RenderStateFlushWorksAfterABattleFrame) {
  displayFrame(false);
  wireframe = 1;
  dev_->calls.clear();
  flushRenderState();
  bool wire = false;
  for (const PlatDeviceCall& c : dev_->calls)
    wire = wire || (c.kind == PlatDeviceCall::SetRenderState && c.a == PRS_FILLMODE && c.b == PFILL_WIREFRAME);
  EXPECT_TRUE(wire) << "the wire frame reaches the device";
  EXPECT_EQ(at(PlatDeviceCall::BeginScene).size(), 1u);
  EXPECT_EQ(at(PlatDeviceCall::EndScene).size(), 1u);
}

// Inside a scene a caller began: no scene of its own; with the battlefield only nothing is presented and
// the logic stands still.
TEST_F(D3dGameFrame, NestedAndBattlefieldOnlyFrames) {
  ASSERT_EQ(beginScene(0), 1);
  dev_->calls.clear();
  gNestedScene = 1;
  const uint32_t logic = gLogicFrame;
  displayFrame(true);
  gNestedScene = 0;
  EXPECT_TRUE(at(PlatDeviceCall::BeginScene).empty());
  EXPECT_TRUE(at(PlatDeviceCall::EndScene).empty());
  EXPECT_GT(lastDraw(), -1);
  EXPECT_TRUE(at(PlatDeviceCall::Flip).empty());
  EXPECT_EQ(gLogicFrame, logic);
  endScene();
}

// The menus draw the level behind them inside the scene they opened: their backdrop marks its frame as
// nested, which draws into that scene and leaves the flag clear after it.
TEST_F(D3dGameFrame, TheMenusBackdropDrawsIntoTheMenusScene) {
  ASSERT_EQ(beginScreenScene(), 1);
  dev_->calls.clear();
  drawMenuBackdropQuad();
  EXPECT_EQ(gNestedScene, 0);
  EXPECT_TRUE(at(PlatDeviceCall::BeginScene).empty());
  EXPECT_TRUE(at(PlatDeviceCall::EndScene).empty());
  EXPECT_GT(lastDraw(), -1) << "the level is drawn";
  endScreenScene();
  EXPECT_EQ(at(PlatDeviceCall::EndScene).size(), 1u);
  // The next battle frame has a scene of its own again.
  dev_->calls.clear();
  displayFrame(false);
  EXPECT_EQ(at(PlatDeviceCall::BeginScene).size(), 1u);
  EXPECT_EQ(at(PlatDeviceCall::EndScene).size(), 1u);
}

// The fortune machine draws the same backdrop with no scene open: that frame begins and ends its own.
TEST_F(D3dGameFrame, TheBackdropWithNoSceneOpenHasASceneOfItsOwn) {
  ASSERT_FALSE(dxSceneOpen);
  dev_->calls.clear();
  drawMenuBackdropQuad();
  EXPECT_EQ(at(PlatDeviceCall::BeginScene).size(), 1u);
  EXPECT_EQ(at(PlatDeviceCall::EndScene).size(), 1u);
  ASSERT_GT(lastDraw(), -1) << "the level is drawn";
  EXPECT_GT(lastDraw(), at(PlatDeviceCall::BeginScene)[0]);
  EXPECT_LT(lastDraw(), at(PlatDeviceCall::EndScene)[0]);
  EXPECT_FALSE(dxSceneOpen);
}
// The menus' backdrop is a whole frame that shows the weather, without the logic step, the overlay or a
// present of its own; its small map is left out only by the hiding flag the menu sets. A battlefield-only
// frame (f set) shows neither weather nor small map, backdrop or not.
TEST_F(D3dGameFrame, TheMenuBackdropShowsTheRainAndHidesTheMapByItsFlag) {
  const int32_t savedEnable = enable_rain, savedReady = gRainReady;
  enable_rain = 1;
  gRainReady = 1;
  // The level's small map in a slot of its own (the level loader of this test makes none).
  const int32_t savedMap = mapTextureNo;
  mapTextureNo = 1;
  const uint32_t logic = gLogicFrame;
  const struct {
    bool backdrop, f, hideMap, rain, map;
  } cases[] = {
      {true, false, true, true, false},
      {true, false, false, true, true},
      {true, true, false, false, false},
      {false, true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "backdrop " << c.backdrop << " f " << c.f << " hide " << c.hideMap);
    ASSERT_EQ(beginScreenScene(), 1);
    gDxWeather.streaks = -1;
    gMapCentreX = -12345;
    dev_->calls.clear();
    gMenuBackdropFrame = c.backdrop ? 1 : 0;
    gHideSmallMap = c.hideMap ? 1 : 0;
    gNestedScene = 1;
    displayFrame(c.f);
    gNestedScene = 0;
    gHideSmallMap = 0;
    gMenuBackdropFrame = 0;
    if (c.rain) {
      EXPECT_GE(gDxWeather.streaks, 0) << "the rain is drawn";
    } else {
      EXPECT_EQ(gDxWeather.streaks, -1) << "no rain";
    }
    EXPECT_EQ(gMapCentreX != -12345, c.map) << "the small map";
    EXPECT_TRUE(at(PlatDeviceCall::Flip).empty());
    EXPECT_TRUE(at(PlatDeviceCall::WriteFrame).empty()) << "no overlay";
    endScreenScene();
  }
  EXPECT_EQ(gLogicFrame, logic) << "no logic step behind the menus";
  enable_rain = savedEnable;
  gRainReady = savedReady;
  mapTextureNo = savedMap;
}
// The shadow pass (its multiplying blend: zero, inverse source colour) runs only with shadows on and
// hide_shadows clear; the opaque reset after it runs either way.
TEST_F(D3dGameFrame, TheShadowPassFollowsTheSwitches) {
  const int savedShadows = gShadows;
  const int32_t savedHide = hide_shadows;
  struct Case {
    int shadows;
    int32_t hide;
    bool pass;
  } cases[] = {{1, 0, true}, {0, 0, false}, {1, 1, false}};
  for (const Case& c : cases) {
    gShadows = c.shadows;
    hide_shadows = c.hide;
    dev_->calls.clear();
    displayFrame(false);
    bool shadowBlend = false, opaqueWhite = false;
    uint32_t src = 0;
    for (const PlatDeviceCall& call : dev_->calls) {
      if (call.kind != PlatDeviceCall::SetRenderState) continue;
      if (call.a == PRS_SRCBLEND) src = call.b;
      if (call.a == PRS_DESTBLEND && call.b == PBLEND_INVSRCCOLOR && src == PBLEND_ZERO) shadowBlend = true;
      if (call.a == PRS_ALPHABLENDENABLE && call.b == 0) opaqueWhite = true;
    }
    EXPECT_EQ(shadowBlend, c.pass) << "shadows " << c.shadows << " hidden " << c.hide;
    EXPECT_TRUE(opaqueWhite);
  }
  gShadows = savedShadows;
  hide_shadows = savedHide;
}

// Hidden robots are still placed every frame: their drawing state is this frame's, though nothing of
// them is drawn.
TEST_F(D3dGameFrame, HiddenRobotsAreStillPlaced) {
  gLoadPartModels = false;
  InitPartDefinitions();
  InitPlayers();
  int placed = 0;
  for (int y = 2; y < map_size_y - 2 && placed < 3; y += 3)
    for (int x = 2; x < map_size_x - 2 && placed < 3; x += 3)
      if (!(Battlefield[0][y][x].flags & CELL_BLOCKED)) placed += placeRobot(placed % 2, x, y, 0, 0, -1) != nullptr;
  ASSERT_GT(placed, 0);
  hide_robots = 1;
  for (Robot* r = gRobots; r; r = r->next) r->draw.visible = 2;  // no value a placement leaves
  displayFrame(true);
  hide_robots = 0;
  for (Robot* r = gRobots; r; r = r->next) EXPECT_LE(r->draw.visible, 1) << "robot " << r->id;
  clearInterfaceScene();
}

// Every robot is placed with this frame's camera before the ground and the shadow pass: a robot the
// frame before did not show (just placed, or scrolled into view) casts its shadow in the first frame
// that shows it.
TEST_F(D3dGameFrame, ARobotComingIntoViewCastsItsShadowInItsFirstFrame) {
  const int32_t savedShadows = gShadows, savedHide = hide_shadows;
  gShadows = 1;
  hide_shadows = 0;
  gLogicRunning = false;
  Robot* r = kvtest::placeRobotInView();
  ASSERT_NE(r, nullptr);
  kvtest::FrameProbe probe;
  probe.watched = r;
  addFreeObject(&probe);
  displayFrame(false);
  unlinkFreeObject(&probe);
  EXPECT_EQ(probe.visibleAtLights, std::vector<int>{1}) << "placed after the ground's lights";
  EXPECT_EQ(probe.visibleAtShadows, std::vector<int>{1}) << "placed after the shadow pass";
  gShadows = savedShadows;
  hide_shadows = savedHide;
  kvtest::endRobotInView();
}
}  // namespace

namespace {
// In the credits scene the ground decals are drawn first and the robots right after them: a frozen robot
// (drawn under device states of its own, which say nothing of depth) standing on an oil slick is depth
// tested and writes depth, as the decal pass turns both back on after the decals.
TEST_F(D3dGameFrame, InTheCreditsARobotDrawnAfterASlickIsDepthTestedAndWritten) {
  const int32_t savedIntensity = frozen_robot_intensity;
  const int32_t savedFrame = gFrameCounter;
  gLogicRunning = false;
  Robot* r = kvtest::placeRobotInView();
  ASSERT_NE(r, nullptr);
  frozen_robot_intensity = 100;
  r->frozen_timer = 50;
  constexpr uint32_t FROZEN_GREY = 0xFF646464u;
  auto* slick = new OilSplash(0, r->pos, false);
  addFreeObject(slick);
  // A slick grows from nothing over the frames after its birth.
  gFrameCounter += 5;
  // The last frame's drawing left the device flat, coloured by the constant, blended, depth off.
  dxRgbFromConstant();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
  dxSetRenderState(PRS_ZENABLE, 0);
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  dxBeginAdditive();
  dev_->calls.clear();
  runCreditsScene();
  EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0x00FFFFFFu) << "the letters and robots take their vertices' colours";
  std::map<uint32_t, uint32_t> st;
  int slickDraws = 0, robotDraws = 0;
  for (const PlatDeviceCall& c : dev_->calls) {
    if (c.kind == PlatDeviceCall::SetRenderState) st[c.a] = c.b;
    if (c.kind != PlatDeviceCall::Draw || c.indices.empty()) continue;
    bool frozen = true;
    for (uint16_t i : c.indices) frozen = frozen && c.vertices[i].color == FROZEN_GREY;
    if (frozen) {
      ++robotDraws;
      EXPECT_EQ(st[PRS_ZENABLE], 1u) << "the robot is depth tested";
      EXPECT_EQ(st[PRS_ZWRITEENABLE], 1u) << "the robot writes depth";
    } else if (robotDraws == 0 && st[PRS_ALPHABLENDENABLE] == 1) {
      ++slickDraws;
    }
  }
  EXPECT_GT(slickDraws, 0) << "the slick is drawn before the robot";
  EXPECT_GT(robotDraws, 0) << "the frozen robot is drawn";
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
  gFrameCounter = savedFrame;
  frozen_robot_intensity = savedIntensity;
  kvtest::endRobotInView();
}
}  // namespace

namespace {
// The menus' live backdrop runs the game frame's earthquake step: a quake running when the menus open
// turns the view behind them by at most one step a frame, and is spent there instead of carried into the
// next level.
TEST_F(D3dGameFrame, AQuakeRunningWhenTheMenusOpenIsSpentBehindThem) {
  const int32_t savedDelta = earthquake_delta;
  earthquake_delta = 3;
  gEarthquakeFrames = 4;
  for (int frame = 0; frame < 4; ++frame) {
    ASSERT_EQ(beginScreenScene(), 1);
    const uint8_t before = view.rotation;
    drawMenuBackdropQuad();
    endScreenScene();
    const int step = static_cast<int8_t>(static_cast<uint8_t>(view.rotation - before));
    EXPECT_TRUE(step == 0 || step == 3 || step == -3) << "frame " << frame << " turned by " << step;
    EXPECT_EQ(gEarthquakeFrames, 3 - frame);
  }
  EXPECT_EQ(gEarthquakeFrames, 0) << "nothing left for the next level";
  gEarthquakeFrames = 0;
  earthquake_delta = savedDelta;
}

// The blended obstacle pass starts a transform generation of its own, and the free objects draw past it.
TEST_F(D3dGameFrame, TheBlendedPassStartsAFreshGeneration) { kvtest::expectFreshStampsInTheFreeObjectPass(); }
TEST_F(D3dGameFrame, TheHideSwitchesActInsideThePasses) { kvtest::expectTheHideSwitchesActInsideThePasses(); }

// The free-object pass ends with lit colours taking red, green and blue from the vertices and the alpha
// from the constant, whatever alpha source the objects left (a ribbon trail takes it from the vertices).
TEST_F(D3dGameFrame, TheFreeObjectPassEndsWithTheAlphaFromTheConstant) {
  for (uint32_t before : {0xFFFFFFFFu, 0xFF000000u, 0u}) {
    dxColorMask = before;
    drawFreeObjects();
    EXPECT_EQ(dxColorMask, 0x00FFFFFFu) << std::hex << before;
  }
  dxColorMask = 0;
}
}  // namespace

namespace {
// The credits' frame closes its scene with no state of its own: the scene ends on the states the free
// objects' and the robots' extras passes leave.
TEST_F(D3dGameFrame, TheCreditsSceneIsClosedWithoutStatesOfItsOwn) {
  gLogicRunning = false;
  runCreditsScene();
  const std::vector<PlatDeviceCall> frame = dev_->calls;
  const std::vector<int> ends = at(PlatDeviceCall::EndScene);
  ASSERT_EQ(ends.size(), 1u);
  // The same passes again in a scene of their own: the credits' scene ends with what they end with.
  ASSERT_EQ(beginScene(0), 1);
  dev_->calls.clear();
  drawFreeObjects();
  drawRobotExtras();
  dxFlushTriangles();
  const std::vector<PlatDeviceCall> passes = dev_->calls;
  endScene();
  constexpr size_t TAIL = 4;
  ASSERT_GE(passes.size(), TAIL);
  ASSERT_GE(static_cast<size_t>(ends[0]), TAIL);
  for (size_t k = 1; k <= TAIL; ++k) {
    const PlatDeviceCall& want = passes[passes.size() - k];
    const PlatDeviceCall& got = frame[static_cast<size_t>(ends[0]) - k];
    EXPECT_EQ(got.kind, want.kind) << k << " calls before the end";
    EXPECT_EQ(got.a, want.a) << k << " calls before the end";
    EXPECT_EQ(got.b, want.b) << k << " calls before the end";
  }
}
}  // namespace
