// A long session: the game started once, then one campaign level after another loaded and restarted in
// the same process, as the menu's level start and a restart run them. No table filled by a load may
// grow from one load to the next.
#include "battlefield/grid.h"
#include "battlefield/level.h"
#include "battlefield/level_data.h"
#include "battlefield/level_start_hooks.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "battlefield/animated_obstacles.h"
#include "core/memory.h"
#include "core/modes.h"
#include "engine3d/animat.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/level_lights.h"
#include "engine3d/materials.h"
#include "engine3d/texture_slots.h"
#include "frontend/end_of_level.h"
#include "game/modes.h"
#include "logic/logic_loop.h"
#include "robots/legs.h"
#include "robots/parts.h"
#include "robots/placement.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"
#include "tests/game/game_start_fixture.h"
#include "tools/levelview/levelview.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/gameplay.h"
#include "ui/shop.h"

#include <cstring>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
class LevelSequence : public GameStartTest {
 protected:
  static int robotCount() {
    int robots = 0;
    for (const Robot* r = gRobots; r; r = r->next) ++robots;
    return robots;
  }
  // What a load may fill: the counts that must come back to the same value at every load.
  // Robots and their parts come from the game allocator too: a level that raises a random army holds a
  // different number of bytes at each start, so its memory line is left out.
  static std::string tables(bool withMemory = true) {
    const std::pair<const char*, long> counts[] = {
        {"animated models", gAnimatCount},
        {"top texture slot", gTopTextureSlot},
        {"textures loaded", gTexturesLoaded},
        {"materials", gMaterialCount},
        {"next material slot", gNextMaterialTextureSlot},
        {"animated textures", gAnimatedTextureCount},
        {"obstacle definitions", gObstacleDefCount},
        {"animated obstacle definitions", gAnimatedObstacleDefCount},
        {"obstacles", gObstacleCount},
        {"level lights", gLevelLightCount},
        {"active lights", gAllActiveLightCount},
        {"memory in use", memoryCurrent()},
    };
    std::string text;
    for (const auto& [name, value] : counts)
      if (withMemory || std::strcmp(name, "memory in use") != 0)
        text += std::string(name) + " " + std::to_string(value) + "\n";
    return text;
  }
};

TEST_F(LevelSequence, EveryCampaignLevelTwiceAndARestartInOneProcess) {
  InitGame();
  ASSERT_EQ(enginetest::gFatalCount, 0) << log();
  // Both sides' levels in campaign order, each loaded as the menu starts it and then restarted.
  struct Step {
    int side, level;
  };
  std::vector<Step> steps;
  for (int round = 0; round < 2; ++round)
    for (int side = 0; side < 2; ++side)
      for (int level = 0; level < gCampaignLevelCount[side]; ++level) {
        std::string path;
        // Places whose level is not built yet cannot start.
        if (campaignLevelPath(side, level, &path)) steps.push_back({side, level});
      }
  ASSERT_GE(steps.size(), 5u);
  std::vector<std::string> afterFirstLoad(4 * 16);
  int loads = 0;
  for (const Step& s : steps) {
    gdata.side = s.side;
    gdata.level = s.level;
    ASSERT_EQ(RunLoadLevel(), GUI_MODE_BRIEFING) << "side " << s.side << " level " << s.level << "\n" << log();
    ++loads;
    // Every robot the level places stands: no cell still names a robot of the game before, and each robot
    // is the one its cell names. Side A's eighth level raises its army in its set-up besides: there the
    // restart must raise as many again. Some of side B's set-ups place robots of their own besides the
    // placement file's, and so may the levels whose scripts drive machines.
    int robots = 0;
    for (const Robot* r = gRobots; r; r = r->next) {
      ++robots;
      EXPECT_EQ(RobotMap[r->legs->layer][r->legs->cell.y][r->legs->cell.x], r)
          << "side " << s.side << " level " << s.level << " robot " << r->owner << "/" << r->number;
    }
    const bool raisesArmy = s.side == 0 && s.level == 7;
    const bool machineLevel = (s.side == 0 && (s.level == 4 || s.level == 12)) ||
                              (s.side == 1 && (s.level == 4 || s.level == 5 || s.level == 8));
    // The alien level's set-up places the three aliens on both sides.
    const int placedBySetUp = s.level == 15 ? 3
                              : s.side != 1 ? 0
                              : s.level == 7 ? 3
                              : s.level == 10 || s.level == 13 ? 18
                              : s.level == 14 ? 9
                                              : 0;
    if (raisesArmy) {
      EXPECT_GT(robots, gRobotPlacementCount) << "side " << s.side << " level " << s.level;
    } else if (machineLevel) {
      EXPECT_GE(robots, gRobotPlacementCount) << "side " << s.side << " level " << s.level;
    } else {
      EXPECT_EQ(robots, gRobotPlacementCount + placedBySetUp) << "side " << s.side << " level " << s.level;
    }
    // A little play before the restart: the level's robots walk and fight, effects fly.
    for (int f = 0; f < 60; ++f) logicFrame();
    // The alien level restarts behind its briefing.
    ASSERT_EQ(RunReloadLevel(), s.level == 15 ? GUI_MODE_BRIEFING : GUI_MODE_GAMEPLAY)
        << "restart of side " << s.side << " level " << s.level;
    EXPECT_EQ(robotCount(), robots) << "restart of side " << s.side << " level " << s.level;
    ++loads;
    ASSERT_EQ(enginetest::gFatalCount, 0) << "after " << loads << " loads\n" << log();
    std::string& first = afterFirstLoad[static_cast<size_t>(s.side * 16 + s.level)];
    const std::string now = tables(!raisesArmy);
    if (first.empty()) first = now;
    else EXPECT_EQ(now, first) << "side " << s.side << " level " << s.level << " loaded again, after " << loads << " loads";
  }
  EXPECT_GE(loads, 8);
}

// A campaign level that writes the funds does not pass them on: the next level's players, made before
// its set-up runs, start with the file's funds, and what a network game reads is the file's again.
TEST_F(LevelSequence, TheNextLevelsPlayersStartFromTheFilesValues) {
  InitGame();
  ASSERT_EQ(enginetest::gFatalCount, 0) << log();
  const int32_t funds = initial_funds, pace = global_prod_time, computerPace = computer_prod_time;
  initial_funds = 900;
  global_prod_time = 7;
  gdata.side = 1;
  gdata.level = 1;  // writes the funds and both production times
  ASSERT_EQ(RunLoadLevel(), GUI_MODE_BRIEFING) << log();
  EXPECT_EQ(initial_funds, 1600);
  gdata.level = 0;  // writes the production times, sets the funds of players 0 and 1 itself
  ASSERT_EQ(RunLoadLevel(), GUI_MODE_BRIEFING) << log();
  EXPECT_EQ(initial_funds, 900);
  EXPECT_EQ(gPlayers[2]->funds, 900);
  EXPECT_EQ(gPlayers[3]->funds, 900);
  abortGame();
  EXPECT_EQ(global_prod_time, 7);
  initial_funds = funds;
  global_prod_time = pace;
  computer_prod_time = computerPace;
}

// What the level start had done when each of its interface steps came: its last own log line, the game
// running, the opening camera flight placed.
struct StartStageSeen {
  StartGameStage stage;
  std::string lastLine;
  bool running, cameraPlaced;
  bool operator==(const StartStageSeen&) const = default;
  friend void PrintTo(const StartStageSeen& s, std::ostream* os) {
    *os << "stage " << static_cast<int>(s.stage) << " after \"" << s.lastLine << "\" running " << s.running
        << " camera placed " << s.cameraPlaced;
  }
};
std::vector<StartStageSeen> gStartStagesSeen;
std::function<std::string()> gReadStartLog;
void seeStartStage(StartGameStage stage) {
  const std::string text = gReadStartLog();
  std::string last;
  size_t lastAt = 0;
  for (const char* line : {"InitLogicLoop", "InitGameCamera", "updateLevelData", "ready"}) {
    const size_t at = text.rfind("\n" + std::string(line) + "\n");
    if (at != std::string::npos && (last.empty() || at > lastAt)) last = line, lastAt = at;
  }
  gStartStagesSeen.push_back({stage, last, gLogicRunning.load(), gCameraFlight.active != 0});
  // Taken down here: only a placement after this stage sets it again.
  gCameraFlight.active = 0;
  startGameCampaignSteps(stage);
}

// A level start places the camera, forgets the robot-shop order, prepares the map data and runs the
// game; then the interface's running steps, and only after them the camera is placed again.
TEST_F(LevelSequence, ALevelStartTakesItsStepsInOrder) {
  InitGame();
  ASSERT_EQ(enginetest::gFatalCount, 0) << log();
  gdata.side = 0;
  gdata.level = 0;
  gStartStagesSeen.clear();
  gReadStartLog = [this] { return log(); };
  gStartGameSteps = seeStartStage;
  const int mode = RunLoadLevel();
  gStartGameSteps = nullptr;
  gReadStartLog = nullptr;
  ASSERT_EQ(mode, GUI_MODE_BRIEFING) << log();
  const std::vector<StartStageSeen> expected = {
      {StartGameStage::BeforeLevelData, "InitGameCamera", false, true},
      {StartGameStage::Running, "ready", true, false},
      {StartGameStage::CameraPlaced, "ready", true, true},
  };
  EXPECT_EQ(gStartStagesSeen, expected);
  gShopOrdered = 0;
  gTutorialStage = 0;
  gGameMusicPending = false;
  showHint(nullptr);
}

// A quit question or a key-help panel still on the screen when a level starts is gone: the level's
// first key is its own, and the level is not shown behind the panel and the pause stipple.
TEST_F(LevelSequence, ALevelStartsWithNoQuitQuestionAndNoKeyHelp) {
  InitGame();
  ASSERT_EQ(enginetest::gFatalCount, 0) << log();
  gdata.side = 0;
  gdata.level = 0;
  gQuitQuestion = 1;
  gKeyHelpVisible = 1;
  ASSERT_EQ(RunLoadLevel(), GUI_MODE_BRIEFING) << log();
  EXPECT_EQ(gQuitQuestion, 0);
  EXPECT_EQ(gKeyHelpVisible, 0);
  gQuitQuestion = 1;
  gKeyHelpVisible = 1;
  ASSERT_EQ(RunReloadLevel(), GUI_MODE_GAMEPLAY) << log();
  EXPECT_EQ(gQuitQuestion, 0);
  EXPECT_EQ(gKeyHelpVisible, 0);
  gQuitQuestion = 0;
  gKeyHelpVisible = 0;
}

// The level viewer and the tests start a level by running the start-up's loaders again (obstacle
// catalogue, main bases, switch glow, part catalogue): each run takes back what the run before made,
// so the registry of animated models and every table stay at one load's size.
TEST_F(LevelSequence, StartUpLoadersRunAgainForEveryLevel) {
  // The first load makes what the process keeps from then on (the taran model; its shadow's slot is
  // taken again at every load, as the slots are), so the tables are compared from the second load on.
  const char* const levels[] = {"lev_a2", "lev_01", "lev_b1", "lev_b2", "lev_a2", "lev_01", "lev_b1", "lev_b2"};
  std::string first;
  int loads = 0;
  LevelView viewer;
  for (const char* level : levels) {
    ASSERT_TRUE(loadPartDefinitions("tessel.ini"));
    LevelViewSettings settings;
    settings.level = level;
    std::string error;
    ASSERT_TRUE(viewer.Load(settings, &error)) << level << ": " << error << "\n" << log();
    ++loads;
    ASSERT_EQ(enginetest::gFatalCount, 0) << "after " << loads << " loads\n" << log();
    // The models alive are those of one load.
    int live = 0;
    for (int i = 0; i < gAnimatCount; ++i) live += gAnimatRegistry[i] != nullptr;
    const std::string now = std::to_string(live) + " models, " + std::to_string(gAnimatedObstacleDefCount) +
                            " animated obstacle definitions, " + std::to_string(gObstacleDefCount) +
                            " obstacle definitions, " + std::to_string(gMaterialCount) + " materials, next slot " +
                            std::to_string(gNextMaterialTextureSlot) + ", top slot " + std::to_string(gTopTextureSlot);
    if (loads == 2) {
      first = now;
    } else if (loads > 2) {
      EXPECT_EQ(now, first) << "after " << loads << " loads";
    }
    EXPECT_LE(gAnimatCount, 2 * live) << "entries of released models are taken again";
  }
  freePartDefinitions();
}
}  // namespace
