// The order of the game frame's steps on a sample level, seen from inside the frame: a probe among the
// free objects notes at its drawing what the frame has done by then (the small map, the spot map's
// clear, the opened map's dawn), and the test looks again once the frame is over.
#include <memory>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "core/adjust.h"
#include "core/startup.h"
#include "engine3d/camera.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "game/gameplay_mode.h"
#include "logic/ground_effects.h"
#include "logic/logic_loop.h"
#include "robots/free_object.h"
#include "tests/support/frame_probe.h"
#include "tests/support/level_data_fixture.h"
#include "tests/support/robot_in_view.h"
#include "tools/levelview/levelview.h"
#include "ui/gameplay.h"
#include "ui/logicgfx.h"
#include "ui/small_map.h"
#include "ui/view.h"

#include <gtest/gtest.h>

namespace frame_order_test {
using Probe = kvtest::FrameProbe;
constexpr int OWN_ROW = Probe::OWN_ROW, OWN_COL = Probe::OWN_COL, LEFT_ROW = Probe::LEFT_ROW,
              LEFT_COL = Probe::LEFT_COL, CUT_ROWS = Probe::CUT_ROWS;
constexpr int32_t NOT_DRAWN = Probe::NOT_DRAWN;

class FrameOrder : public GeneratedLevelTest {
 protected:
  void SetUp() override {
    GeneratedLevelTest::SetUp();
    saved_ = Saved{gCutMap, gPlayableRows, gCutMapCameraRows, map_size_x, map_size_y, mapTextureNo};
    LevelViewSettings settings;
    // The alien level: its cut map hides rows that a test opens.
    settings.level = "lev_a-16";
    std::string error;
    viewer_ = std::make_unique<LevelView>();
    ASSERT_TRUE(viewer_->Load(settings, &error)) << error;
    InitMapTexture();
    uploadMapTexture();
    view = viewer_->InitialView(0);
    resetFrameHistoryForTests();
    gLogicRunning = false;
    addFreeObject(&probe_);
    gMapCentreX = NOT_DRAWN;
  }
  void TearDown() override {
    unlinkFreeObject(&probe_);
    register_stress = 0;
    no_spot_clearing = 0;
    resetFrameHistoryForTests();
    viewer_.reset();
    // The alien level's cut map and size stay behind a level load: later tests see the map they set.
    gCutMap = saved_.cutMap;
    gPlayableRows = saved_.playableRows;
    gCutMapCameraRows = saved_.cameraRows;
    map_size_x = saved_.sizeX;
    map_size_y = saved_.sizeY;
    mapTextureNo = saved_.mapTexture;
    GeneratedLevelTest::TearDown();
  }
  std::unique_ptr<LevelView> viewer_;
  struct Saved {
    uint8_t cutMap;
    int32_t playableRows, cameraRows, sizeX, sizeY, mapTexture;
  } saved_{};
  Probe probe_;
};

// The extra runs of register_stress draw the whole frame, the small map included.
TEST_F(FrameOrder, TheRepeatedDisplaysDrawTheSmallMapToo) {
  register_stress = 2;
  gameDisplay();
  ASSERT_EQ(probe_.seen.size(), 2u);
  EXPECT_TRUE(probe_.seen[0].repeated);
  EXPECT_NE(probe_.seen[0].mapCentreX, NOT_DRAWN) << "the repeated run drew no small map";
  EXPECT_FALSE(probe_.seen[1].repeated);
  EXPECT_NE(probe_.seen[1].mapCentreX, NOT_DRAWN);
}

// The spot map is cleared after the frame's logic, not before its lights: a spot left before the frame
// still lights it, and what the frame's own lights put there is gone once it ends; no_spot_clearing keeps
// both.
TEST_F(FrameOrder, TheSpotMapIsClearedAfterTheFramesLogic) {
  for (int keep : {0, 1}) {
    SCOPED_TRACE(keep ? "no_spot_clearing" : "clearing");
    no_spot_clearing = keep;
    probe_.seen.clear();
    LightSpotTable[LEFT_ROW][LEFT_COL].r = 55;
    LightSpotTable[OWN_ROW][OWN_COL].r = 0;
    gameDisplay();
    ASSERT_EQ(probe_.seen.size(), 1u);
    EXPECT_EQ(probe_.seen[0].leftSpot, 55) << "the spot left before the frame is there while it is drawn";
    EXPECT_EQ(LightSpotTable[LEFT_ROW][LEFT_COL].r, keep ? 55 : 0);
    EXPECT_EQ(LightSpotTable[OWN_ROW][OWN_COL].r, keep ? 77 : 0);
  }
  LightSpotTable[LEFT_ROW][LEFT_COL].r = LightSpotTable[OWN_ROW][OWN_COL].r = 0;
}

// An opened cut map's dawn steps once the frame's picture is complete: the objects are drawn over the
// ground as it was, and the dawn's first step darkens the opened rows after them.
TEST_F(FrameOrder, TheOpenedMapDawnsAfterThePicture) {
  ASSERT_GT(map_size_y, CUT_ROWS) << "the level has rows to open";
  const uint8_t savedCut = gCutMap;
  const int32_t savedOpened = gSmallMapOpened, savedSpeed = dawn_speed;
  GroundCell& cell = GroundMap[CUT_ROWS][Probe::GROUND_COL];
  const GroundCell savedCell = cell;
  gCutMap = 1;
  gSmallMapOpened = 0;
  fadeOpenedMap();  // the dawn notes the closed map
  cell.lightR = 200;
  gSmallMapOpened = 1;
  dawn_speed = 64;
  gameDisplay();
  ASSERT_EQ(probe_.seen.size(), 1u);
  EXPECT_EQ(probe_.seen[0].openedGround, 200) << "the dawn stepped before the objects were drawn";
  EXPECT_EQ(cell.lightR, 200 * 1 / 256) << "the dawn's first step after the picture";
  // Let the dawn run out, so no saved light outlives the test.
  for (int i = 0; i < 8; ++i) fadeOpenedMap();
  gSmallMapOpened = savedOpened;
  gCutMap = savedCut;
  dawn_speed = savedSpeed;
  cell = savedCell;
}

// Every robot is placed with this frame's camera before the ground: a robot that the frame before did
// not show is in view for everything the frame draws after the placement (the ground's lights on).
TEST_F(FrameOrder, RobotsArePlacedBeforeTheGround) {
  setupCamera();
  Robot* r = kvtest::placeRobotInView();
  ASSERT_NE(r, nullptr);
  probe_.watched = r;
  gameDisplay();
  probe_.watched = nullptr;
  ASSERT_EQ(probe_.visibleAtLights.size(), 1u);
  EXPECT_EQ(probe_.visibleAtLights[0], 1) << "the robot was still out of view when the lights were gathered";
  EXPECT_EQ(r->draw.visible, 1);
  // The game's end deletes every free object: the probe is the fixture's.
  unlinkFreeObject(&probe_);
  kvtest::endRobotInView();
}

// A robot marked dead stays in the list until the next deletion pass, and the frame places and draws it
// like every other robot until then: its models (whose drawing sets its screen rectangle) and its effects
// (the teleport shimmer turns on).
TEST_F(FrameOrder, ARobotMarkedDeadIsDrawnUntilItIsDeleted) {
  setupCamera();
  Robot* r = kvtest::placeRobotInView();
  ASSERT_NE(r, nullptr);
  Adjustable* spinScale = findAdjustable("teleport_speed_scale");
  ASSERT_NE(spinScale, nullptr);
  char savedSpinScale[32], message[128];
  spinScale->PrintValue(savedSpinScale, sizeof savedSpinScale);
  spinScale->SetValue("256", message, sizeof message);  // 25 steps a frame at phase 40
  r->teleport_phase = 40;
  r->to_be_removed = 1;
  for (int32_t& edge : r->draw.rect) edge = -12345;
  const uint8_t spin = r->draw.teleportSpin;
  gameDisplay();
  EXPECT_EQ(r->draw.visible, 1);
  EXPECT_NE(r->draw.rect[0], -12345) << "the robot's models were not drawn";
  EXPECT_EQ(r->draw.teleportSpin, static_cast<uint8_t>(spin + 25)) << "the robot's effects were not drawn";
  spinScale->SetValue(savedSpinScale, message, sizeof message);
  unlinkFreeObject(&probe_);
  kvtest::endRobotInView();
}

// The meshes keep the visibility of their last test while the view stands still, and are tested again
// when it moves; a mesh set down under a still camera is tested (and so drawn) in the next frame all the
// same, though its definition was last seen out of view.
TEST_F(FrameOrder, MeshesAreRetestedOnlyWhenTheViewMovesOrAMeshIsSetDown) {
  ASSERT_NE(gObstacleList, nullptr) << "the level has obstacles";
  const uint8_t savedCountdown = gViewChangeCountdown, savedChanged = gViewChanged;
  const auto savedFlight = gCameraFlight;
  gCameraFlight.active = 0;
  // The view over an obstacle of the level, standing still.
  const Obstacle* seen = gObstacleList;
  while (seen && (seen->cellY < 8 || seen->cellY > gPlayableRows - 8 || seen->cellX < 8 || seen->cellX > map_size_x - 8))
    seen = seen->next;
  ASSERT_NE(seen, nullptr) << "an obstacle away from the edges and the cut rows";
  view.x = seen->cellX * 200.0f + 100.0f;
  view.y = seen->cellY * 200.0f + 100.0f;
  for (int i = 0; i < 3; ++i) gameDisplay();
  // The cell the view looks at, as the camera's limits left it.
  const int cellX = static_cast<int>(view.x / 200.0f), cellY = static_cast<int>(view.y / 200.0f);
  EXPECT_EQ(gViewChanged, 0);
  EXPECT_EQ(gMeshesTested, 0) << "a still view retested the meshes";
  view.x += 20.0f;
  gameDisplay();
  EXPECT_GT(gMeshesTested, 0) << "a moved view kept the old visibility";
  gameDisplay();
  EXPECT_EQ(gMeshesTested, 0);

  ObstacleDef* def = nullptr;
  for (int i = 0; i < gObstacleDefCount && !def; ++i)
    if (gObstacleDefs[i] && gObstacleDefs[i]->partCount > 0 && !gObstacleDefs[i]->hasBlendedPart) def = gObstacleDefs[i];
  ASSERT_NE(def, nullptr);
  for (int k = 0; k < def->partCount; ++k) def->parts[k]->outcode = 0;
  const int slot = def->CreateObstacle(cellX, cellY, 0, 0, 0);
  ASSERT_GE(slot, 0);
  gObstacles[slot]->PasteMask();  // its visible rectangle, as the level's marking gives it
  gameDisplay();
  EXPECT_GT(gMeshesTested, 0) << "the mesh set down under a still camera was not tested";
  for (int k = 0; k < def->partCount; ++k)
    EXPECT_NE(gObstacles[slot]->parts[k]->outcode, 0) << "part " << k << " of the new obstacle stays invisible";
  gameDisplay();
  EXPECT_EQ(gMeshesTested, 0);
  EXPECT_NE(gObstacles[slot]->parts[0]->outcode, 0) << "the stored visibility stands";
  deleteObstacle(slot);
  gCameraFlight = savedFlight;
  gViewChangeCountdown = savedCountdown;
  gViewChanged = savedChanged;
}
}  // namespace frame_order_test
