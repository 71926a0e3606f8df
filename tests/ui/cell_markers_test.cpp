// Which cells the cell markers are drawn on, over lev_01 (the walk that every build shares): the rows the
// ground drawing walks up to, not including, its last, and per row its columns up to, not including, the
// last; a cut map's closed rows carry none.
#include <cmath>
#include "tests/support/level_view_start.h"
#include <set>
#include <string>
#include <utility>

#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/mesh_types.h"
#include "logic/effect_models.h"
#include "render/ground_view.h"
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
    GeneratedLevelTest::TearDown();
  }
  void block(int r, int c) { Battlefield[0][r][c].flags |= CELL_BLOCKED; }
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

// The speed pick-up turns with the frame counter, a step a frame, a whole turn in 256 frames.
TEST_F(CellMarkerCells, TheSpeedPickUpTurnsWithTheFrameCounter) {
  Animat* speed = effectModel(EffectModel::AlienSpeed);
  ASSERT_NE(speed, nullptr) << "the level's effect models";
  const int r = row_, c = column_;
  walk_test_mode = 0;
  Battlefield[0][r][c].flags |= 1u << 7;
  VisibleGround.firstRow = r;
  VisibleGround.lastRow = r + 1;
  VisibleGround.rowFirst[r] = c, VisibleGround.rowLast[r] = c + 1;
  const uint32_t savedCounter = gFrameCounter;
  const int32_t savedDisable = disable_boosters;
  disable_boosters = 0;
  auto headingAt = [&](uint32_t counter) {
    gFrameCounter = counter;
    speed->headingCos = 2.0f, speed->headingSin = 2.0f;  // no heading: the draw sets it
    drawMarkers();
    return std::pair{speed->headingCos, speed->headingSin};
  };
  const auto first = headingAt(0), quarter = headingAt(64), turned = headingAt(256);
  EXPECT_NE(first.first, 2.0f) << "the pick-up was not drawn";
  EXPECT_NE(first, quarter) << "the pick-up stands still";
  EXPECT_EQ(first, turned);
  gFrameCounter = savedCounter;
  disable_boosters = savedDisable;
  Battlefield[0][r][c].flags &= ~(1u << 7);
}
}  // namespace
