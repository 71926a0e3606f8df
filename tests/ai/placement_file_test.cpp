// The generator's robot-placement writer against the game's reader: every record comes back, and the
// robots stand where the file puts them.
#include <gtest/gtest.h>

#include <vector>

#include "robots/placement.h"
#include "tests/ai/level_world_fixture.h"
#include "tools/formats/level_set.h"

namespace {
class PlacementFileTest : public aitest::LevelWorldTest {};

TEST_F(PlacementFileTest, WrittenRecordsReadBackAndPlaceTheirRobots) {
  const std::vector<kv_formats::PlacedRobot> robots = {
      {3, 16, 0, 0, 0, -1}, {20, 16, 1, 1, 1, -1}, {19, 17, 1, 0, 4, 0}, {5, 9, 3, 8, 3, 5}};
  dir_->write("lev.ir", kv_formats::writeIr(robots));
  loadRobotPlacement("lev");
  ASSERT_EQ(gRobotPlacementCount, static_cast<int>(robots.size()));
  for (size_t i = 0; i < robots.size(); ++i) {
    const RobotPlacement& p = gRobotPlacements[i];
    const kv_formats::PlacedRobot& w = robots[i];
    EXPECT_EQ(p.x, w.x);
    EXPECT_EQ(p.y, w.y);
    EXPECT_EQ(p.player, w.player);
    EXPECT_EQ(p.head, w.head);
    EXPECT_EQ(p.legs, w.legs);
    EXPECT_EQ(p.booster, w.booster);
    EXPECT_NE(RobotMap[0][w.y][w.x], nullptr) << "record " << i;
    if (const Robot* r = RobotMap[0][w.y][w.x]) {
      EXPECT_EQ(r->owner, w.player);
    }
  }
  // An empty list is a file with a zero count.
  dir_->write("none.ir", kv_formats::writeIr({}));
  loadRobotPlacement("none");
  EXPECT_EQ(gRobotPlacementCount, 0);
}
}  // namespace
