// A small open battlefield with the sample part catalogue, four campaign players, bases and a local
// transport: the world the logic tests run in. Everything is cleared again afterwards.
#pragma once
#include "core/cosmetic_rand.h"
#include "core/log.h"
#include <gtest/gtest.h>
#include <string>

#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "battlefield/height_grids.h"
#include "battlefield/obstacle_hooks.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/dynamic_lights.h"
#include "logic/logic_loop.h"
#include "logic/logic_rand.h"
#include "logic/net_log.h"
#include "logic/transport.h"
#include "robots/free_object.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"
#include "tests/support/test_support.h"
#include "tools/formats/part_catalogue.h"

namespace logictest {
class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mountNoPacks();
    initLookupTables();  // the walk follows the sine and cosine tables
    dir_ = std::make_unique<ScopedTempDir>();
    dir_->write("tessel.ini", kv_formats::sampleTesselIni());
    gLoadPartModels = false;
    // No models that tests before made (the effect models of the shots among them): with a rocket's
    // model standing, a rocket is drawn as that model instead of its glow alone.
    resetAnimatsForTests();
    // Nor lights that their shots and explosions left in the table.
    resetDynamicLightsForTests();
    ASSERT_TRUE(loadPartDefinitions("tessel.ini"));
    abortGame();
    gSpotTurnCounter = 0;  // the marking's turn count runs on across games: each test starts it afresh
    clearBattlefieldCells();
    clearMainBases();
    setMapSize(32, 32);
    // Flat dry ground with nothing standing on it: a level another test loaded leaves its water, lowered
    // cells, obstacle heights (which shots hit) and rail tracks behind otherwise.
    clearBattlefield();
    resetHeightGrids();
    initTaranTracks();
    gdata = GameData{};
    gNetworkGame = 0;
    base_damage = 100;
    initial_energy_base = 1.0f;
    initial_funds = 5000;
    prod_cost_1 = 100, prod_time_1 = 200, prod_cost_2 = 1100, prod_time_2 = 1200;
    immediate_production = 0;
    global_prod_time = 450;
    gLogicRandState = 0;
    // The cosmetic generator as at the start of the process: effect lifetimes drawn from it decide how
    // many objects are still alive after a run, whatever the tests before drew.
    seedCosmeticRand(0);
    // The renderer's colour path as at the start of the process (a level viewer chooses one and keeps it).
    gMmxPresent = 0;
    createLocalTransport();
    InitPlayers();
    resetRobotStatistics();
    gLogicRunning = true;
  }
  void TearDown() override {
    netLogDisable();
    abortGame();
    gSpotTurnCounter = 0;
    clearMainBases();
    clearBattlefieldCells();
    freePartDefinitions();
    gLoadPartModels = true;
    dir_.reset();
  }
  // A robot of the player at a cell: chain gun on a biped unless told otherwise.
  static Robot* robotAt(int player, int x, int y, int head = 0, int legs = 0, int booster = -1) {
    return placeRobot(player, x, y, head, legs, booster);
  }
  std::unique_ptr<ScopedTempDir> dir_;
};
}  // namespace logictest
