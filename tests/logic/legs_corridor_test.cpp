// Twenty robots crossing a narrow passage in both directions, with the occupancy checked every frame.
#include <gtest/gtest.h>

#include <string>

#include "logic/net_log.h"
#include "tests/logic/legs_fixture.h"

namespace logictest {
namespace {
const std::vector<std::string> kCorridor = {
    "##############################",
    "#.........#########..........#",
    "#.........#########..........#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#.........#########..........#",
    "#.........#########..........#",
    "#.........#########..........#",
    "##############################",
};

uint32_t fnv1a(const std::string& s) {
  uint32_t h = 2166136261u;
  for (const unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}
}  // namespace

TEST_F(LegsTest, TwentyRobotsCrossANarrowPassageBothWays) {
  drawMap(kCorridor);
  std::vector<Robot*> robots;
  std::vector<RoutePoint> goals;
  for (int i = 0; i < 10; ++i) {
    // West to east and east to west, mixed leg kinds: bipeds, tracks, wheels, spiders.
    static const int kLegs[4] = {0, 3, 4, 11};
    robots.push_back(robotAt(0, 2 + i % 5, 2 + 2 * (i / 5) + (i % 2), 0, kLegs[i % 4]));
    goals.push_back(at(22 + i % 5, 3 + 3 * (i / 5)));
    robots.push_back(robotAt(0, 23 + i % 5, 2 + 2 * (i / 5) + (i % 2), 0, kLegs[(i + 1) % 4]));
    goals.push_back(at(3 + i % 5, 3 + 3 * (i / 5)));
  }
  for (size_t i = 0; i < robots.size(); i += 2) robots[i]->legs->MoveTo(goals[i], MOVE_THROUGH_ROBOTS);
  ASSERT_EQ(occupancyFault(), "");
  std::string log;
  int frame = 0;
  auto allArrived = [&] {
    for (size_t i = 0; i < robots.size(); ++i)
      if (!idle(robots[i]) || robots[i]->legs->cell.x != goals[i].x || robots[i]->legs->cell.y != goals[i].y) return false;
    return true;
  };
  for (; frame < 4000 && !allArrived(); ++frame) {
    // The westbound robots start once the head of the eastbound column is through the passage.
    if (frame == 250)
      for (size_t i = 1; i < robots.size(); i += 2) robots[i]->legs->MoveTo(goals[i], MOVE_THROUGH_ROBOTS);
    stepLegs();
    const std::string fault = occupancyFault();
    ASSERT_EQ(fault, "") << "after frame " << frame;
    if (frame % 100 == 99) {
      // A player who sees a robot stopped short of its goal orders it again.
      for (size_t i = 0; i < robots.size(); ++i)
        if (idle(robots[i]) && (robots[i]->legs->cell.x != goals[i].x || robots[i]->legs->cell.y != goals[i].y))
          robots[i]->legs->MoveTo(goals[i], MOVE_THROUGH_ROBOTS);
    }
  }
  EXPECT_TRUE(allArrived());
  // The course of the crossing is pinned: the frames it took and the synchronisation log at the end.
  EXPECT_EQ(frame, 3058);
  netLogToString(&log);
  writeSyncLog();
  netLogDisable();
  EXPECT_EQ(fnv1a(log), 0xae4e2a89u) << log;
  EXPECT_NE(log.find("Battlefield checksum: 8389843 -644984671\n"), std::string::npos) << log;
}
}  // namespace logictest
