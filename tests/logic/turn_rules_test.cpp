// Rules of the turn, the deployment, death and occupancy that a battle's checksum alone would only catch
// by chance: each test names the rule it holds.
#include <set>
#include <vector>

#include "battlefield/obstacles.h"
#include "battlefield/switches.h"
#include "battlefield/triggers.h"
#include "logic/logic_rand.h"
#include "robots/legs.h"
#include "robots/robot_head.h"
#include "tests/logic/area_weapons_fixture.h"

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace turn_rules_test {

using logictest::WorldTest;

namespace {
class TurnRules : public WorldTest {
 protected:
  void TearDown() override {
    clearSwitchObjects();
    clearTriggers();
    WorldTest::TearDown();
  }
  logictest::SampleAdjustables settings_{"combat.tsv", "robots_logic.tsv", "weapons2.tsv", "weapons3.tsv"};
};

constexpr int HEAD_ALIEN = 16;

// An obstacle that notes what its trigger told it.
class NotingObstacle : public Obstacle {
 public:
  void OnTrigger(int release) override { calls.push_back(release); }
  std::vector<int> calls;
};
}  // namespace

// Who can see whom is worked out on turns 0, 8, 16 ... only: an enemy that comes in sight after turn 0
// stays unseen until turn 8.
TEST_F(TurnRules, SightIsMarkedOnEveryEighthTurn) {
  ASSERT_EQ(human_player_nr, 0);
  Robot* watcher = robotAt(0, 5, 5);
  gSpotTurnCounter = 0;
  ASSERT_EQ(logicTurn(), 1);  // turn 0
  Robot* enemy = robotAt(1, 6, 5);
  ASSERT_LT(watcher->DistanceSq(enemy), watcher->head->GetShootRange());
  for (int turn = 1; turn <= 7; ++turn) {
    ASSERT_EQ(logicTurn(), 1);
    EXPECT_EQ(enemy->spotted, 0) << "turn " << turn;
  }
  ASSERT_EQ(logicTurn(), 1);  // turn 8
  EXPECT_EQ(enemy->spotted, 1);
}

// Every turn numbers the robots afresh, so a robot made since the last turn has its own number before the
// next turn's orders name it.
TEST_F(TurnRules, EveryTurnNumbersTheRobots) {
  Robot* a = robotAt(1, 5, 5);
  Robot* b = robotAt(1, 6, 5);
  a->number = b->number = 9;
  ASSERT_EQ(logicTurn(), 1);
  EXPECT_NE(a->number, 9);
  EXPECT_NE(b->number, 9);
  EXPECT_NE(a->number, b->number);
}

// A finished robot stands on the cell of the ring round its base that the frame's first LogicRand draw
// picks (its low four bits), clockwise from the corner up and to the left.
TEST_F(TurnRules, ADeployedRobotStandsOnTheRingCellTheDrawPicks) {
  static const int kRing[16][2] = {{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {2, -1}, {2, 0},  {2, 1},
                                   {2, 2},   {1, 2},   {0, 2},  {-1, 2}, {-2, 2}, {-2, 1}, {-2, 0}, {-2, -1}};
  placeMainBase(0, 10, 10, 1000, 0);
  immediate_production = 1;
  std::set<int> seen;
  for (uint32_t seed = 1; seen.size() < 16 && seed < 400; seed += 7) {
    ASSERT_TRUE(enqueueRobot(0, 0, 0, -1));
    logicFrame();  // counts the production time down
    ASSERT_EQ(gRobots, nullptr);
    gLogicRandState = seed;
    const uint32_t saved = gLogicRandState;
    const int k = LogicRand() & 15;
    gLogicRandState = saved;
    logicFrame();
    ASSERT_NE(gRobots, nullptr) << seed;
    EXPECT_EQ(gRobots->legs->cell.x, 10 + kRing[k][0]) << "seed " << seed << " k " << k;
    EXPECT_EQ(gRobots->legs->cell.y, 10 + kRing[k][1]) << "seed " << seed << " k " << k;
    seen.insert(k);
    gRobots->to_be_removed = 1;
    removeDeadRobots();
  }
  EXPECT_EQ(seen.size(), 16u);
}

// A robot that dies on a trigger cell releases it, as if it had stepped off: the cell it stands on by
// its position, the one its stepping on and off is told by, even while its legs still hold the last.
TEST_F(TurnRules, ARobotDyingOnATriggerReleasesIt) {
  struct Case {
    int standX;  // the cell of the robot's position; its legs stay on (7, 7)
  } const cases[] = {{7}, {8}};
  for (const Case& c : cases) {
    NotingObstacle legsGate, standGate;
    addTriggerObject(7, 7, &legsGate, 0);
    addTriggerObject(8, 7, &standGate, 0);
    Robot* r = robotAt(1, 7, 7);
    ASSERT_EQ(r->legs->cell.x, 7);
    r->pos[0] = static_cast<float>(c.standX * 200 + 100);
    r->pos[1] = 7 * 200 + 100;
    r->TakeDamage(nullptr, r->energy + 1);
    ASSERT_NE(r->to_be_removed, 0);
    const std::vector<int> released{1}, none;
    EXPECT_EQ(legsGate.calls, c.standX == 7 ? released : none) << "stands on " << c.standX;
    EXPECT_EQ(standGate.calls, c.standX == 8 ? released : none) << "stands on " << c.standX;
    removeDeadRobots();
    removeTrigger(7, 7);
    removeTrigger(8, 7);
  }
}

// Taking a robot off the map frees its cell, but a cell blocked for good stays blocked.
TEST_F(TurnRules, HidingLeavesAPermanentlyBlockedCellBlocked) {
  struct Case {
    bool permanent;
  } const cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    Robot* r = robotAt(1, 8, 8);
    if (c.permanent) Battlefield[0][8][8].flags |= CELL_PERMANENT;
    ASSERT_NE(Battlefield[0][8][8].flags & CELL_BLOCKED, 0u);
    r->legs->Hide();
    EXPECT_EQ(RobotMap[0][8][8], nullptr);
    EXPECT_EQ(Battlefield[0][8][8].flags & CELL_ROBOT, 0u);
    EXPECT_EQ((Battlefield[0][8][8].flags & CELL_BLOCKED) != 0, c.permanent) << "permanent " << c.permanent;
    r->legs->Show();
    Battlefield[0][8][8].flags &= ~CELL_PERMANENT;
    r->to_be_removed = 1;
    removeDeadRobots();
  }
}

// A head that turns the whole body fires at a robot strictly less than 64 steps off its aim. The alien
// head refuses beyond 63 by its own sight too, so a plain gun given the body-turning kind shows the
// aiming rule by itself.
TEST_F(TurnRules, BodyTurningHeadFiresBelowSixtyFourStepsOff) {
  constexpr int HEAD_CHAIN = 0, BODY_TURN = 116;
  const int savedDesc = gHeadDefs[HEAD_CHAIN]->Desc;
  for (const int head : {HEAD_ALIEN, HEAD_CHAIN}) {
    gHeadDefs[HEAD_CHAIN]->Desc = head == HEAD_CHAIN ? BODY_TURN : savedDesc;
    for (const int off : {0, 40, 63, 64, 70}) {
      Robot* shooter = robotAt(1, 8, 8, head);
      Robot* target = robotAt(2, 10, 8);
      ASSERT_EQ(shooter->head->definition->Desc, BODY_TURN);
      shooter->head->head_turn = 0;
      shooter->head->reload = 0;
      shooter->heading = static_cast<uint8_t>(0 - off);  // the target lies at heading 0
      shooter->pointed_id = target->id;
      ASSERT_LT(shooter->DistanceSq(target), shooter->head->GetShootRange());
      shooter->AimAndFire();
      EXPECT_EQ(shooter->head->reload != 0, off < 64) << "head " << head << ", " << off << " steps off";
      EXPECT_EQ(shooter->head->head_turn, 0) << "the head itself never turns";
      shooter->to_be_removed = target->to_be_removed = 1;
      removeDeadRobots();
    }
  }
  gHeadDefs[HEAD_CHAIN]->Desc = savedDesc;
}

}  // namespace turn_rules_test
