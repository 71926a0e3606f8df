// A network level's start zeroes the players' game counters after the level has placed its own robots:
// the statistics screen at the end counts only what the players did. The lobby's money and sides are
// given to the players once the level stands, so nothing the level loads replaces them.
#include "tests/battlefield/sample_level_fixture.h"

#include <cstdio>
#include <string>

#include "battlefield/level_data.h"
#include "logic/logic_loop.h"
#include "net/lobby_game.h"
#include "platform/platform.h"
#include "robots/player.h"
#include "robots/parts.h"
#include "robots/robot.h"
#include "tests/support/network_level.h"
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
    gMpFunds = savedFunds_;
    deleteAllPlayers();
    for (int p = 0; p < 4; ++p) setSessionPlayerSideForTests(p, savedSides_[p]);
    SampleLevelTest::TearDown();
  }
  // The network game of lev_01, as a lobby of two players starts it, over the players the viewer made.
  void loadLevelForNetworkGame(LevelView& viewer) {
    LevelViewSettings settings;
    settings.level = "lev_01";
    std::string error;
    ASSERT_TRUE(viewer.Load(settings, &error)) << error;
    ASSERT_TRUE(loadPartDefinitions("tessel.ini"));
    chooseNetworkLevel("lev_01", 2);
  }
  int32_t savedPlayers_ = gMpPlayerCount;
  int32_t savedFunds_ = gMpFunds;
  int savedSides_[4] = {sessionPlayerSide(0), sessionPlayerSide(1), sessionPlayerSide(2), sessionPlayerSide(3)};
};

TEST_F(NetworkLevelStart, TheLevelsOwnRobotsAreNotCountedAsPlaced) {
  // The viewer loads the lists and makes the players, as the game has them before a level starts.
  LevelView viewer;
  ASSERT_NO_FATAL_FAILURE(loadLevelForNetworkGame(viewer));
  for (int32_t& n : gStatRobotsPlaced) n = 7;
  ASSERT_TRUE(startLevel());
  // The level did place robots: the counters were zeroed after them, not before.
  EXPECT_GT(robotCount(), 0) << log();
  for (int p = 0; p < 4; ++p) EXPECT_EQ(gStatRobotsPlaced[p], 0) << p;
}

TEST_F(NetworkLevelStart, TheLevelNotesItsStartTimeWithTheCounters) {
  LevelView viewer;
  ASSERT_NO_FATAL_FAILURE(loadLevelForNetworkGame(viewer));
  const uint32_t savedStart = gLevelStartTick;
  const uint32_t before = platTicks();
  gLevelStartTick = before - 1;  // a time no start made this level
  ASSERT_TRUE(startLevel());
  const uint32_t after = platTicks();
  // Unsigned differences: the tick counter may wrap between the two readings.
  EXPECT_LE(gLevelStartTick - before, after - before) << gLevelStartTick << " " << before << " " << after;
  gLevelStartTick = savedStart;
}

TEST_F(NetworkLevelStart, TheLobbysFundsAndSidesOutlastWhatTheLevelBrings) {
  LevelView viewer;
  ASSERT_NO_FATAL_FAILURE(loadLevelForNetworkGame(viewer));
  // The players as the network start makes them, holding other money and sides than the lobby chose.
  InitNetworkPlayers(0);
  const int lobbySides[4] = {1, 0, 1, 1};
  for (int p = 0; p < 4; ++p) {
    gPlayers[p]->funds = 1600 + p;
    gPlayers[p]->side = 1 - lobbySides[p];
    setSessionPlayerSideForTests(p, lobbySides[p]);
  }
  gMpFunds = 4321;
  ASSERT_TRUE(startLevel());
  ASSERT_GT(robotCount(), 0) << log();
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(gPlayers[p]->funds, 4321) << p;
    EXPECT_EQ(gPlayers[p]->side, lobbySides[p]) << p;
  }
}
}  // namespace
