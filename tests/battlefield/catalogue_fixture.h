// A test on the generated data: the build's pack, its ground tiles and obstacle catalogue, and the
// adjustable values the generator's tables give; no obstacles, triggers, switch lights or bases left
// from elsewhere.
#pragma once
#include <gtest/gtest.h>

#include "battlefield/animated_obstacles.h"
#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "battlefield/switches.h"
#include "battlefield/triggers.h"
#include "core/vfs.h"
#include "engine3d/texture_slots.h"
#include "tests/engine3d/engine_fixture.h"

namespace bftest {
class GeneratedCatalogueTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(mountBuildDataPack());
    resetTextureSlotsForTests();
    free_area_level = 5.0f;
    obstacle_frame = 2;
    disable_paste_mask = 0;
    tunnel_threshold = -100.0f;
    tunnel_threshold2 = -600.0f;
    battle_field_max_light = 255.0f;
    loadGroundTextureBank("bkg\\cat.txt");
    clearLevelState();
    ASSERT_TRUE(loadObstacleCatalogue("obstcls.dat"));
  }
  void TearDown() override {
    clearLevelState();
    disable_paste_mask = 0;
    shutdownPackFiles();
    mountNoPacks();
    EngineTest::TearDown();
  }

 private:
  static void clearLevelState() {
    clearSwitchObjects();
    clearTriggers();
    clearMainBases();
    deleteAllObstacles();
    removeAnimatedObstacleDefs();
    removeObstacleDefs();
  }
};
}  // namespace bftest
