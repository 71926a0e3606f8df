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

// Updates me's list through the index and compares it with the whole-list walk; false on a difference.
::testing::AssertionResult sameAsWalk(Robot* me) {
  const float range = static_cast<float>(static_cast<int>(std::nearbyint(me->head->GetShootRange())));
  EnemyListEntry expected[ENEMY_LIST_SIZE];
  int expectedCount = me->enemy_count;
  for (int i = 0; i < expectedCount; ++i) expected[i] = me->enemies[i];
  referenceEnemyList(me, range, expected, &expectedCount);
  me->UpdateEnemyList();
  if (me->enemy_count != expectedCount)
    return ::testing::AssertionFailure() << "robot " << me->id << ": " << me->enemy_count << " entries, not " << expectedCount;
  for (int i = 0; i < expectedCount; ++i)
    if (me->enemies[i].robot != expected[i].robot || me->enemies[i].distance != expected[i].distance)
      return ::testing::AssertionFailure() << "robot " << me->id << " entry " << i;
  return ::testing::AssertionSuccess();
}
}  // namespace

// Crowds of one robot a cell and tighter, with robots standing exactly on coordinates where index squares
// may meet (and a rounding step either side of them): the lists overflow, and the index must still give
// every robot in range and nothing else, in list order.
TEST_F(WorldTest, EnemyListsInDenseCrowdsMatchTheWholeListWalk) {
  setMapSize(MAX_MAP_SIDE, MAX_MAP_SIDE);
  int compared = 0, overflowing = 0;
  const float edges[] = {512.0f, 1024.0f, 2048.0f, 4096.0f, 5120.0f};
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    std::vector<Robot*> robots;
    const int side = 14 + static_cast<int>(seed) * 3;  // cells a side of the crowd
    const int x0 = 4 + static_cast<int>(rng() % 8), y0 = 4 + static_cast<int>(rng() % 8);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) robots.push_back(robotAt(static_cast<int>(rng() % 4), x0 + x, y0 + y));
    const float ranges[] = {150.0f, 400.0f, 700.0f, 1000.0f, 1600.0f, 2500.0f};
    for (int round = 0; round < 4; ++round) {
      for (Robot* r : robots) {
        const int pick = static_cast<int>(rng() % 8);
        if (pick == 0) {
          // On an edge of the index squares, or a rounding step beside it, along one axis or both.
          const float e = edges[rng() % 5];
          const float v = rng() % 3 == 0 ? e : std::nextafter(e, rng() % 2 ? 0.0f : 1e9f);
          if (rng() % 2) r->pos[0] = v;
          if (rng() % 2) r->pos[1] = v;
          robotIndexMoved(r);
        } else if (pick == 1) {
          // Packed tighter than a cell.
          r->pos[0] += static_cast<float>(static_cast<int>(rng() % 201) - 100);
          r->pos[1] += static_cast<float>(static_cast<int>(rng() % 201) - 100);
          robotIndexMoved(r);
        }
      }
      for (Robot* me : robots) {
        gHeadDefs[0]->ShootRange = ranges[rng() % 6];
        ASSERT_TRUE(sameAsWalk(me)) << "seed " << seed << " round " << round;
        ++compared;
        if (me->enemy_count == ENEMY_LIST_SIZE) ++overflowing;
      }
      for (Robot* r : robots)
        if (rng() % 12 == 0) r->owner = static_cast<int>(rng() % 4);
    }
    abortGame();
  }
  EXPECT_GT(compared, 3000);
  EXPECT_GT(overflowing, compared / 10);  // most of a dense crowd is in range of the far-reaching heads
}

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
        ASSERT_TRUE(sameAsWalk(me)) << "seed " << seed << " round " << round;
        ++compared;
        if (me->enemy_count == ENEMY_LIST_SIZE) ++overflowing;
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
