// Tests that run the game's whole start-up (InitGame) on the generated data: the game's adjustables and
// packs, and afterwards everything the start-up made taken back, so later tests of the program start
// from what they would see alone.
#pragma once
#include "tests/battlefield/sample_level_fixture.h"

#include "battlefield/animated_obstacles.h"
#include "battlefield/level_data.h"
#include "battlefield/obstacle_defs.h"
#include "engine3d/animat.h"
#include "engine3d/menu_scene.h"
#include "logic/bitmap.h"
#include "logic/logic_loop.h"
#include "robots/parts.h"
#include "ui/door.h"
#include "ui/logicgfx.h"

class GameStartTest : public SampleLevelTest {
 protected:
  void SetUp() override {
    SampleLevelTest::SetUp();
    savedGame_ = gdata;
  }
  void TearDown() override {
    // The campaign record as before: the levels started here chose a side and a level.
    gdata = savedGame_;
    gLevelStartedDirectly = 0;
    abortGame();
    removeAnimatedObstacleDefs();
    removeObstacleDefs();
    freePartDefinitions();
    freeEffectBitmaps();
    freeBackground();
    freeDoorBitmap();
    // A level start opens the door and may leave a mode or the aliens video waiting: none of it is the
    // next test's.
    resetDoor();
    gPendingMode = 0;
    resetMenuSceneForTests();
    resetAnimatsForTests();
    // The small map's texture slot goes with the slots themselves (the fixture resets them).
    mapTextureNo = -1;
    SampleLevelTest::TearDown();
  }

 private:
  GameData savedGame_;
};
