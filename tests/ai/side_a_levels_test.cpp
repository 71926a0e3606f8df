// The scripts of side A's levels 2, 3, 4, 6, 7 and 8 on a small open battlefield: their production,
// posts, convoy stages, delays and verdicts, and the mends of their faults (formation points clamped to
// the map, guards of an absent base, an army drawn from the logic's generator).
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ai/ai.h"
#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "logic/booster.h"
#include "robots/legs.h"
#include "tests/ai/side_a_fixture.h"

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace side_a_levels_test {

namespace {
using sidea::gTrace;

class SideALevels : public sidea::ScriptTest {
 protected:
  static std::string who(const Robot* r) { return std::to_string(r->owner) + "/" + std::to_string(r->number); }
  // The player's robots in list order (the newest first), the order the scripts walk them in.
  static std::vector<Robot*> inListOrder(int player) {
    std::vector<Robot*> out;
    for (Robot* r = gRobots; r; r = r->next)
      if (r->owner == player) out.push_back(r);
    return out;
  }
  // Lines of the trace that name the robot.
  static std::vector<std::string> linesOf(const Robot* r) {
    std::vector<std::string> out;
    const std::string tag = "robot " + who(r) + " ";
    for (const std::string& line : gTrace)
      if (line.find(tag) != std::string::npos) out.push_back(line);
    return out;
  }
  static bool ordered(const Robot* r, const std::string& order) {
    for (const std::string& line : linesOf(r))
      if (line == "ai: robot " + who(r) + " " + order + "\n") return true;
    return false;
  }
};

TEST_F(SideALevels, SecondLevelBuildsTwoGuardsThenFastRaidersAndSendsEachNewRobotDownARoute) {
  gdata.level = 1;
  placeBase(0, 20, 28);
  placeBase(1, 20, 2);
  setupA2();
  // One guard alive and one in the queue: the next order is a raider on fast legs with the speed booster.
  Robot* guard = robotAt(1, 10, 10, 9, 8);
  ASSERT_TRUE(enqueueRobot(1, 9, 8, -1));
  thinkA2(1);
  EXPECT_EQ(gProductionRequest.pending[1], 1);
  EXPECT_EQ(gProductionRequest.head[1], 8);
  EXPECT_EQ(gProductionRequest.legs[1], 12);
  EXPECT_EQ(gProductionRequest.booster[1], 0);
  // The guard was sent to the crossroads.
  EXPECT_EQ(phase(guard), 0);
  ASSERT_EQ(linesOf(guard).size(), 2u);
  // A raider draws its route (phase a multiple of ten below 80) with one draw of the logic's generator.
  Robot* raider = robotAt(1, 12, 12, 8, 12);
  const uint32_t before = gLogicRandState;
  thinkA2(1);
  EXPECT_NE(gLogicRandState, before);
  EXPECT_EQ(phase(raider) % 10, 0);
  EXPECT_LT(phase(raider), 80);
  // With the human player's base gone nothing more is asked for and everything hunts.
  cancelRequest(1);
  gMainBases[0].state = 0;
  thinkA2(1);
  EXPECT_EQ(gProductionRequest.pending[1], 0);
}

TEST_F(SideALevels, SecondAndThirdLevelsCountNoGuardThatDiesThisFrame) {
  placeBase(0, 20, 28);
  placeBase(1, 20, 2);
  // Level 2: one guard alive and one dying; the dying one no longer counts, so another guard is asked for.
  gdata.level = 1;
  setupA2();
  robotAt(1, 10, 10, 9, 8);
  robotAt(1, 12, 10, 9, 8)->to_be_removed = 1;
  thinkA2(1);
  EXPECT_EQ(gProductionRequest.head[1], 9);
  EXPECT_EQ(gProductionRequest.legs[1], 8);
  EXPECT_EQ(gProductionRequest.booster[1], -1);
  // Level 3 (player 3 here, apart from level 2's robots): three guards alive and a fourth dying: still
  // short of four, so another guard is asked for.
  gdata.level = 2;
  setupA3();
  for (int i = 0; i < 3; ++i) robotAt(3, 10 + i, 20, 10, 8);
  robotAt(3, 14, 20, 10, 8)->to_be_removed = 1;
  thinkA3(3);
  EXPECT_EQ(gProductionRequest.head[3], 10);
  EXPECT_EQ(gProductionRequest.legs[3], 8);
  EXPECT_EQ(gProductionRequest.booster[3], -1);
}

TEST_F(SideALevels, ThirdLevelGuardsTakeTheFourPostsInOrderAndTheFifthWaits) {
  gdata.level = 2;
  placeBase(0, 28, 25);
  placeBase(1, 12, 4);
  setupA3();
  // Shield pick-ups on the posts, weapon pick-ups by the human player's base.
  EXPECT_EQ(boosterKindAt(7, 7), 2);
  EXPECT_EQ(boosterKindAt(27, 22), 3);
  for (int i = 0; i < 5; ++i) robotAt(1, 10 + i, 20, 10, 8);
  const std::vector<Robot*> guards = inListOrder(1);
  thinkA3(1);
  const int posts[4] = {10, 20, 30, 40};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(phase(guards[static_cast<size_t>(i)]), posts[i]) << i;
  EXPECT_EQ(phase(guards[4]), -1);
  EXPECT_TRUE(linesOf(guards[4]).empty());
  // Four guards: the order is drawn (two draws), head 8 or 9 on legs 8, booster -1 or 0.
  EXPECT_EQ(gProductionRequest.legs[1], 8);
  EXPECT_TRUE(gProductionRequest.head[1] == 8 || gProductionRequest.head[1] == 9);
  // The second guard dies on its way: the fifth takes its post.
  guards[1]->to_be_removed = 1;
  thinkA3(1);
  EXPECT_EQ(phase(guards[4]), 20);
  // A guard standing on its post holds it.
  Robot* onPost = robotAt(1, 7, 14, 10, 8);
  guards[3]->to_be_removed = 1;
  gTrace.clear();
  thinkA3(1);
  EXPECT_EQ(phase(onPost), 41);
  EXPECT_TRUE(ordered(onPost, "defend"));
}

TEST_F(SideALevels, ThirdLevelAttackersLeaveTogetherOnceThreeWait) {
  gdata.level = 2;
  placeBase(0, 28, 25);
  setupA3();
  Robot* a = robotAt(1, 20, 20, 8, 8);
  Robot* b = robotAt(1, 22, 20, 8, 8);
  thinkA3(1);
  thinkA3(1);
  EXPECT_EQ(phase(a), 0);
  EXPECT_EQ(phase(b), 0);
  Robot* c = robotAt(1, 24, 20, 8, 8);
  thinkA3(1);  // the third arrives at 0; only two waited when the pass began
  EXPECT_EQ(phase(a), 0);
  thinkA3(1);
  for (Robot* r : {a, b, c}) EXPECT_EQ(phase(r), 1);
  gTrace.clear();
  thinkA3(1);
  for (Robot* r : {a, b, c}) EXPECT_TRUE(ordered(r, "shoot 28,25")) << who(r);
}

TEST_F(SideALevels, FourthLevelVerdicts) {
  gdata.level = 3;
  struct Case {
    const char* what;
    bool magneton;
    int escorts;
    int magnetonRow;
    int verdict;
  };
  const Case cases[] = {
      {"no magneton", false, 3, 10, 2},
      {"only the magneton left", true, 0, 10, 1},
      {"magneton in the tunnel row", true, 3, 1, 2},
      {"escorted and on its way", true, 3, 10, 0},
  };
  for (const Case& c : cases) {
    abortGame();
    setupA4();
    win_the_game = 0;
    if (c.magneton) robotAt(1, 16, c.magnetonRow, 5, 8);
    for (int i = 0; i < c.escorts; ++i) robotAt(1, 10 + i, 20, 9, 8);
    thinkA4(1);
    EXPECT_EQ(win_the_game, c.verdict) << c.what;
  }
}

TEST_F(SideALevels, FourthLevelFormationPointsStayOnTheMapAndTheMagnetonStandsWithFewEscorts) {
  gdata.level = 3;
  setupA4();
  Robot* magneton = robotAt(1, 10, 10, 5, 8);
  // Offsets that put the first formation point (27, 45 plus offset) far off the 32 x 32 map.
  Robot* east = robotAt(1, 14, 12, 9, 8);
  Robot* west = robotAt(1, 8, 8, 9, 8);
  Robot* third = robotAt(1, 12, 8, 9, 8);
  thinkA4(1);
  EXPECT_EQ(east->ai_data->startX, 4);
  EXPECT_EQ(east->ai_data->startY, 2);
  EXPECT_EQ(east->ai_data->targetX, 30);
  EXPECT_EQ(east->ai_data->targetY, 30);
  EXPECT_EQ(west->ai_data->targetX, 25);
  EXPECT_EQ(west->ai_data->targetY, 30);
  EXPECT_EQ(phase(third), 0);
  EXPECT_EQ(magneton->passive, 1);
  EXPECT_EQ(magneton->owner, 1);
  // Down to two escorts with the ninth head: the magneton passes to player 2 and stays in the count.
  third->to_be_removed = 1;
  thinkA4(1);
  EXPECT_EQ(magneton->owner, 2);
  EXPECT_EQ(win_the_game, 0);
}

TEST_F(SideALevels, FourthLevelStageWaitsUntilNobodyWalksTheOneBefore) {
  gdata.level = 3;
  setupA4();
  robotAt(1, 10, 10, 5, 8);
  for (int i = 0; i < 3; ++i) robotAt(1, 12 + i, 12, 9, 8);
  thinkA4(1);
  std::vector<Robot*> escorts;
  for (Robot* r = gRobots; r; r = r->next)
    if (headDesc(r) == 109) escorts.push_back(r);
  ASSERT_EQ(escorts.size(), 3u);
  Robot* early = escorts[0];
  early->ai_data->phase = 1;  // arrived; the other two still walk the first stage
  thinkA4(1);
  EXPECT_EQ(phase(early), 1);
  escorts[1]->to_be_removed = 1;  // the last walkers die: the waiting robot moves on
  escorts[2]->to_be_removed = 1;
  thinkA4(1);
  EXPECT_EQ(phase(early), 2);
  EXPECT_EQ(early->ai_data->targetY, 30);  // 47 plus the offset, clamped to the inner rows
}

TEST_F(SideALevels, SixthLevelWaitsEightyCallsThenShellsTheBase) {
  gdata.level = 5;
  placeBase(0, 9, 18);
  placeBase(1, 22, 5);
  setupA6();
  EXPECT_EQ(gMainBases[0].lives, 1);
  EXPECT_EQ(gMainBases[1].lives, 1);
  Robot* r = robotAt(1, 25, 20, 8, 12);
  for (int call = 0; call < 80; ++call) thinkA6(1 + call % 3);
  EXPECT_TRUE(linesOf(r).empty());
  ASSERT_EQ(gTrace.size(), 80u);
  EXPECT_EQ(gTrace.front(), "ai: note not doing ai 80\n");
  EXPECT_EQ(gTrace.back(), "ai: note not doing ai 1\n");
  gTrace.clear();
  thinkA6(1);
  EXPECT_TRUE(ordered(r, "shoot 9,18"));
  EXPECT_EQ(phase(r), 0);
  // Not ordered again while the base stands; posts once it is gone, the sixth robot straight to 100.
  gTrace.clear();
  thinkA6(1);
  EXPECT_TRUE(gTrace.empty());
  gMainBases[0].state = 0;
  std::vector<Robot*> more;
  for (int i = 0; i < 5; ++i) robotAt(1, 2 + i, 28, 8, 12)->ai_data->phase = 0;
  more = inListOrder(1);  // the first robot is last in the list
  ASSERT_EQ(more.back(), r);
  thinkA6(1);
  thinkA6(1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(phase(more[static_cast<size_t>(i)]), 30 + 10 * i);
  EXPECT_EQ(phase(r), 100);
}

TEST_F(SideALevels, SeventhLevelGuardsWalkToTheirPostsWhenBaseTwoIsGone) {
  gdata.level = 6;
  setMapSize(44, 43);
  placeBase(0, 6, 28);
  placeBase(2, 25, 12);
  gMainBases[2].state = 0;  // destroyed: the posts are still where it stood
  setupA7();
  robotAt(1, 35, 39, 8, 8);  // one of the army in the strip in front of the base: no all-out yet
  Robot* g = robotAt(1, 20, 10, 8, 8);
  thinkA7(1);  // assigned as a guard
  thinkA7(1);  // takes the first post
  EXPECT_EQ(phase(g), 41);
  gTrace.clear();
  thinkA7(1);
  EXPECT_TRUE(ordered(g, "move 23,10"));
}

TEST_F(SideALevels, SeventhLevelBuilderRequestsOnlyWhenNothingIsPendingAndFetchersSkipTakenBoosters) {
  gdata.level = 6;
  setMapSize(44, 43);
  placeBase(0, 6, 28);
  placeBase(2, 25, 12);
  setupA7();
  thinkA7(2);
  EXPECT_EQ(gProductionRequest.pending[2], 1);
  EXPECT_EQ(gProductionRequest.head[2], 8);
  EXPECT_EQ(gProductionRequest.booster[2], 0);
  requestRobot(2, 3, 3, -1);
  thinkA7(2);
  EXPECT_EQ(gProductionRequest.head[2], 3);  // the pending order stays
  // Four guards first, then two fetchers; the first fetcher finds its booster gone and moves on.
  Robot* strip = robotAt(1, 35, 39, 8, 8);
  for (int i = 0; i < 6; ++i) robotAt(1, 2 + i, 4, 8, 8);
  std::vector<Robot*> north = inListOrder(1);
  north.pop_back();  // the strip robot
  Robot* south = robotAt(1, 20, 24, 8, 8);
  setBoosterKindAt(33, 5, 0);
  thinkA7(1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(phase(north[static_cast<size_t>(i)]), 40);
  EXPECT_EQ(phase(north[4]), 10);
  EXPECT_EQ(phase(north[5]), 10);
  EXPECT_EQ(phase(south), 100);
  thinkA7(1);
  EXPECT_EQ(phase(north[4]), 12);
  // The last robot of player 1 leaves the strip in front of the base: everyone goes all out. In that
  // call each robot still takes the step of the phase it had, so a robot new in that call is first
  // assigned and goes all out on the next call.
  Robot* late = robotAt(1, 21, 25, 8, 8);
  strip->legs->Hide();
  strip->to_be_removed = 1;
  thinkA7(1);
  for (Robot* r : north) EXPECT_EQ(phase(r), 200);
  EXPECT_EQ(phase(south), 200);
  EXPECT_EQ(phase(late), 100);
  thinkA7(1);
  EXPECT_EQ(phase(late), 200);
  for (Robot* r : north) EXPECT_EQ(phase(r), 200);
}

TEST_F(SideALevels, EighthLevelArmyComesFromTheLogicGeneratorAndReplays) {
  gdata.level = 7;
  placeBase(0, 16, 16);
  // A blocked cell of group 0 gets no robot.
  Battlefield[0][6][1].flags |= CELL_BLOCKED;
  auto army = []() {
    std::vector<std::tuple<int, int, int, int, int>> out;
    for (Robot* r = gRobots; r; r = r->next)
      out.emplace_back(r->legs->cell.x, r->legs->cell.y, headDesc(r), r->ai_data->startX, r->owner);
    return out;
  };
  gLogicRandState = 1234;
  setupA8();
  const auto first = army();
  const uint32_t after = gLogicRandState;
  abortGame();
  gLogicRandState = 1234;
  setupA8();
  EXPECT_EQ(army(), first);
  EXPECT_EQ(gLogicRandState, after);
  abortGame();
  gLogicRandState = 99;
  setupA8();
  EXPECT_NE(army(), first);
  // Cells of the blocks beyond the 32 x 32 map and the blocked one stay empty; every robot is player 1's.
  int head9PerGroup[8] = {};
  for (const auto& [x, y, desc, group, owner] : first) {
    EXPECT_FALSE(x == 1 && y == 6);
    EXPECT_EQ(owner, 1);
    ASSERT_GE(group, 0);
    ASSERT_LT(group, 8);
    if (desc == 109) ++head9PerGroup[group];
  }
  for (int g = 0; g < 8; ++g) EXPECT_LE(head9PerGroup[g], 1) << g;
}

TEST_F(SideALevels, EighthLevelWaitsThenLaunchesOneRobotPerCallAndIsLostWithTheBase) {
  gdata.level = 7;
  placeBase(0, 16, 16);
  setupA8();
  Robot* first = nullptr;
  for (Robot* r = gRobots; r; r = r->next) first = r;
  ASSERT_NE(first, nullptr);
  for (int call = 0; call < 80; ++call) thinkA8(call % 2 ? 1 : 3);
  EXPECT_TRUE(gTrace.empty());
  thinkA8(2);  // player 2 never acts
  EXPECT_TRUE(gTrace.empty());
  thinkA8(1);
  ASSERT_EQ(gTrace.size(), 1u);
  EXPECT_NE(gTrace[0].find(" shoot 16,16\n"), std::string::npos);
  gMainBases[0].state = 0;
  thinkA8(1);
  EXPECT_EQ(win_the_game, 2);
}

TEST_F(SideALevels, EighthLevelWithoutThePartsInTheCatalogueLeavesTheCellsEmptyAndDrawsAlike) {
  gdata.level = 7;
  placeBase(0, 16, 16);
  gLogicRandState = 77;
  setupA8();
  ASSERT_NE(gRobots, nullptr);
  const uint32_t after = gLogicRandState;
  abortGame();
  freePartDefinitions();
  gLogicRandState = 77;
  openDebugLogs();
  setupA8();
  closeDebugLogsForTests();
  EXPECT_EQ(gRobots, nullptr);
  EXPECT_EQ(gLogicRandState, after);
  // Each cell left out says so, with the parts it lacked and where.
  const std::string log = dir_->read("DEBUG.LOG");
  EXPECT_NE(log.find(": no robot with head "), std::string::npos);
  EXPECT_NE(log.find(" at 1,5\n"), std::string::npos);
}
}  // namespace

}  // namespace side_a_levels_test
