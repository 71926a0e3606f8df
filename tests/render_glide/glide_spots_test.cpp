// The light-spot direction map that steers the Glide-style build's ground emboss: kept only on a board
// with two texture units, straight down under no spot, toward the spot drawn last over a cell.
#include "render/glide/glide_internal.h"
#include "tests/engine3d/engine_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "logic/base_services.h"
#include "logic/ground_effects.h"
#include "logic/spots.h"
#include "render/ground_view.h"

namespace {
class GlideSpots : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    InitSpots();
    VisibleGround.firstRow = 0;
    VisibleGround.lastRow = 40;
    for (int r = 0; r < 128; ++r) {
      VisibleGround.rowFirst[r] = 0;
      VisibleGround.rowLast[r] = 40;
    }
  }
  void TearDown() override {
    if (gGlide) closeDisplay();
    glideUseDevice(nullptr);
    keepSpotDirections(false);
    EngineTest::TearDown();
  }
  void open(int tmus) {
    board_ = std::make_unique<PlatGlideDevice>(tmus);
    glideUseDevice(board_.get());
    openDisplay();
  }
  std::unique_ptr<PlatGlideDevice> board_;
};

constexpr uint32_t WHITE = 0xFFFFFFu;

// The table entry of the neutral index is straight down; an entry's direction leans toward the spot
// (from the cell at offset (dx, dy) the light lies at (-dx, -dy), and the entry holds (dx, dy)).
TEST_F(GlideSpots, NeutralEntryIsStraightDown) {
  const float* d = gSpotLightDirections[SPOT_DIRECTION_NEUTRAL / SPOT_SIZE][SPOT_DIRECTION_NEUTRAL % SPOT_SIZE];
  EXPECT_FLOAT_EQ(d[0], 0.0f);
  EXPECT_FLOAT_EQ(d[1], 0.0f);
  EXPECT_NEAR(d[2], -1.0f, 1e-3f);
}

// Only a board with a second texture unit keeps the map; without one drawing spots never touches it.
TEST_F(GlideSpots, OnlyATwoUnitBoardKeepsTheMap) {
  for (int tmus : {1, 2}) {
    SCOPED_TRACE(tmus);
    std::memset(gSpotDirectionMap, 7, sizeof gSpotDirectionMap);
    open(tmus);
    EXPECT_EQ(gKeepSpotDirections, tmus == 2 ? 1 : 0);
    // The opening starts every cell straight down, also those no clear has reached yet.
    EXPECT_EQ(gSpotDirectionMap[100][100], tmus == 2 ? SPOT_DIRECTION_NEUTRAL : 7);
    clearSpotMap();
    drawLightSpot(2000.0f, 1600.0f, WHITE);
    // Cell (column 9, row 9): offset (+4, +5) from the block's first cell (column 6, row 4).
    EXPECT_EQ(gSpotDirectionMap[9][9], tmus == 2 ? 8 * 5 + 3 : 7);
    EXPECT_EQ(gSpotDirectionMap[30][30], tmus == 2 ? SPOT_DIRECTION_NEUTRAL : 7);
    closeDisplay();
    EXPECT_EQ(gKeepSpotDirections, 0);
  }
}

// Two overlapping spots both add their light, and each cell points toward the one drawn last; a cell
// under no spot is straight down after the frame's clear.
TEST_F(GlideSpots, TheLastSpotOverACellWins) {
  keepSpotDirections(true);
  clearSpotMap();
  drawLightSpot(2000.0f, 1600.0f, WHITE);  // block rows 4..11, columns 6..13
  drawLightSpot(2400.0f, 1600.0f, WHITE);  // block rows 4..11, columns 8..15
  EXPECT_EQ(LightSpotTable[8][11].r, 255);  // both lights added (saturated)
  // Cell (row 8, column 11): offset (3, 4) in the second block.
  EXPECT_EQ(gSpotDirectionMap[8][11], 8 * 4 + 3);
  // Column 6 lies only in the first block.
  EXPECT_EQ(gSpotDirectionMap[8][6], 8 * 4 + 0);
  EXPECT_EQ(gSpotDirectionMap[20][20], SPOT_DIRECTION_NEUTRAL);
  clearSpotMap();
  EXPECT_EQ(gSpotDirectionMap[8][11], SPOT_DIRECTION_NEUTRAL);
}

// A spot whose block lies above the visible rows, or a block cell outside its row's visible columns,
// changes neither map there.
TEST_F(GlideSpots, CellsOutsideTheViewKeepTheirIndex) {
  keepSpotDirections(true);
  clearSpotMap();
  VisibleGround.firstRow = 20;
  drawLightSpot(2000.0f, 1600.0f, WHITE);  // rows 4..11
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 20; ++c) ASSERT_EQ(gSpotDirectionMap[r][c], SPOT_DIRECTION_NEUTRAL) << r << "," << c;
  VisibleGround.firstRow = 0;
  VisibleGround.rowFirst[8] = 11;
  drawLightSpot(2000.0f, 1600.0f, WHITE);
  EXPECT_EQ(gSpotDirectionMap[8][9], SPOT_DIRECTION_NEUTRAL);
  EXPECT_EQ(gSpotDirectionMap[8][11], 8 * 4 + 5);
  EXPECT_EQ(gSpotDirectionMap[7][9], 8 * 3 + 3);
}

// The frame's clear puts the visible cells straight down again and leaves the rest: the rows from the
// first visible one to the last + 1, in each the columns from the first visible one rounded down to
// even up to the last + 2 rounded down to even. A cell out of view keeps the index it last had.
TEST_F(GlideSpots, TheClearReachesOnlyTheVisibleCells) {
  keepSpotDirections(true);
  std::memset(gSpotDirectionMap, 9, sizeof gSpotDirectionMap);
  VisibleGround.firstRow = 5;
  VisibleGround.lastRow = 30;
  VisibleGround.rowFirst[8] = 11;
  VisibleGround.rowLast[8] = 20;
  clearSpotMap();
  struct Cell {
    int row, column;
    bool cleared;
  };
  const Cell cells[] = {
      {4, 20, false},  {5, 0, true},    {5, 41, true},   {5, 42, false}, {31, 20, true},
      {32, 20, false}, {8, 9, false},   {8, 10, true},   {8, 21, true},  {8, 22, false},
  };
  for (const Cell& c : cells)
    EXPECT_EQ(gSpotDirectionMap[c.row][c.column], c.cleared ? SPOT_DIRECTION_NEUTRAL : 9)
        << "row " << c.row << ", column " << c.column;
}
}  // namespace
