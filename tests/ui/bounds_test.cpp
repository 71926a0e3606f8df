// Battlefield bounds, the obstacle height test and the route-grid reset.
#include "battlefield/grid.h"
#include "battlefield/grid_types.h"
#include "battlefield/height_grids.h"
#include "ui/bounds.h"

#include <gtest/gtest.h>

TEST(Bounds, FarEdgesCountAsInside) {
  const float savedX = gWorldSizeX, savedY = gWorldSizeY;
  gWorldSizeX = 64 * 200.0f;
  gWorldSizeY = 32 * 200.0f;
  const struct {
    float x, y;
    bool outside;
  } cases[] = {{0, 0, false},           {-0.0f, -0.0f, false},  {12800.0f, 0, false}, {12800.01f, 0, true},
               {0, 6400.0f, false},     {0, 6400.5f, true},     {-0.01f, 10, true},   {10, -0.01f, true}};
  for (const auto& c : cases) EXPECT_EQ(isOutsideBattlefield(c.x, c.y), c.outside) << c.x << "," << c.y;
  gWorldSizeX = savedX;
  gWorldSizeY = savedY;
}

TEST(Bounds, HeightTestUsesTheNearestCellAndTheGridEdges) {
  resetHeightGrids();
  const int at = 10 * HEIGHT_GRID_SIZE + 20;  // row 10, column 20: x 1000..1049, y 500..549
  gHeightGround[at] = 0.0f;
  gHeightTop[at] = -300.0f;
  gHeightBottom[at] = -100.0f;
  const struct {
    float x, y, z;
    bool hit;
  } cases[] = {{1010, 510, -200, true},   // inside the obstacle's matter
               {1010, 510, -300, true},   // its top counts
               {1010, 510, -100, false},  // its bottom does not
               {1010, 510, -50, false},   // between the obstacle and the ground
               {1010, 510, 0, true},      // at the ground
               {999.4f, 510, -200, false},  // rounds to 999: the cell to the left
               {999.5f, 510, -200, true},   // ties to even: 1000, the obstacle's cell
               {998.5f, 510, -200, false},  // ties to even: 998
               {1049.4f, 549.4f, -200, true}};
  for (const auto& c : cases)
    EXPECT_EQ(hitsHeightMaps(c.x, c.y, c.z), c.hit) << c.x << "," << c.y << "," << c.z;
  // Off the grid the edge cell answers.
  const int corner = (HEIGHT_GRID_SIZE - 1) * HEIGHT_GRID_SIZE + HEIGHT_GRID_SIZE - 1;
  gHeightGround[corner] = -500.0f;
  EXPECT_TRUE(hitsHeightMaps(1e6f, 1e6f, -400.0f));
  EXPECT_FALSE(hitsHeightMaps(1e6f, 1e6f, -600.0f));
  gHeightGround[0] = -500.0f;
  EXPECT_TRUE(hitsHeightMaps(-1e6f, -1e6f, -400.0f));
  resetHeightGrids();
}

TEST(Bounds, RouteGridResetLeavesWallsOnTheBorderOfBothLayers) {
  Battlefield[0][5][5].flags = 99;
  Battlefield[1][64][64].routeValue = 7;
  clearRouteGrids();
  for (int layer = 0; layer < 2; ++layer)
    for (int y = 0; y < MAX_MAP_SIZE; ++y)
      for (int x = 0; x < MAX_MAP_SIZE; ++x) {
        const BattlefieldCell& c = Battlefield[layer][y][x];
        const bool border = x == 0 || y == 0 || x == MAX_MAP_SIZE - 1 || y == MAX_MAP_SIZE - 1;
        ASSERT_EQ(c.routeValue, border ? 0xFFFF : 0) << layer << " " << x << "," << y;
        ASSERT_EQ(c.flags, border ? 17u : 0u);
        ASSERT_EQ(c.searchStamp, 0u);
        ASSERT_EQ(RobotMap[layer][y][x], nullptr);
      }
  // The small-map set-up walls the first layer only.
  resetRouteGrids(1);
  EXPECT_EQ(Battlefield[0][0][0].flags, 0x11u);
  EXPECT_EQ(Battlefield[1][0][0].flags, 0u);
  EXPECT_EQ(Battlefield[1][127][5].routeValue, 0);
}
