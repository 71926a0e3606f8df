// The local transport: the local slot, empty slots, queued orders and refused sizes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "core/startup.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "robots/robot.h"
#include "tests/logic/world_fixture.h"

using logictest::WorldTest;

TEST_F(WorldTest, TransportDeliversTheLocalOrderInTheLocalSlot) {
  for (int side : {0, 1}) {
    gdata.side = side;
    InitPlayers();
    uint8_t m[ACTION_ENQUEUE_SIZE];
    ASSERT_TRUE(gTransport->Send(m, buildEnqueueAction(m, 1, 2, 3)));
    ActionView v[4];
    ASSERT_TRUE(gTransport->Receive(v));
    for (int p = 0; p < 4; ++p) {
      if (p == side) {
        EXPECT_EQ(std::vector<uint8_t>(v[p].bytes, v[p].bytes + v[p].length), (std::vector<uint8_t>{5, 1, 2, 3}));
      } else {
        EXPECT_EQ(v[p].bytes[0], ACTION_NONE);
      }
    }
    ASSERT_TRUE(gTransport->Receive(v));
    for (int p = 0; p < 4; ++p) EXPECT_EQ(v[p].bytes[0], ACTION_NONE);
  }
}

TEST_F(WorldTest, TransportQueuesASecondOrderForTheNextTurn) {
  uint8_t a[ACTION_ENQUEUE_SIZE], b[1];
  ASSERT_TRUE(gTransport->Send(a, buildEnqueueAction(a, 1, 1, -1)));
  ASSERT_TRUE(gTransport->Send(b, buildSimpleAction(b, ACTION_PAUSE)));
  ActionView v[4];
  gTransport->Receive(v);
  EXPECT_EQ(v[0].bytes[0], ACTION_ENQUEUE);
  gTransport->Receive(v);
  EXPECT_EQ(v[0].bytes[0], ACTION_PAUSE);
  gTransport->Receive(v);
  EXPECT_EQ(v[0].bytes[0], ACTION_NONE);
}

TEST_F(WorldTest, TransportRefusesOversizeAndEmptyMessages) {
  std::vector<uint8_t> big(ACTION_MESSAGE_MAX + 1, 7);
  EXPECT_FALSE(gTransport->Send(big.data(), static_cast<int>(big.size())));
  EXPECT_FALSE(gTransport->Send(big.data(), 0));
  EXPECT_TRUE(gTransport->Send(big.data(), ACTION_MESSAGE_MAX));
  auto* local = static_cast<LocalTransport*>(gTransport);
  EXPECT_EQ(local->PendingCount(), 1);
  for (int i = 1; i < LocalTransport::PENDING_MAX; ++i) ASSERT_TRUE(gTransport->Send(big.data(), 1));
  EXPECT_FALSE(gTransport->Send(big.data(), 1));
  EXPECT_EQ(gSyncEvery, 5);
}

// Robot numbers change between turns (a new robot joins the list's head and the list is numbered again):
// an order that waited a turn still moves the robots the player chose, and an attack whose target has gone
// meanwhile finds no target instead of another robot.
TEST_F(WorldTest, AWaitingOrderNamesTheRobotsChosenWhenItWasGiven) {
  gdata.side = 0;
  InitPlayers();
  Robot* a = robotAt(0, 5, 5);
  Robot* b = robotAt(0, 7, 7);
  Robot* enemy = robotAt(1, 12, 12);
  Robot* other = robotAt(1, 14, 12);
  ASSERT_TRUE(a && b && enemy && other);
  numberRobots();
  const int bNumber = b->number;
  uint8_t mask[ACTION_MASK_BYTES] = {};
  setMaskBit(mask, bNumber);
  uint8_t shop[ACTION_ENQUEUE_SIZE], move[ACTION_MOVE_SIZE], attack[ACTION_MOVE_SIZE];
  ASSERT_TRUE(gTransport->Send(shop, buildEnqueueAction(shop, ACTION_HEAD_CANCEL, 0, -1)));
  ASSERT_TRUE(gTransport->Send(move, buildMoveAction(move, ACTION_MOVE, 20, 20, mask)));
  ASSERT_TRUE(gTransport->Send(attack, buildAttackAction(attack, 1, enemy->number, mask)));
  ASSERT_EQ(logicTurn(), 1);  // the shop order
  Robot* deployed = robotAt(0, 9, 9);
  ASSERT_TRUE(deployed);
  numberRobots();
  ASSERT_NE(b->number, bNumber);
  const int aBehaviour = a->behavior, deployedBehaviour = deployed->behavior;
  ASSERT_EQ(logicTurn(), 1);  // the move
  EXPECT_EQ(b->behavior, BEH_WALK);
  EXPECT_EQ(a->behavior, aBehaviour);
  EXPECT_EQ(deployed->behavior, deployedBehaviour);
  // The attack's target leaves the map before the attack goes out; another robot takes its number.
  enemy->to_be_removed = 1;
  removeDeadRobots();
  numberRobots();
  ActionView v[4];
  ASSERT_TRUE(gTransport->Receive(v));
  ASSERT_EQ(v[0].bytes[0], ACTION_ATTACK);
  EXPECT_EQ(static_cast<int16_t>(v[0].bytes[4] | v[0].bytes[5] << 8), -1);
  EXPECT_TRUE((v[0].bytes[6 + b->number / 8] >> (b->number % 8)) & 1);
}

// Pick-ups belong to network games: every single-player start (the campaign, the restarts, the credits
// scene and the console's tests all create the local transport) leaves no booster setting behind.
TEST_F(WorldTest, ASinglePlayerStartDropsTheBoosterSettingOfTheNetworkGameBefore) {
  for (const int32_t left : {1, 2, 3}) {
    gMpBoosters = left;
    createLocalTransport();
    EXPECT_EQ(gMpBoosters, 0) << left;
  }
}

// The network's numbering of a waiting order: numbered by an earlier numbering of the list, an order
// names the robots it was given to by their numbers then; one that names a robot newer than that
// numbering waits; and every machine renumbers it from that numbering to its list of the turn that
// carries it out (a target gone meanwhile is named by no number).
TEST_F(WorldTest, AnOrderNumberedByAnEarlierNumberingReachesItsRobotsLater) {
  gdata.side = 0;
  InitPlayers();
  Robot* a = robotAt(0, 5, 5);
  Robot* b = robotAt(0, 7, 7);
  Robot* enemy = robotAt(1, 12, 12);
  numberRobots();
  RobotNumbering before;
  takeRobotNumbering(&before);
  Robot* newer = robotAt(0, 9, 9);
  numberRobots();
  uint8_t mask[ACTION_MASK_BYTES] = {};
  setMaskBit(mask, a->number);
  setMaskBit(mask, b->number);
  uint8_t attack[ACTION_MOVE_SIZE];
  buildAttackAction(attack, 1, enemy->number, mask);
  OrderRobots robots;
  rememberOrderRobots(attack, ACTION_MOVE_SIZE, 0, &robots);
  // By the numbering before the newer robot: a and b by their numbers then.
  uint8_t sent[ACTION_MOVE_SIZE];
  std::memcpy(sent, attack, sizeof sent);
  ASSERT_TRUE(renumberOrderBy(sent, ACTION_MOVE_SIZE, 0, robots, before));
  for (const NumberedRobot& r : before.robots) {
    if (r.owner == 0) {
      EXPECT_EQ((sent[6 + r.number / 8] >> (r.number % 8)) & 1, 1) << r.id;
    }
  }
  // An order that names the newer robot waits for a numbering that knows it.
  uint8_t withNewer[ACTION_MOVE_SIZE];
  uint8_t newerMask[ACTION_MASK_BYTES] = {};
  setMaskBit(newerMask, newer->number);
  buildMoveAction(withNewer, ACTION_MOVE, 3, 3, newerMask);
  OrderRobots newerRobots;
  rememberOrderRobots(withNewer, ACTION_MOVE_SIZE, 0, &newerRobots);
  const std::vector<uint8_t> untouched(withNewer, withNewer + ACTION_MOVE_SIZE);
  EXPECT_FALSE(renumberOrderBy(withNewer, ACTION_MOVE_SIZE, 0, newerRobots, before));
  EXPECT_EQ(std::vector<uint8_t>(withNewer, withNewer + ACTION_MOVE_SIZE), untouched);
  // Carried out after the list changed again: renumbered to the numbers of now.
  a->to_be_removed = 1;
  enemy->to_be_removed = 1;
  removeDeadRobots();
  robotAt(0, 11, 11);
  numberRobots();
  translateOrder(sent, ACTION_MOVE_SIZE, 0, before);
  uint8_t wanted[ACTION_MASK_BYTES] = {};
  setMaskBit(wanted, b->number);
  EXPECT_EQ(std::vector<uint8_t>(sent + 6, sent + 6 + ACTION_MASK_BYTES), std::vector<uint8_t>(wanted, wanted + ACTION_MASK_BYTES));
  EXPECT_EQ(static_cast<int16_t>(sent[4] | sent[5] << 8), -1);
}

// The local transport comes from the game's allocator: the memory count holds it while it lives, gives it
// back with it, and a heap that cannot give it ends the program with the allocator's "Out of memory".
TEST_F(WorldTest, TheLocalTransportIsCountedByTheGamesAllocator) {
  destroyTransport();
  const int32_t before = memoryCurrent();
  createLocalTransport();
  EXPECT_EQ(memoryCurrent() - before, static_cast<int32_t>(sizeof(LocalTransport)));
  destroyTransport();
  EXPECT_EQ(memoryCurrent(), before);
  createLocalTransport();
}

TEST_F(WorldTest, ALocalTransportTheHeapCannotGiveEndsWithOutOfMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        resetQuitStateForTests();
        setExitFunctionForTests(nullptr);
        setFatalEchoForTests(true);
        destroyTransport();
        setMemoryLimitForTests(static_cast<size_t>(std::max(memoryCurrent(), 0)) + sizeof(LocalTransport) / 2);
        createLocalTransport();
      },
      ::testing::ExitedWithCode(EXIT_FATAL), "Out of memory");
}
