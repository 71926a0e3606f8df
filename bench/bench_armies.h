// Two armies facing each other across a gap of 3 cells in the middle of an N x N battlefield, for the
// combat benchmarks; `headOf(i)` gives the head of each side's i-th robot.
#pragma once
#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/robot_head.h"

template <typename HeadOf>
void placeFacingArmies(int n, int robots, HeadOf headOf) {
  abortGame();
  clearBattlefieldCells();
  clearMainBases();
  setMapSize(n, n);
  createLocalTransport();
  InitPlayers();
  base_damage = 1;  // hits of one point keep the armies standing
  initial_energy_base = 1.0f;
  const int perSide = robots / 2, rows = 32;
  for (int i = 0; i < perSide; ++i) {
    const int x = n / 2 - 2 - i / rows, y = n / 2 - rows / 2 + i % rows;
    const int head = headOf(i);
    placeRobot(0, x, y, head, 3, -1);
    placeRobot(1, n - 1 - x, y, head, 3, -1);
  }
  numberRobots();
  gLogicRunning = true;
  gGameResult = 0;
  gWorldSizeX = gWorldSizeY = n * 200.0f;
}
