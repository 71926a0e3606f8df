// The live loop's timing, pauses, deployment, the outcome tests and the synchronisation log.
#include <string>
#include <vector>

#include "ai/computer_player.h"
#include "battlefield/obstacles.h"
#include "battlefield/triggers.h"

#include "core/game_console.h"
#include "core/lang.h"
#include "core/startup.h"
#include "logic/alien_weapons.h"
#include "logic/rockets.h"
#include "logic/weapons2.h"
#include "logic/world_hooks.h"
#include "net/lockstep.h"
#include "platform/platform.h"
#include "ui/camera_control.h"
#include "ui/selection.h"
#include "tests/logic/world_fixture.h"

using logictest::WorldTest;

namespace {
uint32_t gFakeNow = 0;
uint32_t fakeClock() { return gFakeNow; }

class LoopTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    gFakeNow = 1000;
    platSetClock(fakeClock);
    InitLogicLoop();
    gTurnCounter = 0;
  }
  void TearDown() override {
    platSetClock(nullptr);
    gPaused = gSingleStep = gActionPause = false;
    gFrameObserver = nullptr;
    win_the_game = 0;
    WorldTest::TearDown();
  }
};
}  // namespace

TEST_F(LoopTest, FramesOfATurnFallDueEvery32Milliseconds) {
  const uint32_t start = gTurnStart;
  std::vector<uint32_t> firstSeen;
  for (uint32_t ms = 0; ms <= 140; ++ms) {
    gFakeNow = start + ms;
    const uint32_t before = gLogicFrame;
    runLogic();
    for (uint32_t f = before; f < gLogicFrame; ++f) firstSeen.push_back(ms);
    if (gTurnCounter == 1) break;
  }
  EXPECT_EQ(firstSeen, (std::vector<uint32_t>{1, 33, 65, 97, 129}));
  EXPECT_EQ(gTurnCounter, 1u);
  EXPECT_EQ(gTurnStart, start + 129);
  EXPECT_EQ(gFramesInTurn, 0);
}

TEST_F(LoopTest, ALateCallRunsOneTurnAtMost) {
  gFakeNow = gTurnStart + 10000;
  runLogic();
  EXPECT_EQ(gLogicFrame, 5u);
  EXPECT_EQ(gTurnCounter, 1u);
}

TEST_F(LoopTest, PauseStopsFramesUnlessASingleStepIsAsked) {
  gPaused = true;
  gFakeNow += 100;
  runLogic();
  EXPECT_EQ(gLogicFrame, 0u);
  gSingleStep = true;
  EXPECT_EQ(logicFrame(), 1);
  EXPECT_EQ(logicFrame(), 0);
  EXPECT_EQ(gLogicFrame, 1u);
}

// A watcher of the frames is told of each frame that runs, its start and its end, both before the turn
// that the frame closes; a paused frame tells nothing.
namespace {
struct FrameCall {
  uint32_t frame, turns;
  bool ended;
  bool operator==(const FrameCall& o) const { return frame == o.frame && turns == o.turns && ended == o.ended; }
};
std::vector<FrameCall> gFrameCalls;
void recordFrameCall(bool ended) { gFrameCalls.push_back(FrameCall{gLogicFrame, gTurnCounter, ended}); }
}  // namespace

TEST_F(LoopTest, TheFrameObserverSeesTheStartAndEndOfEachFrameBeforeItsTurn) {
  gFrameCalls.clear();
  gFrameObserver = recordFrameCall;
  gFakeNow = gTurnStart + 10000;
  runLogic();
  ASSERT_EQ(gTurnCounter, 1u);
  std::vector<FrameCall> want;
  for (uint32_t f = 1; f <= 5; ++f) {
    want.push_back(FrameCall{f, 0, false});
    want.push_back(FrameCall{f, 0, true});
  }
  EXPECT_EQ(gFrameCalls, want);
  gFrameCalls.clear();
  gPaused = true;
  EXPECT_EQ(logicFrame(), 0);
  EXPECT_TRUE(gFrameCalls.empty());
}

TEST_F(LoopTest, ActionPauseCountsFramesButFreezesTheWorld) {
  Robot* r = robotAt(0, 5, 5);
  r->OrderMove(RoutePoint{15, 5, 0});
  gActionPause = true;
  for (int i = 0; i < 10; ++i) logicFrame();
  EXPECT_EQ(gLogicFrame, 10u);
  EXPECT_EQ(r->pos[0], 5 * 200 + 100);
  gActionPause = false;
  logicFrame();  // takes the next cell
  logicFrame();  // walks
  EXPECT_GT(r->pos[0], 5 * 200 + 100);
}

TEST_F(LoopTest, FinishedRobotsDeployOnTheRingAroundTheBase) {
  placeMainBase(0, 10, 10, 1000, 0);
  immediate_production = 1;
  ASSERT_TRUE(enqueueRobot(0, 0, 0, -1));
  logicFrame();  // the first frame counts the production time down
  EXPECT_EQ(gRobots, nullptr);
  std::string trace;
  netLogToString(&trace);
  logicFrame();
  netLogDisable();
  ASSERT_NE(gRobots, nullptr);
  // The ring draw is traced under this module's name at its fixed site.
  EXPECT_NE(trace.find("logic:114 Calling LogicRand():\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("logic_loop:"), std::string::npos) << trace;
  const int dx = gRobots->legs->cell.x - 10, dy = gRobots->legs->cell.y - 10;
  EXPECT_TRUE((std::abs(dx) == 2 && std::abs(dy) <= 2) || (std::abs(dy) == 2 && std::abs(dx) <= 2));
  EXPECT_EQ(gPlayers[0]->robotsAlive, 1);
  EXPECT_EQ(gStatRobotsPlaced[0], 1);
}

// The local player's deployed robot is announced on the game console with its parts' names, and its
// booster's when it carries one.
TEST_F(LoopTest, TheLocalPlayersDeployedRobotIsAnnouncedWithItsParts) {
  placeMainBase(0, 10, 10, 1000, 0);
  immediate_production = 1;
  const int texts[4] = {562, gHeadDefs[0]->Desc, gLegsDefs[0]->Desc, 732 + 2};
  const char* names[4] = {"Robot ready", "Chain gun", "Biped", "Shield"};
  const char* saved[4];
  for (int i = 0; i < 4; ++i) saved[i] = gLanguageText[texts[i]], gLanguageText[texts[i]] = names[i];
  const struct {
    int booster;
    const char* line;
  } cases[] = {{-1, "Robot ready: Chain gun + Biped."}, {2, "Robot ready: Chain gun + Biped + Shield."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.booster);
    resetGameConsoleForTests();
    ASSERT_TRUE(enqueueRobot(0, 0, 0, c.booster));
    for (int i = 0; i < 40 && getQueueLength(0) > 0; ++i) logicFrame();
    ASSERT_EQ(getQueueLength(0), 0);
    const GameConsoleState console = gameConsoleState();
    ASSERT_GE(console.lineCount, 1);
    EXPECT_STREQ(console.lines[0].text, c.line);
  }
  resetGameConsoleForTests();
  for (int i = 0; i < 4; ++i) gLanguageText[texts[i]] = saved[i];
}

// The level's triggers start empty and are emptied again (with the switch glows they made) at the end.
struct TriggersCleared {
  TriggersCleared() { clearTriggers(); }
  ~TriggersCleared() {
    clearTriggers();
    clearSwitchObjects();
  }
};

// A plate that notes each press and release it is given.
class NotingPlate : public Obstacle {
 public:
  void OnTrigger(int release) override { (release ? released : pressed) += 1; }
  int pressed = 0, released = 0;
};

// A deployed robot arrives from the constructor's point (cell 0, 0): its first update steps onto the
// ring cell's trigger and off the one at the map's corner, in the frame it was placed.
TEST_F(LoopTest, ADeployedRobotPressesTheTriggerOfItsCell) {
  static const int ring[16][2] = {{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {2, -1}, {2, 0}, {2, 1},
                                  {2, 2},   {1, 2},   {0, 2},  {-1, 2}, {-2, 2}, {-2, 1}, {-2, 0}, {-2, -1}};
  const TriggersCleared cleared;
  NotingPlate plates[16], corner;
  for (int k = 0; k < 16; ++k) addTriggerObject(10 + ring[k][0], 10 + ring[k][1], &plates[k], 0);
  addTriggerObject(0, 0, &corner, 0);
  placeMainBase(0, 10, 10, 1000, 0);
  immediate_production = 1;
  ASSERT_TRUE(enqueueRobot(0, 0, 0, -1));
  logicFrame();
  ASSERT_EQ(gRobots, nullptr);
  logicFrame();
  ASSERT_NE(gRobots, nullptr);
  const int dx = gRobots->legs->cell.x - 10, dy = gRobots->legs->cell.y - 10;
  for (int k = 0; k < 16; ++k) {
    const bool here = ring[k][0] == dx && ring[k][1] == dy;
    EXPECT_EQ(plates[k].pressed, here ? 1 : 0) << k;
    EXPECT_EQ(plates[k].released, 0) << k;
  }
  EXPECT_EQ(corner.pressed, 0);
  EXPECT_EQ(corner.released, 1);
  EXPECT_FLOAT_EQ(gRobots->prev_pos[0], gRobots->pos[0]);
  EXPECT_FLOAT_EQ(gRobots->prev_pos[1], gRobots->pos[1]);
}

// A robot a level places arrives from the constructor's point too: its first update presses its cell's
// trigger (and releases the corner's), not the placement itself.
TEST_F(LoopTest, APlacedRobotPressesTheTriggerOfItsCellAtItsFirstUpdate) {
  const TriggersCleared cleared;
  NotingPlate plate, corner;
  addTriggerObject(7, 8, &plate, 0);
  addTriggerObject(0, 0, &corner, 0);
  Robot* r = placeRobot(0, 7, 8, 0, 0, -1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(plate.pressed, 0);
  logicFrame();
  EXPECT_EQ(plate.pressed, 1);
  EXPECT_EQ(plate.released, 0);
  EXPECT_EQ(corner.released, 1);
  logicFrame();
  EXPECT_EQ(plate.pressed, 1);  // standing on it presses it once
}

TEST_F(LoopTest, ARobotWithNoFreeRingCellStaysQueued) {
  placeMainBase(0, 0, 0, 1000, 0);  // the ring lies partly outside the map
  for (int y = 0; y <= 2; ++y)
    for (int x = 0; x <= 2; ++x) Battlefield[0][y][x].flags |= CELL_BLOCKED;
  immediate_production = 1;
  ASSERT_TRUE(enqueueRobot(0, 0, 0, -1));
  for (int i = 0; i < 40; ++i) logicFrame();
  EXPECT_EQ(gRobots, nullptr);
  EXPECT_EQ(getQueueLength(0), 1);
}

TEST_F(LoopTest, ScriptVerdictAndEliminationDecideTheGame) {
  placeMainBase(0, 3, 3, 1000, 0);
  placeMainBase(1, 20, 20, 1000, 0);
  win_the_game = 2;
  ASSERT_EQ(logicTurn(), 1);
  EXPECT_EQ(gGameResult, 1);
  EXPECT_EQ(win_the_game, 0);

  gGameResult = 0;
  ASSERT_EQ(logicTurn(), 1);
  EXPECT_EQ(gGameResult, 0);  // the enemy base still stands
  gMainBases[1].state = BASE_NONE;
  Robot* rogue = robotAt(1, 25, 25);
  rogue->owner = -1;
  rogue->saved_owner = 1;  // taken over for a while: still counts for player 1
  ASSERT_EQ(logicTurn(), 1);
  EXPECT_EQ(gGameResult, 0);
  rogue->to_be_removed = 1;
  ASSERT_EQ(logicTurn(), 1);
  EXPECT_EQ(gGameResult, 2);

  gGameResult = 0;
  gdata.level = 15;  // the final level never ends by elimination
  // A level without a think hook is won at once: give the final level one for the test.
  const ThinkHook alien = LevelThinkTable[0][15];
  LevelThinkTable[0][15] = [](int) {};
  ASSERT_EQ(logicTurn(), 1);
  LevelThinkTable[0][15] = alien;
  EXPECT_EQ(gGameResult, 0);
}

TEST_F(LoopTest, SyncLogListsBasesRobotsAndTheChecksum) {
  placeMainBase(2, 4, 4, 777, 0);
  Robot* r = robotAt(3, 6, 7, 1, 2);
  r->energy = 321;
  std::string log;
  netLogToString(&log);
  writeSyncLog();
  netLogDisable();
  const std::string dashes(56, '-');
  const BattlefieldChecksum c = battlefieldChecksum();
  char tail[96];
  std::snprintf(tail, sizeof tail, "Battlefield checksum: %d %d\n", static_cast<int32_t>(c.xorWord),
                static_cast<int32_t>(c.sumWord));
  const std::string expected = dashes + "\nmain base 0:0:0:0\nmain base 1:0:0:0\nmain base 2:3:777:3\nmain base 3:0:0:0\n" +
                               "robot 3/0: 1300.000000,1500.000000,-5.000000 (0,-1,0, 321) (NO_STRING/NO_STRING) 0, 0, (6,7)\n" + dashes +
                               "\n" + tail;
  EXPECT_EQ(log, expected);
  // The robot's cell is part of the checksum.
  r->legs->Hide();
  EXPECT_FALSE(battlefieldChecksum() == c);
}

TEST_F(LoopTest, AbortEmptiesTheWorld) {
  robotAt(0, 5, 5);
  addFreeObject(new DelayedSound(100, 1));
  ASSERT_TRUE(enqueueRobot(1, 0, 0, -1));
  gLogicFrame = 77;
  gActionPause = true;
  gSpotTurnCounter = 5;
  abortGame();
  // The pause goes with the game; the visibility marking's turn count runs on into the next one.
  EXPECT_FALSE(gActionPause);
  EXPECT_EQ(gSpotTurnCounter, 5u);
  gSpotTurnCounter = 0;
  EXPECT_EQ(gRobots, nullptr);
  EXPECT_EQ(gFreeObjects, nullptr);
  EXPECT_EQ(getQueueLength(1), 0);
  EXPECT_EQ(gTransport, nullptr);
  EXPECT_EQ(gPlayers[0], nullptr);
  EXPECT_EQ(gLogicFrame, 0u);
  EXPECT_FALSE(gLogicRunning);
  EXPECT_EQ(RobotMap[0][5][5], nullptr);
}

TEST_F(LoopTest, RecordedInputRunsOneFramePerCallWhateverTheClock) {
  gInputMode = 2;
  gFakeNow += 100000;
  for (int call = 1; call <= 12; ++call) {
    runLogic();
    EXPECT_EQ(gLogicFrame, static_cast<uint32_t>(call));
  }
  EXPECT_EQ(gFramesInTurn, 2);  // two turns ran, with the 5th and 10th frames
  EXPECT_EQ(gTurnCounter, 0u);  // the time-driven turn counter is left alone
  gInputMode = 0;
}

// With recorded input the turn runs on the frame whose count equals the turn length, as in the live
// loop: a count that stands past it is no turn's end, and the frames go on counting.
TEST_F(LoopTest, RecordedInputTurnsOnlyWhenTheCountReachesTheTurnLength) {
  gInputMode = 2;
  const struct {
    int32_t before;
    int32_t after;
    uint32_t turns;
  } cases[] = {{3, 4, 0}, {4, 0, 1}, {6, 7, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    gFramesInTurn = c.before;
    gSpotTurnCounter = 0;
    runLogic();
    EXPECT_EQ(gFramesInTurn, c.after);
    EXPECT_EQ(gSpotTurnCounter, c.turns);
  }
  gSpotTurnCounter = 0;
  gFramesInTurn = 0;
  gInputMode = 0;
}

TEST_F(LoopTest, DisabledComputerPlayersStandStill) {
  Robot* mine = robotAt(0, 5, 5);
  Robot* theirs = robotAt(1, 20, 20);
  mine->OrderMove(RoutePoint{10, 5, 0});
  theirs->OrderMove(RoutePoint{25, 20, 0});
  disable_computer_player = 1;
  for (int i = 0; i < 20; ++i) logicFrame();
  disable_computer_player = 0;
  EXPECT_GT(mine->pos[0], 5 * 200 + 100);
  EXPECT_EQ(theirs->pos[0], 20 * 200 + 100);
}

TEST_F(LoopTest, NeutralRobotsAreNumberedAmongThemselves) {
  Robot* a = robotAt(-1, 1, 1);
  Robot* b = robotAt(2, 2, 1);
  Robot* c = robotAt(-1, 3, 1);
  Robot* d = robotAt(-2, 4, 1);
  numberRobots();  // list order: d, c, b, a
  EXPECT_EQ(d->number, 0);
  EXPECT_EQ(c->number, 0);
  EXPECT_EQ(a->number, 1);
  EXPECT_EQ(b->number, 0);
}

namespace {
int gRestarts = 0;
void countRestart() { ++gRestarts; }
}  // namespace

// A network game ends when at most one player stands; the session's server (player 0) then opens its
// lobby again, the other machines do not.
TEST_F(LoopTest, ANetworkGameEndsAndTheServerRestartsItsLobby) {
  const int32_t savedHuman = human_player_nr, savedCount = gMpPlayerCount;
  gRestartServer = countRestart;
  for (const int local : {0, 1}) {
    SCOPED_TRACE(local);
    gRestarts = 0;
    gGameResult = 0;
    for (bool& n : gOutNoticed) n = false;
    gNetworkGame = 1;
    gMpPlayerCount = 2;
    human_player_nr = local;
    placeMainBase(0, 3, 3, 1000, 0);
    placeMainBase(1, 20, 20, 1000, 0);
    ASSERT_EQ(logicTurn(), 1);
    EXPECT_EQ(gGameResult, 0);
    EXPECT_EQ(gRestarts, 0);
    gMainBases[1].state = BASE_NONE;
    ASSERT_EQ(logicTurn(), 1);
    EXPECT_EQ(gGameResult, 3);
    EXPECT_EQ(gRestarts, local == 0 ? 1 : 0);
    ASSERT_EQ(logicTurn(), 1);  // the outcome is taken once
    EXPECT_EQ(gRestarts, local == 0 ? 1 : 0);
  }
  gRestartServer = nullptr;
  gNetworkGame = 0;
  gGameResult = 0;
  human_player_nr = savedHuman;
  gMpPlayerCount = savedCount;
}

// Shots still flying when a game is aborted take their trails with them: nothing of the game is left in
// the list to be updated and drawn in the next one.
TEST_F(LoopTest, AbortTakesTheTrailsOfShotsInFlight) {
  const RocketParams savedGuided = guided_rocket;
  const float savedAlienSpeed = alien_rocket_speed, savedSizeX = gWorldSizeX, savedSizeY = gWorldSizeY;
  const int32_t savedEraserSpeed = eraser_start_speed, savedEraserTrail = eraser_trail_len;
  guided_rocket = RocketParams{45, 36.0f, 36.0f, 8};
  alien_rocket_speed = 36.0f;
  eraser_start_speed = 30;
  eraser_trail_len = 8;
  gWorldSizeX = gWorldSizeY = 32 * 200.0f;
  const float start[3] = {1100.0f, 2100.0f, -80.0f}, target[3] = {5100.0f, 2100.0f, -60.0f};
  Rocket* rockets[] = {new GuidedRocket(nullptr, 0, start, 0, target, 0),
                       new AlienRocket(nullptr, 0, start, 0, target, 0), new Eraser(nullptr, 0, start, 0, target, 0)};
  for (Rocket* r : rockets) {
    r->ignoreTerrain = 1;  // the test's battlefield has no height maps to fly over
    Rocket::Launch(r, false);
  }
  auto* missile = new TrailedRocket(nullptr, 0, start, 0, target);
  EXPECT_FALSE(missile->failed);
  addFreeObject(missile);
  for (int i = 0; i < 4; ++i) logicFrame();
  // All four are still in flight, each holding its trail.
  int trailsHeld = 0;
  for (FreeObject* o = gFreeObjects; o; o = o->next) {
    if (auto* g = dynamic_cast<GuidedRocket*>(o)) trailsHeld += g->trail != nullptr;
    if (auto* e = dynamic_cast<Eraser*>(o)) trailsHeld += e->ribbon != nullptr;
    if (auto* t = dynamic_cast<TrailedRocket*>(o)) trailsHeld += t->smoke != nullptr;
  }
  abortGame();
  guided_rocket = savedGuided;
  alien_rocket_speed = savedAlienSpeed;
  eraser_start_speed = savedEraserSpeed;
  eraser_trail_len = savedEraserTrail;
  gWorldSizeX = savedSizeX;
  gWorldSizeY = savedSizeY;
  EXPECT_EQ(trailsHeld, 4);
  EXPECT_EQ(gFreeObjects, nullptr);
}

TEST_F(LoopTest, AbortedGameLeavesNoSelectionGroups) {
  struct Restore {
    ~Restore() {
      resetSelectionState();
      resetCameraControl();
    }
  } restore;
  resetCameraControl();  // a flight another test left running
  human_player_nr = 0;
  Robot* mine = robotAt(0, 5, 5);
  mine->selected = 1;
  storeGroup(0);
  ASSERT_EQ(groupSize(0), 1);
  const uint32_t oldId = mine->id;
  abortGame();
  EXPECT_EQ(groupSize(0), 0);
  // The next game's first robot takes the old id; the group key must not answer with it.
  Robot* enemy = robotAt(1, 20, 20);
  ASSERT_EQ(enemy->id, oldId);
  recallGroup(0);
  EXPECT_FALSE(enemy->selected);
  EXPECT_FALSE(gCameraFlight.active);
}

namespace {
// Counts the departure notices a leaving machine sends; hands out no turn.
class NoticeCounter : public Transport {
 public:
  bool Send(const uint8_t*, int) override {
    ++sent;
    return true;
  }
  bool Receive(ActionView*) override { return false; }
  int sent = 0;
};
}  // namespace

// Leaving a network game waits for the local player's own number to be out, as it stands: player 5 being
// out already, nothing is sent, whatever player 1 (the same two low bits) is doing.
TEST_F(LoopTest, LeavingANetworkGameWaitsForTheLocalNumberAsItStands) {
  const int32_t savedHuman = human_player_nr;
  Transport* const savedTransport = gTransport;
  resetNetTables();
  setPlayerOut(5);
  NoticeCounter notices;
  gTransport = &notices;
  gNetworkGame = 1;
  human_player_nr = 5;
  leaveNetworkGame();
  EXPECT_EQ(notices.sent, 0);
  EXPECT_EQ(gNetworkGame, 0);
  EXPECT_EQ(isPlayerOut(1), 0);
  gTransport = savedTransport;
  human_player_nr = savedHuman;
  resetNetTables();
}
