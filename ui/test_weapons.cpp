// The weapon test of the console: test robots around random spots fire at three points each.
#include "battlefield/grid.h"
#include "core/console.h"
#include "core/cosmetic_rand.h"
#include "core/log.h"
#include "logic/logic_loop.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/robot_head.h"
#include "ui/console_commands.h"

#include <cmath>

namespace {
// Test robots are kept by id: one destroyed since the last run is found gone, never used.
uint32_t gTestRobots[TEST_ROBOT_SLOTS];

// The draw is the generator's number modulo n as C's remainder gives it: for a divisor below 0 (a map
// narrower than the spread) that is 0..|n|-1; a divisor of 0 gives 0 (the draw is made anyway).
int randomMod(int n) {
  const int r = cosmeticRand();
  return n != 0 ? r % n : 0;
}

bool freeCell(int x, int y) {
  if (!isCellInMap(x, y)) return false;
  return (Battlefield[0][y][x].flags & (CELL_BLOCKED | CELL_ROBOT | CELL_WATER_DEPTH)) == 0;
}

// A robot of player 0 with a random head and legs, no booster, on the cell; null when it cannot stand there.
Robot* createTestRobot(int x, int y) {
  const int head = randomMod(gHeadDefCount), legs = randomMod(gLegsDefCount);
  if (gHeadDefCount <= 0 || gLegsDefCount <= 0 || !playerAt(0) || !freeCell(x, y)) return nullptr;
  return placeRobot(0, x, y, head, legs, -1);
}

void fireAt(Robot* r, float x, float y) {
  const double angle = std::atan2(static_cast<double>(y - r->pos[1]), static_cast<double>(x - r->pos[0]));
  const long heading = std::lrint(angle * 128.0 / M_PI);
  r->head->head_turn = static_cast<uint8_t>(heading - r->heading);
  const float point[4] = {x, y, 0.0f, 0.0f};
  r->head->ShootAtPoint(point);
}
}  // namespace

void testWeapons(const char*) {
  for (int s = 0; s < TEST_ROBOT_SLOTS; ++s) {
    const int a = randomMod(map_size_x - 31), b = randomMod(map_size_y - 1);
    Robot* r = gTestRobots[s] ? findRobotById(gTestRobots[s]) : nullptr;
    if (!r) {
      r = createTestRobot(a + 11, b + 1);
      gTestRobots[s] = r ? r->id : 0;
      continue;
    }
    if (!r->head) continue;
    fireAt(r, (a + 21) * 200.0f + 100.0f, (b + 1) * 200.0f + 100.0f);
    fireAt(r, (a + 1) * 200.0f + 100.0f, (b + 1) * 200.0f + 100.0f);
    fireAt(r, 400.0f, 400.0f);
  }
  postUpdateWorld();
}

void clearTestRobots() {
  for (uint32_t& id : gTestRobots) id = 0;
}

int testRobotCount() {
  int n = 0;
  for (uint32_t id : gTestRobots) n += id && findRobotById(id) ? 1 : 0;
  return n;
}
