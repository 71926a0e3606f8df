// Turned obstacles: for each element of the generated catalogue and each of the four turns, the ground
// left undrawn under its floor and the cells its mask blocks lie under its placed meshes.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "battlefield/animated_obstacles.h"
#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "battlefield/ground_tiles.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "core/vfs.h"
#include "engine3d/texture_slots.h"
#include "tests/battlefield/mesh_cells.h"
#include "tests/battlefield/catalogue_fixture.h"
#include "tests/engine3d/engine_fixture.h"
#include "tests/support/test_paths.h"

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace obstacle_turns_test {

using namespace enginetest;

namespace {
const std::string kLevel = std::string(KV_BUILD_DIR) + "/DATA/maps/lev_01/lev_01";
// Far enough from the edges of the test level's 24 x 20 cells for any element in any turn.
constexpr int AT_X = 12, AT_Y = 10;

GroundCell gSavedGround[MAX_MAP_SIZE][MAX_MAP_SIZE];

class TurnedObstacles : public bftest::GeneratedCatalogueTest {
 protected:
  void SetUp() override {
    GeneratedCatalogueTest::SetUp();
    if (HasFatalFailure()) return;
    loadBattlefield(kLevel.c_str());
    std::memcpy(gSavedGround, GroundMap, sizeof(GroundMap));
  }

  // Places the catalogue entry alone on the ground as loaded and marks the grid.
  Obstacle* place(ObstacleDef* def, int rotation) {
    deleteAllObstacles();
    std::memcpy(GroundMap, gSavedGround, sizeof(GroundMap));
    const int slot = def->CreateObstacle(AT_X, AT_Y, 0, rotation, 0);
    if (slot < 0) return nullptr;
    markObstacles();
    return gObstacles[slot];
  }
  static std::vector<std::pair<int, int>> undrawnCells() {
    std::vector<std::pair<int, int>> cells;
    for (int y = 0; y < map_size_y; ++y)
      for (int x = 0; x < map_size_x; ++x)
        if (GroundMap[y][x].groundTile == TILE_NOT_DRAWN && gSavedGround[y][x].groundTile != TILE_NOT_DRAWN) cells.push_back({x, y});
    return cells;
  }
};

TEST_F(TurnedObstacles, UndrawnGroundAndMaskedCellsLieUnderTheMeshesInEveryTurn) {
  int withFloor = 0;
  for (int i = 0; i < gObstacleCatalogueCount; ++i) {
    ObstacleDef* def = gObstacleCatalogue[i];
    ASSERT_NE(def, nullptr);
    SCOPED_TRACE(def->name);
    size_t undrawnUnturned = 0;
    for (int rotation = 0; rotation < 4; ++rotation) {
      SCOPED_TRACE(testing::Message() << "turn " << rotation);
      Obstacle* placed = place(def, rotation);
      ASSERT_NE(placed, nullptr);
      // An animated obstacle's meshes and masks are its companion's.
      const Obstacle* body = placed->IsAnimated() ? static_cast<AnimatedObstacle*>(placed)->companion : placed;
      ASSERT_NE(body, nullptr);
      const CellRect meshes = meshCells(*body);
      // A turn of a quarter swaps the sides of the footprint.
      const int w = rotation & 1 ? body->def->ysize : body->def->xsize;
      const int h = rotation & 1 ? body->def->xsize : body->def->ysize;
      EXPECT_EQ(meshes.x1 - meshes.x0 + 1, w);
      EXPECT_EQ(meshes.y1 - meshes.y0 + 1, h);
      const std::vector<std::pair<int, int>> undrawn = undrawnCells();
      for (const auto& [x, y] : undrawn) EXPECT_TRUE(meshes.contains(x, y)) << "ground not drawn at " << x << "," << y;
      // The floor does not shrink or grow as the obstacle turns.
      if (rotation == 0) undrawnUnturned = undrawn.size();
      EXPECT_EQ(undrawn.size(), undrawnUnturned);
      for (int y = 1; y < map_size_y - 1; ++y)
        for (int x = 1; x < map_size_x - 1; ++x)
          if (Battlefield[0][y][x].flags & CELL_BLOCKED) {
            EXPECT_TRUE(meshes.contains(x, y)) << "blocked at " << x << "," << y;
          }
    }
    withFloor += undrawnUnturned > 0;
  }
  // The wall, the rock, the house and the platform have floors.
  EXPECT_GE(withFloor, 4);
  EXPECT_EQ(gFatalCount, 0) << log();
}

// The gate's opening is the cell its frame's mask leaves open, at the end of the frame, in every turn.
TEST_F(TurnedObstacles, TheGateCellIsTheFramesOpenCellInEveryTurn) {
  ObstacleDef* def = findObstacleDef("gateani");
  ASSERT_NE(def, nullptr);
  for (int rotation = 0; rotation < 4; ++rotation) {
    SCOPED_TRACE(testing::Message() << "turn " << rotation);
    Obstacle* placed = place(def, rotation);
    ASSERT_NE(placed, nullptr);
    ASSERT_TRUE(placed->IsAnimated());
    auto* gate = static_cast<AnimatedObstacle*>(placed);
    ASSERT_NE(gate->companion, nullptr);
    const CellRect frame = meshCells(*gate->companion);
    ASSERT_EQ(frame.cells(), 3);
    int gx = -1, gy = -1;
    ASSERT_TRUE(gate->GateCell(&gx, &gy));
    EXPECT_TRUE(frame.contains(gx, gy)) << gx << "," << gy;
    // Two cells from the anchor, at the frame's far end.
    EXPECT_EQ(std::abs(gx - AT_X) + std::abs(gy - AT_Y), 2);
    for (int y = frame.y0; y <= frame.y1; ++y)
      for (int x = frame.x0; x <= frame.x1; ++x)
        EXPECT_EQ(Battlefield[0][y][x].flags & CELL_BLOCKED, x == gx && y == gy ? 0u : CELL_BLOCKED) << x << "," << y;
  }
}
}  // namespace

}  // namespace obstacle_turns_test
