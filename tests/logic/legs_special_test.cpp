// Leg kinds of their own way of moving: each walks a fixed route in a pinned number of frames, and the rolling, jumping,
// teleporting, flying and hovering rules that set them apart.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battlefield/height_grids.h"
#include "battlefield/soul_dust.h"
#include "core/log.h"
#include "robots/legs_special.h"
#include "robots/robot_head.h"
#include "tests/logic/legs_fixture.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/test_support.h"

namespace logictest {
namespace {
class SpecialLegsTest : public LegsTest {
 public:
  void SetUp() override {
    LegsTest::SetUp();
    kangaroo_dust_scale = 1.0f, kangaroo_center_disp = 40.0f;
    kangaroo_dust_start_frame = 5, kangaroo_start = 6, kangaroo_end = 24, kangaroo_sound_start_frame = 4;
    kangaroo_frame_count = 30;
    propeller_height = 60.0f, propeller_fly_height = -100.0f;
    jetpack_height = 60.0f, jetpack_fly_height = -200.0f, hovercraft_height = -40.0f;
    teleport_disapear_time = 60, teleport_apear_time = 110;
    jetpack_min_flame_level = -30.0f;
    initial_cubek_timeout = 10;
    max_jetpack_obstacle_height = 0.0f;
    resetHeightGrids();
  }
  void TearDown() override {
    kangaroo_dust_scale = kangaroo_center_disp = 0.0f;
    kangaroo_dust_start_frame = kangaroo_start = kangaroo_end = kangaroo_sound_start_frame = kangaroo_frame_count = 0;
    propeller_height = propeller_fly_height = jetpack_height = jetpack_fly_height = hovercraft_height = 0.0f;
    teleport_disapear_time = teleport_apear_time = 0;
    jetpack_min_flame_level = 0.0f;
    initial_cubek_timeout = 0;
    max_jetpack_obstacle_height = 0.0f;
    LegsTest::TearDown();
  }
  // Puts the liquid of a tile kind on a cell, as the level loader does for the height queries.
  static void pourLiquid(int x, int y, int tile) {
    GroundMap[y][x].liquidTile = static_cast<uint8_t>(tile);
    LiquidTriangleMap[y][x] = 3;
  }
  static int walk(Robot* r, int limit = 5000) {
    int frames = 0;
    while (frames < limit && !idle(r)) {
      stepLegs();
      ++frames;
    }
    return frames;
  }
};

// Catalogue rows of these leg kinds.
constexpr int KANGAROO = 2, PROPELLER = 6, TELEPORT = 9, JETPACK = 10, HOVERCRAFT = 13, ANTIGRAV = 14, CUBE = 15;

struct SpecialKindCase {
  int legs;
  const char* className;
  int classId;
  uint32_t mask;
  bool flying;
  int frames;
};

// Data without the jet-flame model: loading it ends the program through the model loaders (the material list
// first); a fatal exit that returns (tests) leaves no flame, and the next flame does not look again.
TEST_F(SpecialLegsTest, AMissingJetFlameModelIsFatal) {
  FatalCapture fatal;
  EXPECT_FALSE(loadJetflameModel());
  EXPECT_EQ(fatal.exitCount(), 1);
  // The message is the fatal exit's; what follows it is the returning exit's aftermath.
  EXPECT_EQ(fatal.fatalMessage().rfind("Unable to open file 'effect\\jetflame.txt'\n", 0), 0u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(jetflameModel(), nullptr);
  EXPECT_EQ(fatal.exitCount(), 1);
}

}  // namespace

TEST_F(SpecialLegsTest, EverySpecialKindReachesTheGoalOfTheFixedRoute) {
  const SpecialKindCase cases[] = {
      {KANGAROO, "Legs_Kangaroo", 35, 0x1930021, false, 98},  {PROPELLER, "Legs_Propeller", 40, 0x2400000, true, 150},
      {TELEPORT, "Legs_Teleport", 38, 0x1938001, false, 540},  {JETPACK, "Legs_JetPack", 39, 0xb538000, true, 183},
      {HOVERCRAFT, "Legs_Hovercraft", 37, 0x900001, true, 164}, {ANTIGRAV, "Legs_Antigrav", 40, 0x2400000, true, 176},
      {CUBE, "Legs_Cube", 6, 0x1938001, true, 350},
  };
  for (const SpecialKindCase& c : cases) {
    SCOPED_TRACE(c.className);
    freshWorld();
    Robot* r = robotAt(0, 3, 3, 0, c.legs);
    ASSERT_STREQ(r->legs->className, c.className);
    EXPECT_EQ(r->legs->GetClassId(), c.classId);
    EXPECT_EQ(r->legs->walk_mask, c.mask);
    EXPECT_EQ(r->legs->IsFlying(), c.flying);
    r->legs->MoveTo(at(9, 6), MOVE_THROUGH_ROBOTS);
    const int frames = walk(r);
    EXPECT_EQ(frames, c.frames);
    EXPECT_TRUE(on(r, 9, 6));
    // An opening cube also holds its neighbours, which the plain invariant does not know of.
    if (c.legs != CUBE) {
      EXPECT_EQ(occupancyFault(), "");
    }
  }
}

// Each kind's path search answers 1 with a route, 0 where a wall too thick to cross parts the goal off,
// and in a mode that searches nothing it gives that mode back.
TEST_F(SpecialLegsTest, EveryKindsPathSearchReportsItsResult) {
  for (const int legs : {0, KANGAROO, TELEPORT, CUBE}) {
    freshWorld();
    drawMap({"##############",
             "#....#####...#",
             "#....#####...#",
             "#....#####...#",
             "#....#####...#",
             "##############"});
    Robot* r = robotAt(0, 2, 2, 0, legs);
    SCOPED_TRACE(r->legs->className);
    EXPECT_EQ(r->legs->FindPath(at(4, 4), MOVE_THROUGH_ROBOTS), 1);
    EXPECT_GT(r->legs->route_length, 1);
    for (const int mode : {MOVE_AVOID_ROBOTS, MOVE_THROUGH_ROBOTS}) {
      SCOPED_TRACE(mode);
      EXPECT_EQ(r->legs->FindPath(at(11, 2), mode), 0);
    }
    for (const int mode : {2, -1, 100}) {
      SCOPED_TRACE(mode);
      EXPECT_EQ(r->legs->FindPath(at(4, 4), mode), mode);
      EXPECT_EQ(r->legs->route_length, 0);
    }
  }
}

TEST_F(SpecialLegsTest, TheTeleportMovesAtPhaseNinetyAndEndsAtOneHundredEighty) {
  Robot* r = robotAt(0, 3, 3, 0, TELEPORT);
  auto* l = static_cast<Legs_Teleport*>(r->legs);
  l->MoveTo(at(4, 3), MOVE_THROUGH_ROBOTS);
  std::vector<int> phaseWhenMoved;
  int frames = 0;
  while (frames < 1000 && !idle(r)) {
    const float x = r->pos[0];
    stepLegs();
    ++frames;
    if (r->pos[0] != x) phaseWhenMoved.push_back(l->phase);
  }
  ASSERT_EQ(phaseWhenMoved.size(), 1u);  // no gliding: one jump to the centre
  EXPECT_EQ(phaseWhenMoved[0], 90);
  EXPECT_EQ(l->phase, 180);
  EXPECT_FLOAT_EQ(r->pos[0], 900.0f);
  EXPECT_EQ(r->teleport_phase, 0);  // the walk stopped with the route
  EXPECT_TRUE(on(r, 4, 3));
  // Two steps a frame (a speed booster) still stop on phase 180 rather than run past it.
  Robot* fast = robotAt(0, 3, 8, 0, TELEPORT);
  fast->booster = 0;
  fast->legs->MoveTo(at(4, 8), MOVE_THROUGH_ROBOTS);
  EXPECT_LT(walk(fast, 1000), 1000);
  EXPECT_TRUE(on(fast, 4, 8));
}

TEST_F(SpecialLegsTest, TheCubeRollsACellInThirtyStepsThenPauses) {
  Robot* r = robotAt(0, 3, 3, 0, CUBE);
  ASSERT_EQ(r->stop_counter, 30);  // placed folded
  r->legs->MoveTo(at(5, 3), MOVE_THROUGH_ROBOTS);
  auto* cube = static_cast<Legs_Cube*>(r->legs);
  std::vector<int> arrivals;
  std::vector<float> arrivedAt;
  int frames = 0;
  while (frames < 1000 && !idle(r)) {
    const int pause = cube->roll_pause;
    stepLegs();
    ++frames;
    if (cube->roll_pause == 10 && pause != 10) {
      arrivals.push_back(frames);
      arrivedAt.push_back(r->pos[0]);
    }
  }
  ASSERT_EQ(arrivals.size(), 2u);
  EXPECT_EQ(arrivals[1] - arrivals[0], 10 + 30);
  EXPECT_EQ(arrivedAt[0], 900.0f);
  EXPECT_EQ(arrivedAt[1], 1100.0f);
  EXPECT_EQ(r->heading, 64);
  EXPECT_FALSE(r->legs->AllowsShooting());
  // Standing, it unfolds one step a frame and then holds its four straight neighbours.
  for (int i = 0; i < 30; ++i) stepLegs();
  EXPECT_EQ(r->stop_counter, 0);
  EXPECT_TRUE(r->legs->AllowsShooting());
  for (const auto& n : {at(5, 2), at(5, 4), at(4, 3), at(6, 3)}) {
    EXPECT_EQ(RobotMap[0][n.y][n.x], r);
    EXPECT_EQ(Battlefield[0][n.y][n.x].flags & (CELL_ROBOT | CELL_BLOCKED), CELL_ROBOT | CELL_BLOCKED);
  }
  // Folding again gives the neighbours back.
  r->legs->MoveTo(at(5, 5), MOVE_THROUGH_ROBOTS);
  for (int i = 0; i < 30; ++i) stepLegs();
  EXPECT_EQ(RobotMap[0][3][6], nullptr);
  EXPECT_EQ(Battlefield[0][3][6].flags & CELL_ROBOT, 0u);
}

TEST_F(SpecialLegsTest, ACubeWithABlockedNeighbourStaysClosedAndCannotShoot) {
  drawMap({"#######",
           "#.....#",
           "#..#..#",
           "#.....#",
           "#######"});
  Robot* r = robotAt(0, 3, 3, 0, CUBE);
  for (int i = 0; i < 40; ++i) stepLegs();
  EXPECT_EQ(r->stop_counter, 30);
  EXPECT_FALSE(r->legs->AllowsShooting());
  EXPECT_FALSE(r->legs->CanStopWalking());
}

// A robot walking to where it can shoot the ground breaks off its walk at a look that finds the point in
// range only when its legs may stop there: a cube once it is open, a kangaroo between two jumps, other legs
// at once. Otherwise it walks on and asks again at its next look.
TEST_F(SpecialLegsTest, AGroundShotInRangeBreaksOffTheWalkOnlyWhereTheLegsMayStop) {
  constexpr int BIPED = 0, TRACKS = 3;
  struct Case {
    const char* what;
    int legs;
    int standFrames;  // legs frames standing before the order: a placed cube opens in 30
    // The legs' state to walk to before the look (the look's own step of the route comes after it).
    bool (*reached)(const Robot*);
    bool stops;
  };
  const Case cases[] = {
      {"an open cube that has not folded yet", CUBE, 40, [](const Robot* r) { return r->stop_counter == 0; }, true},
      {"a closed cube rolling", CUBE, 0,
       [](const Robot* r) { return r->stop_counter == 30 && r->legs->segment_walking && r->legs->frame == 10; }, false},
      {"a cube still folding", CUBE, 40,
       [](const Robot* r) { return r->stop_counter == 12 && !r->legs->segment_walking; }, false},
      {"a kangaroo in the air", KANGAROO, 0,
       [](const Robot* r) { return r->legs->segment_walking && r->legs->frame == 10; }, false},
      {"a kangaroo about to land", KANGAROO, 0,
       [](const Robot* r) { return r->legs->segment_walking && r->legs->frame == 29; }, true},
      {"a biped mid-step", BIPED, 0, [](const Robot* r) { return r->legs->segment_walking != 0; }, true},
      {"tracks mid-step", TRACKS, 0, [](const Robot* r) { return r->legs->segment_walking != 0; }, true},
      {"a teleport between its cells", TELEPORT, 0,
       [](const Robot* r) { return static_cast<const Legs_Teleport*>(r->legs)->phase == 40; }, true},
  };
  ground_level_to_shoot = -1000.0f;  // a robot on the ground may fire
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshWorld();
    Robot* r = robotAt(0, 3, 3, 0, c.legs);
    for (int i = 0; i < c.standFrames; ++i) stepLegs();
    // Far out of range: the order plans a walk.
    r->OrderShootGround(at(3, 20));
    ASSERT_EQ(r->behavior, BEH_FIND_AND_SHOOT_GROUND);
    int frames = 0;
    while (frames < 400 && !c.reached(r)) {
      stepLegs();
      ++frames;
    }
    ASSERT_TRUE(c.reached(r)) << "after " << frames << " frames";
    ASSERT_GE(r->legs->cur_route, 0);
    // The point comes into range (two cells to the side, open ground) and this step looks.
    r->ground_target[0] = r->pos[0] + 400.0f;
    r->ground_target[1] = r->pos[1];
    r->behavior_timer = 60;
    r->BehaviourStep();
    if (c.stops) {
      EXPECT_EQ(r->behavior, BEH_TARGET_GROUND);
      EXPECT_LT(r->legs->cur_route, 0);
      EXPECT_EQ(r->legs->segment_walking, 0);
    } else {
      EXPECT_EQ(r->behavior, BEH_FIND_AND_SHOOT_GROUND);
      EXPECT_GE(r->legs->cur_route, 0);
    }
  }
  ground_level_to_shoot = 0.0f;
}

TEST_F(SpecialLegsTest, TheKangarooJumpsAlongARowButNotOverATunnel) {
  Robot* r = robotAt(0, 2, 3, 0, KANGAROO);
  RobotLegs* l = r->legs;
  EXPECT_TRUE(l->CanStep(0, 2, 3, 6, 3));
  EXPECT_TRUE(l->CanStep(0, 2, 3, 2, 7));
  Battlefield[0][3][4].flags |= CELL_TUNNEL;
  EXPECT_FALSE(l->CanStep(0, 2, 3, 6, 3));
  EXPECT_TRUE(l->CanStep(0, 2, 3, 3, 3));  // a neighbour is a plain step
  Battlefield[0][3][4].flags &= ~CELL_TUNNEL;

  // A long jump blocks its take-off cell before it leaves the ground, then only its landing cell.
  auto* k = static_cast<Legs_Kangaroo*>(l);
  l->Hide();
  l->segment_walking = 1;
  const RoutePoint from = at(2, 3), to = at(6, 3);
  l->SetSegment(&from, &to);
  l->Show();
  EXPECT_EQ(k->long_jump, 1);
  EXPECT_EQ(Battlefield[0][3][2].flags & CELL_BLOCKED, CELL_BLOCKED);
  EXPECT_EQ(RobotMap[0][3][6], r);
  EXPECT_FLOAT_EQ(k->jump_speed, 800.0f / 18.0f);
  l->Hide();
  l->frame = 10;
  l->Show();
  EXPECT_EQ(Battlefield[0][3][2].flags & CELL_BLOCKED, 0u);
  EXPECT_EQ(RobotMap[0][3][6], r);
  for (int x = 3; x <= 5; ++x) EXPECT_EQ(RobotMap[0][3][x], nullptr);
  l->Hide();
  EXPECT_EQ(RobotMap[0][3][6], nullptr);
  EXPECT_EQ(Battlefield[0][3][6].flags & (CELL_ROBOT | CELL_BLOCKED), 0u);
}

// Legs deleted while still on the grid leave none of the cells their own kind took holding the freed
// robot: the open cube's four side cells, the kangaroo's landing cell in mid-jump and its marked take-off.
TEST_F(SpecialLegsTest, LegsDeletedOnTheGridGiveBackEveryCellTheirKindTook) {
  const struct {
    const char* what;
    int legs;
    std::vector<RoutePoint> cells;  // the cells the robot holds before it is deleted
  } cases[] = {
      {"open cube", CUBE, {at(3, 3), at(3, 2), at(3, 4), at(2, 3), at(4, 3)}},
      {"kangaroo in mid-jump", KANGAROO, {at(6, 3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    freshWorld();
    Robot* r = robotAt(0, 3, 3, 0, c.legs);
    ASSERT_NE(r, nullptr);
    if (c.legs == CUBE) {
      for (int i = 0; i < 30; ++i) stepLegs();
      ASSERT_EQ(r->stop_counter, 0);
    } else {
      RobotLegs* l = r->legs;
      l->Hide();
      l->segment_walking = 1;
      const RoutePoint from = at(3, 3), to = at(6, 3);
      l->SetSegment(&from, &to);
      l->Show();
      ASSERT_EQ(static_cast<Legs_Kangaroo*>(l)->long_jump, 1);
      ASSERT_EQ(Battlefield[0][3][3].flags & CELL_BLOCKED, CELL_BLOCKED);  // the marked take-off
    }
    for (const RoutePoint& p : c.cells) ASSERT_EQ(RobotMap[0][p.y][p.x], r) << p.x << "," << p.y;
    // Out of the list without the removal pass's Hide, as a robot freed by other code would be.
    if (r->prev) r->prev->next = r->next;
    else gRobots = r->next;
    if (r->next) r->next->prev = r->prev;
    r->deleted = 1;
    delete r;
    for (const RoutePoint& p : c.cells) {
      EXPECT_EQ(RobotMap[0][p.y][p.x], nullptr) << p.x << "," << p.y;
      EXPECT_EQ(Battlefield[0][p.y][p.x].flags & (CELL_ROBOT | CELL_BLOCKED), 0u) << p.x << "," << p.y;
    }
    EXPECT_EQ(Battlefield[0][3][3].flags & CELL_BLOCKED, 0u);
  }
}

TEST_F(SpecialLegsTest, AKangarooJumpIsThirtyFramesAndMovesInItsWindow) {
  Robot* r = robotAt(0, 3, 3, 0, KANGAROO);
  RobotLegs* l = r->legs;
  static_cast<Legs_Kangaroo*>(l)->jump_speed = 10.0f;
  r->heading = 0;
  const int before = freeObjectCount();
  std::vector<int> moving;
  for (int i = 1; i <= 30; ++i) {
    const float x = r->pos[0];
    l->ContinueWalk(false);
    if (r->pos[0] != x) moving.push_back(l->frame);
  }
  EXPECT_EQ(l->frame, 0);  // the 30th step ends the jump
  ASSERT_EQ(moving.size(), 18u);
  EXPECT_EQ(moving.front(), 6);
  EXPECT_EQ(moving.back(), 23);
  EXPECT_EQ(freeObjectCount(), before + 1);  // the take-off dust
}

// A jump whose length is 0 (a missing adjust.ini row) or is lowered below the frame already reached
// still ends at its next step, rather than counting on for ever.
TEST_F(SpecialLegsTest, AKangarooJumpEndsAtOrPastItsLength) {
  struct Case {
    int stepsBefore, length;
  };
  const Case cases[] = {{0, 0}, {10, 5}, {10, 11}};
  for (const Case& c : cases) {
    freshWorld();
    kangaroo_frame_count = 30;
    Robot* r = robotAt(0, 3, 3, 0, KANGAROO);
    RobotLegs* l = r->legs;
    for (int i = 0; i < c.stepsBefore; ++i) l->ContinueWalk(false);
    ASSERT_EQ(l->frame, c.stepsBefore);
    kangaroo_frame_count = c.length;
    l->ContinueWalk(false);
    EXPECT_EQ(l->frame, 0) << "length " << c.length << " after " << c.stepsBefore << " steps";
  }
}

TEST_F(SpecialLegsTest, AKangarooInWaterOrAcidIsHeldAtThreeUnits) {
  gWaterTile = 6;
  gAcidTile = 7;
  pourLiquid(2, 1, 6);
  pourLiquid(3, 1, 7);
  Robot* r = robotAt(0, 2, 1, 0, KANGAROO);
  r->legs->UpdateHeight();
  EXPECT_FLOAT_EQ(r->pos[2], -3.0f);
  r->pos[0] = 3 * 200 + 100;
  r->legs->UpdateHeight();
  EXPECT_FLOAT_EQ(r->pos[2], -3.0f);
  r->pos[0] = 1 * 200 + 100;
  r->legs->UpdateHeight();
  EXPECT_FLOAT_EQ(r->pos[2], GetGroundHeight(r->pos[0], r->pos[1]) - 10.0f);
  gWaterTile = gAcidTile = -1;
  LiquidTriangleMap[1][2] = LiquidTriangleMap[1][3] = 0;
}

TEST_F(SpecialLegsTest, APropellerClimbsBeforeItMoves) {
  Robot* r = robotAt(0, 3, 3, 0, PROPELLER);
  auto* p = static_cast<Legs_Propeller*>(r->legs);
  r->legs->MoveTo(at(8, 3), MOVE_THROUGH_ROBOTS);
  int firstMove = -1;
  for (int f = 1; f <= 200 && firstMove < 0; ++f) {
    const float x = r->pos[0];
    stepLegs();
    if (r->pos[0] != x) {
      firstMove = f;
      EXPECT_LE(std::fabs(r->pos[2] - p->fly_z), 5.0f);
    }
  }
  // The first frame heads for the standing height 0 (no segment yet: z -10 to -5), then from -5 to
  // within five of the cruising height -160, five units a frame.
  EXPECT_FLOAT_EQ(p->fly_z, -160.0f);
  EXPECT_EQ(firstMove, 31);
}

// The jet pack's own cell test compares the cell's central top sample with the limit: the cell is refused
// when the sample exceeds the limit. Over open ground the sample is 0.0 and under obstacles negative.
TEST_F(SpecialLegsTest, AJetPackRefusesCellsWhoseTopSampleExceedsTheLimitAndKeepsItsFlameCounter) {
  Robot* r = robotAt(0, 3, 3, 0, JETPACK);
  const int centre = (4 * 5 + 2) * HEIGHT_GRID_SIZE + 4 * 6 + 2;
  struct Case {
    float limit, top;
    bool enters;
  };
  for (const Case& c : {Case{0.0f, 0.0f, true}, Case{0.0f, -600.0f, true}, Case{-300.0f, -400.0f, true},
                        Case{-300.0f, -300.0f, true}, Case{-300.0f, -200.0f, false}, Case{-300.0f, 0.0f, false}}) {
    max_jetpack_obstacle_height = c.limit;
    gHeightTop[centre] = c.top;
    EXPECT_EQ(r->legs->CanEnterCell(6, 5), c.enters) << "limit " << c.limit << " top " << c.top;
  }
  // Only the central sample counts; a cell the legs' own walk mask refuses stays refused whatever its sample.
  max_jetpack_obstacle_height = -300.0f;
  gHeightTop[centre] = -400.0f;
  gHeightTop[centre + 1] = 0.0f;
  EXPECT_TRUE(r->legs->CanEnterCell(6, 5));
  const uint32_t saved = Battlefield[0][5][6].flags;
  Battlefield[0][5][6].flags |= r->legs->walk_mask;
  EXPECT_FALSE(r->legs->CanEnterCell(6, 5));
  Battlefield[0][5][6].flags = saved;
  max_jetpack_obstacle_height = 0.0f;
  // The flame's frame counter runs in the logic and wraps there once the jet pack is airborne.
  r->pos[2] = -100.0f;
  r->legs->frame = 59;
  r->legs->UpdateHeight();
  EXPECT_EQ(r->legs->frame, 0);
}

TEST_F(SpecialLegsTest, AHovercraftSettlesOverWater) {
  gWaterTile = 6;
  pourLiquid(2, 1, 6);
  Robot* r = robotAt(0, 2, 1, 0, HOVERCRAFT);
  r->pos[2] = 0.0f;
  for (int i = 0; i < 30; ++i) r->legs->UpdateHeight();
  EXPECT_GE(r->pos[2], 40.0f);
  EXPECT_LT(r->pos[2], 45.0f);
  r->pos[0] = 300.0f;
  r->legs->UpdateHeight();
  EXPECT_FLOAT_EQ(r->pos[2], GetGroundHeight(r->pos[0], r->pos[1]) - 10.0f);
  gWaterTile = -1;
  LiquidTriangleMap[1][2] = 0;
}

// Every kind of legs, without a booster and with each one (the speed booster doubles the steps of a
// frame, the turn booster triples the turning), arrives at the end of a route of straight and diagonal
// segments and stands on it: a fast step never carries the legs round the last point for ever.
TEST_F(SpecialLegsTest, EveryKindWithEveryBoosterArrives) {
  const int kinds = gLegsDefCount;
  ASSERT_GE(kinds, 17);
  const RoutePoint goals[] = {at(20, 14), at(6, 24), at(7, 24)};
  for (int legs = 0; legs < kinds; ++legs) {
    for (int booster = -1; booster <= 8; ++booster) {
      freshWorld();
      Robot* r = robotAt(0, 3, 3, 0, legs, booster);
      SCOPED_TRACE(std::string(r->legs->className) + " booster " + std::to_string(booster));
      for (const RoutePoint& goal : goals) {
        r->legs->MoveTo(goal, MOVE_THROUGH_ROBOTS);
        // The snail, slowest of all, needs some 4,000 frames for the longest of the three.
        const int frames = walk(r, 20000);
        EXPECT_LT(frames, 20000) << "towards " << goal.x << "," << goal.y;
        EXPECT_TRUE(on(r, goal.x, goal.y)) << "at " << r->legs->cell.x << "," << r->legs->cell.y;
        // Stood on the last point's centre, within the arrival distance.
        const float dx = r->pos[0] - (200.0f * goal.x + 100.0f), dy = r->pos[1] - (200.0f * goal.y + 100.0f);
        EXPECT_LT(dx * dx + dy * dy, 50.0f);
      }
    }
  }
}
}  // namespace logictest
