// Single rules of damage and targeting that a battle's checksum alone would only catch by chance: each
// test names the rule it holds.
#include "core/console.h"
#include "core/log.h"
#include "core/startup.h"
#include "robots/robot_head.h"
#include "tests/logic/area_weapons_fixture.h"

using logictest::WorldTest;

namespace {
class RobotRules : public WorldTest {
 protected:
  logictest::SampleAdjustables settings_{"combat.tsv", "robots_logic.tsv", "weapons2.tsv", "weapons3.tsv"};
};

constexpr int HEAD_CHAIN = 0, HEAD_ALIEN = 16;
}  // namespace

// A robot dies when its energy falls below 0 (0 itself is alive); a frozen robot or one carrying a mine
// dies from any hit of the full rule, the plain rule only kills the frozen; an invulnerable robot takes
// nothing from either.
TEST_F(RobotRules, DeathAndImmunityGuardsOfBothDamageRules) {
  enum Rule { TAKE, APPLY };
  enum Amount { ONE, ALL_ENERGY, ONE_MORE };
  struct Case {
    Rule rule;
    int invulnerable, mine, frozen;
    Amount amount;
    bool dies;
    int energyLeft;  // -1: the start energy less the amount
  };
  const Case cases[] = {
      {TAKE, 0, 0, 0, ALL_ENERGY, false, 0},  {TAKE, 0, 0, 0, ONE_MORE, true, 0},
      {APPLY, 0, 0, 0, ALL_ENERGY, false, 0}, {APPLY, 0, 0, 0, ONE_MORE, true, 0},
      {TAKE, 0, 40, 0, ONE, true, 0},         {APPLY, 0, 40, 0, ONE, false, -1},
      {TAKE, 0, 0, 9, ONE, true, 0},          {APPLY, 0, 0, 9, ONE, true, 0},
      {TAKE, 5, 0, 0, ONE_MORE, false, -2},   {APPLY, 5, 0, 0, ONE_MORE, false, -2},
      {TAKE, 5, 40, 0, ONE, false, -2},
  };
  for (const Case& c : cases) {
    Robot* r = robotAt(0, 4, 4);
    r->invulnerable_timer = c.invulnerable;
    r->mine_timer = c.mine;
    r->frozen_timer = c.frozen;
    const int start = r->energy;
    const int amount = c.amount == ONE ? 1 : (c.amount == ALL_ENERGY ? start : start + 1);
    if (c.rule == TAKE) r->TakeDamage(nullptr, amount);
    else r->ApplyDamage(nullptr, amount);
    const std::string what = std::string(c.rule == TAKE ? "take" : "apply") + " inv " + std::to_string(c.invulnerable) +
                             " mine " + std::to_string(c.mine) + " frozen " + std::to_string(c.frozen) + " amount " +
                             std::to_string(amount);
    EXPECT_EQ(r->to_be_removed != 0, c.dies) << what;
    const int wanted = c.energyLeft == -1 ? start - amount : (c.energyLeft == -2 ? start : c.energyLeft);
    EXPECT_EQ(r->energy, wanted) << what;
    r->to_be_removed = 1;
    removeDeadRobots();
  }
}

// A computer's robot forgets the robot it aimed at before choosing again; the human player's keeps it
// while the head may not change its aim.
TEST_F(RobotRules, SetPointedRobotClearsTheAimOfComputerRobots) {
  for (const int owner : {0, 1}) {
    Robot* shooter = robotAt(owner, 5, 5, 7);  // the nuke head never re-aims once armed
    Robot* first = robotAt(2, 7, 5);
    Robot* second = robotAt(2, 7, 7);
    shooter->nuke_countdown = 50;
    ASSERT_FALSE(shooter->head->CanRetarget());
    shooter->pointed_id = first->id;
    shooter->SetPointedRobot(second);
    EXPECT_EQ(shooter->pointed_id, owner == human_player_nr ? first->id : 0u) << "owner " << owner;
    shooter->to_be_removed = first->to_be_removed = second->to_be_removed = 1;
    removeDeadRobots();
  }
}

// In range, a computer player's head picks the weakest enemy; the human player's the nearest.
TEST_F(RobotRules, FindNearestEnemyChoosesByEnergyForComputerPlayers) {
  for (const int owner : {0, 1}) {
    Robot* self = robotAt(owner, 5, 5, HEAD_CHAIN);
    Robot* nearStrong = robotAt(2, 6, 5);
    Robot* farWeak = robotAt(2, 5, 7);
    ASSERT_LT(self->DistanceSq(farWeak), self->head->GetShootRange());
    nearStrong->energy = 400;
    farWeak->energy = 50;
    float value = 0.0f;
    Robot* chosen = self->head->FindNearestEnemy(self, &value);
    EXPECT_EQ(chosen, owner == human_player_nr ? nearStrong : farWeak) << "owner " << owner;
    self->to_be_removed = nearStrong->to_be_removed = farWeak->to_be_removed = 1;
    removeDeadRobots();
  }
}

// The seek step re-checks its target only when its timer passes 30.
TEST_F(RobotRules, SeekStepChecksOnlyAboveThirty) {
  struct Case {
    int timer;
    bool checks;
  };
  for (const Case c : {Case{29, false}, Case{30, true}, Case{0, false}}) {
    Robot* seeker = robotAt(1, 5, 5);
    Robot* target = robotAt(2, 20, 20);
    seeker->behavior = BEH_SEEK_AND_DESTROY;
    seeker->target_id = target->id;
    seeker->behavior_timer = c.timer;
    const uint32_t rand = gLogicRandState;
    seeker->SeekStep();
    if (c.checks) {
      EXPECT_LT(seeker->behavior_timer, 30) << c.timer;
      EXPECT_NE(gLogicRandState, rand) << c.timer;
    } else {
      EXPECT_EQ(seeker->behavior_timer, c.timer + 1) << c.timer;
    }
    seeker->to_be_removed = target->to_be_removed = 1;
    removeDeadRobots();
  }
}

// A head that turns the whole body fires at a robot up to 64 steps off its heading; the others only
// within the aiming tolerance, and turn the head first.
TEST_F(RobotRules, BodyTurningHeadFiresWithinAQuarterTurn) {
  struct Case {
    int head;
    bool fires;
  };
  for (const Case c : {Case{HEAD_ALIEN, true}, Case{HEAD_CHAIN, false}}) {
    Robot* shooter = robotAt(1, 8, 8, c.head);
    Robot* target = robotAt(2, 10, 9);  // about 38 steps off a heading of 0
    shooter->heading = 0;
    shooter->head->head_turn = 0;
    shooter->head->reload = 0;
    shooter->pointed_id = target->id;
    ASSERT_GT(targetting_tollerancy, 0);
    ASSERT_LT(shooter->DistanceSq(target), shooter->head->GetShootRange());
    shooter->AimAndFire();
    EXPECT_EQ(shooter->head->reload != 0, c.fires) << "head " << c.head;
    if (!c.fires) {
      EXPECT_NE(shooter->head->head_turn, 0) << "the head turns towards the target";
    }
    shooter->to_be_removed = target->to_be_removed = 1;
    removeDeadRobots();
  }
}

// After the frame, removed robots leave the enemy list: the last entry takes the freed place.
TEST_F(RobotRules, RemovedRobotsLeaveTheEnemyListLastEntryMovingIn) {
  Robot* self = robotAt(1, 5, 5);
  Robot* a = robotAt(2, 6, 5);
  Robot* gone = robotAt(2, 7, 5);
  Robot* b = robotAt(2, 8, 5);
  Robot* c = robotAt(2, 9, 5);
  self->enemy_count = 4;
  Robot* const order[4] = {a, gone, b, c};
  for (int i = 0; i < 4; ++i) self->enemies[i] = EnemyListEntry{order[i], 0, 100.0f * static_cast<float>(i), 1};
  self->target_id = gone->id;
  gone->to_be_removed = 1;
  self->PostUpdate();
  ASSERT_EQ(self->enemy_count, 3);
  EXPECT_EQ(self->enemies[0].robot, a);
  EXPECT_EQ(self->enemies[1].robot, c);
  EXPECT_EQ(self->enemies[2].robot, b);
  EXPECT_EQ(self->target_id, 0u);
}

// The distance to no robot, or to one already removed, ends the program with the robot assertion on
// "other", as the plain distance does.
TEST_F(RobotRules, TheSquaredDistanceToANullOrRemovedRobotEndsTheProgram) {
  Robot* self = robotAt(1, 5, 5);
  Robot removed(2);
  removed.deleted = 1;
  const Robot* const others[] = {nullptr, &removed};
  for (const Robot* other : others)
    EXPECT_EXIT(self->DistanceSq(other), ::testing::ExitedWithCode(EXIT_FATAL), "")
        << (other ? "removed" : "null");
  EXPECT_FLOAT_EQ(self->DistanceSq(robotAt(2, 8, 9)), 600.0f * 600.0f + 800.0f * 800.0f);
}

// The lifetime text ends without a line feed: in DEBUG.LOG the next text goes on in its second line, and
// in the adjustment console the restored input line takes that second line's place.
TEST_F(RobotRules, TheLifetimeTextLeavesItsSecondLineOpen) {
  const int32_t saved[] = {gHumanMinLifetime, gHumanMaxLifetime, gOtherMinLifetime, gOtherMaxLifetime};
  Robot* r = robotAt(1, 5, 5);
  {
    ScopedTempDir dir;
    openDebugLogs();
    const size_t before = dir.read("DEBUG.LOG").size();
    const uint8_t savedDirect = gConsoleDirect;
    gConsoleDirect = 0;
    std::snprintf(gConsoleLog[gConsoleLine], CONSOLE_LINE_SIZE, "#typed_");
    r->RecordLifetime();
    const std::string consoleAbove = gConsoleLog[gConsoleLine - 1];
    const std::string consoleCurrent = gConsoleLog[gConsoleLine];
    gConsoleDirect = savedDirect;
    debugLog("next line\n");
    closeDebugLogsForTests();
    const std::string text = dir.read("DEBUG.LOG").substr(before);
    const size_t end = text.find('\n');
    ASSERT_NE(end, std::string::npos) << text;
    const std::string first = text.substr(0, end);
    EXPECT_EQ(first.rfind("robo died, statistics updated with time ", 0), 0u) << first;
    EXPECT_EQ(first.back(), '.') << first;
    const std::string values = "new values = " + std::to_string(gHumanMinLifetime) + " " +
                               std::to_string(gHumanMaxLifetime) + " " + std::to_string(gOtherMaxLifetime) + " " +
                               std::to_string(gOtherMinLifetime);
    EXPECT_EQ(text.substr(end + 1), values + "next line\n");
    EXPECT_EQ(consoleAbove, first);
    EXPECT_EQ(consoleCurrent, "#typed_");
  }
  gHumanMinLifetime = saved[0], gHumanMaxLifetime = saved[1], gOtherMinLifetime = saved[2], gOtherMaxLifetime = saved[3];
}
