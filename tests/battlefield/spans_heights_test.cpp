// The free-area span converter and the height-grid rasterizer on small triangles whose results are worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/height_grids.h"
#include "battlefield/obstacle_defs.h"

namespace {
bool rowEmpty(int r) { return gSpanTable.rows[r].left == 256 && gSpanTable.rows[r].right == 0; }

float top(int c, int r) { return gHeightTop[r * HEIGHT_GRID_SIZE + c]; }
float bottom(int c, int r) { return gHeightBottom[r * HEIGHT_GRID_SIZE + c]; }

class HeightGrids : public ::testing::Test {
 protected:
  void SetUp() override {
    // Flat ground: the ground heights follow the cells' levels, which a level loaded before would set.
    initBattlefieldGrids();
    resetHeightGrids();
  }
};
}  // namespace

TEST(Spans, OneRowTriangleStoresItsFirstTwoPointsOnly) {
  scanTriangle(10, 5, 3, 5, 40, 5);
  EXPECT_EQ(gSpanTable.firstRow, 5);
  EXPECT_EQ(gSpanTable.lastRow, 5);
  EXPECT_EQ(gSpanTable.rows[5].left, 3);
  EXPECT_EQ(gSpanTable.rows[5].right, 10);
  EXPECT_TRUE(rowEmpty(4));
  EXPECT_TRUE(rowEmpty(6));
}

TEST(Spans, RejectedTrianglesStoreNothing) {
  const int cases[][6] = {
      {256, 0, 300, 10, 400, 20},  // right of pixel 255
      {-5, 0, -1, 10, -9, 20},     // left of pixel 0
      {0, -10, 50, -5, 20, 0},     // bottom row 0: rejected although it reaches row 0
      {0, 256, 50, 260, 20, 300},  // below the raster
  };
  for (const auto& c : cases) {
    scanTriangle(c[0], c[1], c[2], c[3], c[4], c[5]);
    EXPECT_EQ(gSpanTable.firstRow, 255);
    EXPECT_EQ(gSpanTable.lastRow, 0);
    for (int r = 0; r < 256; ++r) ASSERT_TRUE(rowEmpty(r)) << r;
  }
}

TEST(Spans, FlatBottomLeavesItsBottomRowEmpty) {
  scanTriangle(0, 0, 0, 10, 10, 10);
  for (int r = 0; r < 10; ++r) {
    EXPECT_EQ(gSpanTable.rows[r].left, 0) << r;
    EXPECT_EQ(gSpanTable.rows[r].right, r) << r;  // the long edge moves one pixel per row
  }
  EXPECT_TRUE(rowEmpty(10));
  std::vector<uint8_t> raster(256 * 256, 0);
  fillSpans(raster.data(), 256);
  for (int c = 0; c < 256; ++c) EXPECT_EQ(raster[10 * 256 + c], 0) << c;
}

TEST(Spans, TwoTrianglesOfASquareCoverItWithTheRightAndBottomEdgesExclusive) {
  std::vector<uint8_t> raster(256 * 256, 0);
  scanTriangle(0, 0, 50, 0, 50, 50);
  fillSpans(raster.data(), 256);
  scanTriangle(0, 0, 50, 50, 0, 50);
  fillSpans(raster.data(), 256);
  int covered = 0;
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 256; ++c) covered += raster[r * 256 + c] != 0;
  EXPECT_EQ(covered, 50 * 50);
  for (int r = 0; r < 50; ++r) {
    EXPECT_EQ(raster[r * 256 + 0], 255) << r;
    EXPECT_EQ(raster[r * 256 + 49], 255) << r;
    EXPECT_EQ(raster[r * 256 + 50], 0) << r;
  }
}

TEST(Spans, EdgesLeavingTheRasterAreClampedAndOneRowSpansStayInTheirRow) {
  std::vector<uint8_t> raster(3 * 256, 7);
  // One row from x -20 to 300: stored unclamped, filled only inside the row.
  scanTriangle(-20, 1, 300, 1, 5, 1);
  fillSpans(raster.data() , 256);
  for (int c = 0; c < 256; ++c) EXPECT_EQ(raster[256 + c], 255);
  EXPECT_EQ(raster[0], 7);
  EXPECT_EQ(raster[2 * 256], 7);
  // A large triangle: left ends clamp to 0, right ends to 255 (exclusive, so column 255 stays).
  std::vector<uint8_t> big(256 * 256, 0);
  scanTriangle(-1000, -1000, 2000, -1000, 500, 2000);
  fillSpans(big.data(), 256);
  EXPECT_EQ(big[100 * 256 + 0], 255);
  EXPECT_EQ(big[100 * 256 + 254], 255);
  EXPECT_EQ(big[100 * 256 + 255], 0);
}

TEST_F(HeightGrids, ResetGivesTheValuesOfNoObstacle) {
  EXPECT_EQ(top(7, 9), 0.0f);
  EXPECT_EQ(bottom(511, 511), -1e7f);
  EXPECT_EQ(gHeightGround[1000], 0.0f);  // the ground is flat until the robots' ground height exists
}

TEST_F(HeightGrids, HorizontalSquareAt300Up) {
  addTriangleToHeightGrids(0, 0, -300, 400, 0, -300, 400, 400, -300);
  addTriangleToHeightGrids(0, 0, -300, 400, 400, -300, 0, 400, -300);
  for (int r = 0; r <= 8; ++r)
    for (int c = 0; c <= 8; ++c) {
      ASSERT_EQ(top(c, r), -300.0f) << c << "," << r;
      ASSERT_EQ(bottom(c, r), -300.0f) << c << "," << r;
    }
  EXPECT_EQ(top(9, 4), 0.0f);
  EXPECT_EQ(bottom(4, 9), -1e7f);
}

TEST_F(HeightGrids, VerticalFaceOnOneColumnTakesTheLongEdgesHeight) {
  // Column 5 (x 250), rows 0..10; the long edge runs from (row 0, z 0) to (row 10, z -200).
  addTriangleToHeightGrids(250, 0, 0, 250, 500, 0, 250, 500, -200);
  // 11 rows: the long edge steps by round(-200 * 65536 / 11) in 16.16 per row.
  const double step = std::nearbyint(-200.0 * 65536.0 / 11.0) / 65536.0;
  for (int r = 0; r <= 10; ++r) {
    EXPECT_NEAR(top(5, r), r * step, 1e-3) << r;
    EXPECT_NEAR(bottom(5, r), r * step, 1e-3) << r;  // the short edges' heights (0 at row 10) are not used
  }
  EXPECT_EQ(top(4, 5), 0.0f);
  EXPECT_EQ(top(6, 5), 0.0f);
  EXPECT_EQ(bottom(5, 11), -1e7f);
}

// Two points on the top row (a flat top): a and b tie as the later of the two, so a is the later and b the
// earlier; of the earlier and the point left (a), b is the middle and a the top. The long edge therefore
// runs from a to c: a wall face whose top edge is two points stacked in one sample takes the heights of
// the edge a-c down its column, not those of b-c.
TEST_F(HeightGrids, OnAFlatTopTheLongEdgeStartsAtA) {
  // Column 5, rows 0..10: a at z 0, b at z -200 on row 0, c at z -100 on row 10.
  addTriangleToHeightGrids(250, 0, 0, 250, 0, -200, 250, 500, -100);
  const double step = std::nearbyint(-100.0 * 65536.0 / 11.0) / 65536.0;
  for (int r = 0; r <= 10; ++r) {
    EXPECT_NEAR(top(5, r), r * step, 1e-3) << r;
    EXPECT_NEAR(bottom(5, r), r * step, 1e-3) << r;
  }
  // Wider flat tops keep the rule: b to the right of a, both on row 0, c below a. In the rows where the
  // two edges meet in one column (the last row) the sample is the long edge's (a to c) height.
  resetHeightGrids();
  addTriangleToHeightGrids(250, 0, -40, 350, 0, -400, 250, 200, -40);
  EXPECT_EQ(top(5, 4), -40.0f);
  EXPECT_EQ(bottom(5, 4), -40.0f);
  EXPECT_EQ(top(5, 0), -40.0f);
  EXPECT_EQ(top(7, 0), -400.0f);
}

TEST_F(HeightGrids, BelowTheGroundOnlyTheBottomRises) {
  addTriangleToHeightGrids(0, 0, 50, 200, 0, 50, 0, 200, 50);
  EXPECT_EQ(top(1, 1), 0.0f);
  EXPECT_EQ(bottom(1, 1), 50.0f);
}

TEST_F(HeightGrids, OneRowTriangleDrawsThatRowBetweenItsEnds) {
  addTriangleToHeightGrids(100, 300, -100, 400, 300, -100, 250, 300, -100);
  for (int c = 2; c <= 8; ++c) EXPECT_EQ(top(c, 6), -100.0f) << c;
  EXPECT_EQ(top(1, 6), 0.0f);
  EXPECT_EQ(top(9, 6), 0.0f);
  EXPECT_EQ(top(4, 5), 0.0f);
  EXPECT_EQ(top(4, 7), 0.0f);
}

TEST_F(HeightGrids, SamplesOutsideTheGridAreSkipped) {
  // From column -20 to column 530: only 0..511 of its rows are written; column 512 never is.
  addTriangleToHeightGrids(-1000, 0, -60, 26500, 0, -60, -1000, 100, -60);
  EXPECT_EQ(top(0, 0), -60.0f);
  EXPECT_EQ(top(511, 0), -60.0f);
  // A point at the far edge of a 128-cell map rounds to column 512: nothing is written for it.
  addTriangleToHeightGrids(25600, 1000, -70, 25600, 1200, -70, 25600, 1100, -70);
  for (int r = 0; r < 30; ++r) EXPECT_NE(top(511, r), -70.0f);
  // Far-off and not-a-number points neither crash nor write outside the grids.
  addTriangleToHeightGrids(1e30f, -1e30f, 1e30f, NAN, 5, 5, -1e9f, 1e9f, NAN);
}
