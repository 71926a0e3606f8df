// The network statistics screen's figures: what the end of the game notes, the box layout, the ratio and
// the playing time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "battlefield/main_bases.h"
#include "logic/logic_loop.h"
#include "logic/world_hooks.h"
#include "net/lobby_game.h"
#include "net/lockstep.h"
#include "net/mp_stats.h"
#include "net/mp_window.h"
#include "robots/robot.h"

namespace {
// Each test starts with the stats layout globals set and the robot counters and main bases
// cleared; TearDown also clears the noted figures and player count, since all of them are shared
// globals.
class MpStats : public ::testing::Test {
 protected:
  void SetUp() override {
    // Half sizes truncate: 280/2 = 140 and 133/2 = 66, so each box spans its centre ±140 across
    // and ±66 down.
    mpg_stats_size_x = 280, mpg_stats_size_y = 133;  // odd: the half sizes truncate
    mpg_stats_x1 = 165, mpg_stats_x2 = 320, mpg_stats_x3 = 475;
    mpg_stats_y1 = 86, mpg_stats_y2 = 220;
    resetRobotStatistics();
    for (MainBase& b : gMainBases) b = MainBase{};
  }
  void TearDown() override {
    resetRobotStatistics();
    for (MainBase& b : gMainBases) b = MainBase{};
    gMultiplayerStats = MultiplayerStats{};
    gNetPlayerCount = 0;
  }
};

struct LayoutCase {
  int players;
  int centres[4][2];
  int bottom;
};
}  // namespace

TEST_F(MpStats, BoxesAreLaidOutByThePlayerCount) {
  // Expected centres come from the SetUp columns and rows: one box sits in the middle column, two
  // use the outer columns, and a third or fourth goes to the second row. The bottom is the last
  // row's y plus the half height.
  const LayoutCase cases[] = {
      {1, {{320, 86}}, 86 + 66},
      {2, {{165, 86}, {475, 86}}, 86 + 66},
      {3, {{165, 86}, {475, 86}, {320, 220}}, 220 + 66},
      {4, {{165, 86}, {475, 86}, {165, 220}, {475, 220}}, 220 + 66},
  };
  for (const LayoutCase& c : cases) {
    StatsBox boxes[STATS_BOX_MAX] = {};
    int bottom = -1;
    // The return value is the number of boxes laid out, which here must equal the player count.
    ASSERT_EQ(layoutStatsBoxes(c.players, boxes, &bottom), c.players);
    EXPECT_EQ(bottom, c.bottom) << c.players << " players";
    for (int k = 0; k < c.players; ++k) {
      SCOPED_TRACE(std::to_string(c.players) + " players, box " + std::to_string(k));
      EXPECT_EQ(boxes[k].player, k);
      EXPECT_EQ(boxes[k].x1, c.centres[k][0] - 140);
      EXPECT_EQ(boxes[k].x2, c.centres[k][0] + 140);
      EXPECT_EQ(boxes[k].y1, c.centres[k][1] - 66);
      EXPECT_EQ(boxes[k].y2, c.centres[k][1] + 66);
    }
  }
}

TEST_F(MpStats, APlayerCountOutsideOneToFourLaysOutNothing) {
  for (int n : {0, -1, 5}) {
    // These sentinels must survive: a count outside 1..4 writes neither the boxes nor the bottom.
    StatsBox boxes[STATS_BOX_MAX] = {{9, 1, 2, 3, 4}};
    int bottom = 77;
    EXPECT_EQ(layoutStatsBoxes(n, boxes, &bottom), 0);
    EXPECT_EQ(bottom, 77);
    EXPECT_EQ(boxes[0].player, 9);
  }
}

TEST_F(MpStats, ZeroSizedBoxesCollapseOnTheirCentres) {
  // Halves of 0 and 1 both truncate to 0, so every edge equals the centre and the bottom equals
  // the row's y.
  mpg_stats_size_x = 0, mpg_stats_size_y = 1;
  StatsBox boxes[STATS_BOX_MAX] = {};
  int bottom = 0;
  ASSERT_EQ(layoutStatsBoxes(1, boxes, &bottom), 1);
  EXPECT_EQ(boxes[0].x1, 320);
  EXPECT_EQ(boxes[0].x2, 320);
  EXPECT_EQ(boxes[0].y1, 86);
  EXPECT_EQ(boxes[0].y2, 86);
  EXPECT_EQ(bottom, 86);
}

// Cases: 3 destroyed for 2 lost gives 1.50, and 1 for 3 gives 0.33. With nothing lost, 5 destroyed
// shows 1.00. Nothing placed, or nothing destroyed, shows 0.00.
TEST_F(MpStats, KillRatio) {
  const struct {
    int placed, lost, destroyed;
    const char* text;
  } cases[] = {
      {9, 2, 3, "1.50"}, {4, 0, 5, "1.00"}, {0, 0, 0, "0.00"}, {0, 0, 7, "0.00"}, {6, 3, 0, "0.00"}, {8, 3, 1, "0.33"},
  };
  for (const auto& c : cases) {
    char text[16];
    formatKillRatio(text, sizeof text, c.placed, c.lost, c.destroyed);
    EXPECT_STREQ(text, c.text) << c.placed << " placed, " << c.lost << " lost, " << c.destroyed << " destroyed";
  }
}

TEST_F(MpStats, PlayingTime) {
  const struct {
    uint32_t seconds;
    const char* text;
  } cases[] = {{0, "0:00:00"}, {59, "0:00:59"}, {3725, "1:02:05"}, {36000 + 600 + 1, "10:10:01"}};
  for (const auto& c : cases) {
    char text[32];
    formatPlayingTime(text, sizeof text, c.seconds);
    EXPECT_STREQ(text, c.text);
  }
}

// Player 1's base is BASE_NONE, so its 3 lives are noted as 0. The name of slot 3 is filled even
// though only three players are counted.
TEST_F(MpStats, TheEndOfTheGameNotesEveryPlayersFigures) {
  gNetPlayerCount = 3;
  gLevelStartTick = 12345;
  gMainBases[0].state = BASE_ACTIVE, gMainBases[0].lives = 2;
  gMainBases[0].colour[0] = 200.0f, gMainBases[0].colour[1] = 10.0f, gMainBases[0].colour[2] = 30.0f;
  gMainBases[1].state = BASE_NONE, gMainBases[1].lives = 3;  // destroyed: no lives left to show
  gMainBases[2].state = BASE_ACTIVE, gMainBases[2].lives = 3;
  gStatRobotsPlaced[0] = 7, gDeathsByPlayer[0] = 2, gKillsByPlayer[0] = 5;
  gStatRobotsPlaced[2] = 1, gDeathsByPlayer[2] = 4;
  noteMultiplayerStats();
  const MultiplayerStats& s = gMultiplayerStats;
  EXPECT_EQ(s.playerCount, 3);
  EXPECT_EQ(s.levelStartTick, 12345u);
  EXPECT_EQ(s.players[0].baseLives, 2);
  EXPECT_EQ(s.players[1].baseLives, 0);
  EXPECT_EQ(s.players[2].baseLives, 3);
  EXPECT_FLOAT_EQ(s.players[0].colour[0], 200.0f);
  EXPECT_FLOAT_EQ(s.players[0].colour[2], 30.0f);
  EXPECT_EQ(s.players[0].placed, 7);
  EXPECT_EQ(s.players[0].lost, 2);
  EXPECT_EQ(s.players[0].destroyed, 5);
  EXPECT_EQ(s.players[2].placed, 1);
  EXPECT_EQ(s.players[2].lost, 4);
  EXPECT_EQ(s.players[2].destroyed, 0);
  EXPECT_STREQ(s.players[0].name, sessionPlayerName(0));
  EXPECT_STREQ(s.players[3].name, sessionPlayerName(3));
  // Noted, the figures no longer follow the level: the menu's own map may replace it.
  gKillsByPlayer[0] = 99;
  gMainBases[0].lives = 0;
  EXPECT_EQ(s.players[0].destroyed, 5);
  EXPECT_EQ(s.players[0].baseLives, 2);
}

// Two machines of one game load the level at different moments and leave its menu at different
// speeds: the time shown is the game's own, so the same moment of play gives the same figure.
TEST_F(MpStats, ThePlayingTimeIsTheGameTimeWhenTheGameWasLeft) {
  // The globals are saved and restored afterwards, because this test overwrites the logic frame
  // other code reads.
  const uint32_t savedFrame = gLogicFrame, savedStart = gLevelStartTick;
  const struct {
    uint32_t levelStartTick, logicFrame;
    const char* shown;
  } cases[] = {{4000, 7157, "0:03:49"}, {91000, 7157, "0:03:49"}, {4000, 9813, "0:05:14"}, {0, 0, "0:00:00"}};
  for (const auto& c : cases) {
    gNetPlayerCount = 2;
    gLevelStartTick = c.levelStartTick;
    gLogicFrame = c.logicFrame;
    noteMultiplayerStats();
    // Zeroing the frame after noting proves playedMs was captured by noteMultiplayerStats and is
    // not read at format time.
    gLogicFrame = 0;  // the menu's map replaces the game after the figures were noted
    char text[32];
    formatPlayingTime(text, sizeof text, gMultiplayerStats.playedMs / 1000u);
    EXPECT_STREQ(text, c.shown) << "level started at tick " << c.levelStartTick;
  }
  gLogicFrame = savedFrame;
  gLevelStartTick = savedStart;
}

TEST_F(MpStats, ALevelStartZeroesThePlayersCounters) {
  // Player p's three counters are set to p + 1, so any counter the reset missed would stay
  // nonzero.
  for (int p = 0; p < 4; ++p) gStatRobotsPlaced[p] = gDeathsByPlayer[p] = gKillsByPlayer[p] = p + 1;
  resetRobotStatistics();
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(gStatRobotsPlaced[p], 0);
    EXPECT_EQ(gDeathsByPlayer[p], 0);
    EXPECT_EQ(gKillsByPlayer[p], 0);
  }
}
