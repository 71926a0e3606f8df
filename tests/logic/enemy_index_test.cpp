// The enemy list through the robot index against the whole-list walk it replaced: the same entries in the
// same order on seeded random crowds (owners, ranges, robots off the battlefield, moves between updates,
// removals and lists that overflow).
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "robots/robot_head.h"
#include "robots/robot_index.h"
#include "tests/logic/world_fixture.h"

using logictest::WorldTest;

namespace {
constexpr uint8_t PRESENT = 4;

// The enemy list as the walk over the whole robot list builds it (before the head's scan).
void referenceEnemyList(const Robot* me, float range, EnemyListEntry* list, int* count) {
  for (int i = 0; i < *count; ++i) list[i].flags &= static_cast<uint8_t>(~PRESENT);
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner == me->owner) continue;
    const float dx = r->pos[0] - me->pos[0], dy = r->pos[1] - me->pos[1];
    const float d2 = dx * dx + dy * dy;
    if (!(d2 < range)) continue;
    int i = 0;
    while (i < *count && list[i].robot != r) ++i;
    if (i < *count) {
      list[i].flags |= PRESENT;
      list[i].distance = d2;
    } else if (*count < ENEMY_LIST_SIZE) {
      list[(*count)++] = EnemyListEntry{r, 0xFFFFFFFFu, d2, PRESENT};
    }
  }
  for (int i = 0; i < *count;) {
    if (list[i].flags & PRESENT) ++i;
    else list[i] = list[--*count];
  }
}

// Places a robot anywhere on (or a little off) the battlefield, as the moves of the game do.
void moveTo(Robot* r, std::mt19937* rng, float side) {
  std::uniform_real_distribution<float> coord(-300.0f, side + 300.0f);
  r->pos[0] = coord(*rng);
  r->pos[1] = coord(*rng);
  robotIndexMoved(r);
}
}  // namespace

TEST_F(WorldTest, EnemyListsFromTheIndexMatchTheWholeListWalk) {
  const float side = 32 * 200.0f;
  int compared = 0, overflowing = 0;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    std::vector<Robot*> robots;
    const int n = 20 + static_cast<int>(rng() % 120);
    for (int i = 0; i < n; ++i) {
      robots.push_back(robotAt(static_cast<int>(rng() % 4), static_cast<int>(rng() % 32), static_cast<int>(rng() % 32)));
      if (rng() % 3 == 0) moveTo(robots.back(), &rng, side);
    }
    // Shoot ranges from a cell to beyond the battlefield (the last takes the whole-list path).
    const float ranges[] = {150.0f, 900.0f, 2500.0f, 7000.0f, 40000.0f};
    for (int round = 0; round < 6; ++round) {
      for (Robot* me : robots) {
        gHeadDefs[0]->ShootRange = ranges[rng() % 5];
        const float range = static_cast<float>(static_cast<int>(std::nearbyint(me->head->GetShootRange())));
        EnemyListEntry expected[ENEMY_LIST_SIZE];
        int expectedCount = me->enemy_count;
        for (int i = 0; i < expectedCount; ++i) expected[i] = me->enemies[i];
        referenceEnemyList(me, range, expected, &expectedCount);
        me->UpdateEnemyList();
        ASSERT_EQ(me->enemy_count, expectedCount) << "seed " << seed << " round " << round << " robot " << me->id;
        for (int i = 0; i < expectedCount; ++i) {
          ASSERT_EQ(me->enemies[i].robot, expected[i].robot) << "seed " << seed << " entry " << i;
          ASSERT_EQ(me->enemies[i].distance, expected[i].distance) << "seed " << seed << " entry " << i;
        }
        ++compared;
        if (expectedCount == ENEMY_LIST_SIZE) ++overflowing;
      }
      // Between rounds some robots move, some change sides and some leave the list.
      for (Robot* r : robots) {
        if (rng() % 4 == 0) moveTo(r, &rng, side);
        if (rng() % 10 == 0) r->owner = static_cast<int>(rng() % 4);
        if (rng() % 25 == 0) r->to_be_removed = 1;
      }
      for (Robot* r : robots) r->PostUpdate();
      std::erase_if(robots, [](Robot* r) { return r->to_be_removed != 0; });
      removeDeadRobots();
    }
    abortGame();
  }
  EXPECT_GT(compared, 1000);
  EXPECT_GT(overflowing, 0);  // full lists were among the cases
}
