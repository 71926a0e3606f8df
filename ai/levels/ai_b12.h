// Side B, level 12: the opponent's fortress of floor switches, gates, blowers and rams.
#pragma once
#include <cstdint>

#include "robots/free_object.h"

constexpr int B12_SWITCHES = 19, B12_GATES = 19, B12_BLOWERS = 7, B12_RAMS = 2;
// A gate's cell is passable from this opening on; fully open is B12_GATE_OPEN.
constexpr int B12_GATE_PASSABLE = 15, B12_GATE_OPEN = 30;
// What a closing gate does to the robot in its cell.
constexpr int B12_GATE_CRUSH = 10000000;

// A gate of the fortress: opens towards wantedLevel one step a frame after its delays and blocks its
// cell below half open, crushing whatever stands there.
class LevelGate : public FreeObject {
 public:
  // Takes the "gateani" obstacle nearest to the cell and holds its own animation; without one the gate
  // still works its cell and the level is logged as broken.
  LevelGate(int cellX, int cellY);
  void Draw() override {}
  void DrawGround() override {}
  void UpdatePos() override;

  int32_t obstacleSlot = -1;
  int32_t wantedLevel = 0, level = 0;
  int32_t cellX, cellY;
  int32_t closeDelay = 0, openDelay = 0, holdTime = 0;
};

extern const int kB12SwitchCells[B12_SWITCHES][2];
extern const int kB12GateCells[B12_GATES][2];
extern int gB12GlowNow[B12_SWITCHES];
extern int gB12GlowWanted[B12_SWITCHES];
extern int gB12BlowerGroupBOn;

extern int32_t switch_glow_raise_speed, b12_initial_timeout, b12_timeout_increase, b12_initial_ret_timeout,
    b12_back_initial_timeout, b12_back_timeout_increase, b12_back_initial_ret_timeout;
extern float b12_blow_speed1, b12_blow_speed2;

// The level's gate n (null once gone) and ram n (null on a map without rails).
LevelGate* b12Gate(int n);
class Taran;
Taran* b12Taran(int n);
