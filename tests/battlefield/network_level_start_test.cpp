// A network level's start zeroes the players' game counters after the level has placed its own robots:
// the statistics screen at the end counts only what the players did.
#include "tests/battlefield/sample_level_fixture.h"

#include <cstdio>
#include <string>

#include "battlefield/level_data.h"
#include "logic/logic_loop.h"
#include "robots/parts.h"
#include "robots/robot.h"
#include "tools/levelview/levelview.h"

namespace {
class NetworkLevelStart : public SampleLevelTest {
 protected:
  void TearDown() override {
    // The level's robots go before the part catalogue they were made from.
    abortGame();
    freePartDefinitions();
    gNetworkGame = 0;
    gMpPlayerCount = savedPlayers_;
    gMpMaps.clear();
    gMpMapCount = 0;
    gMpLevelName[0] = 0;
    for (int32_t& n : gStatRobotsPlaced) n = 0;
    SampleLevelTest::TearDown();
  }
  int32_t savedPlayers_ = gMpPlayerCount;
};

TEST_F(NetworkLevelStart, TheLevelsOwnRobotsAreNotCountedAsPlaced) {
  // The viewer loads the lists and makes the players, as the game has them before a level starts.
  LevelViewSettings settings;
  settings.level = "lev_01";
  LevelView viewer;
  std::string error;
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  ASSERT_TRUE(loadPartDefinitions("tessel.ini"));
  MpMapEntry map;
  map.name = "lev_01";
  gMpMaps.push_back(map);
  gMpMapCount = 1;
  std::snprintf(gMpLevelName, sizeof gMpLevelName, "lev_01");
  gMpPlayerCount = 2;
  gNetworkGame = 1;
  for (int32_t& n : gStatRobotsPlaced) n = 7;
  ASSERT_TRUE(startLevel());
  // The level did place robots: the counters were zeroed after them, not before.
  EXPECT_GT(robotCount(), 0) << log();
  for (int p = 0; p < 4; ++p) EXPECT_EQ(gStatRobotsPlaced[p], 0) << p;
}
}  // namespace
