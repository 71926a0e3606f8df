// Action messages byte for byte, their checks, and what executeActions does with them.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/adjust.h"
#include "core/console.h"
#include "core/game_console.h"
#include "core/lang.h"
#include "logic/actions.h"
#include "logic/world_hooks.h"
#include "net/lobby_game.h"
#include "net/lockstep.h"
#include "tests/logic/world_fixture.h"

using logictest::WorldTest;

namespace {
int32_t act_remote_probe = 0;
IntAdjustable adj_act_remote_probe("act_remote_probe", &act_remote_probe);

std::vector<uint8_t> bytesOf(const uint8_t* b, int n) { return std::vector<uint8_t>(b, b + n); }

ActionView none() {
  static const uint8_t zero = 0;
  return ActionView{&zero, 1};
}

void runTurn(const uint8_t* bytes, int length, int player) {
  ActionView m[4] = {none(), none(), none(), none()};
  m[player] = ActionView{bytes, length};
  executeActions(m);
}
}  // namespace

TEST(ActionBytes, EveryBuilderLaysOutItsMessage) {
  uint8_t mask[ACTION_MASK_BYTES] = {};
  setMaskBit(mask, 0);
  setMaskBit(mask, 9);
  setMaskBit(mask, 127);
  setMaskBit(mask, 128);  // beyond the mask: left out
  uint8_t b[ACTION_REMOTE_SIZE];
  std::vector<uint8_t> move = {1, 0, 0x34, 0x12, 0xfe, 0xff, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80};
  EXPECT_EQ(bytesOf(b, buildMoveAction(b, ACTION_MOVE, 0x1234, -2, mask)), move);
  move[0] = 4;
  EXPECT_EQ(bytesOf(b, buildMoveAction(b, ACTION_SHOOT_GROUND, 0x1234, -2, mask)), move);
  std::vector<uint8_t> attack = move;
  attack[0] = 2, attack[2] = 3, attack[3] = 0, attack[4] = 7, attack[5] = 0;
  EXPECT_EQ(bytesOf(b, buildAttackAction(b, 3, 7, mask)), attack);
  EXPECT_EQ(bytesOf(b, buildEnqueueAction(b, 4, 16, -1)), (std::vector<uint8_t>{5, 4, 16, 0xff}));
  EXPECT_EQ(bytesOf(b, buildNothingAction(b, 200, 10)), (std::vector<uint8_t>{11, 0, 0, 0, 200, 0, 0, 0, 10, 0, 0, 0}));
  EXPECT_EQ(bytesOf(b, buildSimpleAction(b, ACTION_PLAYER_DEAD)), (std::vector<uint8_t>{9}));
  EXPECT_EQ(bytesOf(b, buildSimpleAction(b, ACTION_PAUSE)), (std::vector<uint8_t>{12}));

  ASSERT_EQ(buildChatAction(b, "hi"), 102);
  EXPECT_EQ(b[0], 7);
  EXPECT_EQ(b[1], 0);
  EXPECT_STREQ(reinterpret_cast<char*>(b + 2), "hi");
  const std::string longText(200, 'x');
  buildChatAction(b, longText.c_str());
  EXPECT_EQ(std::strlen(reinterpret_cast<char*>(b + 2)), 97u);

  ASSERT_EQ(buildRemoteCommandAction(b, "set fog 1"), 257);
  EXPECT_EQ(b[0], 10);
  EXPECT_STREQ(reinterpret_cast<char*>(b + 1), "set fog 1");
}

TEST_F(WorldTest, MalformedMessagesAreRefusedWithAReason) {
  uint8_t mask[ACTION_MASK_BYTES] = {};
  uint8_t b[ACTION_REMOTE_SIZE];
  struct Case {
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  std::vector<Case> cases;
  buildMoveAction(b, ACTION_MOVE, 32, 0, mask);
  cases.push_back({bytesOf(b, 22), "cell outside the map"});
  buildMoveAction(b, ACTION_SHOOT_GROUND, 3, -1, mask);
  cases.push_back({bytesOf(b, 22), "cell outside the map"});
  cases.push_back({bytesOf(b, 21), "truncated"});
  cases.push_back({bytesOf(b, buildEnqueueAction(b, 17, 0, -1)), "head not in the catalogue"});
  cases.push_back({bytesOf(b, buildEnqueueAction(b, -3, 0, -1)), "head not in the catalogue"});
  cases.push_back({bytesOf(b, buildEnqueueAction(b, 0, 40, -1)), "legs not in the catalogue"});
  cases.push_back({{5, 0, 0}, "truncated"});
  std::vector<uint8_t> chat(102, 'a');
  chat[0] = 7;
  cases.push_back({chat, "chat text not terminated"});
  std::vector<uint8_t> command(257, 'b');
  command[0] = 10;
  cases.push_back({command, "command not terminated"});
  cases.push_back({bytesOf(b, buildNothingAction(b, 0, 7)), "turn length neither 5 nor 10"});
  cases.push_back({bytesOf(b, 11), "truncated"});
  for (const Case& c : cases) {
    const char* reason = nullptr;
    EXPECT_FALSE(validateAction(ActionView{c.bytes.data(), static_cast<int>(c.bytes.size())}, &reason)) << c.reason;
    EXPECT_STREQ(reason, c.reason);
  }
  const char* reason = nullptr;
  EXPECT_TRUE(validateAction(ActionView{b, buildEnqueueAction(b, ACTION_HEAD_CANCEL, 0, 0)}, &reason));
  EXPECT_TRUE(validateAction(ActionView{b, buildEnqueueAction(b, 16, 16, 8)}, &reason));
  // A booster number the shop does not sell is bought as any other: no table is indexed by it.
  EXPECT_TRUE(validateAction(ActionView{b, buildEnqueueAction(b, 0, 0, 9)}, &reason));
  EXPECT_TRUE(validateAction(ActionView{b, buildChatAction(b, "ok")}, &reason));
  EXPECT_TRUE(validateAction(ActionView{b, buildNothingAction(b, 0, 10)}, &reason));
}

// The route search cannot start or end on the map's edge: an order there from a peer or a script is
// refused for every kind of order with a cell, and what the interface sends is taken.
TEST_F(WorldTest, OrdersAtTheMapsEdgeAreRefused) {
  uint8_t mask[ACTION_MASK_BYTES] = {};
  uint8_t b[ACTION_MOVE_SIZE];
  const int w = map_size_x, h = map_size_y;
  ASSERT_GT(w, 6);
  ASSERT_GT(h, 6);
  struct Case {
    ActionCode code;
    int x, y;
    bool taken;
  };
  const Case cases[] = {
      {ACTION_MOVE, 0, 5, false},          {ACTION_MOVE, 5, 0, false},          {ACTION_MOVE, w - 1, 5, false},
      {ACTION_MOVE, 5, h - 1, false},      {ACTION_MOVE, 1, 1, true},           {ACTION_MOVE, w - 2, h - 2, true},
      {ACTION_SHOOT_GROUND, 0, 5, false},  {ACTION_SHOOT_GROUND, 5, 0, false},  {ACTION_SHOOT_GROUND, w - 1, 5, false},
      {ACTION_SHOOT_GROUND, 5, h - 1, false}, {ACTION_SHOOT_GROUND, 1, 1, true},
      {ACTION_SHOOT_GROUND, w - 2, h - 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    const char* reason = nullptr;
    EXPECT_EQ(validateAction(ActionView{b, buildMoveAction(b, c.code, c.x, c.y, mask)}, &reason), c.taken);
    if (!c.taken) {
      EXPECT_STREQ(reason, "cell at the map's edge");
    }
    EXPECT_EQ(isOrderCell(c.x, c.y), c.taken);
  }
}

TEST_F(WorldTest, MoveOrdersTheMaskedRobotsOfTheSenderOnly) {
  Robot* a = robotAt(0, 5, 5);
  Robot* b = robotAt(0, 6, 5);
  Robot* enemy = robotAt(1, 20, 20);
  numberRobots();
  uint8_t mask[ACTION_MASK_BYTES] = {};
  setMaskBit(mask, a->number);
  uint8_t m[ACTION_MOVE_SIZE];
  std::string log;
  netLogToString(&log);
  runTurn(m, buildMoveAction(m, ACTION_MOVE, 10, 12, mask), 0);
  EXPECT_EQ(a->behavior, BEH_WALK);
  EXPECT_EQ(a->legs->goal.x, 10);
  EXPECT_EQ(a->legs->goal.y, 12);
  EXPECT_EQ(b->behavior, BEH_IDLE);
  EXPECT_EQ(enemy->behavior, BEH_IDLE);
  EXPECT_NE(log.find("ACTION_MOVE from player 0 (10,12)\nMoving robot 0,1.\n"), std::string::npos);
  EXPECT_NE(log.find("ACTION_NONE from player 1\n"), std::string::npos);
  // Player 1's full mask reaches only player 1's robots.
  std::memset(mask, 0xff, sizeof mask);
  runTurn(m, buildMoveAction(m, ACTION_MOVE, 2, 2, mask), 1);
  EXPECT_EQ(enemy->legs->goal.x, 2);
  EXPECT_EQ(a->legs->goal.x, 10);
  EXPECT_EQ(b->behavior, BEH_IDLE);
}

TEST_F(WorldTest, MoveBesideAnEnemyBaseShootsAtItButBesideTheOwnBaseWalks) {
  placeMainBase(0, 3, 3, 1000, 0);
  placeMainBase(2, 20, 20, 1000, 0);
  Robot* a = robotAt(0, 10, 10);
  numberRobots();
  uint8_t mask[ACTION_MASK_BYTES] = {};
  setMaskBit(mask, a->number);
  uint8_t m[ACTION_MOVE_SIZE];
  runTurn(m, buildMoveAction(m, ACTION_MOVE, 21, 19, mask), 0);
  EXPECT_EQ(a->behavior, BEH_FIND_AND_SHOOT_GROUND);
  EXPECT_EQ(a->ground_target[0], 20 * 200 + 100);
  runTurn(m, buildMoveAction(m, ACTION_MOVE, 4, 4, mask), 0);
  EXPECT_EQ(a->behavior, BEH_WALK);
}

TEST_F(WorldTest, AttackOnAMissingRobotOrdersNothing) {
  Robot* a = robotAt(0, 5, 5);
  Robot* t = robotAt(1, 9, 5);
  numberRobots();
  uint8_t mask[ACTION_MASK_BYTES] = {};
  setMaskBit(mask, a->number);
  uint8_t m[ACTION_MOVE_SIZE];
  runTurn(m, buildAttackAction(m, 1, 5, mask), 0);
  EXPECT_EQ(a->behavior, BEH_IDLE);
  runTurn(m, buildAttackAction(m, 1, t->number, mask), 0);
  EXPECT_EQ(a->behavior, BEH_SEEK_AND_DESTROY);
  EXPECT_EQ(findRobotById(a->target_id), t);
}

// Any robot of that owner and number is the target, whatever its owner (a berserk robot's below -1) and
// even when this turn already marked it for removal; every masked robot of the sender is ordered, a
// robot marked in this turn too.
TEST_F(WorldTest, AttackFindsAnyOwnersRobotAndOrdersEveryMaskedRobot) {
  Robot* a = robotAt(0, 5, 5);
  Robot* b = robotAt(0, 6, 5);
  Robot* berserk = robotAt(1, 9, 5);
  Robot* dying = robotAt(2, 9, 9);
  numberRobots();
  berserk->owner = -2;
  uint8_t mask[ACTION_MASK_BYTES] = {};
  setMaskBit(mask, a->number);
  setMaskBit(mask, b->number);
  uint8_t m[ACTION_MOVE_SIZE];
  runTurn(m, buildAttackAction(m, -2, berserk->number, mask), 0);
  EXPECT_EQ(findRobotById(a->target_id), berserk);
  EXPECT_EQ(findRobotById(b->target_id), berserk);
  dying->to_be_removed = 1;
  b->to_be_removed = 1;
  runTurn(m, buildAttackAction(m, 2, dying->number, mask), 0);
  EXPECT_EQ(findRobotById(a->target_id), dying);
  EXPECT_EQ(findRobotById(b->target_id), dying);
  dying->to_be_removed = b->to_be_removed = 0;
}

TEST_F(WorldTest, EnqueueBuysAndCancelRefundsTheWholeQueue) {
  uint8_t m[ACTION_ENQUEUE_SIZE];
  const int funds = gPlayers[1]->funds;
  const int price = getRobotCost(2, 3, 0);
  for (int i = 0; i < 3; ++i) runTurn(m, buildEnqueueAction(m, 2, 3, 0), 1);
  EXPECT_EQ(getQueueLength(1), 3);
  EXPECT_EQ(gPlayers[1]->funds, funds - 3 * price);
  runTurn(m, buildEnqueueAction(m, ACTION_HEAD_CANCEL, 0, 0), 1);
  EXPECT_EQ(getQueueLength(1), 0);
  EXPECT_EQ(gPlayers[1]->funds, funds);
}

TEST_F(WorldTest, PlayerZeroIsOrderedBeforePlayerOne) {
  Robot* a = robotAt(0, 5, 5);
  Robot* b = robotAt(1, 6, 5);
  numberRobots();
  uint8_t mask[ACTION_MASK_BYTES] = {};
  setMaskBit(mask, 0);
  uint8_t m0[ACTION_MOVE_SIZE], m1[ACTION_MOVE_SIZE];
  ActionView views[4] = {{m0, buildMoveAction(m0, ACTION_MOVE, 1, 1, mask)}, {m1, buildMoveAction(m1, ACTION_MOVE, 2, 2, mask)},
                         none(), none()};
  std::string log;
  netLogToString(&log);
  executeActions(views);
  EXPECT_LT(log.find("from player 0"), log.find("from player 1"));
  EXPECT_EQ(a->legs->goal.x, 1);
  EXPECT_EQ(b->legs->goal.x, 2);
}

// A dead notice puts its player out and says so on the game console under the player's name: text 992
// when the player left, text 1124 when the network game put it out for its silence.
TEST_F(WorldTest, ADeadNoticeSaysWhetherThePlayerLeftOrWasPutOutForItsSilence) {
  dir_->write("lang.ini", "[Language0]\n992=has left\n1124=was silent too long\n");
  const int language = active_language;
  active_language = 0;
  InitLanguageSystem();
  resetGameConsoleForTests();
  const uint8_t left[1] = {ACTION_PLAYER_DEAD};
  const uint8_t silent[2] = {ACTION_PLAYER_DEAD, PLAYER_DEAD_SILENT};
  runTurn(left, 1, 1);
  runTurn(silent, 2, 2);
  runTurn(silent, 2, 2);  // a player already out is announced once
  const GameConsoleState console = gameConsoleState();
  shutdownLanguageSystem();
  active_language = language;
  resetGameConsoleForTests();
  EXPECT_EQ(isPlayerOut(1), 1);
  EXPECT_EQ(isPlayerOut(2), 1);
  EXPECT_EQ(isPlayerOut(3), 0);
  resetNetTables();
  ASSERT_EQ(console.lineCount, 2);
  EXPECT_STREQ(console.lines[0].text, "has left");
  EXPECT_EQ(console.lines[0].senderIndex, 1);
  EXPECT_STREQ(console.lines[0].sender, sessionPlayerName(1));
  EXPECT_STREQ(console.lines[1].text, "was silent too long");
  EXPECT_EQ(console.lines[1].senderIndex, 2);
}

// A chat message reaches the game console under "name:" of its sender, and nowhere in the network log.
// In a network game the sender is named by the lobby's session; a game without a lobby has no session,
// and its one sender is this machine's player, named as mp.dat names it (the default name without one).
TEST_F(WorldTest, AChatMessageIsAGameConsoleLineUnderItsSendersName) {
  ScopedTempDir dir;
  const std::string savedName = sessionPlayerName(2);
  const char* savedDefault = gLanguageText[1117];
  gLanguageText[1117] = "Commander";
  setSessionPlayerNameForTests(2, "carol");
  const struct {
    const char* what;
    int32_t networkGame;
    const char* mpDat;  // null: no mp.dat
    const char* sender;
  } cases[] = {{"network game", 1, "Ann\n0\n", "carol:"},
               {"single player", 0, "Ann\n0\n", "Ann:"},
               {"single player without mp.dat", 0, nullptr, "Commander:"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((dir.path() + "/mp.dat").c_str());
    if (c.mpDat) dir.write("mp.dat", c.mpDat);
    gNetworkGame = c.networkGame;
    resetGameConsoleForTests();
    uint8_t m[ACTION_CHAT_SIZE];
    std::string log;
    netLogToString(&log);
    runTurn(m, buildChatAction(m, "good luck, all"), 2);
    netLogDisable();
    gNetworkGame = 0;
    const GameConsoleState console = gameConsoleState();
    resetGameConsoleForTests();
    ASSERT_EQ(console.lineCount, 1);
    EXPECT_STREQ(console.lines[0].text, "good luck, all");
    EXPECT_STREQ(console.lines[0].sender, c.sender);
    EXPECT_EQ(console.lines[0].senderIndex, 2);
    EXPECT_EQ(log.find("good luck"), std::string::npos);
  }
  setSessionPlayerNameForTests(2, savedName.c_str());
  gLanguageText[1117] = savedDefault;
}

TEST_F(WorldTest, NetworkTurnLengthFollowsTheLargestQuietProposal) {
  gNetworkGame = 1;
  gLogicFrame = 250;
  uint8_t m[4][ACTION_NOTHING_SIZE];
  const int proposals[4] = {5, 10, 5, 5};
  ActionView views[4];
  for (int p = 0; p < 4; ++p) views[p] = ActionView{m[p], buildNothingAction(m[p], 0, proposals[p])};
  gSyncEvery = 5;
  executeActions(views);
  EXPECT_EQ(gSyncEvery, 10);
  // A turn with an order in it leaves the length alone; so does every turn before frame 200.
  uint8_t pause[1];
  views[2] = ActionView{pause, buildSimpleAction(pause, ACTION_PAUSE)};
  for (int p : {0, 1, 3}) buildNothingAction(m[p], 0, 5);
  executeActions(views);
  EXPECT_EQ(gSyncEvery, 10);
  EXPECT_TRUE(gActionPause);
  gLogicFrame = 199;
  views[2] = ActionView{m[2], buildNothingAction(m[2], 0, 5)};
  executeActions(views);
  EXPECT_EQ(gSyncEvery, 10);
  gNetworkGame = 0;
  gActionPause = false;
}

// A console line sent through the turn runs on the machine when no network game is on (its only sender
// is the local player); in a network game every machine refuses it alike.
TEST_F(WorldTest, ARemoteConsoleLineRunsOutsideANetworkGameOnly) {
  setRemoteConsoleAllowedForTests(-1);
  uint8_t m[ACTION_REMOTE_SIZE];
  const int length = buildRemoteCommandAction(m, "act_remote_probe 5");
  struct Case {
    int32_t networkGame;
    int32_t expected;
  };
  for (const Case c : {Case{0, 5}, Case{1, 0}}) {
    act_remote_probe = 0;
    gNetworkGame = c.networkGame;
    runTurn(m, length, 0);
    EXPECT_EQ(act_remote_probe, c.expected) << "network game " << c.networkGame;
  }
  gNetworkGame = 0;
  act_remote_probe = 0;
  resetConsole();
}

TEST_F(WorldTest, EveryTurnDrawsTheGeneratorOnce) {
  ActionView views[4] = {none(), none(), none(), none()};
  gLogicRandState = 0;
  executeActions(views);
  EXPECT_EQ(gLogicRandState, 1063u);
}

// The enemy base's pull reaches exactly one cell round its cell on both axes: a corner next to it turns a
// move into a shot at the base, a cell two away is walked to.
TEST_F(WorldTest, MoveNextToAnEnemyBaseMeansOneCellOnBothAxes) {
  placeMainBase(2, 20, 20, 1000, 0);
  struct Case {
    int x, y;
    bool shoots;
  } const cases[] = {{21, 21, true}, {19, 19, true}, {22, 20, false}, {20, 18, false}, {18, 21, false}};
  for (const Case& c : cases) {
    Robot* a = robotAt(0, 10, 10);
    numberRobots();
    uint8_t mask[ACTION_MASK_BYTES] = {};
    setMaskBit(mask, a->number);
    uint8_t m[ACTION_MOVE_SIZE];
    runTurn(m, buildMoveAction(m, ACTION_MOVE, c.x, c.y, mask), 0);
    EXPECT_EQ(a->behavior, c.shoots ? BEH_FIND_AND_SHOOT_GROUND : BEH_WALK) << c.x << "," << c.y;
    a->to_be_removed = 1;
    removeDeadRobots();
  }
}
