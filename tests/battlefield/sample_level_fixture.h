// Tests that start a generated sample level as the game does: the game's adjustables, the level sets
// beside the mounted data pack, the generated textures; everything put back afterwards.
#pragma once
#include <string>
#include "tests/engine3d/engine_fixture.h"

#include <filesystem>

#include "ai/computer_player.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "core/texture_file.h"
#include "core/vfs.h"
#include "engine3d/texture_slots.h"
#include "robots/free_object.h"
#include "ui/door.h"
#include "ui/gameplay.h"
#include "tests/support/test_paths.h"

class SampleLevelTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Starting a level makes it the current one (side, level, players): the campaign's level hooks would
    // then answer for the tests after this one.
    savedGame_ = gdata;
    // The first frame drawn is the first of all, whatever the tests before drew.
    resetFrameHistoryForTests();
    // The pictures must show the generated textures, not the fixture's stand-in for missing ones.
    setMissingTextureStandInForTests(nullptr);
    // The game's values of every adjustable, from the generated adjust.ini; the values before are put
    // back afterwards so the other tests of this program see what they expect.
    useGameAdjustables();
    // The level sets are loose files beside the pack (the editor writes them): the test's directory
    // gets a copy, as the game's directory holds them.
    std::error_code ec;
    std::filesystem::copy((std::string(KV_BUILD_DIR) + "/DATA/maps"), "maps", std::filesystem::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(mountBuildDataPack());
  }
  void TearDown() override {
    // The door's step and position are adjustables that the restore below puts back: a door left
    // moving would stand still, half open, in the next test's game.
    resetDoor();
    // What the level set going on the active-object list (weather, its scripts' gates and spawners)
    // goes with it: a later test's frames would otherwise run them against robots and grids long gone.
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    // The level set-ups' own values first, then every adjustable as it was before the test.
    restoreFileAdjustables();
    restoreAdjustables();
    gdata = savedGame_;
    clearMainBases();
    shutdownPackFiles();
    mountNoPacks();
    resetTextureSlotsForTests();
    EngineTest::TearDown();
  }
  GameData savedGame_;
};
