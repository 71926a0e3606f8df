// The battlefield grids: checksum, map size checks, cell queries, ground lights, liquid maps, the map cut.
#include <gtest/gtest.h>

#include <cstring>

#include "battlefield/grid.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "ui/view.h"
#include "engine3d/level_lights.h"
#include "tests/battlefield/battlefield_fixture.h"
#include "tests/support/test_support.h"

namespace {

class Grid : public ::testing::Test {
 protected:
  void SetUp() override {
    clearBattlefieldCells();
    memset(GroundMap, 0, sizeof(GroundMap));
    memset(TileGrid, 0, sizeof(TileGrid));
    memset(LiquidTriangleMap, 0, sizeof(LiquidTriangleMap));
    memset(OilMap, 0, sizeof(OilMap));
    for (auto& row : GroundMap)
      for (auto& c : row) c.liquidTile = -1;
    setMapSize(10, 10);
    gWaterTile = gAcidTile = gIceTile = -1;
    battle_field_max_light = 255.0f;
    battlefieldAmbient = 40.0f;
    gLevelLightCount = 0;
    gCutMap = 0;
    gMapCutApplied = 0;
  }
  void TearDown() override {
    gLevelLightCount = 0;
    gWaterTile = gAcidTile = gIceTile = -1;
    gGroundFlash = 0;
  }
};

TEST_F(Grid, ChecksumIsXorAndSumOfTheFourWordsOfLayerZeroCellsInUse) {
  setMapSize(2, 2);
  Battlefield[0][0][0] = {1, 2, 3, 4};
  Battlefield[0][0][1] = {-1, 0, 0x10, 0};
  Battlefield[0][0][2] = {99, 99, 99, 99};  // column 2 is outside a 2-wide map
  Battlefield[0][2][0] = {99, 99, 99, 99};  // so is row 2
  Battlefield[1][0][0] = {99, 99, 99, 99};  // layer 1 never counts
  const BattlefieldChecksum sum = battlefieldChecksum();
  // 1^2^3^4 = 4; 4 ^ 0xffffffff ^ 0x10 = 0xffffffeb.  1+2+3+4 + 0xffffffff + 0x10 = 25 (mod 2^32).
  EXPECT_EQ(sum.xorWord, 0xffffffebu);
  EXPECT_EQ(sum.sumWord, 25u);
}

TEST_F(Grid, MapSizesAreCheckedBeforeTheyIndexTheGrid) {
  EXPECT_TRUE(setMapSize(126, 126));
  EXPECT_TRUE(setMapSize(1, 1));
  EXPECT_FALSE(setMapSize(127, 10));  // the lighting pass reads one vertex column beyond the map
  EXPECT_FALSE(setMapSize(10, 0));
  EXPECT_FALSE(setMapSize(-3, 4));
  EXPECT_FALSE(setMapSize(4, 100000));
  EXPECT_EQ(map_size_x, 1);
  EXPECT_EQ(map_size_y, 1);
  // A size that slipped in some other way only limits what is visited: nothing reads past the arrays.
  map_size_x = 500;
  map_size_y = 500;
  calcGroundLights();
  applyTileGrid();
  cutMap(0);
  battlefieldChecksum();
  setMapSize(10, 10);
}

TEST_F(Grid, WorldPointsTakeTheRoundedCoordinateOverTwoHundred) {
  EXPECT_EQ(worldToCell(200.0f), 1);   // a boundary belongs to the cell on its right
  EXPECT_EQ(worldToCell(199.4f), 0);
  EXPECT_EQ(worldToCell(199.6f), 1);   // rounds to 200 first
  EXPECT_EQ(worldToCell(-150.0f), 0);  // truncates towards zero
  EXPECT_EQ(worldToCell(-250.0f), -1);
  EXPECT_EQ(worldToCell(1.0e30f), static_cast<int32_t>(100000000 / 200));
}

TEST_F(Grid, LevelHeightReadsTheFarVertexRowAndNothingOutside) {
  GroundMap[10][10].level = 3;
  GroundMap[2][4].level = 7;  // an ice cell, raised by 5
  EXPECT_EQ(getCellLevelHeight(10, 10), 225.0f);
  EXPECT_EQ(getCellLevelHeight(4, 2), 150.0f);
  EXPECT_EQ(getCellLevelHeight(11, 10), 0.0f);
  EXPECT_EQ(getCellLevelHeight(-1, 0), 0.0f);
}

TEST_F(Grid, LiquidAndOilQueries) {
  gWaterTile = 5;
  gAcidTile = 6;
  GroundMap[1][1].liquidTile = 5;
  LiquidTriangleMap[1][1] = 2;
  GroundMap[1][2].liquidTile = 5;  // names water but does not dip: no water
  GroundMap[1][3].liquidTile = 6;
  LiquidTriangleMap[1][3] = 1;
  EXPECT_EQ(isWater(1, 1), 1);
  EXPECT_EQ(isWater(2, 1), 0);
  EXPECT_EQ(isAcid(3, 1), 1);
  EXPECT_EQ(isWater(3, 1), 0);
  // No ice tile in the catalogue: a cell without liquid (-1) is not ice.
  LiquidTriangleMap[1][4] = 3;
  EXPECT_EQ(isIce(4, 1), 0);
  EXPECT_EQ(isWater(-1, 1), 0);
  EXPECT_EQ(isWater(1, 128), 0);
  OilMap[2][2] = 0x10;
  OilMap[2][3] = 0x03;
  EXPECT_EQ(hasOil(2, 2), 0);
  EXPECT_EQ(isOilSoaked(2, 2), 1);
  EXPECT_EQ(hasOil(3, 2), 1);
  EXPECT_EQ(isOilSoaked(3, 2), 0);
}

// Before the first level the map size is 0: the ground passes still run over vertex row 0 (the lighting
// over its columns 0 and 1, the tile copy over column 0), and nothing further.
TEST_F(Grid, TheGroundPassesRunOverVertexRowZeroBeforeAnyLevel) {
  map_size_x = 0;
  map_size_y = 0;
  TileGrid[0][0].tile = 9;
  TileGrid[0][1].tile = 9;
  calcGroundLights();
  EXPECT_EQ(GroundMap[0][0].lightR, 40);
  EXPECT_EQ(GroundMap[0][1].lightG, 40);
  EXPECT_EQ(GroundMap[0][2].lightR, 0);
  EXPECT_EQ(GroundMap[1][0].lightR, 0);
  // The cell pass copied cell (0, 0)'s ground tile into the edit copy, and no other.
  EXPECT_EQ(TileGrid[0][0].tile, 0);
  EXPECT_EQ(TileGrid[0][1].tile, 9);
  TileGrid[0][0].tile = 9;
  applyTileGrid();
  EXPECT_EQ(GroundMap[0][0].groundTile, 9);
  EXPECT_EQ(GroundMap[0][1].groundTile, 0);
  setMapSize(10, 10);
}

TEST_F(Grid, GroundLightsAddEachLightWithinItsGroundReach) {
  battle_field_max_light = 300.0f;
  gLevelLightCount = 1;
  gLevelLights[0] = {};
  gLevelLights[0].x = 400.0f;
  gLevelLights[0].y = 400.0f;
  gLevelLights[0].r = 1.0f;
  gLevelLights[0].g = 0.5f;
  gLevelLights[0].b = 0.0f;
  gLevelLights[0].intensity = 0.5f;
  gLevelLights[0].groundReach = 40000.0f;  // 200 units
  calcGroundLights();
  EXPECT_EQ(battle_field_max_light, 255.0f);  // clamped for good
  // At the light: 255 * 0.5 = 127.5 added; 40 + 127.5 = 167.5 rounds to even 168; 40 + 63.75 -> 104.
  EXPECT_EQ(GroundMap[2][2].lightR, 168);
  EXPECT_EQ(GroundMap[2][2].lightG, 104);
  EXPECT_EQ(GroundMap[2][2].lightB, 40);
  // One cell away the distance equals the reach: not lit.
  EXPECT_EQ(GroundMap[2][3].lightR, 40);
  // Displacement index 4 moves vertex (1,2) to x = 210: d2 = 190^2, f = (1 - 0.9025) * 127.5 = 12.43 -> 52.
  GroundMap[2][1].wavePhaseX = 4;
  calcGroundLights();
  EXPECT_EQ(GroundMap[2][1].lightR, 52);
  // The column beyond the map's far vertex column is lit too; the one after it is not.
  EXPECT_EQ(GroundMap[0][11].lightR, 40);
  EXPECT_EQ(GroundMap[0][12].lightR, 0);
  battle_field_max_light = 100.0f;
  calcGroundLights();
  EXPECT_EQ(GroundMap[2][2].lightR, 100);
  EXPECT_EQ(GroundMap[2][2].lightB, 40);
}

TEST_F(Grid, GroundLightIsBilinearBetweenTheFourVertices) {
  GroundMap[1][1].lightR = 0;
  GroundMap[1][2].lightR = 100;
  GroundMap[2][1].lightR = 100;
  GroundMap[2][2].lightR = 200;
  float r, g, b;
  getGroundLight(300.0f, 300.0f, &r, &g, &b);
  EXPECT_FLOAT_EQ(r, 100.0f);
  getGroundLight(200.0f, 200.0f, &r, &g, &b);
  EXPECT_FLOAT_EQ(r, 0.0f);
  getGroundLight(-5000.0f, 90000.0f, &r, &g, &b);  // off the map: clamped, no stray read
  EXPECT_GE(r, 0.0f);
}

// A storm flash lights the ground light of the frame: added to each vertex, saturating, before the mix;
// overlapping flashes add up per channel; the cells' own light bytes stay as they were.
TEST_F(Grid, TheFramesStormFlashAddsToTheGroundLightNotToTheCells) {
  GroundMap[1][1].lightR = 0;
  GroundMap[1][2].lightR = 100;
  GroundMap[2][1].lightR = 100;
  GroundMap[2][2].lightR = 250;
  addGroundFlash(0x0A0000u);
  addGroundFlash(0x0A20F0u);
  addGroundFlash(0x000020u);
  EXPECT_EQ(gGroundFlash, 0x1420FFu);
  float r, g, b;
  getGroundLight(300.0f, 300.0f, &r, &g, &b);
  EXPECT_FLOAT_EQ(r, (20.0f + 120.0f + 120.0f + 255.0f) / 4.0f);
  EXPECT_FLOAT_EQ(g, 32.0f);
  EXPECT_FLOAT_EQ(b, 255.0f);
  EXPECT_EQ(GroundMap[2][2].lightR, 250);
  EXPECT_EQ(GroundMap[1][1].lightG, 0);
  gGroundFlash = 0;
  getGroundLight(300.0f, 300.0f, &r, &g, &b);
  EXPECT_FLOAT_EQ(r, 112.5f);
  EXPECT_FLOAT_EQ(g, 0.0f);
}

// The row past the map is read as a corner but not reduced by the lights' first pass: an ice level left
// there (5, ground height 0 with the ice mark) does not make the last row's cells hold liquid.
TEST_F(Grid, AStaleIceLevelPastTheMapIsLevelGround) {
  GroundMap[11][4].level = 5;
  GroundMap[11][6].level = 7;  // ice two steps down
  calcGroundLights();
  EXPECT_EQ(LiquidTriangleMap[10][3], 0);
  EXPECT_EQ(LiquidTriangleMap[10][4], 0);
  EXPECT_EQ(LiquidTriangleMap[10][6], 2);  // (x, y+1) lies only in the second triangle
  EXPECT_EQ(LiquidTriangleMap[10][5], 3);  // (x+1, y+1) in both
}

TEST_F(Grid, LiquidMapsFollowTheTrianglesOfEachCell) {
  GroundMap[3][3].level = 2;  // one lowered vertex
  GroundMap[6][6].flipDiagonal = 1;
  GroundMap[6][7].level = 1;  // (7,6) is the flipped cell (6,6)'s second corner
  calcGroundLights();
  EXPECT_EQ(LiquidTriangleMap[3][3], 3);  // its own first corner: both triangles
  EXPECT_EQ(LiquidTriangleMap[3][2], 1);  // the corner (x+1, y) is only in the first triangle
  EXPECT_EQ(LiquidTriangleMap[2][3], 2);  // (x, y+1) only in the second
  EXPECT_EQ(LiquidTriangleMap[2][2], 3);  // (x+1, y+1) in both
  EXPECT_EQ(LiquidTriangleMap[6][6], 3);  // flipped: (x+1, y) is in both triangles
  EXPECT_EQ(LiquidTriangleMap[5][6], 3);  // cell (6,5): (7,6) is its (x+1, y+1), in both triangles
  EXPECT_EQ(LiquidTriangleMap[6][5], 0);  // cell (5,6): no lowered corner

  EXPECT_EQ(LiquidVertexMap[1][1], 0);
  EXPECT_EQ(LiquidVertexMap[2][2], 1);
  EXPECT_EQ(LiquidVertexMap[4][4], 1);
  EXPECT_EQ(LiquidVertexMap[5][5], 0);
  EXPECT_EQ(TileGrid[3][3].level, 2);
}

// The vertices of the map's far column and row take liquid only from the map's own cells: a level lowered
// past the map (which the column and row past it see as a corner) marks none of them.
TEST_F(Grid, LiquidPastTheFarEdgeMarksNoVertexOfTheMap) {
  setMapSize(4, 4);
  GroundMap[2][5].level = 2;  // a vertex one column past the far column
  GroundMap[5][1].level = 3;  // one row past the far row
  calcGroundLights();
  ASSERT_NE(LiquidTriangleMap[2][4], 0);  // the cells past the map still get their bytes
  ASSERT_NE(LiquidTriangleMap[4][1], 0);
  for (int i = 0; i <= 4; ++i) {
    EXPECT_EQ(LiquidVertexMap[i][4], 0) << "far column, row " << i;
    EXPECT_EQ(LiquidVertexMap[4][i], 0) << "far row, column " << i;
  }

  // A lowered vertex on the far edge itself is marked through the map's cells beside it.
  GroundMap[2][4].level = 1;
  calcGroundLights();
  EXPECT_EQ(LiquidVertexMap[2][4], 1);
  EXPECT_EQ(LiquidVertexMap[1][4], 1);  // cell (3,1) has the corner (4,2)
  EXPECT_EQ(LiquidVertexMap[0][4], 0);
  EXPECT_EQ(LiquidVertexMap[4][4], 0);
  EXPECT_EQ(LiquidVertexMap[2][3], 1);
}

TEST_F(Grid, LiquidOnLevelGroundIsNotPresentAndIceStaysRaisedAcrossRuns) {
  gIceTile = 9;
  GroundMap[4][4].liquidTile = 5;  // a liquid tile on level ground
  GroundMap[1][1].liquidTile = 9;
  GroundMap[1][1].level = 2;
  GroundMap[1][1].liquidOrientation = 3;
  calcGroundLights();
  EXPECT_EQ(GroundMap[4][4].liquidFlag, 0);
  EXPECT_EQ(LiquidTriangleMap[4][4], 0);
  EXPECT_EQ(GroundMap[1][1].level, 7);
  EXPECT_EQ(GroundMap[1][1].liquidOrientation, 0);
  EXPECT_EQ(GroundMap[1][1].liquidFlag, 0);  // level 7 is not 1..4
  EXPECT_EQ(TileGrid[1][1].rotation, 3);        // the edit copy keeps the rotation
  calcGroundLights();
  EXPECT_EQ(GroundMap[1][1].level, 7);
  EXPECT_EQ(TileGrid[1][1].level, 2);
  EXPECT_EQ(isIce(1, 1), 1);
}

TEST_F(Grid, TileGridCopiesAndPaintedTilesAreRestored) {
  TileGrid[2][2] = {12, 3, 1, 7, 4, 5, 0, 2};
  applyTileGrid();
  EXPECT_EQ(GroundMap[2][2].groundTile, 12);
  EXPECT_EQ(GroundMap[2][2].liquidTile, 3);
  EXPECT_EQ(GroundMap[2][2].level, 2);
  EXPECT_EQ(GroundMap[2][2].wavePhaseX, 4);
  EXPECT_EQ(GroundMap[2][2].liquidVariant, 2);
  GroundMap[2][2].groundTile = 40;
  GroundMap[2][3].groundTile = 40;
  restoreGroundTiles(2, 2, 2, 2);
  EXPECT_EQ(GroundMap[2][2].groundTile, 12);
  EXPECT_EQ(GroundMap[2][3].groundTile, 40);
  restoreGroundTiles(-50, -50, 5000, 5000);  // clamped to the arrays
  EXPECT_EQ(GroundMap[2][3].groundTile, 0);
}

TEST_F(Grid, CutMapMarksTheTileAndRecordsEachRowsSpan) {
  setMapSize(8, 3);
  const uint8_t row0[8] = {0, 0, 5, 5, 5, 5, 0, 0};
  for (int x = 0; x < 8; ++x) GroundMap[0][x].groundTile = row0[x];
  for (int x = 0; x < 8; ++x) GroundMap[1][x].groundTile = 7;
  gCutMap = 1;
  updateLevelData();
  EXPECT_EQ(gPlayableRows, 63);
  EXPECT_EQ(gMapCutApplied, 1);
  EXPECT_EQ(gWorldSizeX, 1600.0f);
  EXPECT_EQ(gWorldSizeY, 600.0f);
  EXPECT_EQ(GroundMap[0][0].groundTile, TILE_CUT_AWAY);
  EXPECT_EQ(GroundMap[0][2].groundTile, 5);
  EXPECT_EQ(CutRowRanges[0][0], 2);
  EXPECT_EQ(CutRowRanges[0][1], 4);  // scanning down from column 8 - 4
  EXPECT_EQ(CutRowRanges[1][0], 0);
  EXPECT_EQ(CutRowRanges[1][1], 4);
  EXPECT_EQ(CutRowRanges[2][0], 8);    // all cut: none
  EXPECT_EQ(CutRowRanges[2][1], 255);  // -1
  // Maps narrower than the scan's start: the scan's start column (width - 4) is kept as the last one.
  const struct {
    int width;
    uint8_t last;
  } narrow[] = {{1, 253}, {2, 254}, {3, 255}, {4, 0}};
  for (const auto& n : narrow) {
    SCOPED_TRACE(n.width);
    setMapSize(n.width, 1);
    for (int x = 0; x < n.width; ++x) GroundMap[0][x].groundTile = 7;
    updateLevelData();
    EXPECT_EQ(CutRowRanges[0][1], n.last);
  }
  gCutMap = 0;
  updateLevelData();
  EXPECT_EQ(gPlayableRows, 128);
}

TEST_F(Grid, InitBattlefieldClearsTheGroundAndBuildsTileCorners) {
  ScopedTempDir dir;
  bftest::writeMinimalCatalogue(dir);
  initLookupTables();
  GroundMap[5][5] = {1, 2, 3, 1, 2, 9, 4, 0, 9, 9, 9, 2, 7, 0, 1, 1};
  InitBattlefield();
  ASSERT_NE(gGroundScratch, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(gGroundScratch) % 32, 0u);
  EXPECT_EQ(GroundMap[5][5].level, 0);
  EXPECT_EQ(GroundMap[5][5].groundTile, 0);
  EXPECT_EQ(GroundMap[5][5].liquidTile, -1);
  EXPECT_EQ(GroundMap[5][5].wavePhaseX, 1);  // not part of the clear
  // Set 0: the base corners; set 1: a quarter turn, u moved back into the tile by 64.
  EXPECT_NEAR(TileTexCoords[0][1][0], 63.75f, 1e-3f);
  EXPECT_NEAR(TileTexCoords[0][1][1], 0.5f, 1e-3f);
  const float turned[4][2] = {{63.5f, 0.5f}, {63.5f, 63.75f}, {0.25f, 63.75f}, {0.25f, 0.5f}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(TileTexCoords[1][k][0], turned[k][0], 1e-3f) << k;
    EXPECT_NEAR(TileTexCoords[1][k][1], turned[k][1], 1e-3f) << k;
  }
  // Mirror mode 1 (u negated), no turn: u = 64 - u.
  EXPECT_NEAR(TileTexCoords[4][0][0], 63.5f, 1e-3f);
  EXPECT_NEAR(TileTexCoords[4][1][0], 0.25f, 1e-3f);
}

TEST_F(Grid, VisibleAreaProjectsTheViewCornersOntoTheGround) {
  const float eye[3] = {gCamEye[0], gCamEye[1], gCamEye[2]};
  const float saved[6] = {raCos, raSin, vaCos, vaSin, gProjScaleX, gProjScaleY};
  const int32_t savedView[2] = {gViewWidth, gViewHeight};
  // A camera looking straight down with a 90-degree view.
  raCos = 1.0f;
  raSin = 0.0f;
  vaCos = 1.0f;
  vaSin = 0.0f;
  gProjScaleX = 320.0f;
  gProjScaleY = 240.0f;
  gViewWidth = 640;
  gViewHeight = 480;
  setMapSize(60, 60);
  Battlefield_extents = 1.2f;
  Battlefield_level1 = 0.0f;
  Battlefield_level2 = 0.0f;
  // Corners 1.2 * 1000 units off centre.
  gCamEye[0] = 5000.0f;
  gCamEye[1] = 5000.0f;
  gCamEye[2] = -1000.0f;
  EXPECT_EQ(calcVisibleArea(), 1);
  EXPECT_EQ(gFirstVisibleRow, 19);  // 3800 / 200
  EXPECT_EQ(gLastVisibleRow, 32);   // 6200 / 200 + 1
  gCamEye[0] = 500.0f;              // the left corners fall off the map
  EXPECT_EQ(calcVisibleArea(), 0);
  gCamEye[0] = eye[0];
  gCamEye[1] = eye[1];
  gCamEye[2] = eye[2];
  raCos = saved[0];
  raSin = saved[1];
  vaCos = saved[2];
  vaSin = saved[3];
  gProjScaleX = saved[4];
  gProjScaleY = saved[5];
  gViewWidth = savedView[0];
  gViewHeight = savedView[1];
}

}  // namespace

// The ground pass's projections of the level played before are cleared when a level's grids are set up:
// a first frame drawn without a projection pass finds zeros, never another level's screen positions.
TEST_F(Grid, ALevelStartClearsTheGroundProjections) {
  GroundScreenMap[3][4] = GroundScreenVertex{0.5f, 320.0f, 240.0f, 1.0f};
  GroundScreenMap[MAX_MAP_SIZE - 1][MAX_MAP_SIZE - 1] = GroundScreenVertex{1.0f, 2.0f, 3.0f, 4.0f};
  initBattlefieldGrids();
  for (const GroundScreenVertex* v : {&GroundScreenMap[3][4], &GroundScreenMap[MAX_MAP_SIZE - 1][MAX_MAP_SIZE - 1]}) {
    EXPECT_EQ(v->w, 0.0f);
    EXPECT_EQ(v->x, 0.0f);
    EXPECT_EQ(v->y, 0.0f);
    EXPECT_EQ(v->spare, 0.0f);
  }
}
