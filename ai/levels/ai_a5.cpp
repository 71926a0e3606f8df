// Side A, level 5: four fans blow robots along the lanes beside them while a robot holds the floor
// lever down; the opponent's six placed robots only get their weapon boost.
#include "ai/levels/ai_a5.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "ai/computer_player.h"
#include "ai/level_objects.h"
#include "ai/levels/level_hooks.h"
#include "battlefield/animated_obstacles.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/switches.h"
#include "battlefield/weather.h"
#include "core/adjust.h"
#include "core/memory.h"
#include "core/sound/sound.h"
#include "logic/logic_loop.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

float blower_x = 0.0f, blower_y = 0.0f, blower_x2 = 0.0f, blower_y2 = 0.0f, robot_radius = 0.0f;
int32_t blower_max_speed = 0;
static FloatAdjustable adj_blower_x("blower_x", &blower_x);
static FloatAdjustable adj_blower_y("blower_y", &blower_y);
static FloatAdjustable adj_blower_x2("blower_x2", &blower_x2);
static FloatAdjustable adj_blower_y2("blower_y2", &blower_y2);
static FloatAdjustable adj_robot_radius("robot_radius", &robot_radius);
static IntAdjustable adj_blower_max_speed("blower_max_speed", &blower_max_speed);

extern int32_t switch_glow_add_speed;

Blower* gA5Blowers[A5_BLOWERS] = {};

namespace {
const int kFanCells[A5_BLOWERS][2] = {{5, 29}, {13, 29}, {22, 27}, {36, 27}};

LevelSwitch* lever() {
  for (LevelSwitch* s : levelSwitches())
    if (s->cellX == A5_LEVER_X && s->cellY == A5_LEVER_Y) return s;
  return nullptr;
}
}  // namespace

void* Blower::operator new(size_t size) { return allocMemory(size, "ai_a5", __LINE__); }
void Blower::operator delete(void* block) { freeMemory(block); }

Blower::Blower(int slot, int fanX, int fanY, bool withLever)
    : fanSlot(slot), column1(fanX), column2(fanX + 1), stripARow1(fanY - 20), stripARow2(fanY - 1),
      stripBRow1(fanY + 3), stripBRow2(fanY + 11), hasLever(withLever) {}

Blower::~Blower() {
  for (Blower*& b : gA5Blowers)
    if (b == this) b = nullptr;
  // The lever goes with its blower; when the switch list was cleared first there is nothing to take.
  if (hasLever)
    if (LevelSwitch* s = lever()) removeLevelSwitch(s);
}

void Blower::UpdatePos() {
  if (speed != targetSpeed) {
    speed += speed < targetSpeed ? 1 : -1;
    if (speed == targetSpeed) levelTrace("a5: frame %u blower at %d,%d runs at %d\n", gLogicFrame, column1, stripARow2 + 1, speed);
  }
  AnimatedObstacle* fan = animatedObstacleInSlot(fanSlot);
  if (speed != 0 && fan) ++fan->animFrame;
  // The push divides by the full speed: with a full speed of 0 there is no wind (the fan still turns).
  if (speed != 0 && blower_max_speed != 0) {
    // Speed times the push, then times the inverse of the full speed: every machine rounds alike.
    const float inverse = 1.0f / static_cast<float>(blower_max_speed);
    const float fSpeed = static_cast<float>(speed);
    struct Strip {
      int row1, row2;
      float dx, dy;
      bool continueWalk;
    };
    const Strip strips[2] = {{stripARow1, stripARow2, fSpeed * blower_x * inverse, fSpeed * blower_y * inverse, true},
                             {stripBRow1, stripBRow2, fSpeed * blower_x2 * inverse, fSpeed * blower_y2 * inverse, false}};
    for (const Strip& s : strips)
      for (int y = std::max(s.row1, 0); y <= s.row2 && y < map_size_y && y < MAX_MAP_SIZE; ++y)
        for (int x = column1; x <= column2; ++x) {
          if (x < 0 || x >= map_size_x || x >= MAX_MAP_SIZE) continue;
          Robot* r = RobotMap[0][y][x];
          if (!r || r->legs->cell.x != x || r->legs->cell.y != y) continue;
          PushRules rules;
          rules.continueWalk = s.continueWalk;
          rules.minDistance = robot_radius;
          if (pushRobot(r, s.dx, s.dy, rules) &&
              (r->legs->cell.x != x || r->legs->cell.y != y))
            levelTrace("a5: robot %d/%d blown to %d,%d\n", r->owner, r->number, r->legs->cell.x, r->legs->cell.y);
        }
  }
  if (fan && fan->soundHandle > 0) setChannelVolume(fan->soundHandle, speed != 0 ? 0 : -10000);
  if (hasLever)
    if (LevelSwitch* s = lever()) s->phase = glowStep(s->phase, targetSpeed != 0 && speed <= targetSpeed, switch_glow_add_speed);
}

void setupA5() {
  std::snprintf(gHeadsMask, sizeof gHeadsMask, "%s", "++++-+--");
  std::snprintf(gLegsMask, sizeof gLegsMask, "%s", "++-+----");
  if (Player* p = playerAt(0)) p->funds = 2400;
  if (Player* p = playerAt(1)) p->funds = 3000;
  gMainBases[1].lives = 1;
  for (int i = 0; i < A5_BLOWERS; ++i) {
    gA5Blowers[i] = nullptr;
    const int slot = findNamedObstacle("19ani", kFanCells[i][0], kFanCells[i][1]);
    AnimatedObstacle* fan = animatedObstacleInSlot(slot);
    if (!fan) continue;
    // The fan keeps turning by itself; a running blower adds a frame of its own each frame.
    fan->animationFlag = 1;
    if (fan->soundHandle > 0) setChannelVolume(fan->soundHandle, -10000);
    if (i == 0) addLevelSwitch(std::make_unique<LevelSwitch>(A5_LEVER_X, A5_LEVER_Y, 0));
    gA5Blowers[i] = new Blower(slot, fan->cellX, fan->cellY, i == 0);
    addFreeObject(gA5Blowers[i]);
  }
  const int cells[6][2] = {{7, 10}, {13, 11}, {18, 11}, {25, 11}, {34, 11}, {42, 11}};
  for (const auto& c : cells) placeScriptRobot(1, c[0], c[1], 11, 11, 3);
  // A level value: the file's value is back before adjust.ini is written.
  setLevelAdjustable(&enable_rain, 1);
}

void triggerA5(int x, int y, int release) {
  if (x != A5_LEVER_X || y != A5_LEVER_Y) return;
  const int target = release ? 0 : blower_max_speed;
  levelTrace("a5: frame %u blowers to speed %d\n", gLogicFrame, target);
  for (Blower* b : gA5Blowers)
    if (b) b->targetSpeed = target;
}

void thinkA5(int player) {
  if (player >= 2) return;
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || !r->ai_data || r->ai_data->phase != -1) continue;
    r->boostered = 1;
    aiSetPhase(r, 0);
  }
}
