// What the scripts of the machine levels share: named animated obstacles, robots moved by wind, glow
// steps and the level objects' trace lines.
#pragma once
#include <cstdint>

class AnimatedObstacle;
class Robot;

// The slot of the animated obstacle whose definition is named exactly `name` with the least |dx| + |dy|
// from its cell to (cellX, cellY), the first in slot order on ties (every slot is looked at; still
// obstacles are passed over); -1 when the map has none, and then the level is logged as broken, with
// `withoutIt` saying what the caller does without the obstacle.
inline constexpr const char* kObjectLeftOut = "its level object is left out";
inline constexpr const char* kGateWithoutObstacle = "the gate works without it";
int findNamedObstacle(const char* name, int cellX, int cellY, const char* withoutIt = kObjectLeftOut);
// The animated obstacle in the slot; null for an empty slot, one out of range or a still obstacle.
AnimatedObstacle* animatedObstacleInSlot(int slot);

// How a push treats the robot: the fans stop its legs and fire the cell triggers, the wind does neither.
struct PushRules {
  bool stopLegs = true;
  bool continueWalk = false;  // the legs take up their stand-still step after a move
  bool fireTriggers = true;
  float minDistance = 0.0f;   // no other robot nearer than this to the new place (0 or less: no test)
};
// Moves a robot by (dx, dy) world units: it leaves the occupancy map and moves only when the place lies
// inside the map, its cell is not blocked and holds no other robot, and no robot in the 3 x 3 cells
// around stands nearer than the rules' distance; then it is shown again. True when the robot moved.
bool pushRobot(Robot* r, float dx, float dy, const PushRules& rules);

// A glow phase one step towards 64 (up) or 0: the speed adjustable's number of units, clamped to
// 0..GLOW_STEP_BOUND (a full swing in one frame), so a huge or negative value cannot run away.
constexpr int GLOW_FULL = 64;
constexpr int GLOW_STEP_BOUND = 64;
int glowStep(int phase, bool up, int speed);

// One frame of a script gate's opening towards wanted: each step up or down waits out its delay first.
int gateStep(int level, int wanted, int32_t* openDelay, int32_t* closeDelay);
// The live world object with the id (null for 0, one gone, or one marked for deletion).
class FreeObject;
FreeObject* liveFreeObject(uint32_t id);

// placeRobot for a script's own robots: a cell off the map or a part the catalogue does not hold is
// logged and the robot left out (null), where placeRobot would trust both.
Robot* placeScriptRobot(int player, int cellX, int cellY, int head, int legs, int booster);

// One line of the computer players' trace (gAiTrace), when there is one.
void levelTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
