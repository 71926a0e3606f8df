// The alien level: a race through two locks against three alien robots, the first lock's cross of
// switches inside a square of force fields.
#pragma once
#include <cstdint>

#include "robots/free_object.h"

constexpr int ALIEN_SWITCHES = 10, ALIEN_FORCE_FIELDS = 6, ALIEN_GATES = 5, ALIEN_ROBOTS = 3;
// What a force field does each frame to a robot inside its rectangle (also harms a resting robot).
constexpr int ALIEN_FIELD_DAMAGE = 98765;
constexpr int ALIEN_GATE_CRUSH = 10000000;
// The goal area.
constexpr int ALIEN_GOAL_X1 = 39, ALIEN_GOAL_Y1 = 87, ALIEN_GOAL_X2 = 41, ALIEN_GOAL_Y2 = 88;

// A force field: pipes between two points, and every robot inside its rectangle is hit each frame. The
// rectangle is kept as given: one whose first corner lies past its second (field 5) hurts nothing.
class AlienForceField : public FreeObject {
 public:
  AlienForceField(float startX, float startY, float endX, float endY, int x1, int y1, int x2, int y2);
  // Three pipes from start to end, one at each of the three force-field heights.
  void Draw() override;
  void DrawGround() override {}
  void UpdatePos() override;

  float start[3], end[3];
  int32_t x1, y1, x2, y2;
};

// A gate three cells wide (cellX - 1 .. cellX + 1 in row cellY), opening towards wantedLevel one step a
// frame; below half open it blocks its cells and crushes the robot in its middle cell.
class AlienGate : public FreeObject {
 public:
  // Takes the obstacle of that name nearest to the middle cell and holds its own animation; without one
  // the gate still works its cells and the level is logged as broken.
  AlienGate(const char* obstacleName, int cellX, int cellY);
  void Draw() override {}
  void DrawGround() override {}
  void UpdatePos() override;

  int32_t obstacleSlot = -1;
  int32_t wantedLevel = 0, level = 0;
  int32_t cellX, cellY;
  int32_t closeDelay = 0, openDelay = 0;
};

extern const int kAlienSwitchCells[ALIEN_SWITCHES][2];
extern int gAlienGlowNow[ALIEN_SWITCHES];
extern int gAlienGlowWanted[ALIEN_SWITCHES];
extern int gAlienLockA, gAlienLockB, gAlienCrossADone, gAlienCrossBDone;
extern int32_t alien_switch_glow_raise_speed;
// The heights of a force field's three pipes (world z: up is negative).
extern float alien_ff1_level, alien_ff2_level, alien_ff3_level;

// The glow model of switch n: its cross's arrow pointing at the middle, or the middle's own; the level
// switches' model when the data lacks the alien switch models.
class Animat;
Animat* alienSwitchModel(int n);

// The level's force field n and gate n (null once gone).
AlienForceField* alienForceField(int n);
AlienGate* alienGate(int n);
