// The robot's per-frame update: the conditions that weapons and terrain put on it (infection, oil, deep
// water and acid), the order of its steps, the seek step's re-planning and a removed target let go.
#include <cmath>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/obstacles.h"
#include "core/startup.h"
#include "core/tables.h"
#include "logic/bitmap.h"
#include "logic/booster.h"
#include "logic/effects.h"
#include "logic/rockets.h"
#include "robots/robot_head.h"
#include "tests/logic/area_weapons_fixture.h"

using logictest::WorldTest;

// The splash's height band (the robot's update reads it); the flight's share of the danger.
extern float ground_standing_threshold, escape_best_dist_threshold;

namespace {
class RobotUpdate : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    initLookupTables();
    logictest::clearGround();
  }
  void TearDown() override {
    std::memset(OilMap, 0, sizeof OilMap);
    std::memset(OilSlickBits, 0, sizeof OilSlickBits);
    std::memset(gCellDepth, 0, sizeof gCellDepth);
    std::memset(LiquidTriangleMap, 0, sizeof LiquidTriangleMap);
    logictest::clearGround();
    gWaterTile = gAcidTile = -1;
    WorldTest::TearDown();
  }
  static void pourLiquid(int x, int y, int tile) {
    GroundMap[y][x].liquidTile = static_cast<uint8_t>(tile);
    LiquidTriangleMap[y][x] = 3;
  }
  logictest::SampleAdjustables settings_{"combat.tsv", "robots_logic.tsv"};
};

}  // namespace

TEST_F(RobotUpdate, InfectionPassesOneWeakerToItsOwnSideWithinRange) {
  ASSERT_EQ(infector_infect_range, 2);
  struct Case {
    int carrierOwner, strength, otherOwner, dx, dy, wanted;
  };
  const Case cases[] = {
      {0, 3, 0, 1, 0, 2},            // a team mate next to it
      {0, 3, 0, 2, 2, 2},            // the corner of the square
      {0, 3, 0, 3, 0, 0},            // one cell beyond the range
      {0, 3, 1, 1, 0, 0},            // another player's robot
      {0, 1, 0, 1, 0, 0},            // strength 1 no longer spreads
      {0, 2, 0, 0, 1, 1},            // strength 2 passes on 1
      {-1, 3, 2, 1, 1, 2},           // a robot without an owner infects anyone
  };
  for (const Case& c : cases) {
    Robot* carrier = robotAt(0, 10, 10);
    Robot* other = robotAt(c.otherOwner, 10 + c.dx, 10 + c.dy);
    ASSERT_NE(other, nullptr);
    carrier->owner = c.carrierOwner;
    carrier->infected = c.strength;
    gLogicFrame = 2;  // an even frame: no infection damage either
    carrier->Update();
    EXPECT_EQ(other->infected, c.wanted) << c.carrierOwner << " " << c.strength << " " << c.otherOwner << " at "
                                         << c.dx << "," << c.dy;
    EXPECT_EQ(carrier->infected, c.strength);
    carrier->to_be_removed = other->to_be_removed = 1;
    removeDeadRobots();
  }
  // An infected robot is not infected again by a stronger one.
  Robot* carrier = robotAt(0, 10, 10);
  Robot* sick = robotAt(0, 11, 10);
  carrier->infected = 5;
  sick->infected = 1;
  carrier->Update();
  EXPECT_EQ(sick->infected, 1);
}

TEST_F(RobotUpdate, OilHoldsOnlyRobotsOfOtherPlayers) {
  struct Case {
    int owner;
    uint8_t slickBits;
    bool held;
  };
  const Case cases[] = {{0, 0x01, false}, {0, 0x02, true}, {1, 0x02, false}, {1, 0x05, true}, {0, 0x00, true}};
  for (const Case& c : cases) {
    Robot* r = robotAt(c.owner, 6, 6);
    OilMap[6][6] = 0x21;  // soaked
    OilSlickBits[6][6] = c.slickBits;
    r->behavior = BEH_IDLE;
    r->behavior_timer = 0;
    r->Update();
    // A held robot does nothing else this frame: its behaviour's timer does not move.
    EXPECT_EQ(r->behavior_timer, c.held ? 0 : 1) << c.owner << " bits " << int(c.slickBits);
    r->to_be_removed = 1;
    removeDeadRobots();
  }
}

TEST_F(RobotUpdate, TooDeepWaterAndAcidHurtWithThisFramesHeight) {
  ASSERT_EQ(acid_damage, 8);
  ASSERT_EQ(acid_dangle, 6);
  gWaterTile = 3;
  gAcidTile = 4;
  struct Case {
    int tile, depth, level;
    bool hurt;
  };
  // The legs stand 10 above the ground: on level 1 (75) at 65, on level 0 at -10.
  const Case cases[] = {
      {3, 4, 1, true},    // water deeper than the legs wade
      {3, 0, 1, false},   // water the legs wade through
      {3, 4, 0, false},   // above the surface (z below 0)
      {4, 0, 1, true},    // acid: the robot stands 65 deep this frame, though it stood at 0 the last
      {4, 0, 0, false},   // acid at -10 is not deep enough
  };
  for (const Case& c : cases) {
    for (int y = 8; y <= 9; ++y)
      for (int x = 8; x <= 9; ++x) GroundMap[y][x].level = static_cast<uint8_t>(c.level);
    Robot* r = robotAt(0, 8, 8);
    ASSERT_LT(r->legs->Def()->MaxWaterLevel, 4);
    pourLiquid(8, 8, c.tile);
    gCellDepth[8][8] = static_cast<uint8_t>(c.depth);
    r->pos[2] = 0.0f;
    r->heading = 10;
    r->Update();
    EXPECT_EQ(r->max_energy - r->energy, c.hurt ? 8 : 0) << "tile " << c.tile << " depth " << c.depth;
    EXPECT_EQ(r->heading, c.hurt ? 16 : 10) << "tile " << c.tile << " depth " << c.depth;
    r->to_be_removed = 1;
    removeDeadRobots();
    LiquidTriangleMap[8][8] = 0;
    gCellDepth[8][8] = 0;
  }
}

TEST_F(RobotUpdate, PreviousPositionIsTakenAfterTheHeightIsUpdated) {
  for (int y = 4; y <= 5; ++y)
    for (int x = 4; x <= 5; ++x) GroundMap[y][x].level = 2;
  Robot* r = robotAt(0, 4, 4);
  r->pos[2] = -40.0f;  // where it stood before the ground was raised
  r->Update();
  EXPECT_FLOAT_EQ(r->pos[2], 140.0f);
  EXPECT_FLOAT_EQ(r->prev_pos[2], r->pos[2]);
}

TEST_F(RobotUpdate, ATargetRemovedThisFrameIsLetGoAtOnce) {
  Robot* seeker = robotAt(0, 5, 5);
  Robot* gone = robotAt(1, 7, 5);
  seeker->behavior = BEH_SEEK_AND_DESTROY;
  seeker->target_id = gone->id;
  seeker->pointed_id = gone->id;
  seeker->target_engaged = 0;
  seeker->last_target_cell = RoutePoint{7, 5, 0};
  seeker->behavior_timer = 0;
  gone->to_be_removed = 1;
  seeker->Update();
  EXPECT_EQ(seeker->target_id, 0u);
  EXPECT_EQ(seeker->pointed_id, 0u);
  // Its target gone before it was engaged, the robot walks to where the target was last seen.
  EXPECT_EQ(seeker->behavior, BEH_WALK);
}

TEST_F(RobotUpdate, SeekerReplansWhileAimingOnlyForAComputerWithoutNetwork) {
  struct Case {
    int network, owner;
    bool replans;
  };
  const Case cases[] = {{0, 1, true}, {1, 1, false}, {0, 0, false}, {1, 0, false}};
  for (const Case& c : cases) {
    gNetworkGame = c.network;
    Robot* seeker = robotAt(c.owner, 5, 5);
    Robot* target = robotAt(2, 7, 5);
    seeker->behavior = BEH_SEEK_AND_DESTROY;
    seeker->target_id = target->id;
    seeker->pointed_id = target->id;
    seeker->behavior_timer = 30;  // the check runs in this step
    seeker->last_target_dist2 = 0;  // the target seems to have moved away
    seeker->legs->goal = RoutePoint{31, 31, 0};
    seeker->Update();
    ASSERT_EQ(seeker->pointed_id, target->id) << "the target must be in sight and range";
    const bool replanned = seeker->legs->goal.x != 31 || seeker->legs->goal.y != 31;
    EXPECT_EQ(replanned, c.replans) << "network " << c.network << " owner " << c.owner;
    seeker->to_be_removed = target->to_be_removed = 1;
    removeDeadRobots();
  }
  gNetworkGame = 0;
}

TEST_F(RobotUpdate, ARogueTurningOnANewEnemyEndsItsUpdate) {
  Robot* rogue = robotAt(1, 5, 5);
  Robot* old = robotAt(2, 20, 20);  // far out of sight
  Robot* near = robotAt(2, 7, 5);
  rogue->rogue_timer = 100;
  rogue->behavior = BEH_SEEK_AND_DESTROY;
  rogue->target_id = old->id;
  rogue->behavior_timer = 30;
  rogue->speed_boosted = 1;  // four steps: the later ones must not run
  rogue->Update();
  EXPECT_EQ(rogue->target_id, near->id);
  EXPECT_EQ(rogue->behavior_timer, 30) << "a later step ran after the new order";
}

// A speed-boosted robot that its own shot removes (a nuke going off) stops stepping at the next step's
// check, which says so in the debug log.
TEST_F(RobotUpdate, ARobotItsOwnShotRemovedSaysSoAtTheNextStep) {
  constexpr int HEAD_NUKE = 7;
  closeDebugLogsForTests();
  openDebugLogs();
  Robot* nuke = robotAt(0, 5, 5, HEAD_NUKE);
  Robot* enemy = robotAt(1, 6, 5);
  nuke->nuke_countdown = 0;  // armed and run down: its next shot sets it off
  nuke->speed_boosted = 1;
  nuke->pointed_id = enemy->id;
  nuke->Update();
  ASSERT_TRUE(nuke->to_be_removed) << "the robot fired at its enemy";
  closeDebugLogsForTests();
  const std::string log = dir_->read("DEBUG.LOG");
  EXPECT_NE(log.find("UWAGA! Jest BUBU\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("UWAGA! Jest BUBU 2"), std::string::npos) << log;
  removeDeadRobots();
}

// The shots leave from the head's seat: z raised by the legs' and the head's PivotZ (heights grow towards
// -z); without a head model the pivot top stands 40 above the seat.
TEST_F(RobotUpdate, TheShotHeightsCountBothPartsPivots) {
  Robot* r = robotAt(0, 5, 5);
  ASSERT_EQ(r->head->definition->model, nullptr);
  const float savedHead = r->head->definition->PivotZ, savedLegs = r->legs->definition->PivotZ;
  r->head->definition->PivotZ = 7.0f;
  r->legs->definition->PivotZ = 30.0f;
  r->UpdateShotHeights();
  EXPECT_FLOAT_EQ(r->head_height, r->pos[2] - 30.0f - 7.0f);
  EXPECT_FLOAT_EQ(r->pivot_top, r->head_height - 40.0f);
  r->head->definition->PivotZ = savedHead;
  r->legs->definition->PivotZ = savedLegs;
}

// The shots leave from where the head is drawn: on the pivots for most legs, at z itself for the cube
// (legs 215), whose catalogue row gives its legs a PivotZ of 60 all the same.
TEST_F(RobotUpdate, ShotsLeaveFromWhereTheHeadIsDrawnTheCubesTooAtItsZ) {
  constexpr int BIPED = 0, CUBE = 15;
  for (int legs : {BIPED, CUBE}) {
    SCOPED_TRACE(legs);
    Robot* r = robotAt(0, 5 + legs / 5, 5, 0, legs);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->legs->definition->Desc == LEGS_DESC_CUBE, legs == CUBE);
    ASSERT_GT(r->legs->definition->PivotZ, 0.0f);
    r->UpdateShotHeights();
    r->PrepareDraw();
    EXPECT_FLOAT_EQ(r->head_height, r->draw.headHeight);
    const float pivots = r->legs->definition->PivotZ + r->head->definition->PivotZ;
    EXPECT_FLOAT_EQ(r->head_height, legs == CUBE ? r->pos[2] : r->pos[2] - pivots);
  }
}

TEST_F(RobotUpdate, TrailedRocketTimeoutOfOneEndsWithoutABlast) {
  struct Case {
    int timeout, countdown, blasts;
  };
  // The blast comes when the countdown stands at 2 in an update: only from a timeout of 3 up.
  const Case cases[] = {{1, 1, 0}, {2, 2, 0}, {3, 3, 1}, {0, 2, 0}, {-4, 2, 0}};
  for (const Case& c : cases) {
    trailed_rocket_final_timeout = c.timeout;
    const float at[3] = {1100.0f, 1100.0f, -80.0f}, to[3] = {1500.0f, 1100.0f, -80.0f};
    auto* rocket = new TrailedRocket(nullptr, 0, at, 0, to);
    ASSERT_FALSE(rocket->failed);
    rocket->waypoint = -1;  // its route is done
    addFreeObject(rocket);
    rocket->UpdatePos();
    EXPECT_EQ(rocket->deleteCountdown, c.countdown) << c.timeout;
    const int before = gExplosionBitmapsSpawned;
    deleteFreeObjects();
    for (int i = 0; i < 10 && logictest::countObjects<TrailedRocket>(); ++i) logictest::stepObjects();
    EXPECT_EQ(logictest::countObjects<TrailedRocket>(), 0);
    EXPECT_EQ(gExplosionBitmapsSpawned - before, c.blasts) << c.timeout;
  }
}

// Oil that holds a robot eats 5 of its energy on every 32nd logic frame only.
TEST_F(RobotUpdate, OilEatsEnergyEveryThirtySecondFrame) {
  Robot* r = robotAt(1, 6, 6);
  OilMap[6][6] = 0x21;  // soaked, by player 0's oil
  OilSlickBits[6][6] = 0x01;
  r->invulnerable_timer = 0;
  const int start = r->energy;
  int hits = 0;
  for (uint32_t f = 1; f <= 96; ++f) {
    gLogicFrame = f;
    const int before = r->energy;
    r->Update();
    if (r->energy != before) {
      ++hits;
      EXPECT_EQ(f % 32, 0u) << "frame " << f;
      EXPECT_EQ(before - r->energy, 5);
    }
  }
  EXPECT_EQ(hits, 3);
  EXPECT_EQ(start - r->energy, 15);
}

TEST_F(RobotUpdate, AcidSparksOnEveryFourteenthDisplayFrame) {
  gAcidTile = 4;
  for (int y = 8; y <= 9; ++y)
    for (int x = 8; x <= 9; ++x) GroundMap[y][x].level = 1;
  struct Case {
    int displayFrame, sparks;
  };
  const Case cases[] = {{14, 1}, {28, 1}, {15, 0}, {27, 0}};
  for (const Case& c : cases) {
    Robot* r = robotAt(0, 8, 8);
    pourLiquid(8, 8, 4);
    gFrameCounter = c.displayFrame;
    const int before = gExplosionBitmapsSpawned;
    r->Update();
    EXPECT_EQ(gExplosionBitmapsSpawned - before, c.sparks) << "display frame " << c.displayFrame;
    EXPECT_LT(r->energy, r->max_energy) << "the acid must hurt in every case";
    r->to_be_removed = 1;
    removeDeadRobots();
  }
  gFrameCounter = 0;
}

TEST_F(RobotUpdate, ASpeedBoostedRobotLeavesOneGhostAFrameAndLosesThemWhenTheBoostEnds) {
  Robot* r = robotAt(0, 10, 10);
  r->Update();
  EXPECT_EQ(r->blur_index, 0) << "no ghosts without the boost";
  r->speed_boosted = 1;
  r->heading = 40;
  r->head->head_turn = 20;
  r->Update();
  ASSERT_EQ(r->blur_index, BLUR_RING_SIZE - 1);  // counts down and wraps from -1
  const BlurGhost& g = r->blur_ring[BLUR_RING_SIZE - 1];
  EXPECT_EQ(r->blur_synced, 1);
  EXPECT_FLOAT_EQ(g.x, r->prev_pos[0]);
  EXPECT_FLOAT_EQ(g.y, r->prev_pos[1]);
  EXPECT_FLOAT_EQ(g.z, r->prev_pos[2]);
  EXPECT_EQ(g.heading, 40);
  EXPECT_EQ(g.headHeading, 60);
  for (int i = 0; i < 3; ++i) r->Update();
  EXPECT_EQ(r->blur_index, BLUR_RING_SIZE - 4);
  EXPECT_NE(r->blur_ring[BLUR_RING_SIZE - 4].x, 0.0f);
  r->speed_boosted = 0;
  r->Update();
  EXPECT_EQ(r->blur_synced, 0);
  for (const BlurGhost& ghost : r->blur_ring) {
    EXPECT_EQ(ghost.x, 0.0f);
    EXPECT_EQ(ghost.heading, 0);
  }
}

// The booster is looked for on the cell the robot stands on by its position, and taken from its legs'
// cell: a robot whose position has passed into the next cell before its legs take it takes nothing
// lying on either cell alone.
TEST_F(RobotUpdate, ABoosterIsTakenOnlyWhenTheRobotsCellAndItsLegsCellBothHoldOne) {
  struct Case {
    int standX;        // the cell of the robot's position; its legs stay on (10, 10)
    bool onLegsCell, onStandCell, caught;
  };
  const Case cases[] = {
      {10, true, true, true},    // position and legs on the same trapped cell
      {11, true, false, false},  // a trap only under the legs
      {11, false, true, false},  // a trap only where the position has come to
      {11, true, true, true},    // a trap on both cells
  };
  for (const Case& c : cases) {
    Robot* r = robotAt(0, 10, 10);
    ASSERT_EQ(r->legs->cell.x, 10);
    r->pos[0] = static_cast<float>(c.standX * 200 + 100);
    r->pos[1] = 10 * 200 + 100;
    if (c.onLegsCell) setBoosterKindAt(10, 10, BOOSTER_TRAP);
    if (c.onStandCell && c.standX != 10) setBoosterKindAt(c.standX, 10, BOOSTER_TRAP);
    r->Update();
    EXPECT_EQ(r->caught != 0, c.caught) << "stands on " << c.standX << " legs' cell " << c.onLegsCell
                                        << " robot's cell " << c.onStandCell;
    setBoosterKindAt(10, 10, BOOSTER_NONE);
    setBoosterKindAt(11, 10, BOOSTER_NONE);
    r->to_be_removed = 1;
    removeDeadRobots();
  }
}

TEST_F(RobotUpdate, OilSlowsTheLegsOnlyWithinTheHeightBand) {
  ASSERT_GT(oil_threshold, 10.0f);
  struct Case {
    float above;  // how far over the ground the robot is
    uint8_t slickBits;
    bool slowed;
  };
  const Case cases[] = {
      {10.0f, 0x02, true},    // standing in another player's oil
      {10.0f, 0x01, false},   // its own player's oil
      {oil_threshold + 20.0f, 0x02, false},  // flying over the slick
  };
  for (const Case& c : cases) {
    Robot* r = robotAt(0, 6, 6);
    OilMap[6][6] = 0x21;
    OilSlickBits[6][6] = c.slickBits;
    r->pos[2] = GetGroundHeight(r->pos[0], r->pos[1]) - c.above;
    float speed = 0.0f;
    int steps = 0;
    r->legs->GetCellSpeed(&speed, &steps);
    const float walk = r->legs->Def()->WalkSpeed;
    EXPECT_FLOAT_EQ(speed, c.slowed ? walk * 0.01f : walk) << c.above << " bits " << int(c.slickBits);
    EXPECT_EQ(steps, c.slowed ? 3 : 1) << c.above << " bits " << int(c.slickBits);
    r->to_be_removed = 1;
    removeDeadRobots();
  }
}

// The pace over liquid follows the cell's liquid flag (a lowered cell with a liquid tile): a shore cell
// (ground level, water tile, one lowered corner) is water to isWater and in the liquid map, yet keeps the
// full pace; only lowered water halves it.
TEST_F(RobotUpdate, WaterHalvesThePaceOnlyOnLoweredLiquidCells) {
  gWaterTile = 3;
  gAcidTile = 4;
  for (int x = 6; x <= 8; ++x) GroundMap[6][x].liquidTile = 3;
  GroundMap[6][7].level = 2;
  for (int x = 11; x <= 12; ++x) GroundMap[10][x].liquidTile = 4;
  GroundMap[10][12].level = 2;
  GroundMap[14][14].liquidTile = 3;  // the water tile on a cell with no lowered corner
  for (int y = 0; y <= map_size_y; ++y)
    for (int x = 0; x <= map_size_x; ++x)
      if (GroundMap[y][x].liquidTile == 0) GroundMap[y][x].liquidTile = -1;
  calcGroundLights();
  ASSERT_EQ(GroundMap[6][6].liquidFlag, 0);
  ASSERT_EQ(isWater(6, 6), 1);
  ASSERT_NE(LiquidTriangleMap[6][6], 0);
  ASSERT_EQ(GroundMap[6][7].liquidFlag, 1);
  struct Case {
    const char* what;
    int x, y;
    bool halved;
  };
  const Case cases[] = {
      {"shore cell", 6, 6, false},        {"lowered water", 7, 6, true}, {"acid shore", 11, 10, false},
      {"lowered acid", 12, 10, false},    {"dry ground", 3, 3, false},   {"water tile, no dip", 14, 14, false},
  };
  for (const Case& c : cases) {
    Robot* r = robotAt(0, c.x, c.y);
    ASSERT_NE(r, nullptr) << c.what;
    float speed = 0.0f;
    int steps = 0;
    r->legs->GetCellSpeed(&speed, &steps);
    const float walk = r->legs->Def()->WalkSpeed;
    EXPECT_FLOAT_EQ(speed, c.halved ? walk * 0.5f : walk) << c.what;
    EXPECT_EQ(steps, 1) << c.what;
    r->to_be_removed = 1;
    removeDeadRobots();
  }
}

// The splash: a robot at the surface (|z| within ground_standing_threshold) that has just come there,
// onto water or acid from a cell that is neither.
TEST_F(RobotUpdate, ARobotSplashesOnlyOnComingToTheSurfaceFromADryCell) {
  ASSERT_FLOAT_EQ(ground_standing_threshold, 60.0f);
  gWaterTile = 3;
  gAcidTile = 4;
  pourLiquid(11, 10, 3);
  pourLiquid(12, 10, 3);
  pourLiquid(11, 12, 4);
  struct Case {
    const char* what;
    int fromX, fromY, toX, toY;
    float prevZ, z;
    bool splash;
  };
  const Case cases[] = {
      {"onto water from dry ground", 10, 10, 11, 10, 0.0f, 40.0f, true},
      {"onto acid from dry ground", 11, 11, 11, 12, -10.0f, -10.0f, true},
      {"at the band's edge", 10, 10, 11, 10, 0.0f, -60.0f, true},
      {"above the band", 10, 10, 11, 10, 0.0f, -61.0f, false},
      {"from water onto water", 11, 10, 12, 10, 0.0f, 0.0f, false},
      {"from water onto dry ground", 11, 10, 10, 10, 0.0f, 0.0f, false},
      {"standing on dry ground", 10, 10, 10, 10, 0.0f, 0.0f, false},
      {"coming down onto the same wet cell", 11, 10, 11, 10, -200.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Robot* r = robotAt(0, 5, 5);
    r->prev_pos[0] = static_cast<float>(c.fromX * 200 + 100);
    r->prev_pos[1] = static_cast<float>(c.fromY * 200 + 100);
    r->prev_pos[2] = c.prevZ;
    r->pos[0] = static_cast<float>(c.toX * 200 + 100);
    r->pos[1] = static_cast<float>(c.toY * 200 + 100);
    r->pos[2] = c.z;
    EXPECT_EQ(splashes(r), c.splash);
    r->to_be_removed = 1;
    removeDeadRobots();
  }
}

// The legs' own update runs in each behaviour step: a speed-boosted cube unfolds four steps a frame.
TEST_F(RobotUpdate, TheLegsUpdateRunsInEveryBehaviourStep) {
  constexpr int CUBE = 15;
  Robot* slow = robotAt(0, 5, 5, 0, CUBE);
  Robot* fast = robotAt(0, 10, 10, 0, CUBE);
  ASSERT_EQ(slow->stop_counter, 30);
  fast->speed_boosted = 1;
  for (int i = 0; i < 3; ++i) {
    slow->Update();
    fast->Update();
  }
  EXPECT_EQ(slow->stop_counter, 27);
  EXPECT_EQ(fast->stop_counter, 18);
}

// The frame's step count is fixed before the robot looks for a booster: the frame a speed booster is
// taken still runs one step, the next frame four.
TEST_F(RobotUpdate, ASpeedBoosterTakenThisFrameQuickensOnlyTheNextFrames) {
  constexpr int CUBE = 15;
  Robot* r = robotAt(0, 10, 10, 0, CUBE);
  ASSERT_EQ(r->stop_counter, 30);
  setBoosterKindAt(10, 10, BOOSTER_SPEED);
  r->Update();
  EXPECT_EQ(r->speed_boosted, 1);
  EXPECT_EQ(boosterKindAt(10, 10), BOOSTER_NONE);
  EXPECT_EQ(r->stop_counter, 29) << "one step in the frame the booster was taken";
  r->Update();
  EXPECT_EQ(r->stop_counter, 25) << "four steps from the next frame on";
}

// An ordered cell reaches the legs as it was given, its third word too, and the chase remembers the
// target's legs' cell whole.
TEST_F(RobotUpdate, OrderedCellsAndTheChasedCellKeepAllThreeWords) {
  Robot* r = robotAt(0, 10, 10);
  r->OrderMove(RoutePoint{14, 10, 7});
  EXPECT_EQ(r->legs->goal.x, 14);
  EXPECT_EQ(r->legs->goal.y, 10);
  EXPECT_EQ(r->legs->goal.steps, 7);
  Robot* enemy = robotAt(1, 20, 10);
  enemy->legs->cell.steps = 5;
  r->OrderAttack(enemy);
  EXPECT_EQ(r->last_target_cell.x, 20);
  EXPECT_EQ(r->last_target_cell.y, 10);
  EXPECT_EQ(r->last_target_cell.steps, 5);
}

// Going idle or into acid cuts the route short but leaves the walking style alone: a teleport between
// its cells keeps its phase.
TEST_F(RobotUpdate, IdleAndAcidAbortTheMoveWithoutStoppingTheWalk) {
  constexpr int TELEPORT = 9;
  gAcidTile = 4;
  for (int y = 8; y <= 9; ++y)
    for (int x = 8; x <= 9; ++x) GroundMap[y][x].level = 1;
  pourLiquid(8, 8, 4);
  for (const bool acid : {false, true}) {
    SCOPED_TRACE(acid ? "acid" : "idle");
    Robot* r = acid ? robotAt(0, 8, 8, 0, TELEPORT) : robotAt(0, 3, 3, 0, TELEPORT);
    r->legs->MoveTo(RoutePoint{static_cast<int16_t>(acid ? 12 : 7), 3, 0}, MOVE_THROUGH_ROBOTS);
    ASSERT_TRUE(r->legs->FollowsRoute());
    r->teleport_phase = 7;
    if (acid) r->Update();
    else r->SetIdle();
    EXPECT_FALSE(r->legs->FollowsRoute());
    EXPECT_EQ(r->teleport_phase, 7);
    if (acid) {
      EXPECT_LT(r->energy, r->max_energy);
    }
    r->to_be_removed = 1;
    removeDeadRobots();
  }
}

// A robot whose behaviour stops walking the route (a script sets it idle directly) still finishes the
// step it is taking: the step ends within the arrival distance (d² < 50) of the next cell's centre and the
// robot holds that one cell, not two.
TEST_F(RobotUpdate, AStepUnderWayIsFinishedWhenTheBehaviourStopsWalking) {
  Robot* r = robotAt(0, 3, 3);
  r->OrderMove(RoutePoint{8, 3, 0});
  for (int i = 0; i < 200 && !(r->legs->segment_walking && std::fmod(r->pos[0], 200.0f) != 100.0f); ++i)
    r->Update();
  ASSERT_TRUE(r->legs->segment_walking);
  ASSERT_NE(std::fmod(r->pos[0], 200.0f), 100.0f);
  r->behavior = BEH_IDLE;
  for (int i = 0; i < 200 && r->legs->segment_walking; ++i) r->Update();
  EXPECT_FALSE(r->legs->segment_walking);
  const float dx = r->pos[0] - static_cast<float>(200 * r->legs->cell.x + 100);
  const float dy = r->pos[1] - static_cast<float>(200 * r->legs->cell.y + 100);
  EXPECT_LT(dx * dx + dy * dy, 50.0f);
  EXPECT_GT(r->legs->cell.x, 3);
}

// A robot record starts with no energy and a full energy of 1 until CreateRobot gives it the legs'.
TEST_F(RobotUpdate, ARobotRecordStartsWithoutEnergy) {
  std::unique_ptr<Robot> bare(new Robot(2));
  EXPECT_EQ(bare->energy, 0);
  EXPECT_EQ(bare->max_energy, 1);
  EXPECT_EQ(bare->owner, 2);
  EXPECT_EQ(bare->nuke_countdown, -1);
  EXPECT_EQ(bare->booster, -1);
  EXPECT_EQ(bare->stop_counter, 30);
  Robot* made = robotAt(1, 6, 6);
  EXPECT_GT(made->energy, 0);
  EXPECT_EQ(made->energy, made->max_energy);
}

// The shot heights start at 0 with the record and only an update that gets past the early returns sets
// them: a robot held by another player's oil from its first frame is aimed at by 0 until it is let go.
TEST_F(RobotUpdate, ShotHeightsStartAtZeroUntilAnUpdateComputesThem) {
  std::unique_ptr<Robot> bare(new Robot(2));
  EXPECT_EQ(bare->head_height, 0.0f);
  EXPECT_EQ(bare->pivot_top, 0.0f);
  Robot* r = robotAt(0, 6, 6);
  ASSERT_EQ(r->head_height, 0.0f);
  OilMap[6][6] = 0x21;  // soaked
  OilSlickBits[6][6] = 0x02;  // by another player's oil
  r->Update();
  EXPECT_EQ(r->head_height, 0.0f);
  EXPECT_EQ(r->pivot_top, 0.0f);
  OilSlickBits[6][6] = 0x01;  // its own player's
  r->Update();
  EXPECT_FLOAT_EQ(r->head_height, headSeatHeight(r, r->pos[2]));
  EXPECT_NE(r->pivot_top, 0.0f);
}

// Each random draw of the behaviour is traced at its own fixed site of the robot module, whichever
// source line makes it, so the network debug logs of two builds compare line by line.
TEST_F(RobotUpdate, EveryBehaviourDrawIsTracedAtItsFixedRobotSite) {
  struct Case {
    const char* what;
    void (*run)(Robot* r, Robot* enemy);
    std::vector<std::string> sites;  // the robot module's trace lines, in order
  };
  const Case cases[] = {
      {"set idle", [](Robot* r, Robot*) { r->SetIdle(); }, {"robot:1215"}},
      {"oiled", [](Robot* r, Robot*) {
         OilMap[5][5] = 0x21;
         OilSlickBits[5][5] = 0x02;
         r->Update();
       }, {"robot:508"}},
      {"disturbed", [](Robot* r, Robot*) {
         r->disturbed_timer = 3;
         r->Update();
       }, {"robot:516"}},
      {"idle", [](Robot* r, Robot*) {
         r->behavior = BEH_IDLE;
         r->behavior_timer = 29;
         r->Update();
       }, {"robot:800"}},
      {"walking", [](Robot* r, Robot*) {
         r->OrderMove(RoutePoint{5, 12, 0});
         r->behavior_timer = 29;
         r->Update();
       }, {"robot:816"}},
      {"defending", [](Robot* r, Robot*) {
         r->Defend();
         r->behavior_timer = 29;
         r->Update();
       }, {"robot:842"}},
      {"seeking", [](Robot* r, Robot* enemy) {
         r->OrderAttack(enemy);
         r->behavior_timer = 30;
         r->Update();
       }, {"robot:880"}},
      {"finding a ground target", [](Robot* r, Robot*) {
         r->OrderShootGround(RoutePoint{20, 20, 0});
         r->behavior = BEH_FIND_AND_SHOOT_GROUND;
         r->behavior_timer = 60;
         r->Update();
       }, {"robot:933"}},
      {"fleeing at random", [](Robot* r, Robot*) {
         escape_best_dist_threshold = 1e30f;  // no cell is safe enough: the flight goes to a random cell
         r->PlanEscape();
       }, {"robot:427", "robot:427"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Robot* r = robotAt(0, 5, 5);
    Robot* enemy = robotAt(1, 7, 5);
    std::string log;
    netLogToString(&log);
    c.run(r, enemy);
    netLogDisable();
    std::vector<std::string> sites;
    for (size_t at = 0; at < log.size();) {
      const size_t end = log.find('\n', at);
      const std::string line = log.substr(at, end - at);
      if (line.rfind("robot:", 0) == 0) {
        EXPECT_NE(line.find(" Calling LogicRand():"), std::string::npos) << line;
        sites.push_back(line.substr(0, line.find(' ')));
      }
      at = end == std::string::npos ? log.size() : end + 1;
    }
    ASSERT_GE(sites.size(), c.sites.size()) << log;
    EXPECT_EQ(std::vector<std::string>(sites.begin(), sites.begin() + static_cast<long>(c.sites.size())), c.sites)
        << log;
    OilMap[5][5] = 0;
    OilSlickBits[5][5] = 0;
    r->to_be_removed = enemy->to_be_removed = 1;
    removeDeadRobots();
  }
}
