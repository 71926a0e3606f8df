// Robot creation and numbering, damage rules, death statistics, production costs, times and queues,
// and the level's robot placement file.
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/obstacles.h"
#include "core/log.h"
#include "core/memory.h"
#include "robots/placement.h"
#include "tests/logic/world_fixture.h"

using logictest::WorldTest;

TEST_F(WorldTest, CatalogueFollowsTheNumberingRules) {
  ASSERT_EQ(gHeadDefCount, 17);
  ASSERT_EQ(gLegsDefCount, 17);
  for (int n = 0; n < 17; ++n) {
    EXPECT_EQ(gHeadDefs[n]->Desc, 100 + n);
    EXPECT_EQ(gLegsDefs[n]->Desc, 200 + n);
    EXPECT_EQ(gLegsDefs[n]->catalogueIndex, 128 + n);
    EXPECT_STREQ(gHeadDefs[n]->Class, kHeadClassNames[n]);
  }
  EXPECT_STREQ(gHeadDefs[7]->Class, "Head_Nuke");
  EXPECT_STREQ(gLegsDefs[16]->Class, "Legs_Alien");
}

TEST_F(WorldTest, CatalogueDefaultsAndRounding) {
  dir_->write("t.ini",
              "[Parts]\nHeadCount=1\nLegCount=1\n[Head0]\nClass=Head_Laser\nReloadTime=12\n"
              "[Legs0]\nClass=Legs_Snail\nMaxWaterLevel=2.6\n");
  ASSERT_TRUE(loadPartDefinitions("t.ini"));
  EXPECT_EQ(gHeadDefs[0]->BoosteredReloadTime, 12);
  EXPECT_EQ(gHeadDefs[0]->Desc, 999);
  EXPECT_EQ(gHeadDefs[0]->ShootRange, 500.0f);
  EXPECT_EQ(gLegsDefs[0]->MaxWaterLevel, 3);
  EXPECT_EQ(gLegsDefs[0]->InitialEnergy, 500);
  EXPECT_EQ(gHeadDefs[0]->shadowTexture, -1);
  // More sections than the tables hold are not read past them.
  dir_->write("t.ini", "[Parts]\nHeadCount=40\nLegCount=-2\n");
  ASSERT_TRUE(loadPartDefinitions("t.ini"));
  EXPECT_EQ(gHeadDefCount, 20);
  EXPECT_EQ(gLegsDefCount, 0);
}

TEST_F(WorldTest, CreateRobotSetsEnergyBoosterAndParts) {
  initial_energy_base = 1.5f;
  Robot* r = CreateRobot(2, 3, 7, 6);
  EXPECT_EQ(r->energy, static_cast<int>(1.5f * gLegsDefs[7]->InitialEnergy + 0.5f));
  EXPECT_EQ(r->max_energy, r->energy);
  EXPECT_EQ(r->camouflaged, 1);
  EXPECT_EQ(r->head->definition, gHeadDefs[3]);
  EXPECT_EQ(r->legs->robot, r);
  EXPECT_EQ(r->pos[2], -5.0f);
  EXPECT_EQ(r->invulnerable_timer, 0);
  r->booster = 8;
  EXPECT_EQ(r->legs->GetTurnSpeed(), 3 * gLegsDefs[7]->TurnSpeed);
  delete r;
}

// A robot, its head, its legs and its script record live in the game allocator's blocks: its counters
// grow by at least their sizes, and the robot's deletion gives every byte back.
TEST_F(WorldTest, ARobotWithItsPartsAndRecordComesFromTheGameAllocator) {
  const int32_t before = memoryCurrent();
  Robot* r = CreateRobot(0, 2, 5, -1);
  r->CreateAiData();
  const int32_t taken = memoryCurrent() - before;
  EXPECT_GE(taken, static_cast<int32_t>(sizeof(Robot) + sizeof(RobotHead) + sizeof(RobotLegs) + sizeof(AiData)));
  delete r;
  EXPECT_EQ(memoryCurrent(), before);
}

TEST_F(WorldTest, LinkNumbersWithinOwnersAndNeutralsApart) {
  Robot* a = robotAt(1, 1, 1);
  Robot* b = robotAt(1, 2, 1);
  Robot* n = robotAt(-1, 3, 1);
  EXPECT_EQ(a->number, 0);
  EXPECT_EQ(b->number, 1);
  EXPECT_EQ(n->number, 0);
  EXPECT_EQ(gPlayers[1]->robotsAlive, 2);
  numberRobots();  // list order: n, b, a
  EXPECT_EQ(b->number, 0);
  EXPECT_EQ(a->number, 1);
  EXPECT_EQ(findRobotById(a->id), a);
  a->to_be_removed = 1;
  const uint32_t id = a->id;
  removeDeadRobots();
  EXPECT_EQ(findRobotById(id), nullptr);  // an old id never finds a new robot
  Robot* c = robotAt(1, 4, 1);
  EXPECT_NE(c->id, id);
  EXPECT_EQ(gPlayers[1]->robotsAlive, 2);
}

TEST_F(WorldTest, DamageRulesTable) {
  struct Case {
    int attackerBooster, victimBooster, shield, baseDamage, amount, expectedLoss;
  };
  const Case cases[] = {
      {2, 5, 0, 100, 100, 91}, {2, 5, 1, 100, 100, 18}, {2, 5, 2, 100, 100, 0}, {-1, -1, 0, 10, 1, 1},
      {7, -1, 0, 100, 10, 13}, {-1, 8, 0, 50, 100, 35}, {-1, -1, 1, 100, 3, 1},
  };
  for (const Case& c : cases) {
    Robot* attacker = robotAt(1, 1, 1, 0, 0, c.attackerBooster);
    Robot* victim = robotAt(0, 2, 2, 0, 3, c.victimBooster);
    victim->shield = c.shield;
    base_damage = c.baseDamage;
    const int before = victim->energy;
    victim->TakeDamage(attacker, c.amount);
    EXPECT_EQ(before - victim->energy, c.expectedLoss) << c.attackerBooster << " " << c.victimBooster << " " << c.shield;
    attacker->to_be_removed = victim->to_be_removed = 1;
    removeDeadRobots();
  }
}

TEST_F(WorldTest, SpecialLegsAndHeads) {
  Robot* immune = robotAt(0, 1, 1, 0, 16);
  immune->last_hit_frame = -7;
  immune->TakeDamage(nullptr, 5000);
  immune->ApplyDamage(nullptr, 5000);
  EXPECT_EQ(immune->energy, immune->max_energy);
  EXPECT_EQ(immune->last_hit_frame, -7);

  Robot* cube = robotAt(0, 3, 1, 0, 15);
  cube->TakeDamage(nullptr, 500);
  EXPECT_EQ(cube->energy, cube->max_energy);
  cube->TakeDamage(nullptr, 98765);
  EXPECT_TRUE(cube->dying);

  Robot* rotor = robotAt(0, 5, 1, 0, 6);
  rotor->OrderMove(RoutePoint{9, 1, 0});
  rotor->TakeDamage(nullptr, 1);
  EXPECT_TRUE(rotor->to_be_removed);

  // The crush damage sets the nuke off at once: the robot goes with its blast.
  Robot* nuke = robotAt(0, 7, 1, 7, 3);
  nuke->TakeDamage(nullptr, 12345678);
  EXPECT_TRUE(nuke->to_be_removed);
  EXPECT_TRUE(nuke->dying);

  Robot* defender = robotAt(0, 9, 1, 0, 3);
  Robot* enemy = robotAt(2, 12, 1);
  defender->behavior = BEH_DEFEND;
  defender->shield = 2;
  defender->TakeDamage(enemy, 10);
  EXPECT_EQ(defender->behavior, BEH_DEFEND_SEEK);
  EXPECT_EQ(findRobotById(defender->target_id), enemy);
}

TEST_F(WorldTest, DeathCreditsTheAttackerAndCountsTheSide) {
  Robot* killer = robotAt(1, 1, 1);
  Robot* victim = robotAt(0, 2, 2);
  victim->frozen_timer = 5;  // any hit kills a frozen robot
  victim->TakeDamage(killer, 1);
  EXPECT_TRUE(victim->to_be_removed);
  EXPECT_EQ(victim->energy, 0);
  EXPECT_EQ(killer->kills, 1);
  EXPECT_EQ(gKillsByPlayer[1], 1);
  EXPECT_EQ(gDeathsByPlayer[0], 1);
  EXPECT_EQ(gHumanDeaths, 1);
  EXPECT_EQ(gPlayers[0]->robotsLost, 1);
  EXPECT_EQ(gDeathHintShown, 1);
  // A silent death through the plain rule.
  Robot* other = robotAt(2, 5, 5);
  other->ApplyDamage(nullptr, other->energy + 1);
  EXPECT_TRUE(other->to_be_removed);
  EXPECT_EQ(gOtherDeaths, 1);
  removeDeadRobots();
  EXPECT_EQ(gPlayers[0]->robotsAlive, 0);
  EXPECT_EQ(RobotMap[0][2][2], nullptr);
}

TEST_F(WorldTest, ProductionCostsAndTimes) {
  // A price of 600: head 0 and legs 0 adjusted to 300 each.
  gHeadDefs[0]->MetalCost = 300;
  gLegsDefs[0]->MetalCost = 300;
  EXPECT_EQ(getRobotCost(0, 0, -1), 600);
  EXPECT_EQ(getProductionTime(0, 0, 0, -1), 700);
  gHeadDefs[1]->MetalCost = 1000;
  gLegsDefs[1]->MetalCost = 500;
  EXPECT_EQ(getRobotCost(1, 1, 6), 1800);
  const int boosters[][2] = {{-1, 0}, {0, 50}, {5, 50}, {6, 300}, {7, 150}, {8, 150}};
  for (const auto& b : boosters) EXPECT_EQ(getBoosterCost(b[0]), b[1]);
  gdata.level = 9;
  EXPECT_EQ(getProductionTime(1, 0, 0, -1), 700 / 3);
  gdata.level = 13;
  EXPECT_EQ(getProductionTime(1, 0, 0, -1), 700 * 6 / 10);
  EXPECT_EQ(getProductionTime(0, 0, 0, -1), 700);
  // Bought upgrades: the speed-up for the local player only, the price cut for everyone.
  gdata.upgradeOwned[0] = 1;
  EXPECT_EQ(getProductionTime(0, 0, 0, -1), 700 * 9 / 10);
  EXPECT_EQ(getProductionTime(1, 0, 0, -1), 700 * 6 / 10);
  gdata.upgradeOwned[0] = 0;
  gdata.upgradeOwned[1] = 1;
  EXPECT_EQ(getRobotCost(0, 0, -1), 540);
  gdata.upgradeOwned[1] = 0;
  gNetworkGame = 1;
  EXPECT_EQ(getProductionTime(1, 1, 1, 6), 450);
  gNetworkGame = 0;
  immediate_production = 1;
  EXPECT_EQ(getProductionTime(0, 1, 1, 6), 1);
  immediate_production = 0;
  prod_cost_2 = prod_cost_1;  // no line: guarded instead of a division by zero
  EXPECT_EQ(getProductionTime(0, 0, 0, -1), prod_time_1);
}

TEST_F(WorldTest, QueueFinishesCancelsAndRefusesWhenFull) {
  immediate_production = 0;
  prod_time_1 = prod_time_2 = 3;
  ASSERT_TRUE(enqueueRobot(2, 0, 0, -1));
  int frames = 0;
  while (!peekFinishedRobot(2)) ++frames;
  EXPECT_EQ(frames, 3);  // returned in the fourth call
  Robot* r = dequeueRobot(2);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->owner, 2);
  EXPECT_EQ(r->price, getRobotCost(0, 0, -1));
  delete r;

  gPlayers[2]->funds = 1000000;
  for (int i = 0; i < QUEUE_MAX; ++i) ASSERT_TRUE(enqueueRobot(2, 0, 0, -1)) << i;
  const int funds = gPlayers[2]->funds;
  EXPECT_FALSE(enqueueRobot(2, 0, 0, -1));
  EXPECT_EQ(getQueueLength(2), QUEUE_MAX);
  EXPECT_EQ(gPlayers[2]->funds, funds);
  cancelProduction(2);
  EXPECT_EQ(gPlayers[2]->funds, 1000000);
  EXPECT_EQ(getQueueLength(2), 0);

  gPlayers[3]->funds = 10;
  EXPECT_FALSE(enqueueRobot(3, 0, 0, -1));
  EXPECT_FALSE(enqueueRobot(-1, 0, 0, -1));
  EXPECT_FALSE(enqueueRobot(0, 99, 0, -1));
  ASSERT_TRUE(enqueueRobot(0, 0, 0, -1));
  const int left = gPlayers[0]->funds;
  clearProductionQueues();
  EXPECT_EQ(gPlayers[0]->funds, left);  // no refund
}

TEST_F(WorldTest, PlacementFilePlacesItsRobotsAndSkipsBadRecords) {
  dir_->write("lev.ir",
              "6\n"
              "3 4 1 2 5 -1\n"
              "40 4 1 2 5 -1\n"   // outside the map
              "5 5 0 99 0 -1\n"   // no such head
              "6 6 7 0 0 -1\n"    // no such player
              "3 4 2 0 0 -1\n"    // the cell is taken: the robot stands on the nearest open cell
              "8 9 2 1 1 3\n");
  loadRobotPlacement("lev");
  EXPECT_EQ(gRobotPlacementCount, 6);
  EXPECT_EQ(robotCount(), 3);
  int beside = 0;
  for (int y = 3; y <= 5; ++y)
    for (int x = 2; x <= 4; ++x)
      if (const Robot* r = RobotMap[0][y][x]) beside += r->owner == 2 && (x != 3 || y != 4);
  EXPECT_EQ(beside, 1) << "the robot asked for on the taken cell";
  Robot* first = RobotMap[0][4][3];
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->owner, 1);
  EXPECT_EQ(first->pos[0], 700.0f);
  EXPECT_EQ(first->pos[1], 900.0f);
  EXPECT_EQ(first->head->definition, gHeadDefs[2]);
  EXPECT_EQ(first->legs->definition, gLegsDefs[5]);
  ASSERT_NE(RobotMap[0][9][8], nullptr);
  EXPECT_EQ(RobotMap[0][9][8]->booster, 3);

  dir_->write("short.ir", "3\n1 1 0 0 0 -1\n2 2 0");
  loadRobotPlacement("short");
  EXPECT_EQ(gRobotPlacementCount, 1);
  loadRobotPlacement("missing");
  EXPECT_EQ(gRobotPlacementCount, 0);
}

// A placed robot counts for its player in the placed-robots statistics (as a produced one does) and on the
// human or the computer side of the level's figures; a robot refused by the catalogue counts nowhere.
TEST_F(WorldTest, PlacingARobotCountsItForItsPlayer) {
  const int savedHuman = human_player_nr;
  human_player_nr = 1;
  gRobotsProducedHuman = gRobotsProducedOther = 0;
  struct Place {
    int player, x, y, head;
  } places[] = {{1, 3, 4, 0}, {0, 6, 6, 0}, {1, 8, 8, 1}, {3, 10, 3, 2}, {1, 12, 5, 0}, {2, 4, 12, 99}};
  for (const Place& p : places) {
    Robot* r = placeRobot(p.player, p.x, p.y, p.head, 0, -1);
    EXPECT_EQ(r != nullptr, p.head != 99) << p.x << "," << p.y;
  }
  const int32_t expected[4] = {1, 3, 0, 1};
  for (int p = 0; p < 4; ++p) EXPECT_EQ(gStatRobotsPlaced[p], expected[p]) << "player " << p;
  EXPECT_EQ(gRobotsProducedHuman, 3);
  EXPECT_EQ(gRobotsProducedOther, 2);
  const Robot* first = RobotMap[0][4][3];
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->pos[2], -5.0f);
  human_player_nr = savedHuman;
}

// Rebuilding the obstacle marks clears the cells and enters every robot again, hidden legs included.
TEST_F(WorldTest, MarkingTheObstaclesEntersEveryRobotAgain) {
  Robot* standing = placeRobot(0, 3, 4, 0, 0, -1);
  Robot* hidden = placeRobot(1, 8, 9, 0, 0, -1);
  ASSERT_NE(standing, nullptr);
  ASSERT_NE(hidden, nullptr);
  hidden->legs->Hide();
  ASSERT_EQ(RobotMap[0][9][8], nullptr);
  markObstacles();
  struct Case {
    Robot* robot;
    int x, y;
  } cases[] = {{standing, 3, 4}, {hidden, 8, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(c.robot->legs->shown, 1);
    EXPECT_EQ(RobotMap[0][c.y][c.x], c.robot);
    EXPECT_EQ(Battlefield[0][c.y][c.x].flags & (CELL_ROBOT | CELL_BLOCKED), CELL_ROBOT | CELL_BLOCKED);
  }
}

// A record that names a player, cell or booster the game has no room for is read into the list but
// not placed: its numbers would index the players, the robot map or the boosters past their ends.
TEST_F(WorldTest, PlacementRecordsOutsideTheTablesAreNotPlaced) {
  const struct {
    const char* record;
    const char* logged;
  } cases[] = {
      {"3 4 -1 0 0 -1", "lev.ir: robot 0 not placed (no such player)\n"},
      {"3 4 4 0 0 -1", "lev.ir: robot 0 not placed (no such player)\n"},
      {"-1 4 0 0 0 -1", "lev.ir: robot 0 not placed (cell outside the map)\n"},
      {"3 -7 0 0 0 -1", "lev.ir: robot 0 not placed (cell outside the map)\n"},
      {"3 4000 0 0 0 -1", "lev.ir: robot 0 not placed (cell outside the map)\n"},
      {"3 4 0 0 0 9", "lev.ir: robot 0 not placed (booster out of range)\n"},
      {"3 4 0 0 0 -2", "lev.ir: robot 0 not placed (booster out of range)\n"},
      {"3 4 0 0 0 8", nullptr},
      {"3 4 3 0 0 -1", nullptr},
  };
  for (const auto& c : cases) {
    const int before = robotCount();
    closeDebugLogsForTests();
    openDebugLogsIn(dir_->path());
    dir_->write("lev.ir", std::string("1\n") + c.record + "\n");
    loadRobotPlacement("lev");
    closeDebugLogsForTests();
    const std::string log = dir_->read("DEBUG.LOG");
    EXPECT_EQ(gRobotPlacementCount, 1) << c.record;
    EXPECT_EQ(robotCount() - before, c.logged ? 0 : 1) << c.record;
    if (c.logged) EXPECT_NE(log.find(c.logged), std::string::npos) << c.record << ": " << log;
    else EXPECT_EQ(log.find("not placed"), std::string::npos) << c.record << ": " << log;
  }
}

// The robot count's message shows what the file holds, however large: never a number cut to 32 bits.
TEST_F(WorldTest, PlacementCountIsLoggedAsTheFileHoldsIt) {
  struct Case {
    const char* count;
    const char* logged;
    int placements;
  };
  const Case cases[] = {
      {"99999999999", "lev.ir: 99999999999 robots, only the first 256 are placed\n", 1},
      {"4294967297", "lev.ir: 4294967297 robots, only the first 256 are placed\n", 1},
      {"257", "lev.ir: 257 robots, only the first 256 are placed\n", 1},
      {"-1", "lev.ir: robot count -1 out of range\n", 0},
      {"99999999999999999999999", "lev.ir: 99999999999999999999999 robots, only the first 256 are placed\n", 1},
      // A token longer than any count is refused whole: its tail is not read as the first record.
      {"123456789012345678901234567890", "lev.ir: robot count 12345678901234567890123... is too long to be a count; no robots placed\n", 0},
      {"000000000000000000000000001", "lev.ir: robot count 00000000000000000000000... is too long to be a count; no robots placed\n", 0},
      {"12345678901234567890123x", "lev.ir: robot count 12345678901234567890123... is too long to be a count; no robots placed\n", 0},
      {"many", "lev.ir: no robot count\n", 0},
      {"0001", "", 1},
  };
  for (const Case& c : cases) {
    closeDebugLogsForTests();
    openDebugLogsIn(dir_->path());
    dir_->write("lev.ir", std::string(c.count) + "\n3 4 1 2 5 -1\n");
    loadRobotPlacement("lev");
    closeDebugLogsForTests();
    const std::string log = dir_->read("DEBUG.LOG");
    EXPECT_EQ(gRobotPlacementCount, c.placements) << c.count;
    const bool found = c.logged[0] ? log.find(c.logged) != std::string::npos : log.find(" robots, only") == std::string::npos;
    EXPECT_TRUE(found) << c.count << ": " << log;
    // A refused count, as a count of 0, still ends with the list reported placed, after its message.
    const size_t placed = log.find("All robots placed\n");
    EXPECT_NE(placed, std::string::npos) << c.count << ": " << log;
    if (c.logged[0]) {
      EXPECT_GT(placed, log.find(c.logged)) << c.count << ": " << log;
    }
  }
}
