// The computer player's turn, the AI record, the hook tables, the production requests and the level
// values of adjustables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "core/console.h"
#include "core/log.h"
#include "logic/logic_loop.h"
#include "logic/world_hooks.h"
#include "robots/player.h"
#include "robots/production.h"
#include "tests/ai/level_world_fixture.h"

namespace {
int gThinkCalls = 0;
std::vector<int> gThinkPlayers;
void countingThink(int player) {
  ++gThinkCalls;
  gThinkPlayers.push_back(player);
}

int consoleLinesWith(const char* text) {
  int n = 0;
  for (int i = 0; i < CONSOLE_LOG_LINES; ++i)
    if (std::strstr(gConsoleLog[i], text)) ++n;
  return n;
}

// A level place no campaign level uses, with a counting think hook.
constexpr int kTestLevel = 19;

class ComputerPlayerTest : public aitest::LevelWorldTest {
 protected:
  void SetUp() override {
    LevelWorldTest::SetUp();
    gThinkCalls = 0;
    gThinkPlayers.clear();
    LevelThinkTable[0][kTestLevel] = countingThink;
    gdata.side = 0;
    gdata.level = kTestLevel;
    computer_ai_every = 0;
    std::memset(gConsoleLog, 0, sizeof(gConsoleLog[0]) * CONSOLE_LOG_LINES);
    placeMainBase(1, 10, 10);
  }
  void TearDown() override {
    LevelThinkTable[0][kTestLevel] = nullptr;
    computer_ai_every = 0;
    LevelWorldTest::TearDown();
  }
  static void placeMainBase(int i, int x, int y) {
    gMainBases[i].state = 1;
    gMainBases[i].cellX = x;
    gMainBases[i].cellY = y;
  }
  static ComputerPlayer* computer(int id) { return static_cast<ComputerPlayer*>(gPlayers[id]); }
};

TEST_F(ComputerPlayerTest, ActsOnEveryNthCallAndPlacesThePendingOrderOnlyThen) {
  struct Case {
    int every;
    std::vector<int> actingCalls;  // 1-based calls on which the hook runs, of the first nine
  };
  const Case cases[] = {{0, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {1, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {3, {3, 6, 9}}};
  for (const Case& c : cases) {
    computer_ai_every = c.every;
    ComputerPlayer cp(1);
    gThinkCalls = 0;
    requestRobot(1, 0, 0, -1);
    std::vector<int> acted;
    for (int call = 1; call <= 9; ++call) {
      const int before = gThinkCalls;
      const int queued = getQueueLength(1);
      cp.Update();
      if (gThinkCalls != before) acted.push_back(call);
      // The order goes into the queue on the first acting call and not before.
      EXPECT_EQ(getQueueLength(1) - queued, call == c.actingCalls[0] ? 1 : 0) << "every " << c.every << " call " << call;
    }
    EXPECT_EQ(acted, c.actingCalls) << "every " << c.every;
    cancelProduction(1);
  }
}

TEST_F(ComputerPlayerTest, AiRecordRoundsTheWorldPositionToNearestHalvesToEvenThenTruncates) {
  struct Case {
    float x, y;
    int cellX, cellY;
  };
  const Case cases[] = {{399.6f, 399.4f, 2, 1}, {199.5f, 200.5f, 1, 1}, {599.5f, 0.0f, 3, 0}, {100.0f, 1999.6f, 0, 10}};
  for (const Case& c : cases) {
    const AiData d(c.x, c.y);
    EXPECT_EQ(d.startX, c.cellX) << c.x;
    EXPECT_EQ(d.startY, c.cellY) << c.y;
    EXPECT_EQ(d.phase, -1);
    EXPECT_EQ(d.targetX, -1);
    EXPECT_EQ(d.targetY, 0);
    EXPECT_EQ(d.producer, 0);
  }
  Robot* r = robotAt(2, 7, 4);
  ASSERT_NE(r->ai_data, nullptr);
  EXPECT_EQ(r->ai_data->startX, 7);
  EXPECT_EQ(r->ai_data->startY, 4);
}

TEST_F(ComputerPlayerTest, SidesAndLevelsOutsideTheTablesHaveNoHook) {
  struct Case {
    int side, level;
  };
  const Case cases[] = {{-1, 0}, {2, 0}, {0, -1}, {0, 20}, {1, 1000}, {0, 16}};
  for (const Case& c : cases) {
    gdata.side = c.side;
    gdata.level = c.level;
    EXPECT_EQ(currentThinkHook(), nullptr) << c.side << "," << c.level;
    EXPECT_EQ(currentSetupHook(), nullptr);
    EXPECT_EQ(currentTriggerHook(), nullptr);
    callLevelSetup();  // nothing to call, and nothing read outside the tables
    EXPECT_EQ(callLevelTrigger(3, 3, 0), 0);
  }
  gdata.side = 0;
  gdata.level = 0;
  EXPECT_NE(currentThinkHook(), nullptr);
}

// The credits play on their own level while gdata still names a campaign level: that level's script
// must not run there (set-up, think, trigger and the per-level rules all stay off).
TEST_F(ComputerPlayerTest, NoLevelScriptWhileTheCreditsRun) {
  gdata.side = 0;
  gdata.level = 6;
  ASSERT_NE(currentThinkHook(), nullptr);
  ASSERT_EQ(baseOfPlayer(1), 2);
  gCreditsRunning = 1;
  EXPECT_EQ(currentThinkHook(), nullptr);
  EXPECT_EQ(currentSetupHook(), nullptr);
  EXPECT_EQ(currentTriggerHook(), nullptr);
  EXPECT_EQ(baseOfPlayer(1), 1);
  gCreditsRunning = 0;
  EXPECT_NE(currentThinkHook(), nullptr);
  EXPECT_EQ(baseOfPlayer(1), 2);
}

TEST_F(ComputerPlayerTest, ALevelWithoutThinkHookSaysNoAiOnEveryActingTurnAndIsWonAtOnce) {
  gdata.level = 17;
  for (int turn = 0; turn < 5; ++turn)
    for (int p = 1; p < 4; ++p) gPlayers[p]->Update();
  EXPECT_EQ(consoleLinesWith("no ai"), 5 * 3);
  EXPECT_EQ(checkLevelOutcome(), 1);
  gdata.level = kTestLevel;
  EXPECT_EQ(checkLevelOutcome(), 0);
  // In the logic turn: the level is won.
  gdata.level = 17;
  gGameResult = 0;
  win_the_game = 0;
  ASSERT_EQ(logicTurn(), 1);
  EXPECT_EQ(gGameResult, 2);
}

TEST_F(ComputerPlayerTest, AnUnaffordableOrderStaysPendingUntilTheFundsSuffice) {
  gPlayers[1]->funds = 0;
  requestRobot(1, 0, 0, -1);
  // Long past any patience: the order waits, and nothing is paid or queued meanwhile.
  for (int turn = 0; turn < 500; ++turn) computer(1)->Update();
  EXPECT_EQ(gProductionRequest.pending[1], 1);
  EXPECT_EQ(getQueueLength(1), 0);
  EXPECT_EQ(gPlayers[1]->funds, 0);
  gPlayers[1]->funds = 5000;
  computer(1)->Update();
  EXPECT_EQ(gProductionRequest.pending[1], 0);
  EXPECT_EQ(getQueueLength(1), 1);
}

TEST_F(ComputerPlayerTest, NoOrderIsPlacedWithoutABaseAndAFullQueueKeepsItPending) {
  gMainBases[1].state = 0;
  requestRobot(1, 0, 0, -1);
  const int funds = gPlayers[1]->funds;
  computer(1)->Update();
  EXPECT_EQ(gProductionRequest.pending[1], 0);
  EXPECT_EQ(getQueueLength(1), 0);
  EXPECT_EQ(gPlayers[1]->funds, funds);

  // Far more orders than a level ever queues go through, up to the ring's own bound.
  gMainBases[1].state = 1;
  gPlayers[1]->funds = 100000000;
  for (int i = 0; i < QUEUE_MAX + 5; ++i) {
    requestRobot(1, 0, 0, -1);
    computer(1)->Update();
  }
  EXPECT_EQ(getQueueLength(1), QUEUE_MAX);
  EXPECT_EQ(gProductionRequest.pending[1], 1);
}

TEST_F(ComputerPlayerTest, RequestsForPlayersOutsideZeroToThreeAreIgnored) {
  const ProductionRequests before = gProductionRequest;
  requestRobot(4, 1, 1, 1);
  requestRobot(-1, 1, 1, 1);
  cancelRequest(7);
  EXPECT_EQ(std::memcmp(&before, &gProductionRequest, sizeof before), 0);
}

TEST_F(ComputerPlayerTest, LevelValuesOfAdjustablesGiveWayToTheFileValues) {
  computer_prod_time = 5;
  global_prod_time = 7;
  initial_funds = 900;
  gdata.level = 0;  // side A level 1 writes both production times
  callLevelSetup();
  EXPECT_EQ(computer_prod_time, 600);
  EXPECT_EQ(global_prod_time, 450);
  setLevelAdjustable(&initial_funds, 1600);
  setLevelAdjustable(&initial_funds, 1700);
  EXPECT_EQ(initial_funds, 1700);
  restoreLevelAdjustables();
  EXPECT_EQ(computer_prod_time, 5);
  EXPECT_EQ(global_prod_time, 7);
  EXPECT_EQ(initial_funds, 900);
  // The next level's set-up starts from the file's values too.
  gdata.side = 1;
  gdata.level = 0;
  callLevelSetup();
  EXPECT_EQ(computer_prod_time, 600);
  restoreLevelAdjustables();
  EXPECT_EQ(computer_prod_time, 5);
  computer_prod_time = 0;
  global_prod_time = 450;
  initial_funds = 5000;
}

// Past a full table a level value is not taken: the adjustable keeps its value, since its file value
// could not be put back, and the log says so; the restore gives every taken one its file value.
TEST_F(ComputerPlayerTest, AFullTableOfLevelValuesLeavesTheNextAdjustableAsItIs) {
  const struct {
    const char* what;
    void (*take)(int32_t*);
    int room;
    int32_t levelValue;
  } cases[] = {{"set", [](int32_t* v) { setLevelAdjustable(v, 3); }, 16, 3},
               {"cleared", [](int32_t* v) { clearLevelAdjustable(v); }, 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    closeDebugLogsForTests();
    openDebugLogs();
    int32_t values[17];
    for (int32_t& v : values) v = 7;
    for (int i = 0; i <= c.room; ++i) c.take(&values[i]);
    for (int i = 0; i < c.room; ++i) EXPECT_EQ(values[i], c.levelValue) << i;
    EXPECT_EQ(values[c.room], 7) << "the one past the table";
    closeDebugLogsForTests();
    const std::string log = dir_->read("DEBUG.LOG");
    EXPECT_NE(log.find("A level sets more than " + std::to_string(c.room) + " adjustables; the rest keep their values\n"),
              std::string::npos)
        << log;
    restoreFileAdjustables();
    for (int i = 0; i <= c.room; ++i) EXPECT_EQ(values[i], 7) << i;
  }
}

// A level's values end with its game: the players of the next game, a network game's included, are
// made from the file's funds, and a network game produces at the file's pace on every machine whatever
// campaign levels the process played before.
TEST_F(ComputerPlayerTest, AbortedGameGivesTheNextGameTheFilesValues) {
  computer_prod_time = 5;
  global_prod_time = 7;
  initial_funds = 900;
  gdata.side = 1;
  gdata.level = 1;  // side B level 2 writes the funds and both production times
  callLevelSetup();
  ASSERT_EQ(initial_funds, 1600);
  ASSERT_EQ(global_prod_time, 450);
  abortGame();
  EXPECT_EQ(computer_prod_time, 5);
  EXPECT_EQ(global_prod_time, 7);
  EXPECT_EQ(initial_funds, 900);
  InitPlayers();
  for (int i = 0; i < PLAYER_COUNT; ++i) EXPECT_EQ(gPlayers[i]->funds, 900) << "player " << i;
  gNetworkGame = 1;
  InitNetworkPlayers(0);
  for (int i = 0; i < PLAYER_COUNT; ++i) EXPECT_EQ(gPlayers[i]->funds, 900) << "network player " << i;
  EXPECT_EQ(getProductionTime(0, 0, 0, -1), 7);
  gNetworkGame = 0;
  // Nothing is left to restore: a later restore keeps what the file has then.
  global_prod_time = 11;
  restoreLevelAdjustables();
  EXPECT_EQ(global_prod_time, 11);
}

// The level start switches the weather off before each set-up (a weather level switches it on again);
// adjust.ini gets the file's weather back, not the last level's nor the level start's.
TEST_F(ComputerPlayerTest, WeatherIsOffAtEveryLevelStartAndTheFilesValueIsWrittenBack) {
  setMapSize(44, 42);
  enable_rain = 1;
  enable_snow = 1;
  const struct {
    int level, rain, snow;
  } levels[] = {{13, 0, 1}, {4, 1, 0}, {0, 0, 0}, {13, 0, 1}};
  for (const auto& l : levels) {
    SCOPED_TRACE(l.level);
    // What the level start does before the set-up.
    clearLevelAdjustable(&enable_rain);
    clearLevelAdjustable(&enable_snow);
    gdata.level = l.level;
    callLevelSetup();
    EXPECT_EQ(enable_rain, l.rain);
    EXPECT_EQ(enable_snow, l.snow);
  }
  restoreFileAdjustables();
  EXPECT_EQ(enable_rain, 1);
  EXPECT_EQ(enable_snow, 1);
  // Forgotten after the restore: the next clearing keeps the values the file has then.
  enable_rain = 0;
  clearLevelAdjustable(&enable_rain);
  enable_rain = 1;
  restoreFileAdjustables();
  EXPECT_EQ(enable_rain, 0);
}

TEST_F(ComputerPlayerTest, ConstructionForgetsThePendingOrderOfItsSlotOnly) {
  requestRobot(2, 0, 0, -1);
  requestRobot(3, 0, 0, -1);
  ComputerPlayer fresh(2);
  EXPECT_EQ(gProductionRequest.pending[2], 0);
  EXPECT_EQ(gProductionRequest.pending[3], 1);
  EXPECT_EQ(fresh.turnCounter, 0);
  EXPECT_EQ(fresh.isComputer, 1);
  cancelRequest(3);
}
}  // namespace
