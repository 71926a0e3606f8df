// Which cells the cell markers are drawn on, over lev_01 (the walk that every build shares): the rows the
// ground drawing walks up to, not including, its last, and per row its columns up to, not including, the
// last; a cut map's closed rows carry none.
#include <array>
#include <cmath>
#include "tests/support/level_view_start.h"
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/mesh_types.h"
#include "logic/effect_look.h"
#include "logic/effect_models.h"
#include "render/ground_view.h"
#include "robots/grid_services.h"
#include "tests/support/level_data_fixture.h"
#include "tests/support/marker_cells.h"
#include "tools/levelview/levelview.h"
#include "ui/gameplay.h"
#include "ui/view.h"

#include <gtest/gtest.h>

namespace {
// The cells (row, column) the triangles handed to the renderer lie on.
std::set<std::pair<int, int>> gMarkedCells;
void seeMarker(const Vertex& a, const Vertex& b, const Vertex& c) {
  const float x = (a.x + b.x + c.x) / 3.0f, y = (a.y + b.y + c.y) / 3.0f;
  gMarkedCells.insert({static_cast<int>(std::floor(y / 200.0f)), static_cast<int>(std::floor(x / 200.0f))});
}

class CellMarkerCells : public GeneratedLevelTest {
 protected:
  void SetUp() override {
    GeneratedLevelTest::SetUp();
    savedCut_ = gCutMap;
    savedRows_ = gPlayableRows;
    savedWalkTest_ = walk_test_mode;
    kvtest::loadLevelAtStartView(viewer_, "lev_01");
    if (HasFatalFailure()) return;
    // A walked cell nearest the middle of the screen with walked cells around it.
    ASSERT_TRUE(cells_.Prepare(3, 2));
    row_ = cells_.row, column_ = cells_.column;
    walk_test_mode = 1;
    gMarkedCells.clear();
  }
  void TearDown() override {
    gTriangleObserver = nullptr;
    gCutMap = savedCut_;
    gPlayableRows = savedRows_;
    walk_test_mode = savedWalkTest_;
    GeneratedLevelTest::TearDown();
  }
  void block(int r, int c) { Battlefield[0][r][c].flags |= CELL_BLOCKED; }
  // The middle cell alone visible, carrying the speed pick-up, with no debug markers.
  void showSpeedPickUpAlone() {
    const int r = row_, c = column_;
    walk_test_mode = 0;
    Battlefield[0][r][c].flags |= 1u << 7;
    VisibleGround.firstRow = r;
    VisibleGround.lastRow = r + 1;
    VisibleGround.rowFirst[r] = c, VisibleGround.rowLast[r] = c + 1;
  }
  void drawMarkers() {
    gTriangleObserver = seeMarker;
    drawCellMarkers();
    flushSpans();
    gTriangleObserver = nullptr;
  }
  LevelView viewer_;
  kvtest::MarkerCells cells_;
  uint8_t savedCut_ = 0;
  int32_t savedRows_ = 0;
  int32_t savedWalkTest_ = 0;
  int row_ = 0, column_ = 0;
};

TEST_F(CellMarkerCells, TheVisibleRowsAndColumnsUpToNotIncludingTheirLast) {
  const int r = row_, c = column_;
  VisibleGround.firstRow = r;
  VisibleGround.lastRow = r + 2;
  VisibleGround.rowFirst[r] = c, VisibleGround.rowLast[r] = c + 2;
  VisibleGround.rowFirst[r + 1] = c, VisibleGround.rowLast[r + 1] = c + 1;
  for (const auto& cell : {std::pair{r - 1, c}, {r, c - 1}, {r, c}, {r, c + 1}, {r, c + 2}, {r + 1, c},
                           {r + 1, c + 1}, {r + 2, c}})
    block(cell.first, cell.second);
  drawMarkers();
  EXPECT_EQ(gMarkedCells, (std::set<std::pair<int, int>>{{r, c}, {r, c + 1}, {r + 1, c}}));
}

TEST_F(CellMarkerCells, ACutMapsClosedRowsCarryNoMarkers) {
  const int r = row_, c = column_;
  block(r, c);
  block(r + 1, c);
  gCutMap = 1;
  gPlayableRows = r + 1;
  gCameraChanged = 1;
  prepareGround();
  drawMarkers();
  EXPECT_EQ(gMarkedCells, (std::set<std::pair<int, int>>{{r, c}}));
}

// The speed pick-up turns by the frame counter, a step a frame, a whole turn in 256 frames, at its model's
// first frame: a counter of 64 draws the model as its own draw at heading 64 and frame 0 does.
std::vector<std::array<float, 9>> gSeen;
void seeTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  gSeen.push_back({a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z});
}

TEST_F(CellMarkerCells, TheSpeedPickUpTurnsByTheFrameCounter) {
  Animat* speed = effectModel(EffectModel::AlienSpeed);
  ASSERT_NE(speed, nullptr) << "the level's effect models";
  const int r = row_, c = column_;
  showSpeedPickUpAlone();
  const int savedCounter = gFrameCounter;
  const int32_t savedDisable = disable_boosters;
  disable_boosters = 0;
  auto markersAt = [&](int counter) {
    gFrameCounter = counter;
    gSeen.clear();
    gTriangleObserver = seeTriangle;
    drawCellMarkers();
    flushSpans();
    gTriangleObserver = nullptr;
    return gSeen;
  };
  const float x = (c + 0.5f) * 200.0f, y = (r + 0.5f) * 200.0f;
  const float z = static_cast<float>(speed_booster_level) + (GetGroundHeight(x, y) - 10.0f);
  auto modelAt = [&](int heading) {
    gSeen.clear();
    gTriangleObserver = seeTriangle;
    gConstantColor = 0xFF000000u | static_cast<uint32_t>(speed_booster_intensity) * 0x010101u;
    gRenderState = (gRenderState & ~0x3FF00u) | 0x100u | 0x20000u;
    speed->DrawEffect(x, y, z, heading, 0, 0, nullptr, -1);
    flushSpans();
    gTriangleObserver = nullptr;
    return gSeen;
  };
  EXPECT_TRUE(speedPickUpTurnsByFrameCounter());
  const auto quarter = markersAt(64), turnedOn = markersAt(64 + 256), still = markersAt(0);
  const auto atQuarter = modelAt(64), atZero = modelAt(0);
  ASSERT_FALSE(quarter.empty()) << "the pick-up was not drawn";
  EXPECT_NE(atQuarter, atZero) << "the model looks alike turned a quarter";
  EXPECT_EQ(quarter, atQuarter) << "a counter of 64 turns it a quarter, at frame 0";
  EXPECT_EQ(turnedOn, quarter) << "256 frames later: one whole turn on";
  EXPECT_EQ(still, atZero);
  gFrameCounter = savedCounter;
  disable_boosters = savedDisable;
  Battlefield[0][r][c].flags &= ~(1u << 7);
}

// The speed pick-up's colour carries speed_booster_intensity into each of red, green and blue as it
// stands, at alpha 255: past 255 it carries into the channel above, not cut to its low byte.
TEST_F(CellMarkerCells, TheSpeedPickUpTakesTheIntensityInEachChannelAsItStands) {
  const int r = row_, c = column_;
  showSpeedPickUpAlone();
  const int32_t savedDisable = disable_boosters, savedIntensity = speed_booster_intensity;
  const uint32_t savedColour = gConstantColor;
  disable_boosters = 0;
  const struct {
    int32_t intensity;
    uint32_t colour;
  } cases[] = {{0x60, 0xFF606060u}, {0xFF, 0xFFFFFFFFu}, {0x1A0, 0xFFA1A1A0u}, {0x100, 0xFF010100u}, {-1, 0xFFFFFFFFu}};
  for (const auto& k : cases) {
    speed_booster_intensity = k.intensity;
    gConstantColor = 0;
    drawCellMarkers();
    flushSpans();
    // The pick-up is the walk's last draw: its colour stays the constant.
    EXPECT_EQ(gConstantColor, k.colour) << "intensity " << k.intensity;
  }
  speed_booster_intensity = savedIntensity;
  disable_boosters = savedDisable;
  gConstantColor = savedColour;
  Battlefield[0][r][c].flags &= ~(1u << 7);
}
}  // namespace
