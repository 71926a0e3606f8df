// A robot in the local player's production queue on a loaded level (player 0 has its base there): the
// part catalogue without models, the players, and one order; and the tear-down of all of it.
#pragma once
#include <gtest/gtest.h>

#include "battlefield/main_bases.h"
#include "core/startup.h"
#include "logic/logic_loop.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/production.h"

namespace kvtest {

inline void queueRobotForPlayer0() {
  gLoadPartModels = false;
  InitPartDefinitions();
  InitPlayers();
  human_player_nr = 0;
  ASSERT_NE(gMainBases[0].state, BASE_NONE) << "the level gives player 0 a base";
  ASSERT_NE(gPlayers[0], nullptr);
  gPlayers[0]->funds = 1000000;
  ASSERT_TRUE(enqueueRobot(0, 0, 0, -1));
}

inline void clearQueuedRobot() {
  clearProductionQueues();
  abortGame();
  deleteAllPlayers();
  freePartDefinitions();
  gLoadPartModels = true;
}

}  // namespace kvtest
